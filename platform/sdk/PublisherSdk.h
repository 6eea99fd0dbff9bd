#pragma once

#include "platform/core/Engine.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vx {

// The publisher's SDK as the game sees it: a ready listener, initialisation, and level
// notifications. Every notification is logged and appended as one JSON line to events.jsonl in
// the data folder (when one is set), so runs can be checked afterwards.
class PublisherSdk : public EngineService {
public:
    enum class LevelType { Regular, Bonus, Tutorial };

    struct Options {
        // Where events.jsonl goes; empty keeps notifications in memory and the log only.
        std::filesystem::path dataDir;
        // Simulated seconds between initialise and ready, so the loading overlay is seen.
        double readyDelay = 0.5;
    };

    PublisherSdk() : PublisherSdk(Options{}) {}
    explicit PublisherSdk(Options options);

    void setReadyListener(std::function<void()> listener) { readyListener_ = std::move(listener); }
    // Ready is raised on a later frame, never inside this call; a second call changes nothing.
    void initialize();
    bool isReady() const { return ready_; }
    void setReadyDelay(double seconds) { options_.readyDelay = seconds < 0 ? 0 : seconds; }

    void levelStarted(LevelType type, int level, const std::string& action = {},
                      const std::string& custom = {});
    void levelCompleted(LevelType type, int level, const std::string& action = {},
                        const std::string& custom = {});
    void levelFailed(LevelType type, int level, const std::string& action = {},
                     const std::string& custom = {});

    // Every notification so far, each one JSON object as written to the file.
    const std::vector<std::string>& events() const { return events_; }
    const std::filesystem::path& eventLogPath() const { return logPath_; }

    void onFrameEnd(Engine& engine) override;

private:
    void notify(Engine* engine, const char* event, LevelType type, int level,
                const std::string& action, const std::string& custom);

    Options options_;
    std::filesystem::path logPath_;
    std::function<void()> readyListener_;
    std::vector<std::string> events_;
    bool initializing_ = false;
    bool ready_ = false;
    double readyAt_ = 0;
    long initFrame_ = 0;
};

} // namespace vx
