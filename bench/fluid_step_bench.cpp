// One frame from the same state every time: a block at rest spacing in its box, put back
// before each frame. The dam break's cost follows how compressed its flow happens to be;
// this one compares the per-neighbour work of solver versions on identical input.
#include "platform/fluid/FluidSolver.h"
#include "tests/platform/fluid/FluidScenes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace vx;
using fluid_test::DamBreak;

namespace {

void restingBlock(benchmark::State& state, FluidDimension dimension) {
    const int particles = static_cast<int>(state.range(0));
    FluidSettings s;
    s.dimension = dimension;
    s.threadCount = static_cast<int>(state.range(1));
    s.iterations = 3;
    int columns, rows, layers = 1;
    if (dimension == FluidDimension::Two) {
        columns = rows = static_cast<int>(std::lround(std::sqrt(double(particles))));
    } else {
        columns = rows = layers = static_cast<int>(std::lround(std::cbrt(double(particles))));
    }
    s.capacity = columns * rows * layers;
    FluidSolver solver(s);
    DamBreak::make(solver, columns, rows, layers);
    const std::vector<Vector4> start(solver.positions().begin(), solver.positions().end());
    const std::vector<Vector4> still(start.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(start.begin(), start.end(), solver.positions().begin());
        std::copy(still.begin(), still.end(), solver.velocities().begin());
        state.ResumeTiming();
        solver.step(1.0f / 60.0f);
    }
    const double n = solver.activeCount();
    state.counters["ns_per_particle_frame"] = benchmark::Counter(
        n * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RestingBlock2D(benchmark::State& state) {
    restingBlock(state, FluidDimension::Two);
}
void BM_RestingBlock3D(benchmark::State& state) {
    restingBlock(state, FluidDimension::Three);
}

BENCHMARK(BM_RestingBlock2D)
    ->Args({16000, 1})
    ->Args({64000, 1})
    ->Args({64000, 2})
    ->Args({64000, 4})
    ->Args({64000, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->UseRealTime();
BENCHMARK(BM_RestingBlock3D)
    ->Args({32768, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
