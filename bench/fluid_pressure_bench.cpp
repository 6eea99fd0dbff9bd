// The grid pressure solve alone, on a box of fluid as the dam break's grid holds it: the two
// right-hand sides at once, a fixed number of iterations, so every thread count does the
// same work.
#include "platform/fluid/FluidPressureGrid.h"
#include "platform/fluid/FluidThreadPool.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vx;

namespace {

using Cell = FluidPressureGrid::Cell;

// Fluid inside a one-cell solid border, air in the top row; side cells a side (2D: nz = 1).
void fill(FluidPressureGrid& g, int side, int nz) {
    const int ny = side;
    g.reset(side, ny, nz);
    uint8_t* c = g.cells();
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < side; ++i) {
                const bool wall =
                    i == 0 || i == side - 1 || j == 0 || (nz > 1 && (k == 0 || k == nz - 1));
                c[(size_t(k) * ny + j) * side + i] = wall          ? Cell::Solid
                                                     : j == ny - 1 ? Cell::Air
                                                                   : Cell::Fluid;
            }
}

void rightHandSides(FluidPressureGrid& g, size_t n) {
    for (size_t c = 0; c < n; ++c)
        if (g.cells()[c] == Cell::Fluid) {
            g.rhs(0)[c] = 0.001f * float(c % 7);
            g.rhs(1)[c] = 0.002f * float(c % 5);
        }
}

// Args: cells a side, planes (1 in 2D), threads (0: one per core).
void BM_PressureSolve(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0)), nz = static_cast<int>(state.range(1));
    FluidThreadPool pool(static_cast<int>(state.range(2)));
    FluidPressureGrid g;
    fill(g, side, nz);
    const size_t n = size_t(side) * side * nz;
    std::vector<float> lent(n * 4);
    // Tolerance 0: every solve runs its six iterations.
    const float tolerance[FluidPressureGrid::Slots] = {0.0f, 0.0f};
    int iterations[FluidPressureGrid::Slots];
    for (auto _ : state) {
        state.PauseTiming();
        rightHandSides(g, n);
        state.ResumeTiming();
        g.prepare(pool);
        g.solveBoth(tolerance, 6, pool, lent.data(), iterations);
    }
    state.counters["threads"] = pool.threadCount();
}

} // namespace

BENCHMARK(BM_PressureSolve)
    ->ArgsProduct({{129}, {1}, {1, 2, 4, 8, 0}})
    ->Args({258, 1, 1})
    ->Args({258, 1, 0})
    ->Args({34, 34, 1})
    ->Args({34, 34, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
