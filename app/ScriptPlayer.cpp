/*
 * Replays a time-sorted action list: the cursor next_ passes through it once, handing each due
 * action to the UI driver, the input feed or the snapshot array. An axis hold outlives its action
 * in axes_ until a later call sets it back to zero. Every snapshot writes the whole array out
 * again, so a dump path holds a complete JSON document after each dump, not just at the end.
 */
#include "app/ScriptPlayer.h"

#include "app/Snapshot.h"
#include "app/UiDriver.h"
#include "platform/core/Engine.h"
#include "platform/ui/InputField.h"

#include <cstdio>
#include <fstream>

namespace vx::app {

namespace {

bool writeDump(const std::string& path, const nlohmann::ordered_json& snapshots) {
    // No path means no file was asked for, which counts as success; the snapshots still gather in
    // memory.
    if (path.empty()) return true;
    std::string tmp = path + ".tmp";
    {
        // The inner block ends the stream's life, so the file is flushed and closed before the
        // rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << snapshots.dump(2) << '\n';
        if (!out) return false;
    }
    // Replace in one step, so a reader never sees half a file.
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

ScriptPlayer::ScriptPlayer(Engine& engine, UiDriver& driver, Script script, std::string dumpPath,
                           bool dumpScene)
    : engine_(engine), driver_(driver), script_(std::move(script)), dumpPath_(std::move(dumpPath)),
      dumpScene_(dumpScene) {}

bool ScriptPlayer::snapshot(const std::string& name) {
    snapshots_.push_back(takeSnapshot(engine_, name, dumpScene_));
    if (writeDump(dumpPath_, snapshots_)) return true;
    std::fprintf(stderr, "vexlorn: cannot write %s\n", dumpPath_.c_str());
    return false;
}

bool ScriptPlayer::beforeFrame(double now) {
    InputFeed& feed = engine_.input().feed();
    // Ended holds go first, so an axis action starting in this same call keeps its value instead
    // of being zeroed by an older hold.
    for (auto it = axes_.begin(); it != axes_.end();) {
        // The tolerance absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which
        // must still count as 1.0.
        if (now + 1e-9 >= it->until) {
            feed.setAxis(it->name, 0);
            it = axes_.erase(it);
        } else {
            ++it;
        }
    }
    while (next_ < script_.actions.size() && script_.actions[next_].at <= now + 1e-9) {
        const ScriptAction& a = script_.actions[next_];
        const bool usesPointer =
            a.kind == ScriptAction::Kind::Click || a.kind == ScriptAction::Kind::Tap;
        // Breaking before next_ moves on keeps this action for a later call, and those behind it
        // wait too, so script order holds.
        if (usesPointer && driver_.busy()) break; // one finger: wait for the release
        ++next_;
        switch (a.kind) {
        case ScriptAction::Kind::Click:
            if (!driver_.click(a.target, a.targetIsPath))
                std::fprintf(stderr, "vexlorn: at %.3fs no active button '%s'\n", a.at,
                             a.target.c_str());
            break;
        case ScriptAction::Kind::Tap:
            driver_.tap(a.point);
            break;
        case ScriptAction::Kind::SetText:
            if (InputField* field = driver_.findField(a.target, a.targetIsPath))
                field->setText(a.text);
            else
                std::fprintf(stderr, "vexlorn: at %.3fs no input field for '%s'\n", a.at,
                             a.target.c_str());
            break;
        case ScriptAction::Kind::Key:
            feed.pressNamed(a.text);
            feed.releaseNamed(a.text);
            break;
        case ScriptAction::Kind::Axis:
            feed.setAxis(a.text, a.value);
            // The end counts from the scripted time, not from now: at 4 for 0.5 ends at 4.5. A
            // duration of 0 lasts until the next call, as this call's release loop has already
            // run.
            axes_.push_back({a.text, a.at + a.duration});
            break;
        case ScriptAction::Kind::Dump:
            if (!snapshot(a.name)) return false;
            break;
        }
    }
    return true;
}

bool ScriptPlayer::finish() {
    return snapshot("end");
}

} // namespace vx::app
