#pragma once

#include "platform/core/Engine.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vx::app {

// One state snapshot of a headless run: the preferences, what a player sees of the game, and
// the publisher notifications so far; optionally the whole scene.
nlohmann::ordered_json takeSnapshot(Engine& engine, const std::string& name, bool withScene);

} // namespace vx::app
