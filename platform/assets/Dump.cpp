/*
 * Builds a JSON tree from live objects by walking each root depth first, with writeObject()
 * calling itself for children and writeComponent() for the transform and each component. One
 * WriteContext, made from the full list of roots, is passed down the walk, so references at any
 * depth are resolved against the same roots.
 */
#include "platform/assets/Dump.h"

#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace vx {

namespace {
void writeComponent(const Component& c, Json& out, WriteContext& ctx) {
    const TypeInfo* info = Registry::of(c);
    // Without type info there are no fields to list, so the entry holds just this marker and the
    // enabled flag.
    if (!info) {
        out["unregistered"] = true;
        out["enabled"] = c.enabled();
        return;
    }
    // A transform gets no enabled flag, and its type is named only when it is not the plain
    // Transform.
    if (!info->isTransform()) {
        out["type"] = info->name();
        out["enabled"] = c.enabled();
    } else if (info->name() != "Transform") {
        out["type"] = info->name();
    }
    Registry::writeFields(c, out, ctx);
    if (info->hasDumpHooks()) {
        // Hook output goes into its own object, so its keys cannot overwrite those of the
        // registered fields.
        Json state = Json::object();
        info->dumpExtra(c, state, ctx);
        out["state"] = std::move(state);
    }
}

Json writeObject(const GameObject& go, WriteContext& ctx) {
    Json out = Json::object();
    out["name"] = go.name();
    out["active"] = go.activeSelf();
    out["layer"] = go.layer();
    if (go.tag() != "Untagged") out["tag"] = go.tag();
    writeComponent(go.transform(), out["transform"], ctx);
    Json components = Json::array();
    for (const auto& c : go.components()) {
        // The transform is also in the component list and was written above under its own key.
        if (c.get() == &go.transform() || c->isDestroying()) continue;
        Json entry = Json::object();
        writeComponent(*c, entry, ctx);
        components.push_back(std::move(entry));
    }
    if (!components.empty()) out["components"] = std::move(components);
    Json children = Json::array();
    // Skipping a child that is being destroyed drops its whole subtree.
    for (const Transform* child : go.transform().children())
        if (!child->gameObject().isDestroying())
            children.push_back(writeObject(child->gameObject(), ctx));
    if (!children.empty()) out["children"] = std::move(children);
    return out;
}
} // namespace

Json dumpObject(const GameObject& root) {
    WriteContext ctx({&root});
    return writeObject(root, ctx);
}

Json dumpObjects(const std::vector<const GameObject*>& roots) {
    WriteContext ctx(roots);
    Json out = Json::array();
    for (const GameObject* r : roots)
        out.push_back(writeObject(*r, ctx));
    return out;
}

Json dumpScene(const Scene& scene) {
    std::vector<const GameObject*> roots;
    // Filtered before the context is made, so that the roots used for reference paths are exactly
    // those written.
    for (const GameObject* r : scene.rootObjects())
        if (!r->isDestroying()) roots.push_back(r);
    Json out = Json::object();
    out["name"] = scene.name();
    out["objects"] = dumpObjects(roots);
    return out;
}

std::string dumpText(const Json& dump) {
    return dump.dump(2);
}

} // namespace vx
