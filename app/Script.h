#pragma once

#include "platform/core/Vector.h"

#include <optional>
#include <string>
#include <vector>

namespace vx::app {

// One timed action of a headless run.
struct ScriptAction {
    enum class Kind { Click, Tap, SetText, Key, Axis, Dump };
    Kind kind = Kind::Dump;
    double at = 0;      // simulated seconds
    std::string target; // click: button name or path; set_text: button name or field path
    bool targetIsPath = false;
    Vector2 point;       // tap, pixels from the bottom-left
    std::string text;    // set_text: the text; key: the button name; axis: the axis name
    float value = 0;     // axis value
    double duration = 0; // axis: seconds it is held
    std::string name;    // dump: snapshot name
};

// Timed input for a headless run, from JSON:
//   {"actions": [{"at": 1.5, "click": "btn_bee"}, {"at": 2, "tap": [540, 1400]},
//                {"at": 3, "set_text": {"button": "btn_set_coins", "text": "500"}},
//                {"at": 3.5, "set_text": {"path": "Canvas/debug_pannel/edtbox", "text": "7"}},
//                {"at": 4, "key": "Fire1"}, {"at": 4, "axis": {"Horizontal": 1.0, "for": 0.5}},
//                {"at": 5, "dump": "after-buy"}]}
struct Script {
    std::vector<ScriptAction> actions; // sorted by time, stable

    // Empty with a one-line reason (naming line and column for syntax errors) on bad input.
    static std::optional<Script> parse(const std::string& text, std::string& error);
    static std::optional<Script> load(const std::string& path, std::string& error);
};

} // namespace vx::app
