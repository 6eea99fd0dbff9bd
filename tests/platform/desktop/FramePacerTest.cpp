#include "platform/desktop/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

// A fake clock: work advances it, sleeps advance it by what was asked plus any oversleep.
struct FakeClock {
    double t = 0;
    double oversleep = 0;
    std::vector<double> sleeps;
    FramePacer pacer() {
        return FramePacer([this] { return t; },
                          [this](double s) {
                              sleeps.push_back(s);
                              t += s + oversleep;
                          });
    }
};

TEST(FramePacer, HoldsTheTargetRateThroughOversleepsAndStalls) {
    FakeClock c;
    FramePacer p = c.pacer();
    EXPECT_EQ(p.beginFrame(), 0.0);
    std::vector<double> dts;
    for (int i = 0; i < 6; ++i) {
        c.t += 0.004; // the frame's work
        c.oversleep = i == 2 ? 0.003 : 0.0;
        p.endFrame(60);
        dts.push_back(p.beginFrame());
    }
    // Frames start on the 1/60 s cadence; the late one is made up by a shorter wait.
    double start = 0;
    for (int i = 0; i < 6; ++i) {
        start += dts[static_cast<size_t>(i)];
        double expected = (i + 1) / 60.0 + (i == 2 ? 0.003 : 0.0);
        EXPECT_NEAR(start, expected, 1e-9) << "frame " << i;
    }
    EXPECT_NEAR(c.sleeps[3], 1 / 60.0 - 0.004 - 0.003, 1e-9);

    // A stall of a tenth of a second: no wait after it, then a fresh cadence, not a rush.
    c.sleeps.clear();
    c.t += 0.1;
    p.endFrame(60);
    EXPECT_TRUE(c.sleeps.empty());
    double stalled = p.beginFrame();
    EXPECT_GT(stalled, 0.1);
    c.t += 0.004;
    p.endFrame(60);
    ASSERT_EQ(c.sleeps.size(), 1u);
    EXPECT_NEAR(c.sleeps[0], 1 / 60.0 - 0.004, 1e-9);
}

TEST(FramePacer, NoTargetMeansNoWait) {
    FakeClock c;
    FramePacer p = c.pacer();
    p.beginFrame();
    for (int rate : {0, -1}) {
        c.t += 0.001;
        p.endFrame(rate);
        EXPECT_NEAR(p.beginFrame(), 0.001, 1e-12);
    }
    EXPECT_TRUE(c.sleeps.empty());
}

} // namespace
} // namespace vx
