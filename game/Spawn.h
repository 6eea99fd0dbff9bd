#pragma once

#include <string_view>

namespace vx {

class Engine;
class GameObject;
class Transform;

// Loads the template at a resource path and instantiates it under parent (keeping the
// template's local values); null when the template is missing.
GameObject* spawnTemplate(Engine& engine, std::string_view path, Transform* parent = nullptr);

} // namespace vx
