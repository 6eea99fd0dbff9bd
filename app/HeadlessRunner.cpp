#include "app/HeadlessRunner.h"

#include "app/AutoPlayer.h"
#include "app/FrameCapture.h"
#include "app/GameSession.h"
#include "app/Script.h"
#include "app/Snapshot.h"
#include "app/UiDriver.h"
#include "data/GlobalData.h"
#include "game/VexlornMain.h"
#include "platform/core/Log.h"
#include "platform/ui/InputField.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace vx::app {

namespace {
using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

bool writeDump(const std::string& path, const json& snapshots) {
    if (path.empty()) return true;
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << snapshots.dump(2) << '\n';
        if (!out) return false;
    }
    // Replace in one step, so a reader never sees half a file.
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

struct AxisHold {
    std::string name;
    double until;
};

void progressLine(Engine& e, double wallSeconds) {
    VexlornMain* m = VexlornMain::getInstance();
    int bees = m && m->beesParent() ? m->beesParent()->childCount() : 0;
    double sim = e.time().time();
    std::fprintf(stderr, "\rlevel %d  bees %3d/%d  coins %6d  time %7.1fs  speed %6.0fx   ",
                 m ? m->level() + 1 : 0, bees, VexlornMain::BeesToWin,
                 GlobalData::intByKey(GlobalData::KEY_COINS, 0), sim,
                 wallSeconds > 0 ? sim / wallSeconds : 0.0);
    std::fflush(stderr);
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
    if (frames <= 0) {
        // Left to itself, the player gets half an hour: about one level.
        double seconds = o.seconds > 0 ? o.seconds : (o.autoplay ? 1800.0 : 60.0);
        frames = std::lround(seconds / o.frameTime);
    }
    if (capture) frames = std::max(frames, std::lround(o.screenshotAt / o.frameTime) + 1);
    json snapshots = json::array();
    std::vector<AxisHold> axes;
    size_t next = 0;
    const auto wallStart = Clock::now();
    auto lastProgress = wallStart;
    bool progressShown = false;

    for (long f = 0; f < frames; ++f) {
        driver.beforeFrame();
        const double now = static_cast<double>(f) * o.frameTime;
        for (auto it = axes.begin(); it != axes.end();) {
            if (now + 1e-9 >= it->until) {
                e.input().feed().setAxis(it->name, 0);
                it = axes.erase(it);
            } else {
                ++it;
            }
        }
        while (next < script.actions.size() && script.actions[next].at <= now + 1e-9) {
            const ScriptAction& a = script.actions[next];
            const bool usesPointer =
                a.kind == ScriptAction::Kind::Click || a.kind == ScriptAction::Kind::Tap;
            if (usesPointer && driver.busy()) break; // one finger: wait for the release
            ++next;
            switch (a.kind) {
            case ScriptAction::Kind::Click:
                if (!driver.click(a.target, a.targetIsPath))
                    std::fprintf(stderr, "vexlorn: at %.3fs no active button '%s'\n", a.at,
                                 a.target.c_str());
                break;
            case ScriptAction::Kind::Tap:
                driver.tap(a.point);
                break;
            case ScriptAction::Kind::SetText:
                if (InputField* field = driver.findField(a.target, a.targetIsPath))
                    field->setText(a.text);
                else
                    std::fprintf(stderr, "vexlorn: at %.3fs no input field for '%s'\n", a.at,
                                 a.target.c_str());
                break;
            case ScriptAction::Kind::Key:
                e.input().feed().pressNamed(a.text);
                e.input().feed().releaseNamed(a.text);
                break;
            case ScriptAction::Kind::Axis:
                e.input().feed().setAxis(a.text, a.value);
                axes.push_back({a.text, a.at + a.duration});
                break;
            case ScriptAction::Kind::Dump:
                snapshots.push_back(takeSnapshot(e, a.name, o.dumpScene));
                if (!writeDump(o.dumpPath, snapshots)) {
                    std::fprintf(stderr, "vexlorn: cannot write %s\n", o.dumpPath.c_str());
                    return 1;
                }
                break;
            }
        }
        if (player && !driver.busy()) player->act();
        e.frame();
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
            if (t - lastProgress > std::chrono::milliseconds(500)) {
                lastProgress = t;
                progressShown = true;
                progressLine(e, std::chrono::duration<double>(t - wallStart).count());
            }
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    if (progressShown) {
        progressLine(e, wall);
        std::fputc('\n', stderr);
    }
    snapshots.push_back(takeSnapshot(e, "end", o.dumpScene));
    if (!writeDump(o.dumpPath, snapshots)) {
        std::fprintf(stderr, "vexlorn: cannot write %s\n", o.dumpPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace vx::app
