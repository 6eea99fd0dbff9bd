/*
 * Runs a ready handshake on the engine's clock and records notifications as JSON lines.
 * initialize() notes the frame and the time to wait for, onFrameEnd() checks them and raises ready
 * once, and level notifications are accepted before ready too. All go through notify(), which
 * keeps, logs and optionally appends the line.
 */
#include "platform/sdk/PublisherSdk.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace vx {

namespace {
const char* typeName(PublisherSdk::LevelType t) {
    switch (t) {
    case PublisherSdk::LevelType::Bonus:
        return "bonus";
    case PublisherSdk::LevelType::Tutorial:
        return "tutorial";
    default:
        return "regular";
    }
}
} // namespace

PublisherSdk::PublisherSdk(Options options) : options_(std::move(options)) {
    if (!options_.dataDir.empty()) logPath_ = options_.dataDir / "events.jsonl";
}

void PublisherSdk::initialize() {
    if (initializing_ || ready_) return;
    initializing_ = true;
    Engine* e = Engine::current();
    // At time 2.0 with a delay of 0.5, ready is due at 2.5. The delay is read here, so changing it
    // later does not move a wait already begun.
    readyAt_ = (e ? e->time().unscaledTime() : 0.0) + options_.readyDelay;
    initFrame_ = e ? e->time().frameCount() : 0;
    notify(e, "initialize", LevelType::Regular, -1, {}, {});
}

void PublisherSdk::onFrameEnd(Engine& engine) {
    if (!initializing_ || ready_) return;
    const Time& t = engine.time();
    // The frame test holds ready back even with a delay of 0. The small margin lets summed frame
    // times such as 2.4999999999 count as 2.5.
    if (t.frameCount() <= initFrame_ || t.unscaledTime() + 1e-9 < readyAt_) return;
    // The flags change before the listener runs, so inside it isReady() is true and initialize()
    // does nothing.
    ready_ = true;
    initializing_ = false;
    notify(&engine, "ready", LevelType::Regular, -1, {}, {});
    if (readyListener_) readyListener_();
}

void PublisherSdk::levelStarted(LevelType type, int level, const std::string& action,
                                const std::string& custom) {
    notify(Engine::current(), "level_started", type, level, action, custom);
}

void PublisherSdk::levelCompleted(LevelType type, int level, const std::string& action,
                                  const std::string& custom) {
    notify(Engine::current(), "level_completed", type, level, action, custom);
}

void PublisherSdk::levelFailed(LevelType type, int level, const std::string& action,
                               const std::string& custom) {
    notify(Engine::current(), "level_failed", type, level, action, custom);
}

void PublisherSdk::notify(Engine* engine, const char* event, LevelType type, int level,
                          const std::string& action, const std::string& custom) {
    nlohmann::ordered_json j;
    j["event"] = event;
    // A negative level marks an event without level fields; level 0 is a real level and keeps
    // them.
    if (level >= 0) {
        j["level_type"] = typeName(type);
        j["level"] = level;
        j["action"] = action;
        j["custom"] = custom;
    }
    // Simulated time and frame, so the same run writes the same lines.
    j["frame"] = engine ? engine->time().frameCount() : 0;
    j["time"] = engine ? engine->time().unscaledTime() : 0.0;
    std::string line = j.dump();
    events_.push_back(line);
    Log::info("sdk: " + line);
    if (logPath_.empty()) return;
    std::ofstream out(logPath_, std::ios::app);
    out << line << '\n';
    // Flushing brings a write error out before the check. A failure only warns, and the line stays
    // in events_.
    out.flush();
    if (!out) Log::warning("sdk: cannot append to " + logPath_.string());
}

} // namespace vx
