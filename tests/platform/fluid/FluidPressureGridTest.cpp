#include "platform/fluid/FluidPressureGrid.h"
#include "platform/fluid/FluidThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace vx;

namespace {

using Cell = FluidPressureGrid::Cell;

// A box of nx x ny (x nz) cells inside a one-cell border: solid below and at the sides, air
// above; fluid up to `depth` rows.
struct Tank {
    int nx, ny, nz, depth;

    int index(int i, int j, int k) const { return (k * ny + j) * nx + i; }
    bool threeD() const { return nz > 1; }

    void fill(FluidPressureGrid& g) const {
        g.reset(nx, ny, nz);
        uint8_t* c = g.cells();
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const bool side =
                        i == 0 || i == nx - 1 || (threeD() && (k == 0 || k == nz - 1));
                    const bool floor = j == 0;
                    Cell t = Cell::Air;
                    if (side || floor)
                        t = Cell::Solid;
                    else if (j <= depth)
                        t = Cell::Fluid;
                    c[index(i, j, k)] = t;
                }
    }

    // Largest |A p - b| over the fluid cells, A as the grid defines it.
    float residual(const FluidPressureGrid& g, const std::vector<float>& b) const {
        const uint8_t* c = g.cells();
        const float* p = g.pressure(0);
        float worst = 0;
        for (int n = 0; n < nx * ny * nz; ++n) {
            if (c[n] != Cell::Fluid) continue;
            std::vector<int> nbs = {n - 1, n + 1, n - nx, n + nx};
            if (threeD()) {
                nbs.push_back(n - nx * ny);
                nbs.push_back(n + nx * ny);
            }
            float ap = 0;
            for (int m : nbs) {
                if (c[m] == Cell::Solid) continue;
                ap += p[n] - (c[m] == Cell::Fluid ? p[m] : 0.0f);
            }
            worst = std::max(worst, std::fabs(ap - b[n]));
        }
        return worst;
    }
};

struct TankCase {
    const char* name;
    Tank tank;
};

class PressureGridTank : public ::testing::TestWithParam<TankCase> {};

// Compression only in the bottom layer: the pressure drops by the same step in every layer
// above, so every layer is lifted by the same amount, however deep the fluid.
TEST_P(PressureGridTank, BottomCompressionLiftsTheWholeColumnEvenly) {
    const Tank& t = GetParam().tank;
    FluidPressureGrid g;
    FluidThreadPool pool(1);
    t.fill(g);
    const float e = 0.01f;
    for (int k = 0; k < t.nz; ++k)
        for (int i = 0; i < t.nx; ++i)
            if (g.cells()[t.index(i, 1, k)] == Cell::Fluid) g.rhs(0)[t.index(i, 1, k)] = e;
    g.prepare(pool);
    const int iterations = g.solve(0, 1e-6f, 60, pool);
    EXPECT_LT(iterations, 60);
    const float* p = g.pressure(0);
    const int i = t.nx / 2, k = t.nz / 2;
    for (int j = 1; j < t.depth; ++j)
        EXPECT_NEAR(p[t.index(i, j, k)] - p[t.index(i, j + 1, k)], e, 1e-4f) << "row " << j;
    EXPECT_NEAR(p[t.index(i, t.depth, k)], e, 1e-4f);
}

