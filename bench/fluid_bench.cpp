// Dam break in a closed box: particle radius 0.05 m, default spacing, 1/60 s frames.
#include "platform/fluid/FluidSolver.h"
#include "tests/platform/fluid/FluidScenes.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vx;
using fluid_test::DamBreak;

namespace {

constexpr float Frame = 1.0f / 60.0f;

// A square-ish block of about `particles` particles; frames after a warm-up of `warmup`
// frames. The cost per frame follows the flow (collapse, splash, rest), so every case times
// the same fixed window of frames.
void damBreak(benchmark::State& state, FluidDimension dimension, int warmup = 30, int substeps = 1,
              float warmStart = 0) {
    const int particles = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int iterations = static_cast<int>(state.range(2));
    FluidSettings s;
    s.dimension = dimension;
    s.threadCount = threads;
    s.iterations = iterations;
    s.substeps = substeps;
    s.warmStart = warmStart;
    int columns, rows, layers = 1;
    if (dimension == FluidDimension::Two) {
        columns = static_cast<int>(std::lround(std::sqrt(double(particles))));
        rows = (particles + columns - 1) / columns;
    } else {
        columns = rows = layers = static_cast<int>(std::lround(std::cbrt(double(particles))));
    }
    s.capacity = columns * rows * layers;
    FluidSolver solver(s);
    DamBreak scene = DamBreak::make(solver, columns, rows, layers);
    for (int i = 0; i < warmup; ++i)
        solver.step(Frame);
    for (auto _ : state)
        solver.step(Frame);
    const double n = solver.activeCount();
    state.counters["particles"] = n;
    state.counters["ns_per_particle_frame"] = benchmark::Counter(
        n * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_particle"] = double(solver.memoryBytes()) / solver.capacity();
    state.counters["escaped"] = scene.escaped(solver);
    FluidDensityStats d = solver.measureDensity();
    state.counters["density_error_max"] = d.maxError;
    state.counters["density_error_mean"] = d.meanError;
}

void BM_DamBreak2D(benchmark::State& state) {
    damBreak(state, FluidDimension::Two);
}
void BM_DamBreak3D(benchmark::State& state) {
    damBreak(state, FluidDimension::Three);
}
// After 20 s the column is at rest: the density error then is the solver's accuracy, and the
// cost is that of a resting fluid. Arguments: particles, threads, iterations, substeps and
// the warm start in percent.
void BM_Settled2D(benchmark::State& state) {
    damBreak(state, FluidDimension::Two, 1200, static_cast<int>(state.range(3)),
             static_cast<float>(state.range(4)) / 100.0f);
}

// The peer's case: 16k and 64k particles, 3 iterations, one thread.
BENCHMARK(BM_DamBreak2D)
    ->Args({16000, 1, 3})
    ->Args({64000, 1, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();
// Thread scaling at 64k.
BENCHMARK(BM_DamBreak2D)
    ->Args({64000, 2, 3})
    ->Args({64000, 4, 3})
    ->Args({64000, 8, 3})
    ->Args({64000, 0, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();
// Cost per particle from 1k to 256k, one thread.
BENCHMARK(BM_DamBreak2D)
    ->Args({1000, 1, 3})
    ->Args({4000, 1, 3})
    ->Args({256000, 1, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();
BENCHMARK(BM_DamBreak3D)
    ->Args({32768, 1, 3})
    ->Args({32768, 0, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->UseRealTime();

BENCHMARK(BM_Settled2D)
    ->Args({400, 1, 3, 1, 0})
    ->Args({400, 1, 6, 4, 0})
    ->Args({400, 1, 4, 3, 50})
    ->Args({1600, 0, 3, 1, 0})
    ->Args({1600, 0, 6, 4, 0})
    ->Args({1600, 0, 4, 4, 50})
    ->Args({16000, 0, 3, 1, 0})
    ->Args({16000, 0, 3, 1, 50})
    ->Args({16000, 0, 6, 4, 0})
    ->Args({16000, 0, 6, 4, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
