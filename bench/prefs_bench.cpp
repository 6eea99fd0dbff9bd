// The preferences store: cached reads and committed writes, on the disk under the temp folder
// (or $VX_BENCH_DIR). The context line names the folder and says whether it is a RAM file system,
// where commit figures mean little.
#include "data/GlobalData.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefsStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/vfs.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kTmpfsMagic = 0x01021994;

fs::path benchRoot() {
    const char* env = std::getenv("VX_BENCH_DIR");
    return env && *env ? fs::path(env) : fs::temp_directory_path();
}

// A fresh folder for one benchmark run, removed afterwards.
struct BenchDir {
    fs::path path;
    BenchDir() {
        std::string pattern = (benchRoot() / "vx-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct Fixture {
    BenchDir dir;
    std::unique_ptr<vx::Engine> engine = std::make_unique<vx::Engine>();
    vx::PrefsStore* store = nullptr;
    explicit Fixture(bool syncEveryCommit = false) {
        vx::PrefsOptions o;
        o.file = dir.path / "prefs.sqlite";
        o.syncEveryCommit = syncEveryCommit;
        store = &engine->addService(std::make_unique<vx::PrefsStore>(o));
        // A store of a realistic size: the game's keys and a few sequences.
        for (int i = 0; i < 40; ++i)
            store->setInt("key_" + std::to_string(i), i);
        store->setInt(GlobalData::KEY_COINS, 100);
    }
};

void BM_IntByKeyCached(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlobalData::intByKey(GlobalData::KEY_COINS, 0));
    }
}
BENCHMARK(BM_IntByKeyCached);

// The same read without the engine's service lookup.
void BM_StoreGetIntCached(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->getInt(GlobalData::KEY_COINS, 0));
}
BENCHMARK(BM_StoreGetIntCached);

// One committed write per call; the counters give the spread of single calls.
void committedWrites(benchmark::State& state, bool syncEveryCommit) {
    Fixture f(syncEveryCommit);
    std::vector<double> us;
    us.reserve(1 << 20);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GlobalData::addValue(GlobalData::KEY_COINS, 1));
        auto t1 = std::chrono::steady_clock::now();
        if (us.size() < us.capacity()) {
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * us.size()))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

void BM_AddValueCommitted(benchmark::State& state) {
    committedWrites(state, false);
}
BENCHMARK(BM_AddValueCommitted)->MinTime(2.0)->UseRealTime();

// For comparison: an fsync per commit (synchronous=FULL).
void BM_AddValueCommittedFullSync(benchmark::State& state) {
    committedWrites(state, true);
}
BENCHMARK(BM_AddValueCommittedFullSync)->MinTime(2.0)->UseRealTime();

// The drain's coin: a deferred write and a frame end per call, so the commit every
// deferredCommitFrames frames is shared out over the calls.
void BM_AddValueDeferredOnePerFrame(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlobalData::addValueDeferred(GlobalData::KEY_COINS, 1));
        f.store->onFrameEnd(*f.engine);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddValueDeferredOnePerFrame)->MinTime(2.0)->UseRealTime();

// resetData: the delete and twelve writes as one transaction.
void BM_ResetData(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        GlobalData::resetData();
}
BENCHMARK(BM_ResetData)->UseRealTime();

// Opening a store of 1000 keys (checks, then the whole file into memory) and closing it again
// (the last connection checkpoints the log into the file and syncs it).
void BM_OpenAndCloseStore(benchmark::State& state) {
    BenchDir dir;
    vx::PrefsOptions o;
    o.file = dir.path / "prefs.sqlite";
    {
        vx::PrefsStore s(o);
        s.batch([&] {
            for (int i = 0; i < 1000; ++i)
                s.setString("key_" + std::to_string(i), "value");
        });
    }
    for (auto _ : state) {
        vx::PrefsStore s(o);
        benchmark::DoNotOptimize(s.size());
    }
}
BENCHMARK(BM_OpenAndCloseStore)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    fs::path root = benchRoot();
    struct statfs st {};
    bool ram = statfs(root.c_str(), &st) == 0 && static_cast<long>(st.f_type) == kTmpfsMagic;
    benchmark::AddCustomContext("prefs_dir", root.string() + (ram ? " (tmpfs!)" : " (disk)"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
