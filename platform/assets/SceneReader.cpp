/*
 * Builds game objects from parsed scene data in two passes. create walks the description depth
 * first, making each object and its components and noting them in a Pending list; fill then reads
 * the transform and component fields, when each object a reference could name already exists. The
 * context must be given the roots between the two passes, since references are resolved from them.
 * Pending points into the caller's Json document, which must stay alive and unchanged during the
 * read. A fault in either pass destroys what was made and throws on.
 */
#include "platform/assets/SceneReader.h"

#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/assets/TreeReadContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

#include <algorithm>

namespace vx {

// One created object whose fields are still to be read. Entries stand in creation order, a parent
// before its children, and the cleanup code relies on that. The path serves to name the object in
// errors.
struct SceneReader::Pending {
    GameObject* go;
    const Json* object;
    std::string path;
    std::vector<std::pair<Component*, const Json*>> components;
};

namespace {
constexpr std::string_view ObjectKeys[] = {"name",      "active",     "layer",   "tag",
                                           "transform", "components", "children"};

// Unknown keys are faults rather than ignored, so a misspelt "childs" is reported instead of
// silently losing the children. allowType admits "type", which is not in ObjectKeys.
void checkKeys(const Json& obj, bool allowType, ReadContext& ctx) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& k = it.key();
        if (allowType && k == "type") continue;
        if (std::find(std::begin(ObjectKeys), std::end(ObjectKeys), k) == std::end(ObjectKeys))
            ctx.fail("unknown key '" + k + "' in an object description");
    }
}

// Null means that the key is absent. A key written with the value null gives a non-null pointer,
// so the caller's type check rejects it.
const Json* optional(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// Takes a known layer name or an integer; 3.0 is refused because it is parsed as a float.
int readLayer(const Json& v, Engine& engine, ReadContext& ctx) {
    ReadContext::Scope s(ctx, "layer");
    if (v.is_string()) {
        std::string name = v.get<std::string>();
        int layer = engine.layers().nameToLayer(name);
        if (layer < 0) ctx.fail("no layer is named '" + name + "'");
        return layer;
    }
    if (v.is_number_integer()) {
        // Read as 64 bits so that the range check sees the real number: 4294967296 cut down to a
        // 32-bit int would pass as layer 0.
        int64_t n = v.get<int64_t>();
        if (n < 0 || n >= Layers::Count)
            ctx.fail("layer " + std::to_string(n) + " is not in 0..31");
        return static_cast<int>(n);
    }
    ctx.fail("expected a layer name or number, got " + jsonio::describe(v));
}
} // namespace