// Multigrid keeps the iteration count flat as the fluid deepens; plain relaxation would need
// about as many sweeps as there are layers, squared.
TEST_P(PressureGridTank, IterationsDoNotGrowWithDepthAndTheResidualMeetsTheTolerance) {
    const Tank& t = GetParam().tank;
    FluidPressureGrid g;
    FluidThreadPool pool(1);
    t.fill(g);
    std::vector<float> b(static_cast<size_t>(t.nx) * t.ny * t.nz, 0.0f);
    uint32_t state = 12345;
    for (size_t n = 0; n < b.size(); ++n) {
        state = state * 1664525u + 1013904223u;
        if (g.cells()[n] == Cell::Fluid)
            b[n] = g.rhs(0)[n] = float(state >> 8) / float(1 << 24) * 0.02f;
    }
    g.prepare(pool);
    // The solver's own tolerance; the residual it tracks drifts from the true one by float
    // rounding, hence the margin.
    const float tolerance = 2e-4f;
    const int iterations = g.solve(0, tolerance, 60, pool);
    EXPECT_LE(iterations, 12);
    EXPECT_LE(t.residual(g, b), tolerance * 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Fluid, PressureGridTank,
                         ::testing::Values(TankCase{"Shallow2D", {66, 20, 1, 12}},
                                           TankCase{"Deep2D", {66, 140, 1, 128}},
                                           TankCase{"Wide2D", {258, 40, 1, 30}},
                                           TankCase{"Shallow3D", {18, 12, 18, 8}},
                                           TankCase{"Deep3D", {18, 70, 18, 64}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fluid sealed in by walls has no pressure level: the solve gives up within its iterations
// and leaves finite values rather than NaN.
TEST(FluidPressureGrid, SealedFluidEndsWithFinitePressure) {
    Tank t{10, 10, 1, 8};
    FluidPressureGrid g;
    FluidThreadPool pool(1);
    t.fill(g);
    for (int i = 0; i < t.nx; ++i)
        g.cells()[t.index(i, t.depth + 1, 0)] = Cell::Solid;
    for (int n = 0; n < t.nx * t.ny; ++n)
        if (g.cells()[n] == Cell::Fluid) g.rhs(0)[n] = 0.01f;
    g.prepare(pool);
    EXPECT_LE(g.solve(0, 1e-6f, 30, pool), 30);
    for (int n = 0; n < t.nx * t.ny; ++n)
        EXPECT_TRUE(std::isfinite(g.pressure(0)[n])) << n;
}

// One solve, and both at once (a team each, side by side): the same bits on one thread as on
// several, and each of the pair the same as solved alone. The rows (planes in 3D) are split
// among a team's members; the thread counts give teams of one member each, members too few
// rows for the sweeps' pipeline, room for the pipeline after the prolongation only, and room
// for all of it.
class PressureGridThreads : public ::testing::TestWithParam<TankCase> {};

TEST_P(PressureGridThreads, SameBitsForAnyThreadCount) {
    const Tank& t = GetParam().tank;
    const size_t n = size_t(t.nx) * t.ny * t.nz;
    auto solve = [&](int threads, bool both) {
        FluidPressureGrid g;
        FluidThreadPool pool(threads);
        t.fill(g);
        for (size_t c = 0; c < n; ++c)
            if (g.cells()[c] == Cell::Fluid) {
                g.rhs(0)[c] = 0.001f * float(c % 7);
                g.rhs(1)[c] = 0.002f * float(c % 5);
            }
        g.prepare(pool);
        std::vector<float> lent(n * 4, 0.0f);
        const float tolerance[FluidPressureGrid::Slots] = {1e-6f, 1e-6f};
        int iterations[FluidPressureGrid::Slots];
        if (both)
            g.solveBoth(tolerance, 40, pool, lent.data(), iterations);
        else
            g.solve(0, 1e-6f, 40, pool);
        std::vector<float> out(g.pressure(0), g.pressure(0) + n);
        if (both) out.insert(out.end(), g.pressure(1), g.pressure(1) + n);
        return out;
    };
    const std::vector<float> alone = solve(1, false);
    EXPECT_EQ(alone, solve(4, false));
    const std::vector<float> pair = solve(1, true);
    for (int threads : {2, 3, 4, 6, 8, 12})
        EXPECT_EQ(0, std::memcmp(pair.data(), solve(threads, true).data(), pair.size() * 4))
            << threads << " threads";
    EXPECT_EQ(0, std::memcmp(pair.data(), alone.data(), n * 4));
}

INSTANTIATE_TEST_SUITE_P(Fluid, PressureGridThreads,
                         ::testing::Values(TankCase{"Wide2D", {258, 130, 1, 120}},
                                           TankCase{"Deep3D", {20, 20, 60, 16}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
