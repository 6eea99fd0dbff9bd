// The real game scene, headless, with a full hive of bees flying: frame cost and simulated
// seconds per wall second, with the level's honey fluid live and with it switched off.
#include "app/GameSession.h"
#include "data/GlobalData.h"
#include "game/VexlornMain.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

using namespace vx;

namespace {

namespace fs = std::filesystem;

// Purchases preset before the level starts: the bees of a won level, with the flowers and hive
// holes the built-in player owns by then.
constexpr int Bees = VexlornMain::BeesToWin;
constexpr int Flowers = 40;
constexpr int Holes = 24;
// Simulated seconds before timing, so bees are spread over their loop and the honey flows.
constexpr double WarmUpSeconds = 30;
constexpr int FramesPerIteration = 60;

struct Game {
    fs::path dir;
    std::unique_ptr<app::GameSession> session;

    explicit Game(bool fluid) {
        Log::setStderrLevel(LogLevel::Warning);
        dir = fs::temp_directory_path() / ("vx-game-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        app::RunOptions o;
        o.headless = true;
        o.quiet = true;
        o.dataDir = dir.string();
        o.assetsDir = std::string(VX_SOURCE_DIR) + "/assets";
        o.fluidThreads = 1;
        std::string err;
        session = app::GameSession::start(o, err);
        if (!session) throw std::runtime_error(err);
        Engine& e = session->engine();
        GlobalData::setInt(GlobalData::KEY_LEVEL_FIRST_RUN, 1);
        GlobalData::setInt(GlobalData::KEY_BEE_LEVEL, Bees);
        GlobalData::setInt(GlobalData::KEY_FLOWER_LEVEL, Flowers);
        GlobalData::setInt(GlobalData::KEY_HIVE_LEVEL, Holes);
        // The director builds the level once the publisher reports ready.
        VexlornMain* director = nullptr;
        for (int i = 0; i < 600 && !(director && director->beesParent()); ++i) {
            e.frame();
            director = VexlornMain::getInstance();
        }
        if (!director || !director->beesParent() || director->beesParent()->childCount() != Bees)
            throw std::runtime_error("the level did not start with the preset bees");
        if (!fluid) {
            // No drops are emitted and the solver's object is off, so the fluid never steps.
            director->emitter = nullptr;
            if (GameObject* solver = e.scene().find("World/level_parent/level/Solver"))
                solver->setActive(false);
        }
        e.runSeconds(WarmUpSeconds);
    }
    ~Game() {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Out of line, so a profiler can count the timed frames apart from the set-up.
[[gnu::noinline]] void timedFrames(Engine& e) {
    e.runFrames(FramesPerIteration);
}

void BM_GameFrames(benchmark::State& state) {
    Game game(state.range(0) != 0);
    Engine& e = game.session->engine();
    for (auto _ : state)
        timedFrames(e);
    const double frames = static_cast<double>(state.iterations()) * FramesPerIteration;
    const double simulated = frames * e.config().virtualFrameTime;
    state.counters["ns_per_frame"] = benchmark::Counter(
        frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["sim_per_wall"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    VexlornMain* director = VexlornMain::getInstance();
    state.counters["bees"] =
        director && director->beesParent() ? director->beesParent()->childCount() : 0;
    state.SetLabel(state.range(0) ? "honey fluid live" : "no fluid");
}
BENCHMARK(BM_GameFrames)->ArgName("fluid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
