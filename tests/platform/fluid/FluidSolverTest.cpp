#include "platform/fluid/FluidSolver.h"
#include "tests/platform/fluid/FluidScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

using namespace vx;
using fluid_test::DamBreak;

namespace {

struct SettleCase {
    const char* name;
    FluidDimension dimension;
    int columns, rows, layers;
    FluidPressure pressure = FluidPressure::Jacobi;
    // Enough substeps and iterations for the rest-density bound.
    int substeps = 4, iterations = 6;
    float warmStart = 0;
};

FluidSettings accurate(const SettleCase& c) {
    FluidSettings s;
    s.pressure = c.pressure;
    s.dimension = c.dimension;
    s.capacity = c.columns * c.rows * c.layers;
    s.substeps = c.substeps;
    s.iterations = c.iterations;
    s.warmStart = c.warmStart;
    return s;
}

class DamBreakSettles : public ::testing::TestWithParam<SettleCase> {};

TEST_P(DamBreakSettles, StaysInTheBoxAndReachesRestDensity) {
    const SettleCase& c = GetParam();
    FluidSolver solver(accurate(c));
    DamBreak scene = DamBreak::make(solver, c.columns, c.rows, c.layers);
    for (int frame = 0; frame < 600; ++frame) {
        ASSERT_TRUE(solver.step(1.0f / 60.0f));
        if (frame % 60 == 0) {
            ASSERT_EQ(scene.escaped(solver), 0) << "frame " << frame;
        }
    }
    EXPECT_EQ(scene.escaped(solver), 0);
    EXPECT_EQ(solver.activeCount(), scene.particles());
    FluidDensityStats stats = solver.measureDensity();
    float height = scene.thickness(solver);
    float rest = scene.restThickness(solver.settings());
    std::cout << c.name << ": density error max " << stats.maxError << " mean " << stats.meanError
              << ", depth " << height << " m against " << rest << " m at rest density\n";
    EXPECT_LT(stats.maxError, 0.01f);
    EXPECT_LT(stats.meanError, 0.01f);
    // Without boundary particles the layers next to walls pack closer than the bulk.
    EXPECT_NEAR(height, rest, 0.2f * rest);
}

INSTANTIATE_TEST_SUITE_P(
    Fluid, DamBreakSettles,
    ::testing::Values(
        SettleCase{"2D", FluidDimension::Two, 20, 20, 1},
        SettleCase{"3D", FluidDimension::Three, 8, 8, 8},
        // Carried multipliers: a third fewer iterations.
        SettleCase{"2DWarmStart", FluidDimension::Two, 20, 20, 1, FluidPressure::Jacobi, 3, 4,
                   0.5f},
        SettleCase{"3DWarmStart", FluidDimension::Three, 8, 8, 8, FluidPressure::Jacobi, 3, 4,
                   0.5f},
        // The grid solve holds the bound with a quarter of the neighbour sweeps or fewer, and
        // for a block four times as deep. (With one substep the flow that still sloshes after
        // ten seconds leaves about 1 %.)
        SettleCase{"2DGrid", FluidDimension::Two, 20, 20, 1, FluidPressure::Grid, 2, 2},
        SettleCase{"2DGridDeep", FluidDimension::Two, 20, 80, 1, FluidPressure::Grid, 2, 2},
        SettleCase{"3DGrid", FluidDimension::Three, 8, 8, 8, FluidPressure::Grid, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct RestCase {
    const char* name;
    FluidPressure pressure;
    int substeps, iterations;
    // Largest root-mean-square particle speed allowed once settled, in m/s.
    float rmsSpeed;
    // A column at rest from the start instead of a dam break: a nearly incompressible fluid
    // still sloshes in its tank after 20 s, and that speed is not the solver's doing.
    bool column = false;
};

class SettledColumn : public ::testing::TestWithParam<RestCase> {};

// Nothing drives a settled column, so whatever speed it keeps was injected by the solver.
TEST_P(SettledColumn, ComesToRest) {
    const RestCase& c = GetParam();
    FluidSettings s;
    s.capacity = 400;
    s.pressure = c.pressure;
    s.substeps = c.substeps;
    s.iterations = c.iterations;
    FluidSolver solver(s);
    if (c.column)
        DamBreak::column(solver, 20, 20);
    else
        DamBreak::make(solver, 20, 20);
    float worst = 0;
    for (int frame = 0; frame < 1200; ++frame) {
        ASSERT_TRUE(solver.step(1.0f / 60.0f));
        if (frame < 1080) continue;
        double sum = 0;
        for (int i = 0; i < solver.capacity(); ++i)
            if (solver.isActive(i)) sum += solver.velocities()[i].xyz().sqrMagnitude();
        worst = std::max(worst, float(std::sqrt(sum / solver.activeCount())));
    }
    EXPECT_LT(worst, c.rmsSpeed);
}

INSTANTIATE_TEST_SUITE_P(
    Fluid, SettledColumn,
    ::testing::Values(RestCase{"OneSubstepThreeIterations", FluidPressure::Jacobi, 1, 3, 0.05f},
                      RestCase{"FourSubstepsSixIterations", FluidPressure::Jacobi, 4, 6, 0.01f},
                      // The grid solve leaves a jitter of a few cm/s in a resting column, and
                      // no fall: a fall that never decays reads 7 to 20 cm/s here, and in a
                      // deep column it grows until the fluid boils.
                      RestCase{"GridColumn", FluidPressure::Grid, 1, 3, 0.04f, true},
                      RestCase{"GridColumnOneIteration", FluidPressure::Grid, 1, 1, 0.04f, true}),
    [](const auto& info) { return std::string(info.param.name); });

class MovingBox : public ::testing::TestWithParam<FluidPressure> {};

TEST_P(MovingBox, PushesFluidWithoutPassThrough) {
    FluidSettings s;
    s.pressure = GetParam();
    s.capacity = 2000;
    s.substeps = 2;
    FluidSolver solver(s);
    const float d = s.spacing, r = s.radius;
    // Long channel with a layer of fluid and a tall paddle at its left end.
    auto wall = [&](Vector3 c, Vector3 he) {
        FluidColliderDef def;
        def.shape = FluidShape::box(he);
        def.pose.position = c;
        solver.addCollider(def);
    };
    wall({5, -1, 0}, {7, 1, 1});
    wall({-1, 2, 0}, {1, 4, 1});
    wall({11, 2, 0}, {1, 4, 1});
    const Vector3 paddleHalf{0.1f, 3.0f, 1.0f};
    FluidColliderDef paddle;
    paddle.shape = FluidShape::box(paddleHalf);
    paddle.pose.position = {0.2f, 3.0f, 0};
    int handle = solver.addCollider(paddle);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 100; ++i)
            solver.emit({0.3f + r + i * d, r + j * d, 0});
    double startMean = 0;
    for (int i = 0; i < solver.capacity(); ++i)
        if (solver.isActive(i)) startMean += solver.positions()[i].x;
    startMean /= solver.activeCount();
    // Sweep the paddle 4 m to the right at 4 m/s, faster than the fluid can flow round it.
    float x = 0.2f;
    for (int frame = 0; frame < 120; ++frame) {
        if (frame < 60) x += 4.0f / 60.0f;
        solver.setColliderPose(handle, {Vector3(x, 3.0f, 0), Quaternion::identity()});
        ASSERT_TRUE(solver.step(1.0f / 60.0f));
        for (int i = 0; i < solver.capacity(); ++i) {
            if (!solver.isActive(i)) continue;
            ASSERT_GT(solver.positions()[i].x, x + paddleHalf.x - 1e-3f)
                << "particle " << i << " behind the paddle at frame " << frame;
        }
    }
    double endMean = 0;
    for (int i = 0; i < solver.capacity(); ++i)
        if (solver.isActive(i)) endMean += solver.positions()[i].x;
    endMean /= solver.activeCount();
    EXPECT_GT(endMean, startMean + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Fluid, MovingBox,
                         ::testing::Values(FluidPressure::Jacobi, FluidPressure::Grid),
                         [](const auto& info) {
                             return std::string(info.param == FluidPressure::Grid ? "Grid"
                                                                                  : "Jacobi");
                         });

TEST(FluidSolver, RestingParticleIsInContactAndOneJustOutsideRangeIsNot) {
    FluidSettings s;
    FluidSolver solver(s);
    FluidColliderDef floor;
    floor.shape = FluidShape::box({5, 1, 1});
    floor.pose.position = {0, -1, 0};
    int floorHandle = solver.addCollider(floor);
    FluidColliderDef side;
    side.shape = FluidShape::box({0.5f, 3, 1});
    side.pose.position = {3.5f, 4, 0};
    solver.addCollider(side);
    // One falls onto the floor and rests there; the other is held beside the wall, high up,
    // just beyond the contact range (gravity runs along the wall, not towards it).
    int resting = *solver.emit({-2, 0.3f, 0});
    const Vector4 held(3.0f - s.radius - s.contactOffset - 0.002f, 4, 0, 0);
    int outside = *solver.emit(held.xyz());
    for (int frame = 0; frame < 90; ++frame) {
        solver.positions()[outside] = held;
        solver.velocities()[outside] = Vector4();
        ASSERT_TRUE(solver.step(1.0f / 60.0f));
        for (const FluidContact& c : solver.contacts())
            EXPECT_NE(c.particleIndex, outside);
    }
    bool sawResting = false;
    for (const FluidContact& c : solver.contacts())
        if (c.particleIndex == resting) {
            sawResting = true;
            EXPECT_EQ(c.colliderIndex, floorHandle);
            EXPECT_LT(c.distance, 0.001f);
            EXPECT_GT(c.distance, -0.001f);
        }
    EXPECT_TRUE(sawResting);
}

TEST(FluidSolver, PenetratingContactHasNegativeDistance) {
    FluidSettings s;
    s.gravity = {0, 0, 0};
    FluidSolver solver(s);
    int p = *solver.emit({0, 0, 0});
    FluidColliderDef box;
    box.shape = FluidShape::box({0.2f, 0.2f, 1});
    box.pose.position = {0, -0.2f - s.radius, 0};
    int handle = solver.addCollider(box);
    // The box jumps up into the particle without sweeping it: it starts inside.
    solver.teleportCollider(handle, {Vector3(0, -0.2f, 0), Quaternion::identity()});
    ASSERT_TRUE(solver.step(1.0f / 60.0f));
    ASSERT_FALSE(solver.contacts().empty());
    EXPECT_EQ(solver.contacts()[0].particleIndex, p);
    // Pushed out to the surface by the end of the step.
    EXPECT_NEAR(solver.contacts()[0].distance, 0.0f, 1e-3f);
    EXPECT_GT(solver.positions()[p].y, s.radius - 1e-3f);
}

struct ModeCase {
    const char* name;
    FluidPressure pressure;
    int iterations;
    float warmStart;
};

class SwitchedMode : public ::testing::TestWithParam<ModeCase> {};

// The grid solve with one iteration holds no next positions or carried multipliers; a mode
// with separate correction passes needs them back (three floats a particle in 2D), and
// switching back frees them again, while the flow goes on in the box.
TEST_P(SwitchedMode, CorrectionBuffersFollowTheSettings) {
    FluidSettings lean;
    lean.capacity = 400;
    lean.iterations = 1;
    lean.threadCount = 1;
    FluidSolver solver(lean);
    DamBreak scene = DamBreak::make(solver, 20, 20);
    auto run = [&] {
        for (int frame = 0; frame < 20; ++frame)
            ASSERT_TRUE(solver.step(1.0f / 60.0f));
        EXPECT_EQ(scene.escaped(solver), 0);
    };
    const size_t floats = 3 * sizeof(float) * lean.capacity;
    run();
    const size_t leanBytes = solver.memoryBytes();
    FluidSettings mode = lean;
    mode.pressure = GetParam().pressure;
    mode.iterations = GetParam().iterations;
    mode.warmStart = GetParam().warmStart;
    ASSERT_TRUE(solver.setSettings(mode));
    EXPECT_GE(solver.memoryBytes(), leanBytes + floats);
    run();
    const size_t modeBytes = solver.memoryBytes();
    ASSERT_TRUE(solver.setSettings(lean));
    EXPECT_LE(solver.memoryBytes() + floats, modeBytes);
    run();
}

INSTANTIATE_TEST_SUITE_P(Fluid, SwitchedMode,
                         ::testing::Values(ModeCase{"Jacobi", FluidPressure::Jacobi, 3, 0.0f},
                                           ModeCase{"GridIterations", FluidPressure::Grid, 3, 0.0f},
                                           ModeCase{"GridWarmStart", FluidPressure::Grid, 1, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the solver holds beyond its per-particle arrays counts too: colliders, and the
// thread pool's per-thread state.
TEST(FluidSolver, MemoryCountsCollidersAndThreads) {
    FluidSettings s;
    s.capacity = 100;
    s.threadCount = 1;
    FluidSolver solver(s);
    const size_t bare = solver.memoryBytes();
    constexpr int Colliders = 500;
    for (int i = 0; i < Colliders; ++i) {
        FluidColliderDef def;
        def.shape = FluidShape::sphere(0.1f);
        def.pose.position = Vector3(float(i), 0, 0);
        ASSERT_GE(solver.addCollider(def), 0);
    }
    // A collider keeps its shape and two poses at the least.
    EXPECT_GE(solver.memoryBytes(),
              bare + Colliders * (sizeof(FluidShape) + 2 * sizeof(FluidPose)));
    FluidSettings threaded = s;
    threaded.threadCount = 8;
    FluidSolver wide(threaded);
    EXPECT_GT(wide.memoryBytes(), bare + 7 * 64);
}

struct ThreadCase {
    const char* name;
    FluidPressure pressure;
    float warmStart;
};

class SameResultsForAnyThreadCount : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(SameResultsForAnyThreadCount, AfterSixHundredSteps) {
    auto run = [](int threads) {
        FluidSettings s;
        s.capacity = 1600;
        s.threadCount = threads;
        s.pressure = GetParam().pressure;
        s.warmStart = GetParam().warmStart;
        FluidSolver solver(s);
        DamBreak::make(solver, 40, 40);
        for (int frame = 0; frame < 600; ++frame)
            solver.step(1.0f / 60.0f);
        std::vector<Vector4> p(solver.positions().begin(), solver.positions().end());
        return p;
    };
    std::vector<Vector4> one = run(1);
    for (int threads : {2, 0}) {
        std::vector<Vector4> other = run(threads);
        ASSERT_EQ(one.size(), other.size());
        EXPECT_EQ(0, std::memcmp(one.data(), other.data(), one.size() * sizeof(Vector4)))
            << "threads " << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(Fluid, SameResultsForAnyThreadCount,
                         ::testing::Values(ThreadCase{"ColdStart", FluidPressure::Jacobi, 0.0f},
                                           ThreadCase{"WarmStart", FluidPressure::Jacobi, 0.5f},
                                           ThreadCase{"Grid", FluidPressure::Grid, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The neighbour grid reuses the last layout of its cells when the fluid's extent allows:
// the density measured after particles moved must match a solver that never had a layout.
TEST(FluidSolver, DensityMatchesAFreshSolverAfterTheExtentChanges) {
    struct Case {
        const char* name;
        // Which particles move, and by how much (in kernel radii).
        bool (*moves)(Vector4 p, float lo, float hi);
        Vector3 by;
    };
    const Case cases[] = {
        {"right column out", [](Vector4 p, float, float hi) { return p.x > hi; }, {3, 0, 0}},
        {"top row up", [](Vector4 p, float, float hi) { return p.y > hi; }, {0, 3, 0}},
        {"left column out", [](Vector4 p, float lo, float) { return p.x < lo; }, {-3, 0, 0}},
    };
    for (const Case& c : cases) {
        FluidSettings s;
        s.capacity = 400;
        s.threadCount = 1;
        FluidSolver moved(s);
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i)
                // From mid-cell, so that the step leaves the lowest cells as they were.
                moved.emit({0.07f + i * s.spacing, 0.07f + j * s.spacing, 0});
        moved.step(1.0f / 60.0f);
        const float lo = 0.07f + 0.5f * s.spacing, hi = 0.07f + 18.5f * s.spacing;
        const Vector3 by = c.by * moved.kernelRadius();
        for (Vector4& p : moved.positions())
            if (c.moves(p, lo, hi)) p = p + Vector4(by, 0);
        FluidSolver fresh(s);
        for (const Vector4& p : moved.positions())
            fresh.emit({p.x, p.y, p.z});
        const FluidDensityStats a = moved.measureDensity(), b = fresh.measureDensity();
        EXPECT_NEAR(a.maxDensityRatio, b.maxDensityRatio, 1e-4f) << c.name;
        EXPECT_NEAR(a.meanError, b.meanError, 1e-5f) << c.name;
    }
}

} // namespace
