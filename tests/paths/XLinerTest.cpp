/*
 * Tests a polyline that is looked up by the fraction of its length. Points are added at either end
 * or cut off at the left, and the running lengths kept for the lookup must match the points after
 * each such change. The fixed cases use an elbow of two segments of length 10, where fractions are
 * easy to follow, and a longer random run is compared with walk(), a lookup that keeps nothing
 * between calls. The rest covers paths too short to look up, near-equal neighbours and the
 * optional length cap.
 */
#include "paths/XLiner.h"

#include "VectorExpect.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vx;

namespace {

XLiner elbow() {
    XLiner l;
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{10, 10, 0}})
        l.addPosition(p);
    return l;
}

using test::expectNear;

// The lookup as a plain walk over the points, the way the path is defined.
Vector3 walk(const std::vector<Vector3>& pts, float t) {
    // Adds the lengths up afresh on each call, so it cannot share an error in stored lengths. The
    // list must not be empty, because the last point serves as the fallback.
    float total = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        total += Vector3::distance(pts[i - 1], pts[i]);
    if (t >= 1) return pts.back();
    float target = total * t, sum = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        float len = Vector3::distance(pts[i - 1], pts[i]);
        sum += len;
        // The first segment whose end reaches the target is taken. A negative t therefore extends
        // the first segment backward, and a NAN target fails each comparison and ends at the last
        // point.
        if (sum >= target)
            return pts[i - 1] + (pts[i] - pts[i - 1]) * ((target - (sum - len)) / len);
    }
    return pts.back();
}

TEST(XLiner, PositionByArcLength) {
    XLiner l = elbow();
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 20);
    struct Case {
        float t;
        Vector3 want;
    } cases[] = {{0, {0, 0, 0}},   {0.25f, {5, 0, 0}}, {0.5f, {10, 0, 0}},  {0.75f, {10, 5, 0}},
                 {1, {10, 10, 0}}, {2, {10, 10, 0}},   {-0.1f, {-2, 0, 0}}, {NAN, {10, 10, 0}}};
    for (const Case& c : cases)
        expectNear(l.getPosition(c.t, {7, 7, 7}), c.want, std::to_string(c.t).c_str());
}

TEST(XLiner, FewerThanTwoPointsGiveTheDefault) {
    XLiner l;
    expectNear(l.getPosition(0.5f, {1, 2, 3}), {1, 2, 3});
    l.addPosition({4, 4, 4});
    expectNear(l.getPosition(0.5f, {1, 2, 3}), {1, 2, 3});
    // At t = 1 a lookup could simply return the last point, but with a single point the default
    // still wins.
    expectNear(l.getPosition(1, {1, 2, 3}), {1, 2, 3});
    EXPECT_EQ(l.getTotoalLength(), 0);
}

TEST(XLiner, EqualNeighboursAreIgnoredAtEitherEnd) {
    XLiner l = elbow();
    // This point is about 5e-6 from the last one and counts as equal, while the 1e-4 further down
    // does not; the tolerance lies between the two.
    l.addPosition({10, 10.000005f, 0});
    EXPECT_EQ(l.getPositions().size(), 3u);
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 20);
    // At the front the comparison is with the first point, not the last.
    l.addPosition({10, 10, 0}, true);
    EXPECT_EQ(l.getPositions().size(), 4u);
    expectNear(l.getPositions().front(), {10, 10, 0});
    // The new first segment is the diagonal from (10, 10, 0) to the origin, about 14.14, so the
    // total is about 34.14.
    EXPECT_FLOAT_EQ(l.getTotoalLength(), Vector3::distance({10, 10, 0}, {0, 0, 0}) + 20);
    l.addPosition({10, 10, 0}, true);
    EXPECT_EQ(l.getPositions().size(), 4u);
    // A point only 1e-4 away is a point of its own.
    l.addPosition({10, 10.0001f, 0});
    EXPECT_EQ(l.getPositions().size(), 5u);
    l.clear();
    EXPECT_TRUE(l.getPositions().empty());
    EXPECT_EQ(l.getTotoalLength(), 0);
}

