/*
 * Instantiates a template by resource path, taking it from the given engine's resources, and
 * returns null without instantiating when loading fails.
 */
#include "game/Spawn.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Resources.h"

namespace vx {

GameObject* spawnTemplate(Engine& engine, std::string_view path, Transform* parent) {
    Prefab* prefab = Resources::of(engine).load<Prefab>(path);
    return prefab ? instantiate(*prefab, parent, false) : nullptr;
}

} // namespace vx
