// What a job of the fluid's thread pool costs beyond its tasks: near-empty tasks, so the
// figure is handing them out, taking what is left of the others' shares, and the wait.
#include "platform/fluid/FluidThreadPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace vx;

namespace {

// Args: threads (0: one per core), tasks.
void BM_PoolJob(benchmark::State& state) {
    FluidThreadPool pool(static_cast<int>(state.range(0)));
    const int tasks = static_cast<int>(state.range(1));
    // A line per task: the tasks share nothing.
    std::vector<int64_t> out(static_cast<size_t>(tasks) * 8);
    for (auto _ : state)
        pool.run(tasks, [&](int task) { out[size_t(task) * 8] += task; });
    benchmark::DoNotOptimize(out.data());
    state.counters["threads"] = pool.threadCount();
}

// A job whose members all run at once, as the grid solve's.
void BM_PoolTeam(benchmark::State& state) {
    FluidThreadPool pool(static_cast<int>(state.range(0)));
    std::vector<int64_t> out(static_cast<size_t>(pool.threadCount()) * 8);
    for (auto _ : state)
        pool.runTeam(pool.threadCount(), [&](int member) { out[size_t(member) * 8] += member; });
    benchmark::DoNotOptimize(out.data());
}

} // namespace

BENCHMARK(BM_PoolJob)->ArgsProduct({{2, 8, 0}, {16, 128}})->UseRealTime();
BENCHMARK(BM_PoolTeam)->Args({2})->Args({8})->Args({0})->UseRealTime();

BENCHMARK_MAIN();
