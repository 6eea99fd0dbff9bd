/*
 * Runs the game without showing a window, as fast as the machine allows, for a number of frames
 * fixed before the loop starts. In each frame the script acts first, then the built-in player if
 * the driver is free, and then the engine advances by its virtual frame time. A requested picture
 * ends the run early. Progress goes to stderr by wall time, so it does not affect the simulated
 * clock.
 */
#include "app/HeadlessRunner.h"

#include "app/AutoPlayer.h"
#include "app/FrameCapture.h"
#include "app/GameSession.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "app/UiDriver.h"
#include "data/GlobalData.h"
#include "game/VexlornMain.h"
#include "platform/core/Log.h"
#include "platform/fluid/FluidEmitter.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <sys/resource.h>

namespace vx::app {

namespace {
using Clock = std::chrono::steady_clock;

// The director's mode once a level is won.
constexpr int WonMode = -3;

// The carriage return makes each print overwrite the last one. Levels count from 0 inside the game
// and from 1 here, so 0 means that no game object exists yet. Speed is simulated over wall time:
// 600 s in 5 s shows 120x.
void progressLine(Engine& e, double wallSeconds) {
    VexlornMain* m = VexlornMain::getInstance();
    int bees = m && m->beesParent() ? m->beesParent()->childCount() : 0;
    FluidEmitter* honey = m ? m->honeyEmitter() : nullptr;
    double sim = e.time().time();
    std::fprintf(
        stderr, "\rlevel %d  bees %3d/%d  honey %4d  coins %6d  time %7.1fs  speed %6.0fx   ",
        m ? m->level() + 1 : 0, bees, VexlornMain::BeesToWin,
        honey ? honey->activeParticleCount() : 0, GlobalData::intByKey(GlobalData::KEY_COINS, 0),
        sim, wallSeconds > 0 ? sim / wallSeconds : 0.0);
    std::fflush(stderr);
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}
} // namespace

int runHeadless(const RunOptions& o) {
    if (o.quiet) Log::setStderrLevel(LogLevel::Warning);
    Script script;
    if (!o.scriptPath.empty()) {
        std::string err;
        auto s = Script::load(o.scriptPath, err);
        if (!s) {
            std::fprintf(stderr, "vexlorn: %s\n", err.c_str());
            return 2;
        }
        script = std::move(*s);
    }
    std::string err;
    auto session = GameSession::start(o, err);
    if (!session) {
        std::fprintf(stderr, "vexlorn: %s\n", err.c_str());
        return 1;
    }
    Engine& e = session->engine();
    std::unique_ptr<FrameCapture> capture;
    if (!o.screenshotPath.empty()) {
        capture = FrameCapture::open(err);
        if (!capture) {
            std::fprintf(stderr, "vexlorn: no picture can be made here: %s\n", err.c_str());
            return 1;
        }
    }
    UiDriver driver(e);
    std::unique_ptr<AutoPlayer> player;
    if (o.autoplay) player = std::make_unique<AutoPlayer>(e, driver);

    long frames = o.frames;
    // An explicit frame count wins over seconds. Rounding absorbs the float error of frameTime: 60
    // s at 1/60 s comes to just under 3600 and must give 3600 frames.
    if (frames <= 0) {
        // Left to itself, the player gets half an hour: about one level.
        double seconds = o.seconds > 0 ? o.seconds : (o.autoplay ? 1800.0 : 60.0);
        frames = std::lround(seconds / o.frameTime);
    }
    // The run is made long enough to reach the picture's moment: screenshotAt 2 at 1/60 s needs at
    // least 121 frames.
    if (capture) frames = std::max(frames, std::lround(o.screenshotAt / o.frameTime) + 1);
    ScriptPlayer scriptPlayer(e, driver, std::move(script), o.dumpPath, o.dumpScene);
    const auto wallStart = Clock::now();
    auto lastProgress = wallStart;
    bool progressShown = false;
    bool wonShown = false;

    for (long f = 0; f < frames; ++f) {
        driver.beforeFrame();
        // Actions fall due on the frame's own start time, not a sum of frame times.
        if (!scriptPlayer.beforeFrame(static_cast<double>(f) * o.frameTime)) return 1;
        if (player && !driver.busy()) player->act();
        e.frame();
        // The small tolerance keeps a rounding error in the clock from putting the picture off by
        // one frame.
        if (capture && e.time().time() + 1e-9 >= o.screenshotAt) {
            if (!capture->save(e, o.screenshotPath, err, 540, 960)) {
                std::fprintf(stderr, "vexlorn: %s\n", err.c_str());
                return 1;
            }
            capture.reset();
            break;
        }

        if (!o.quiet) {
            auto t = Clock::now();
            // The figure a level's run is judged by: wall time to the first win.
            if (VexlornMain* m = VexlornMain::getInstance();
                !wonShown && m && m->mode() == WonMode) {
                wonShown = true;
                const double wall = std::chrono::duration<double>(t - wallStart).count();
                const double sim = e.time().time();
                std::fprintf(stderr,
                             "\nwon level %d at frame %ld (%.2fs simulated) after %.2fs wall: "
                             "speed %.0fx\n",
                             m->level() + 1, e.time().frameCount(), sim, wall,
                             wall > 0 ? sim / wall : 0.0);
            }
            // Printing at most twice a second of wall time keeps the terminal from slowing the
            // simulation.
            if (t - lastProgress > std::chrono::milliseconds(500)) {
                lastProgress = t;
                progressShown = true;
                progressLine(e, std::chrono::duration<double>(t - wallStart).count());
            }
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    // A quiet run, or one that ended before its first progress line, prints no summary. Otherwise
    // the line is drawn once more with the final figures.
    if (progressShown) {
        progressLine(e, wall);
        std::fprintf(stderr, "\n%ld frames in %.2fs wall, peak memory %.1f MB\n",
                     e.time().frameCount(), wall, peakMegabytes());
    }
    return scriptPlayer.finish() ? 0 : 1;
}

} // namespace vx::app