TEST(XLiner, TrimLeftStartsThePathAtTheCut) {
    XLiner half = elbow();
    half.trimLeft(0.5f);
    // The cut at length 10 falls on the corner. Adding the cut point in front of a corner that
    // stays would give two equal neighbours and a segment of length zero.
    ASSERT_EQ(half.getPositions().size(), 2u) << "a cut on a vertex keeps it once";
    expectNear(half.getPositions()[0], {10, 0, 0});
    expectNear(half.getPositions()[1], {10, 10, 0});
    EXPECT_FLOAT_EQ(half.getTotoalLength(), 10);
    expectNear(half.getPosition(0.5f, {}), {10, 5, 0});

    XLiner mid = elbow();
    mid.trimLeft(0.25f);
    ASSERT_EQ(mid.getPositions().size(), 3u);
    // A quarter of 20 is 5, so the path now starts inside the first segment and keeps 15.
    expectNear(mid.getPositions()[0], {5, 0, 0});
    EXPECT_FLOAT_EQ(mid.getTotoalLength(), 15);

    XLiner all = elbow();
    all.trimLeft(1);
    // Cutting everything leaves the end point, which is too little for a lookup, so the default
    // comes back.
    ASSERT_EQ(all.getPositions().size(), 1u);
    expectNear(all.getPositions()[0], {10, 10, 0});
    expectNear(all.getPosition(0.2f, {3, 3, 3}), {3, 3, 3});
}

TEST(XLiner, TrimLeftKeepsAPathWithNothingToCut) {
    XLiner one;
    one.addPosition({4, 5, 6});
    // A lookup on one point returns its default; storing that as the cut point would overwrite the
    // only point there is.
    one.trimLeft(0.5f);
    ASSERT_EQ(one.getPositions().size(), 1u) << "the only point must not become the origin";
    expectNear(one.getPositions()[0], {4, 5, 6});
    XLiner none;
    none.trimLeft(0.5f);
    EXPECT_TRUE(none.getPositions().empty());
}

// The cached running lengths must follow every way the list changes.
TEST(XLiner, LookupMatchesAWalkAfterAppendsFrontInsertsAndTrims) {
    Random rng(7);
    XLiner l;
    for (int i = 0; i < 500; ++i) {
        Vector3 p{rng.range(-50.0f, 50.0f), rng.range(-50.0f, 50.0f), rng.range(-5.0f, 5.0f)};
        // Every seventh point goes in at the front, which shifts the running length of all the
        // points behind it.
        l.addPosition(p, i % 7 == 0);
        // Trims by a tenth at i = 96, 193, 290, 387 and 484, so points are added at both ends
        // after the last trim as well.
        if (i % 97 == 96) l.trimLeft(0.1f);
    }
    float total = 0;
    const auto& pts = l.getPositions();
    for (size_t i = 1; i < pts.size(); ++i)
        total += Vector3::distance(pts[i - 1], pts[i]);
    EXPECT_FLOAT_EQ(l.getTotoalLength(), total);
    // Starts below 0 and goes past 1 to compare both ends beyond the range too.
    for (float t = -0.05f; t <= 1.05f; t += 0.0137f)
        expectNear(l.getPosition(t, {}), walk(pts, t), std::to_string(t).c_str());
}

TEST(XLiner, LengthCapDropsThePointPastTheCapAndAllAfterIt) {
    XLiner l;
    l.useMaxLen = true;
    // Caps 4, 5, 6, 7 for 1 to 4 points: steps of 3 pass the cap at the fourth point.
    for (int i = 0; i < 3; ++i)
        l.addPosition({3.0f * i, 0, 0});
    EXPECT_EQ(l.getPositions().size(), 3u) << "running length 6 is within the cap 3 + 3";
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 6);
    l.addPosition({9, 0, 0});
    EXPECT_EQ(l.getPositions().size(), 3u) << "running length 9 passes the cap 4 + 3";
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 6);
    // The dropped point must leave no trace in the stored lengths: the end is still the third
    // point.
    expectNear(l.getPosition(1, {}), {6, 0, 0});
    // Without the switch the path grows freely.
    XLiner free;
    // The same four points as above, now kept up to the full length of 9.
    for (int i = 0; i < 4; ++i)
        free.addPosition({3.0f * i, 0, 0});
    EXPECT_FLOAT_EQ(free.getTotoalLength(), 9);
}

} // namespace
