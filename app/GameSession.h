#pragma once

#include "app/RunOptions.h"
#include "platform/core/Engine.h"

#include <memory>
#include <string>

namespace vx::app {

// One engine with the game's services and scene, shared by the headless and desktop runs.
class GameSession {
public:
    // Opens the preferences store and the SDK's event log in the data folder and loads the
    // game scene; error says why when it fails.
    static std::unique_ptr<GameSession> start(const RunOptions& options, std::string& error);

    Engine& engine() { return *engine_; }

private:
    std::unique_ptr<Engine> engine_;
};

} // namespace vx::app
