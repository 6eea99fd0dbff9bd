#pragma once

#include "platform/assets/Codec.h"

#include <string>
#include <vector>

namespace vx {

// Builds the objects that scene data describes. An object:
//   {"name": "flower", "active": true, "layer": "Default" or 0, "tag": "Untagged",
//    "transform": {"position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z]},
//    "components": [{"type": "Flower", "enabled": true, "top": {"ref": "top"}}],
//    "children": [ ...objects... ]}
// A UI object's transform is {"type": "RectTransform", "anchorMin", "anchorMax", "pivot",
// "sizeDelta", "anchoredPosition", "z", "rotation", "scale"}. A prefab file is one object (it
// may say "type": "prefab"); a scene file is {"type": "scene", "name": "...", "objects": [...]}.
// References inside the data follow TreeReadContext: relative to the file's root object, or
// starting with a root's name in a scene file. Every fault throws a LoadError naming its place.
class SceneReader {
public:
    SceneReader(Engine& engine, Scene& into) : engine_(engine), scene_(into) {}

    GameObject& readPrefab(const Json& doc);
    std::vector<GameObject*> readScene(const Json& doc);
    // One object tree under parent; its references are relative to that tree's root.
    GameObject& readObject(const Json& object, Transform* parent = nullptr);

private:
    struct Pending;
    GameObject& createOne(const Json& object, Transform* parent, const std::string& parentPath,
                          bool isRoot, std::vector<Pending>& out, ReadContext& ctx);
    void create(const Json& object, Transform* parent, const std::string& path, bool isRoot,
                std::vector<Pending>& out, ReadContext& ctx);
    void fill(std::vector<Pending>& pending, ReadContext& ctx);
    std::vector<GameObject*> readRoots(const std::vector<const Json*>& objects, bool prefab);

    Engine& engine_;
    Scene& scene_;
};

} // namespace vx
