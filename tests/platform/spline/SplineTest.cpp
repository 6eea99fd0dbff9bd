/*
 * Checks the spline at two levels: SplineCurve on bare point lists, then the Spline component on
 * objects that move, turn and have children. A curve is asked either for the sample at a percent
 * of its length or for the sample nearest to a point, and both answers are optional, being empty
 * when there is no usable curve. Expected values come from straight lines that can be worked out
 * by hand, or from a dense walk that serves as a slow but independent answer. The component tests
 * need the engine fixture, since they create objects in a scene.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "platform/assets/Json.h"
#include "platform/assets/Registry.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineCurve.h"

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace vx;

namespace {

using test::expectNear;

// An S through uneven points in 3D: enough bends that a wrong basin or a wrong parameter shows.
const std::vector<Vector3> kWinding = {{0, 0, 0}, {1, 0.5f, 3}, {4, 1, 3.5f},
                                       {5, 0, 0}, {9, -1, -1},  {9.5f, 0, 4}};

TEST(SplineCurve, PassesThroughItsPointsAndPercentIsArcLength) {
    // Collinear points spaced 1 and 7 apart: a percent of the parameter would land at x = 1
    // halfway, a percent of the length lands at x = 4.
    SplineCurve line({{0, 0, 0}, {1, 0, 0}, {8, 0, 0}});
    // The two spans add up as 1 + 7 = 8, so percent 0.125 is x = 1 and percent 0.5 is x = 4.
    EXPECT_NEAR(line.length(), 8, 1e-5);
    struct Case {
        double percent;
        Vector3 at;
    } cases[] = {{0, {0, 0, 0}}, {0.125, {1, 0, 0}}, {0.5, {4, 0, 0}},
                 {1, {8, 0, 0}}, {-3, {0, 0, 0}},    {7, {8, 0, 0}}};
    // The cases -3 and 7 lie outside 0 to 1 and must land on the first and last point instead of
    // running on past the ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        auto s = line.evaluate(c.percent);
        ASSERT_TRUE(s);
        expectNear(s->position, c.at);
        expectNear(s->forward, {1, 0, 0});
    }
    SplineCurve curve(kWinding);
    // Starts below 0 so that the first point, whose percent may be exactly 0, still counts as an
    // increase.
    double previous = -1;
    for (Vector3 p : kWinding) {
        auto s = curve.project(p);
        ASSERT_TRUE(s);
        expectNear(s->position, p);
        EXPECT_GT(s->percent, previous);
        previous = s->percent;
    }
    // The loop leaves the last point's percent here, and the end of the curve must be exactly 1.
    EXPECT_DOUBLE_EQ(previous, 1.0);
}

TEST(SplineCurve, ProjectionFindsTheNearestPointOfTheWholeCurve) {
    SplineCurve curve(kWinding);
    // The reference: the nearest of a very dense walk along the curve.
    std::vector<SplineSample> dense;
    // Both ends are included, so the step is 1/200000 of the length and the walk misses the true
    // nearest point by very little.
    for (int i = 0; i <= 200000; ++i)
        dense.push_back(*curve.evaluate(i / 200000.0));
    // The fixed seed repeats the same 60 points on each run, so a reported index can be looked at
    // again. The ranges reach beyond the curve's points on each axis.
    Random random(5);
    for (int i = 0; i < 60; ++i) {
        const Vector3 q{random.range(-2.0f, 12.0f), random.range(-3.0f, 3.0f),
                        random.range(-3.0f, 6.0f)};
        auto s = curve.project(q);
        ASSERT_TRUE(s);
        float best = 1e30f;
        for (const SplineSample& d : dense)
            best = std::min(best, (d.position - q).magnitude());
        const float got = (s->position - q).magnitude();
        // One-sided on purpose: the projection may be closer than the best dense sample, but not
        // farther by more than the tolerance.
        EXPECT_LE(got, best + 1e-4f) << "point " << i;
        // The sample is a point of the curve, and its percent and direction belong to it.
        auto back = curve.evaluate(s->percent);
        expectNear(back->position, s->position, 1e-3f);
        EXPECT_NEAR(s->forward.magnitude(), 1, 1e-5);
        // At a nearest point inside the curve the offset to q is perpendicular to the direction,
        // so their dot product is 0. The ends are left out because the nearest point there is cut
        // off by the end, and tiny offsets because normalizing them gives mostly rounding noise.
        if (s->percent > 0 && s->percent < 1 && got > 1e-3f) {
            EXPECT_NEAR(Vector3::dot((q - s->position).normalized(), s->forward), 0, 1e-3);
        }
    }
}

TEST(SplineCurve, ProjectionKeepsToItsRange) {
    SplineCurve line({{0, 0, 0}, {10, 0, 0}});
    // Without a range the answer would be x = 1, percent 0.1. The range begins at 0.5, so the
    // result stops there, at x = 5.
    auto s = line.project({1, 3, 0}, 0.5, 1.0);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->percent, 0.5, 1e-9);
    expectNear(s->position, {5, 0, 0});
    // The free answer is 0.9, above the range, so the upper bound 0.3 is returned.
    s = line.project({9, 0, 0}, 0.2, 0.3);
    EXPECT_NEAR(s->percent, 0.3, 1e-9);
    // Bounds outside 0 to 1 are accepted, and the answer is the plain 6 / 10.
    s = line.project({6, 1, 0}, -1, 2);
    EXPECT_NEAR(s->percent, 0.6, 1e-6);
    // A reversed range and a NaN bound are errors of the caller and throw, unlike bounds that are
    // merely too wide.
    EXPECT_THROW(line.project({0, 0, 0}, 0.7, 0.2), std::invalid_argument);
    EXPECT_THROW(line.project({0, 0, 0}, std::nan(""), 1), std::invalid_argument);
}

TEST(SplineCurve, FewerThanTwoDistinctPointsGiveNoSamples) {
    const std::vector<std::vector<Vector3>> cases = {{}, {{1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}};
    for (const auto& points : cases) {
        SplineCurve c(points);
        EXPECT_TRUE(c.empty());
        EXPECT_FALSE(c.project({0, 0, 0}));
        EXPECT_FALSE(c.evaluate(0.5));
    }
    // Repeated points inside a list are merged rather than dividing by a zero knot.
    SplineCurve repeated({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    // Four points go in and the two equal neighbours count as one, which leaves 3.
    EXPECT_EQ(repeated.points().size(), 3u);
    auto s = repeated.project({3, 1, 0});
    ASSERT_TRUE(s);
    expectNear(s->position, {3, 0, 0});
}

class SplineTest : public test::EngineTest {};

TEST_F(SplineTest, LocalPointsFollowTheObjectAndChildrenAreReadLive) {
    GameObject& go = make("track");
    Spline& spline = go.addComponent<Spline>();
    spline.points = {{0, 0, 0}, {0, 0, 10}};
    go.transform().setPosition({5, 0, 0});
    auto s = spline.project({0, 0, 3});
    ASSERT_TRUE(s);
    expectNear(s->position, {5, 0, 3});
    // Turned a quarter about y, the local +z track runs along world +x.
    go.transform().setEulerAngles({0, 90, 0});
    s = spline.project({9, 0, 2});
    expectNear(s->position, {9, 0, 0});
    expectNear(s->forward, {1, 0, 0});
    // The track starts at x = 5 and is 10 long, so x = 9 is (9 - 5) / 10 = 0.4 of the way.
    EXPECT_NEAR(s->percent, 0.4, 1e-5);

    GameObject& kids = make("kids");
    Spline& fromChildren = kids.addComponent<Spline>();
    fromChildren.pointsFromChildren = true;
    EXPECT_FALSE(fromChildren.project({0, 0, 0}));
    GameObject& a = make("a", &kids.transform());
    GameObject& b = make("b", &kids.transform());
    b.transform().setPosition({0, 4, 0});
    // Child a stays at the origin and b is 4 above it. Moving b must change the length without any
    // call on the spline.
    EXPECT_NEAR(fromChildren.length(), 4, 1e-5);
    b.transform().setPosition({0, 6, 0});
    EXPECT_NEAR(fromChildren.length(), 6, 1e-5);
    // One child is left, and a single point makes no curve.
    destroyImmediate(a);
    EXPECT_FALSE(fromChildren.evaluate(0));
}

TEST_F(SplineTest, ReadFromSceneData) {
    const Json doc = Json::parse(R"({
        "name": "track", "transform": {"position": [0, 2, 0]},
        "components": [{"type": "Spline", "points": [[0, 0, 0], [3, 0, 0], [3, 0, 4]]}]
    })");
    GameObject& go = SceneReader(*engine, scene()).readObject(doc);
    Spline* s = go.getComponent<Spline>();
    ASSERT_NE(s, nullptr);
    auto end = s->evaluate(1);
    ASSERT_TRUE(end);
    // The last point (3, 0, 4) is local, and the object's height of 2 is added to it.
    expectNear(end->position, {3, 2, 4});
    const TypeInfo* info = Registry::find("Spline");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->field("pointsFromChildren"), nullptr);
}

} // namespace
