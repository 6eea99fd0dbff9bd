// What a job of the fluid's thread pool costs beyond its tasks: near-empty tasks, so the
// figure is handing them out, taking what is left of the others' shares, and the wait. And
// what the machine's cores give work that needs no waits at all: the ceiling for the fluid's
// thread scaling on this machine.
#include "platform/fluid/FluidSimd.h"
#include "platform/fluid/FluidThreadPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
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

// Eight independent multiply-add chains on registers.
float computeTask(int task) {
    using fluid_simd::F;
    F a[8];
    for (int i = 0; i < 8; ++i)
        a[i] = fluid_simd::splat(1.0f + 1e-3f * float(i + task));
    const F m = fluid_simd::splat(0.9999999f), c = fluid_simd::splat(1e-7f);
    for (int it = 0; it < 4000; ++it)
        for (F& v : a)
            v = v * m + c;
    float sum = 0;
    for (const F& v : a)
        sum += v[0];
    return sum;
}

// What the two ceiling benches run: register-only work (eight independent multiply-add chains,
// no memory traffic), or streaming memory (64 MiB, past the last-level cache), cut in tasks.
struct CeilingWork {
    static constexpr int Tasks = 240;
    static constexpr size_t Floats = size_t(16) << 20;
    bool stream;
    std::vector<float> a, b, out;
    explicit CeilingWork(bool streaming)
        : stream(streaming), a(streaming ? Floats : 0, 1.0f), b(streaming ? Floats : 0, 0.5f),
          out(Tasks * 16) {}
    void operator()(int t) {
        if (!stream) {
            out[size_t(t) * 16] += computeTask(t);
            return;
        }
        const size_t begin = Floats * t / Tasks, end = Floats * (t + 1) / Tasks;
        for (size_t i = begin; i < end; ++i)
            a[i] = a[i] * 0.999f + b[i];
    }
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Args: kernel (0: register-only, 1: streaming), threads (0: one per core), split. The
// machine's own ceiling, without the pool. Unsplit, every thread runs the same work as the
// calling thread did alone just before, for milliseconds: speedup is what the threads did
// together against that one (their rates summed: what perfect balancing would reach);
// slowest, the same counted by the slowest thread, as a job split evenly sees it. Split
// (register-only), the threads share the lone round's tasks through one counter, a job as
// short as the pool's: speedup is the lone round's time over the job's.
void BM_ThreadCeiling(benchmark::State& state) {
    const bool stream = state.range(0) == 1;
    const int threads =
        state.range(1) > 0 ? static_cast<int>(state.range(1)) : FluidThreadPool::usableCores();
    const bool split = !stream && state.range(2) == 1;
    // Streaming threads share one array, each its own slice of the tasks (the lone round does
    // the first slice); the others have all the tasks each, and results of their own.
    std::vector<CeilingWork> work;
    for (int t = 0; t < (stream ? 1 : threads); ++t)
        work.emplace_back(stream);
    std::atomic<int> next{0};
    bool alone = true;
    auto run = [&](int self) {
        if (split && !alone) {
            for (int t; (t = next.fetch_add(1, std::memory_order_relaxed)) < CeilingWork::Tasks;)
                work[size_t(self)](t);
            return;
        }
        for (int t = 0; t < CeilingWork::Tasks; ++t)
            if (!stream || t % threads == self) work[stream ? 0 : size_t(self)](t);
    };
    // Between rounds the threads sleep, so that they take nothing from the lone one; each
    // round starts once all are awake and spinning.
    std::atomic<int> round{0}, ready{0}, done{0};
    std::atomic<bool> go{false}, stop{false};
    std::vector<double> took(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int self = 1; self < threads; ++self)
        pool.emplace_back([&, self] {
            for (int seen = 0;; ++seen) {
                round.wait(seen, std::memory_order_acquire);
                if (stop.load()) return;
                ready.fetch_add(1, std::memory_order_acq_rel);
                while (!go.load(std::memory_order_acquire)) {
                }
                const auto t0 = Clock::now();
                run(self);
                took[size_t(self)] = seconds(t0, Clock::now());
                done.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    double sum = 0, slowest = 0;
    for (auto _ : state) {
        alone = true;
        auto t0 = Clock::now();
        run(0);
        const double one = seconds(t0, Clock::now());
        alone = false;
        next.store(0);
        ready.store(0);
        done.store(0);
        go.store(false);
        round.fetch_add(1, std::memory_order_acq_rel);
        round.notify_all();
        while (ready.load(std::memory_order_acquire) < threads - 1) {
        }
        t0 = Clock::now();
        go.store(true, std::memory_order_release);
        run(0);
        took[0] = seconds(t0, Clock::now());
        while (done.load(std::memory_order_acquire) < threads - 1) {
        }
        const double job = seconds(t0, Clock::now());
        state.SetIterationTime(job);
        if (split) {
            sum += one / job;
            continue;
        }
        double worst = 0;
        for (double t : took) {
            sum += one / t;
            worst = std::max(worst, t);
        }
        slowest += threads * one / worst;
    }
    stop = true;
    round.fetch_add(1);
    round.notify_all();
    for (auto& t : pool)
        t.join();
    const double rounds = double(state.iterations());
    state.counters["speedup"] = sum / rounds;
    state.counters["efficiency"] = sum / rounds / threads;
    if (!split) state.counters["slowest"] = slowest / rounds / threads;
}

// Args: kernel, threads (0: one per core). The same tasks on the calling thread alone and as
// one pool job, by turns, so that both see the same spell of a shared host: what the pool
// gets of the ceiling above.
void BM_PoolCeiling(benchmark::State& state) {
    FluidThreadPool pool(static_cast<int>(state.range(1)));
    CeilingWork work(state.range(0) == 1);
    double alone = 0, together = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int t = 0; t < CeilingWork::Tasks; ++t)
            work(t);
        alone += seconds(t0, Clock::now());
        // The workers slept through that: wake them all first (a team job returns once every
        // one has run), as a frame's back-to-back jobs find them awake.
        pool.runTeam(pool.threadCount(), [](int) {});
        t0 = Clock::now();
        pool.run(CeilingWork::Tasks, [&](int t) { work(t); });
        const double job = seconds(t0, Clock::now());
        together += job;
        state.SetIterationTime(job);
    }
    benchmark::DoNotOptimize(work.out.data());
    benchmark::DoNotOptimize(work.a.data());
    state.counters["threads"] = pool.threadCount();
    state.counters["speedup"] = alone / together;
    state.counters["efficiency"] = alone / together / pool.threadCount();
}

} // namespace

BENCHMARK(BM_PoolJob)->ArgsProduct({{2, 8, 0}, {16, 128}})->UseRealTime();
BENCHMARK(BM_PoolTeam)->Args({2})->Args({8})->Args({0})->UseRealTime();
BENCHMARK(BM_ThreadCeiling)->ArgsProduct({{0, 1}, {2, 4, 8, 0}, {0}})->UseManualTime();
BENCHMARK(BM_ThreadCeiling)->ArgsProduct({{0}, {2, 4, 8, 0}, {1}})->UseManualTime();
BENCHMARK(BM_PoolCeiling)->ArgsProduct({{0, 1}, {2, 4, 8, 0}})->UseManualTime();

BENCHMARK_MAIN();
