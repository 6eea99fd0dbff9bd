/*
 * Turns the JSON references of scene data into pointers to objects, components and assets. Object
 * references go through objectAt, which checks the JSON and the path's form and then has findPath
 * walk the roots. A component reference first finds its object that way and then searches that
 * object's components. Asset references go to the engine's Resources, and a prefab asset can also
 * stand in for an object. Bad input ends in fail, and the code after each such call relies on fail
 * not returning.
 */
#include "platform/assets/TreeReadContext.h"

#include "platform/assets/Json.h"
#include "platform/assets/ObjectPath.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Registry.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace vx {

TreeReadContext::TreeReadContext(std::vector<GameObject*> roots, Engine* engine)
    : roots_(std::move(roots)), engine_(engine) {}

// Walks the path one name at a time. With the single root R, "Arm/Hand" looks for Arm among R's
// children and then for Hand among Arm's. With several roots, Arm is looked up among the roots
// themselves.
GameObject* TreeReadContext::findPath(std::string_view path) const {
    if (path.empty() || path.front() == '/') return nullptr;
    GameObject* at = nullptr;
    if (roots_.size() == 1) {
        if (path == ".") return roots_[0];
        at = roots_[0];
    }
    size_t start = 0;
    while (start <= path.size()) {
        // find gives npos after the last slash, so min makes the final step end at the end of the
        // path.
        size_t slash = std::min(path.find('/', start), path.size());
        std::string_view step = path.substr(start, slash - start);
        start = slash + 1;
        // Doubled and trailing slashes give empty steps, which are skipped: "Arm//Hand/" means the
        // same as "Arm/Hand".
        if (step.empty()) continue;
        at = at ? object_path::find(object_path::childrenOf(*at), step)
                : object_path::find(roots_, step);
        if (!at) return nullptr;
    }
    return roots_.size() == 1 && at == roots_[0] ? nullptr : at;
}

GameObject* TreeReadContext::objectAt(const Json& ref) {
    if (!ref.is_string()) fail("\"ref\" takes a path text, got " + jsonio::describe(ref));
    std::string path = ref.get<std::string>();
    // findPath would refuse a leading slash too, but only with null; testing it here gives the
    // reader a more exact message.
    if (!path.empty() && path.front() == '/')
        fail("reference path '" + path + "' must be relative to the file's root object");
    GameObject* go = findPath(path);
    if (!go) fail("reference path '" + path + "' names no object in this file");
    return go;
}

GameObject* TreeReadContext::resolveObject(const Json& value) {
    if (value.is_object()) {
        auto ref = value.find("ref");
        auto asset = value.find("asset");
        // The size test keeps each form exact: {"ref": "Arm"} passes, while a "ref" with a
        // "component" beside it falls through to the failure below.
        if (ref != value.end() && value.size() == 1) return objectAt(*ref);
        if (asset != value.end() && value.size() == 1) {
            auto* prefab = dynamic_cast<Prefab*>(resolveAsset(value, typeid(Prefab)));
            if (!prefab) fail("asset '" + (*asset).dump() + "' is not a prefab");
            return prefab->root();
        }
    }
    fail(
        "expected an object reference {\"ref\": \"path\"} or a prefab {\"asset\": \"path\"}, got " +
        value.dump());
}

Component* TreeReadContext::resolveComponent(const Json& value, bool (*accept)(const Component&),
                                             std::type_index wanted) {
    if (!value.is_object() || !value.contains("ref"))
        fail("expected a component reference {\"ref\": \"path\", \"component\": \"Type\"}, got " +
             value.dump());
    // Any other key is an error, so a misspelt "component" is reported instead of being ignored.
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "ref" && it.key() != "component")
            fail("unknown key '" + it.key() + "' in a component reference");
    GameObject* go = objectAt(value["ref"]);
    const TypeInfo* wantedInfo = Registry::find(wanted);
    std::string wantedName = wantedInfo ? wantedInfo->name() : std::string("the field's type");
    auto comp = value.find("component");
    if (comp != value.end()) {
        if (!comp->is_string()) fail("\"component\" takes a type name");
        std::string name = comp->get<std::string>();
        const TypeInfo* info = Registry::find(name);
        if (!info) fail("unknown component type '" + name + "'");
        // Both tests are needed: isInstance checks the type the data names, accept checks what the
        // caller can hold. The first match in component order wins, and components being destroyed
        // are passed over.
        for (const auto& c : go->components())
            if (!c->isDestroying() && info->isInstance(*c) && accept(*c)) return c.get();
        fail("object '" + go->name() + "' has no component '" + name + "'" +
             (wanted == typeid(Component) || name == wantedName ? std::string()
                                                                : " that is a " + wantedName));
    }
    // Without a type name the search below would take whichever acceptable component comes first,
    // so a field open to any component has to name one.
    if (wanted == typeid(Component))
        fail("a reference to any component needs \"component\": \"Type\"");
    for (const auto& c : go->components())
        if (!c->isDestroying() && accept(*c)) return c.get();
    fail("object '" + go->name() + "' has no component '" + wantedName + "'");
}

Asset* TreeReadContext::resolveAsset(const Json& value, std::type_index type) {
    // The order matters: "asset" is indexed only after contains has found it.
    if (!value.is_object() || value.size() != 1 || !value.contains("asset") ||
        !value["asset"].is_string())
        fail("expected an asset reference {\"asset\": \"path\"}, got " + value.dump());
    std::string path = value["asset"].get<std::string>();
    if (!engine_) fail("asset '" + path + "' cannot be loaded without an engine");
    Resources& res = Resources::of(*engine_);
    // Stops circular references, such as a prefab that names itself while it is still being read,
    // before another load begins.
    if (res.isLoading(path)) fail("asset '" + path + "' refers back to a file still being loaded");
    if (res.refused(path))
        fail("asset path '" + path + "' is refused: it must be relative and stay inside the root");
    if (!res.exists(path)) fail("asset '" + path + "' does not exist");
    Asset* a = res.loadAs(path, type);
    if (!a) fail("asset '" + path + "' failed to load");
    return a;
}

} // namespace vx
