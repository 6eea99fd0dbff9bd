#pragma once

#include "platform/assets/Codec.h"

#include <functional>
#include <string_view>
#include <vector>

namespace vx {

// Resolves the references of scene data against the object trees being loaded. With one root
// (a prefab) a path is relative to that root and "." is the root itself; with several roots
// (a scene) a path starts with a root's name. Assets come from the engine's Resources.
class TreeReadContext : public ReadContext {
public:
    TreeReadContext(std::vector<GameObject*> roots, Engine* engine);

    GameObject* resolveObject(const Json& value) override;
    Component* resolveComponent(const Json& value, bool (*accept)(const Component&),
                                std::type_index wanted) override;
    Asset* resolveAsset(const Json& value, std::type_index type) override;
    Engine* engine() const override { return engine_; }

    // The object at a reference path; null when there is none.
    GameObject* findPath(std::string_view path) const;
    void setRoots(std::vector<GameObject*> roots) { roots_ = std::move(roots); }

private:
    GameObject* objectAt(const Json& ref);
    std::vector<GameObject*> roots_;
    Engine* engine_;
};

} // namespace vx
