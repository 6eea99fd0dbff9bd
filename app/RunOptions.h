#pragma once

#include <cstdint>
#include <string>

namespace vx::app {

struct RunOptions {
    bool headless = false;
    std::string dataDir;
    uint32_t randomSeed = 1;
    float frameTime = 1.0f / 60.0f;
    double seconds = 0; // 0 with frames 0: run until the window closes (desktop) or 60 s
    long frames = 0;
    std::string scriptPath;
    std::string dumpPath;
    bool dumpScene = false;
    bool quiet = false;
    bool autoplay = false;
    double readyDelay = 0.5;
    std::string screenshotPath;
    double screenshotAt = 0;
    std::string assetsDir;
    int fluidThreads = 0;
};

} // namespace vx::app