// Makes a single object with its name, layer, tag, active state and components, and leaves the
// remaining fields to fill. Children are only checked for shape here; create makes them.
GameObject& SceneReader::createOne(const Json& obj, Transform* parent,
                                   const std::string& parentPath, bool isRoot,
                                   std::vector<Pending>& out, ReadContext& ctx) {
    if (!obj.is_object()) ctx.fail("expected an object description, got " + jsonio::describe(obj));
    std::string name = "GameObject";
    if (const Json* n = optional(obj, "name")) {
        if (!n->is_string()) ctx.fail("\"name\" takes a text, got " + jsonio::describe(*n));
        name = n->get<std::string>();
    }
    // An object "door" under "house" gets the path "house/door", which later errors about it or
    // its children carry.
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ReadContext::Scope where(ctx, "object '" + path + "'");
    bool allowType = false;
    // Only a prefab's root may carry "type". Anywhere else allowType stays false and checkKeys
    // reports the key as unknown.
    if (const Json* t = optional(obj, "type"); t && isRoot) {
        if (*t != "prefab") ctx.fail("an object description's \"type\" can only be \"prefab\"");
        allowType = true;
    }
    checkKeys(obj, allowType, ctx);

    // The kind of transform has to be known before createObject, which takes it as an argument.
    // The transform's other values wait for fill.
    bool rect = false;
    const Json* transform = optional(obj, "transform");
    if (transform) {
        ReadContext::Scope s(ctx, "transform");
        if (!transform->is_object())
            ctx.fail("expected an object of transform values, got " + jsonio::describe(*transform));
        if (const Json* t = optional(*transform, "type")) {
            if (*t == "RectTransform")
                rect = true;
            else if (*t != "Transform")
                ctx.fail("a transform's \"type\" is \"Transform\" or \"RectTransform\"");
        }
    }

    GameObject& go = scene_.createObject(name, parent, rect);
    // Recorded straight after creation, so that a fault further down still leaves the object in
    // the list the callers clean up from.
    out.push_back({&go, &obj, path, {}});
    const size_t self = out.size() - 1;

    if (const Json* layer = optional(obj, "layer")) go.setLayer(readLayer(*layer, engine_, ctx));
    if (const Json* tag = optional(obj, "tag")) {
        ReadContext::Scope s(ctx, "tag");
        if (!tag->is_string()) ctx.fail("expected a text, got " + jsonio::describe(*tag));
        go.setTag(tag->get<std::string>());
    }
    if (const Json* active = optional(obj, "active")) {
        ReadContext::Scope s(ctx, "active");
        if (!active->is_boolean())
            ctx.fail("expected true or false, got " + jsonio::describe(*active));
        go.setActive(active->get<bool>());
    }

    if (const Json* comps = optional(obj, "components")) {
        ReadContext::Scope s(ctx, "components");
        if (!comps->is_array()) ctx.fail("expected an array, got " + jsonio::describe(*comps));
        for (size_t i = 0; i < comps->size(); ++i) {
            const Json& c = (*comps)[i];
            ReadContext::Scope at(ctx, detail::indexSegment(i));
            if (!c.is_object()) ctx.fail("expected a component, got " + jsonio::describe(c));
            const Json* type = optional(c, "type");
            if (!type || !type->is_string()) ctx.fail("a component needs a \"type\" name");
            std::string typeName = type->get<std::string>();
            const TypeInfo* info = Registry::find(typeName);
            if (!info) ctx.fail("unknown component type '" + typeName + "'");
            // Each object already has its transform from createObject, so a transform listed as a
            // component is refused rather than added a second time.
            if (info->isTransform())
                ctx.fail("'" + typeName + "' comes with its object; set it under \"transform\"");
            if (!info->creatable())
                ctx.fail("component type '" + typeName + "' cannot be created on its own");
            Component& added = go.addComponent(info->create(), info->hookMask());
            // "enabled" belongs to the component entry itself and is applied at once; the entry's
            // own fields are read later through the pair stored below.
            if (const Json* enabled = optional(c, "enabled")) {
                ReadContext::Scope e(ctx, "enabled");
                if (!enabled->is_boolean())
                    ctx.fail("expected true or false, got " + jsonio::describe(*enabled));
                added.setEnabled(enabled->get<bool>());
            }
            out[self].components.emplace_back(&added, &c);
        }
    }

    const Json* children = optional(obj, "children");
    if (!children) return go;
    ReadContext::Scope s(ctx, "children");
    // Checked here so that create can loop without a test of its own: its range-for would also
    // walk the values of a JSON object.
    if (!children->is_array()) ctx.fail("expected an array, got " + jsonio::describe(*children));
    return go;
}

// Recurses depth first, so out gets house, house/door, house/door/knob, then house/window.
// createOne adds exactly one entry, which makes out.back() the object just made.
void SceneReader::create(const Json& obj, Transform* parent, const std::string& parentPath,
                         bool isRoot, std::vector<Pending>& out, ReadContext& ctx) {
    GameObject& go = createOne(obj, parent, parentPath, isRoot, out, ctx);
    // Each object names its own full path, so children are read outside their parent's place.
    std::string path = out.back().path;
    const Json* children = optional(obj, "children");
    if (!children) return;
    // path is a copy because the calls below grow out and may move its entries.
    for (const Json& child : *children) {
        // Tested before the recursion because createOne would report this before it has set any
        // place, leaving the message without the parent's path.
        if (!child.is_object()) {
            ReadContext::Scope at(ctx, "object '" + path + "', children");
            ctx.fail("expected an object description, got " + jsonio::describe(child));
        }
        create(child, &go.transform(), path, false, out, ctx);
    }
}

