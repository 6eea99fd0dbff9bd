/*
 * Turns a JSON script into a list of timed actions for a player to carry out. Loading reads the
 * file and passes its text to the parser, which checks the outer shape, converts the actions one
 * by one and sorts them by time. The first fault stops the work: the caller gets no script at all
 * and an error that names the place, either a line and column or an action's index.
 */
#include "app/Script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vx::app {

namespace {
using json = nlohmann::json;

std::string where(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The index counts from 0 in the order of the file. Returning false lets a check report and leave
// in one statement.
bool fail(std::string& error, size_t index, const std::string& what) {
    error = "action " + std::to_string(index) + ": " + what;
    return false;
}

bool parseAction(const json& a, size_t i, ScriptAction& out, std::string& error) {
    if (!a.is_object()) return fail(error, i, "must be an object");
    if (!a.contains("at") || !a["at"].is_number()) return fail(error, i, "needs a number \"at\"");
    out.at = a["at"].get<double>();
    if (out.at < 0) return fail(error, i, "\"at\" must not be negative");
    // The keys are tried in this order and the first one found decides the kind, so an action with
    // both click and tap is a click.
    if (a.contains("click")) {
        const json& c = a["click"];
        if (!c.is_string() || c.get<std::string>().empty())
            return fail(error, i, "\"click\" needs a button name or path");
        out.kind = ScriptAction::Kind::Click;
        out.target = c.get<std::string>();
        // A slash marks a path: a plain button name has none, while a/b is looked up as a path.
        out.targetIsPath = out.target.find('/') != std::string::npos;
    } else if (a.contains("tap")) {
        const json& t = a["tap"];
        if (!t.is_array() || t.size() != 2 || !t[0].is_number() || !t[1].is_number())
            return fail(error, i, "\"tap\" needs [x, y] in pixels");
        out.kind = ScriptAction::Kind::Tap;
        out.point = {t[0].get<float>(), t[1].get<float>()};
    } else if (a.contains("set_text")) {
        const json& s = a["set_text"];
        if (!s.is_object() || !s.contains("text") || !s["text"].is_string())
            return fail(error, i, "\"set_text\" needs {\"button\"|\"path\": ..., \"text\": ...}");
        out.kind = ScriptAction::Kind::SetText;
        out.text = s["text"].get<std::string>();
        // Here the key tells a name from a path, not a slash, and button wins when both are given.
        if (s.contains("button") && s["button"].is_string()) {
            out.target = s["button"].get<std::string>();
        } else if (s.contains("path") && s["path"].is_string()) {
            out.target = s["path"].get<std::string>();
            out.targetIsPath = true;
        } else {
            return fail(error, i, "\"set_text\" needs \"button\" or \"path\"");
        }
    } else if (a.contains("key")) {
        if (!a["key"].is_string()) return fail(error, i, "\"key\" needs a button name");
        out.kind = ScriptAction::Kind::Key;
        out.text = a["key"].get<std::string>();
    } else if (a.contains("axis")) {
        const json& ax = a["axis"];
        if (!ax.is_object())
            return fail(error, i, "\"axis\" needs {\"<name>\": value, \"for\": s}");
        out.kind = ScriptAction::Kind::Axis;
        out.duration = ax.value("for", 0.0);
        // Apart from "for", a key is taken as an axis name. {"Horizontal": 1, "for": 2} gives text
        // Horizontal, value 1 and duration 2; "for" alone leaves named false and is refused.
        bool named = false;
        for (auto it = ax.begin(); it != ax.end(); ++it) {
            if (it.key() == "for") continue;
            if (!it.value().is_number()) return fail(error, i, "axis value must be a number");
            out.text = it.key();
            out.value = it.value().get<float>();
            named = true;
        }
        if (!named) return fail(error, i, "\"axis\" names no axis");
    } else if (a.contains("dump")) {
        if (!a["dump"].is_string()) return fail(error, i, "\"dump\" needs a snapshot name");
        out.kind = ScriptAction::Kind::Dump;
        out.name = a["dump"].get<std::string>();
    } else {
        return fail(error, i, "needs one of click, tap, set_text, key, axis, dump");
    }
    return true;
}
} // namespace

std::optional<Script> Script::parse(const std::string& text, std::string& error) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string msg = e.what();
        // The library puts its own exception tag before these words; cutting it off leaves the
        // readable part.
        if (auto p = msg.find("parse error"); p != std::string::npos) msg = msg.substr(p);
        // The library counts bytes from 1 and where counts from 0, hence the step back, with 0
        // kept from wrapping around.
        error = "syntax error at " + where(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + msg;
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("actions") || !doc["actions"].is_array()) {
        error = "a script is an object with an \"actions\" array";
        return std::nullopt;
    }
    Script s;
    const json& list = doc["actions"];
    for (size_t i = 0; i < list.size(); ++i) {
        ScriptAction a;
        if (!parseAction(list[i], i, a, error)) return std::nullopt;
        s.actions.push_back(std::move(a));
    }
    // Sorting comes after parsing, so error indexes match the file. It is stable: actions written
    // as 2, 1, 1 run as 1, 1, 2, and the two with equal times keep their written order.
    std::stable_sort(s.actions.begin(), s.actions.end(),
                     [](const ScriptAction& x, const ScriptAction& y) { return x.at < y.at; });
    return s;
}

std::optional<Script> Script::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto s = parse(ss.str(), error);
    if (!s) error = path + ": " + error;
    return s;
}

} // namespace vx::app
