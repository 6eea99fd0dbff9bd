/*
 * Drives a solver through its particle slots, settings and collision event, mostly at the edges
 * where a request has to be refused. The index emit returns is the handle for kill, isActive and
 * positions, and goes back into use once the particle is killed. A refused call returns false or
 * no index and leaves the state alone; bad settings and time steps also write one log line. The
 * contact tests share a row of particles resting on a box, so one step raises the event, and their
 * handlers change the solver or the handler list while it runs.
 */
#include "platform/core/Log.h"
#include "platform/fluid/FluidSolver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vx;

namespace {

TEST(FluidParticles, EmitStopsAtCapacityWithoutOverwriting) {
    FluidSettings s;
    s.capacity = 3;
    FluidSolver solver(s);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(solver.emit({float(i), 0, 0}), i);
    EXPECT_FALSE(solver.emit({9, 9, 0}).has_value());
    EXPECT_EQ(solver.activeCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(solver.positions()[i].x, float(i));
    // A killed slot is reused.
    EXPECT_TRUE(solver.kill(1));
    // With all three slots taken, slot 1 is the only one free, so the index shows that kill gave
    // it back.
    EXPECT_EQ(solver.emit({7, 0, 0}), 1);
    EXPECT_EQ(solver.positions()[1].x, 7.0f);
}

TEST(FluidParticles, KillOutOfRangeOrDeadIsANoOp) {
    FluidSolver solver;
    int a = *solver.emit({0, 0, 0});
    int b = *solver.emit({1, 0, 0});
    // Below the range, one past its end, far beyond it, and the next slot after b, which nothing
    // was emitted into.
    for (int bad : {-1, solver.capacity(), 1 << 30, b + 1}) {
        EXPECT_FALSE(solver.kill(bad)) << bad;
        EXPECT_EQ(solver.activeCount(), 2);
    }
    EXPECT_TRUE(solver.kill(a));
    EXPECT_FALSE(solver.kill(a));
    EXPECT_EQ(solver.activeCount(), 1);
    EXPECT_TRUE(solver.isActive(b));
    EXPECT_TRUE(solver.step(1.0f / 60.0f));
    EXPECT_EQ(solver.activeCount(), 1);
}

TEST(FluidParticles, EmitAndKillBetweenStepsKeepEachParticleOnce) {
    FluidSettings s;
    s.gravity = {0, 0, 0};
    s.capacity = 4;
    FluidSolver solver(s);
    int a = *solver.emit({0, 0, 0});
    solver.step(1.0f / 60.0f);
    // Kill and re-emit into the same slot, twice, before the next step.
    solver.kill(a);
    // Getting the same index back matters: a stale entry left by either kill would list the slot
    // twice, and the count after the step would exceed 1. Without gravity the particle also has to
    // stay at x = 2, where the last emit put it.
    ASSERT_EQ(solver.emit({1, 0, 0}), a);
    solver.kill(a);
    ASSERT_EQ(solver.emit({2, 0, 0}), a);
    solver.step(1.0f / 60.0f);
    EXPECT_EQ(solver.activeCount(), 1);
    EXPECT_NEAR(solver.positions()[a].x, 2.0f, 1e-4f);
}

struct BadSettings {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    void (*change)(FluidSettings&);
};

class FluidBadSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(FluidBadSettings, RefusedWithOneLogLineAndPreviousSettingsKept) {
    FluidSettings good;
    good.spacing = 0.1f;
    good.iterations = 4;
    FluidSolver solver(good);
    // Starts from the accepted settings, so the one field the case changes is the only reason to
    // refuse.
    FluidSettings bad = good;
    GetParam().change(bad);
    LogCapture log;
    EXPECT_FALSE(solver.setSettings(bad));
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(solver.settings().spacing, 0.1f);
    EXPECT_EQ(solver.settings().iterations, 4);
    EXPECT_EQ(solver.settings().substeps, good.substeps);
}

INSTANTIATE_TEST_SUITE_P(
    Fluid, FluidBadSettings,
    ::testing::Values(
        BadSettings{"ZeroSpacing", [](FluidSettings& s) { s.spacing = 0; }},
        BadSettings{"NegativeSpacing", [](FluidSettings& s) { s.spacing = -0.1f; }},
        BadSettings{"NanSpacing", [](FluidSettings& s) { s.spacing = NAN; }},
        BadSettings{"ZeroIterations", [](FluidSettings& s) { s.iterations = 0; }},
        BadSettings{"NegativeIterations", [](FluidSettings& s) { s.iterations = -3; }},
        BadSettings{"ZeroSubsteps", [](FluidSettings& s) { s.substeps = 0; }},
        BadSettings{"ZeroCapacity", [](FluidSettings& s) { s.capacity = 0; }},
        BadSettings{"WarmStartThatBoils", [](FluidSettings& s) { s.warmStart = 0.9f; }},
        BadSettings{"NegativeWarmStart", [](FluidSettings& s) { s.warmStart = -0.1f; }},
        BadSettings{"UnknownPressureSolve",
                    [](FluidSettings& s) { s.pressure = static_cast<FluidPressure>(7); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FluidParticles, BadTimeStepIsRefusedWithOneLogLine) {
    FluidSolver solver;
    int p = *solver.emit({0, 1, 0});
    // NaN is listed because it fails every ordered comparison, so a plain dt <= 0 check would let
    // it through. The capture is made anew for each value, so lines don't add up across them.
    for (float dt : {0.0f, -0.01f, NAN, INFINITY}) {
        LogCapture log;
        EXPECT_FALSE(solver.step(dt));
        EXPECT_EQ(log.entries().size(), 1u) << dt;
        EXPECT_EQ(solver.positions()[p].y, 1.0f);
    }
}

TEST(FluidParticles, CapacityCannotDropBelowALiveParticle) {
    FluidSettings s;
    s.capacity = 10;
    FluidSolver solver(s);
    for (int i = 0; i < 6; ++i)
        solver.emit({float(i), 0, 0});
    FluidSettings smaller = s;
    smaller.capacity = 4;
    LogCapture log;
    EXPECT_FALSE(solver.setSettings(smaller));
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(solver.capacity(), 10);
    // Slots 4 and 5 are the ones a capacity of 4 cuts off. With both dead, slots 0 to 3 fill the
    // smaller solver, so the next emit must fail rather than hand out a slot that was just cut
    // off.
    solver.kill(4);
    solver.kill(5);
    EXPECT_TRUE(solver.setSettings(smaller));
    EXPECT_EQ(solver.capacity(), 4);
    EXPECT_FALSE(solver.emit({0, 0, 0}).has_value());
    EXPECT_TRUE(solver.step(1.0f / 60.0f));
}

// A drain: particles resting on a box collider, removed from inside the collision event.
struct Drain {
    // Built by a lambda called on the spot, so the capacity is set before construction. 64 slots
    // leave 44 free beside the 20 particles, enough for one emit per contact during the event.
    FluidSolver solver{[] {
        FluidSettings s;
        s.capacity = 64;
        return s;
    }()};
    int handle = -1;
    Drain() {
        FluidColliderDef floor;
        floor.shape = FluidShape::box({2, 0.5f, 1});
        // Half a unit high and centred half a unit down, the box has its top at y = 0, so
        // particles at y = radius just touch it.
        floor.pose.position = {0, -0.5f, 0};
        handle = solver.addCollider(floor);
        for (int i = 0; i < 20; ++i)
            solver.emit({-0.75f + i * 0.075f, solver.settings().radius, 0});
    }
};

TEST(FluidContacts, KillingParticlesInsideTheHandlerIsSafe) {
    Drain drain;
    int killed = 0, repeats = 0;
    std::vector<int> emittedDuring;
    drain.solver.collisionEvent().add([&](const FluidSolver&, const std::vector<FluidContact>& cs) {
        for (const FluidContact& c : cs) {
            // Contacts are also reported for particles near a collider but not touching it; the
            // drain takes just those at the surface of its own box.
            if (c.distance >= 0.001f || c.colliderIndex != drain.handle) continue;
            if (drain.solver.kill(c.particleIndex))
                ++killed;
            else
                ++repeats;
            // Slots freed during the event are not handed out until it ends.
            if (auto i = drain.solver.emit({0, 3, 0})) emittedDuring.push_back(*i);
            // A second kill of the same index must do nothing. Had the emit above reused that
            // slot, this would remove the new particle and the active count below would come out
            // short.
            drain.solver.kill(c.particleIndex);
        }
    });
    ASSERT_TRUE(drain.solver.step(1.0f / 60.0f));
    EXPECT_EQ(killed, 20);
    EXPECT_EQ(repeats, 0);
    for (int i : emittedDuring)
        EXPECT_GE(i, 20);
    EXPECT_EQ(drain.solver.activeCount(), static_cast<int>(emittedDuring.size()));
    // Once the event is over the freed slots are handed out again.
    std::optional<int> reused = drain.solver.emit({0, 3, 0});
    ASSERT_TRUE(reused.has_value());
    EXPECT_LT(*reused, 20);
}

TEST(FluidContacts, HandlersRemovedOrAddedDuringTheEvent) {
    Drain drain;
    std::vector<char> calls;
    FluidSolver::CollisionEvent& event = drain.solver.collisionEvent();
    int third = 0, late = 0;
    event.add([&](const FluidSolver&, const std::vector<FluidContact>&) { calls.push_back('a'); });
    // Declared ahead of the add call because the handler captures it by reference and reads it
    // only when the event runs, after add has returned the id.
    int second = 0;
    second = event.add([&](const FluidSolver&, const std::vector<FluidContact>&) {
        // The handler goes on using its captures after removing itself, so its closure has to
        // outlive the removal until the call returns.
        calls.push_back('b');
        // Removes itself and the one after it, and adds a new one.
        event.remove(second);
        event.remove(third);
        late = event.add(
            [&](const FluidSolver&, const std::vector<FluidContact>&) { calls.push_back('d'); });
    });
    third = event.add(
        [&](const FluidSolver&, const std::vector<FluidContact>&) { calls.push_back('c'); });
    drain.solver.step(1.0f / 60.0f);
    // The third handler is gone before its turn, and the new one waits for the next event: "ab"
    // now, "ad" after the second step.
    EXPECT_EQ(std::string(calls.begin(), calls.end()), "ab");
    calls.clear();
    drain.solver.step(1.0f / 60.0f);
    EXPECT_EQ(std::string(calls.begin(), calls.end()), "ad");
    EXPECT_TRUE(event.remove(late));
    EXPECT_FALSE(event.remove(late));
    EXPECT_EQ(event.size(), 1);
}

} // namespace