// Needs the finished list and the context's roots. For each object the transform is read first,
// then the components in file order, each inside a scope that names it in errors.
void SceneReader::fill(std::vector<Pending>& pending, ReadContext& ctx) {
    for (Pending& p : pending) {
        ReadContext::Scope where(ctx, "object '" + p.path + "'");
        if (const Json* transform = optional(*p.object, "transform")) {
            ReadContext::Scope s(ctx, "transform");
            Registry::readFields(p.go->transform(), *transform, ctx);
        }
        for (auto& [component, json] : p.components) {
            ReadContext::Scope s(ctx, "component '" + Registry::of(*component)->name() + "'");
            Registry::readFields(*component, *json, ctx);
        }
    }
}

std::vector<GameObject*> SceneReader::readRoots(const std::vector<const Json*>& objects,
                                                bool prefab) {
    // Hooks of a live scene wait until every field and reference is in place.
    Scene::Construction construction(scene_);
    TreeReadContext ctx({}, &engine_);
    std::vector<Pending> pending;
    std::vector<GameObject*> roots;
    try {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i]->is_object()) {
                ReadContext::Scope at(ctx, "objects" + detail::indexSegment(i));
                ctx.fail("expected an object description, got " + jsonio::describe(*objects[i]));
            }
            create(*objects[i], nullptr, "", prefab, pending, ctx);
        }
        // Parentless entries are the roots, and they come out in file order because creation is
        // depth first. The list has to reach ctx before fill, which resolves references.
        for (const Pending& p : pending)
            if (!p.go->transform().parent()) roots.push_back(p.go);
        ctx.setRoots(roots);
        fill(pending, ctx);
    } catch (...) {
        // Roots first listed, then destroyed: destroying a root frees its children's entries.
        std::vector<Ref<GameObject>> made;
        // The Construction object was declared outside the try, so it is still in force while the
        // objects are destroyed.
        for (const Pending& p : pending)
            if (!p.go->transform().parent()) made.emplace_back(p.go);
        // A Ref that has gone empty is skipped, so a root already removed by an earlier destroy is
        // not touched again.
        for (auto& r : made)
            if (GameObject* go = r.get()) scene_.destroyImmediate(*go);
        throw;
    }
    return roots;
}

GameObject& SceneReader::readPrefab(const Json& doc) {
    // front() is valid because readRoots either made the single root or threw.
    return *readRoots({&doc}, true).front();
}

GameObject& SceneReader::readObject(const Json& object, Transform* parent) {
    Scene::Construction construction(scene_);
    TreeReadContext ctx({}, &engine_);
    std::vector<Pending> pending;
    try {
        create(object, parent, "", false, pending, ctx);
        // With a parent given, the tree's top is not parentless, so it is taken as the first entry
        // instead of being searched for as in readRoots.
        ctx.setRoots({pending.front().go});
        fill(pending, ctx);
    } catch (...) {
        // The list is empty when the fault came before the first createObject, for example an
        // unknown key in the top object. Otherwise destroying the first entry takes the whole tree
        // with it.
        if (!pending.empty()) scene_.destroyImmediate(*pending.front().go);
        throw;
    }
    return *pending.front().go;
}

// Checks the file's outer level and hands the objects to readRoots. "name" is accepted but not
// used here. An empty "objects" array is valid and gives no roots.
std::vector<GameObject*> SceneReader::readScene(const Json& doc) {
    TreeReadContext ctx({}, &engine_);
    if (!doc.is_object()) ctx.fail("a scene file is an object {\"objects\": [...]}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "type" && it.key() != "name" && it.key() != "objects")
            ctx.fail("unknown key '" + it.key() + "' in a scene file");
    const Json* objects = optional(doc, "objects");
    if (!objects || !objects->is_array()) ctx.fail("a scene file needs an \"objects\" array");
    // Holds addresses of elements inside doc, not copies; Pending goes on pointing at the same
    // elements.
    std::vector<const Json*> list;
    for (const Json& o : *objects)
        list.push_back(&o);
    return readRoots(list, false);
}

} // namespace vx
