#pragma once

#include "app/Script.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vx {
class Engine;
}

namespace vx::app {

class UiDriver;

// Plays a script's actions at their times through the UI driver and the input feed, and
// collects the snapshots of its dump actions; the same in headless and windowed runs.
class ScriptPlayer {
public:
    ScriptPlayer(Engine& engine, UiDriver& driver, Script script, std::string dumpPath,
                 bool dumpScene);

    // Before the frame that starts at `now` simulated seconds: releases held axes that are
    // due and runs the actions due, waiting for the finger when a pointer action finds it
    // busy. False when the dump file cannot be written.
    bool beforeFrame(double now);
    // The final snapshot; false when the dump file cannot be written.
    bool finish();

private:
    bool snapshot(const std::string& name);

    struct AxisHold {
        std::string name;
        double until;
    };
    Engine& engine_;
    UiDriver& driver_;
    Script script_;
    std::string dumpPath_;
    bool dumpScene_;
    size_t next_ = 0;
    std::vector<AxisHold> axes_;
    nlohmann::ordered_json snapshots_ = nlohmann::ordered_json::array();
};

} // namespace vx::app
