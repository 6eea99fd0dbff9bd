#pragma once

#include <string_view>
#include <vector>

namespace vx {

class Engine;

class GameObject;
class Prefab;
class Scene;
class Transform;

// Copies an object tree: every object with its name, active flag, layer, tag, transform and
// every registered component with every registered field (unregistered components are left
// out, with one warning). A reference that pointed into the copied tree points into the copy;
// every other reference is kept. The copy's components get their created/enabled hooks as new
// components do, once the whole tree is wired.
//
// Without a parent the copy is a root at the original's world position and rotation. With a
// parent it keeps the original's local values, or its world placement when worldPositionStays.
// The copy goes to the parent's scene; without a parent, to the original's scene when that is
// live, else (a template) to the engine's active scene. Returns null when there is nothing to
// copy.
GameObject* instantiate(const GameObject& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* instantiate(const Prefab& prefab, Transform* parent = nullptr,
                        bool worldPositionStays = false);
// The prefab at a resource path, loaded through the engine's resources; null when missing.
GameObject* instantiate(Engine& engine, std::string_view prefabPath, Transform* parent = nullptr,
                        bool worldPositionStays = false);
// Into a given scene (a template scene too).
GameObject* instantiateIn(Scene& scene, const GameObject& original, Transform* parent = nullptr,
                          bool worldPositionStays = false);
// Several roots as one copy: references between them follow the copies (a scene's objects).
std::vector<GameObject*> instantiateRoots(Scene& scene, const std::vector<GameObject*>& roots);

} // namespace vx
