/*
 * Checks the Bezier arithmetic on bare point lists first and then the component that takes its
 * control points from child objects. All the points together form a single curve whose degree is
 * one less than their number. The component reads its children once, on its first frame, and
 * answers from stored world positions afterwards, whereas its overlay can be drawn without a frame
 * having run. Expected values are small enough to work out by hand from the binomial weights.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "paths/PathOverlay.h"
#include "paths/XBezier.h"
#include "paths/XBezierPath.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

using namespace vx;

namespace {

using test::expectNear;

TEST(XBezier, EvaluatesOneCurveOfTheWholeDegree) {
    // No points give the zero vector, and a single point is the curve for any t.
    EXPECT_TRUE(XBezier::multiPointBezier({}, 0.3f) == Vector3{});
    for (float t : {0.0f, 0.4f, 1.0f})
        expectNear(XBezier::multiPointBezier({{3, 4, 5}}, t), {3, 4, 5});
    const std::vector<Vector3> quad{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    // The weights at 0.5 are 1/4, 1/2 and 1/4: x is 0.5 * 1 + 0.25 * 2 = 1, and y is 0.5 * 2 = 1.
    expectNear(XBezier::multiPointBezier(quad, 0.5f), {1, 1, 0});
    expectNear(XBezier::multiPointBezier(quad, 0), {0, 0, 0});
    expectNear(XBezier::multiPointBezier(quad, 1), {2, 0, 0});
    // Five points are one quartic, not cubic pieces: at 0.5 the weights are 1 4 6 4 1 / 16.
    const std::vector<Vector3> five{{0, 0, 0}, {0, 16, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    expectNear(XBezier::multiPointBezier(five, 0.5f), {0, 4, 0});
}

// The weights of any degree add up to one, so a curve over one repeated point is that point.
TEST(XBezier, HighDegreeCurvesStayFinite) {
    // The degrees are 29, 59 and 119. The factorial of 29 is already too large for a 64-bit
    // integer and that of 59 for a float, so weights built from such factorials would overflow. At
    // t = 0 and 1 a zero to the power of zero must count as one.
    for (int n : {30, 60, 120}) {
        const std::vector<Vector3> same(static_cast<size_t>(n), Vector3{2, -3, 1});
        for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
            expectNear(XBezier::multiPointBezier(same, t), {2, -3, 1}, std::to_string(n).c_str());
    }
}

TEST(XBezier, SamplingAppendsAmountPlusOnePoints) {
    const std::vector<Vector3> anchors{{1, 0, 0}, {2, 5, 0}, {4, 1, 0}, {6, 6, 2}};
    std::vector<Vector3> pts{{9, 9, 9}};
    XBezier::createBezierPoints(anchors, 4, pts);
    ASSERT_EQ(pts.size(), 6u) << "the list is not cleared first";
    expectNear(pts[0], {9, 9, 9});
    expectNear(pts[1], anchors.front());
    // An amount of 4 samples t = 0, 0.25, 0.5, 0.75 and 1. The point that was there before shifts
    // them by one, so index 3 holds t = 0.5.
    expectNear(pts[3], XBezier::multiPointBezier(anchors, 0.5f));
    expectNear(pts[5], anchors.back());

    std::vector<Vector3> single;
    // An amount of 0 gives the first anchor alone; dividing an index by the amount would be 0 / 0
    // here.
    XBezier::createBezierPoints(anchors, 0, single);
    ASSERT_EQ(single.size(), 1u);
    expectNear(single[0], anchors.front());
    std::vector<Vector3> none;
    // Amount plus one is 0 for -1 and negative for -5; both must append nothing.
    XBezier::createBezierPoints(anchors, -1, none);
    XBezier::createBezierPoints(anchors, -5, none);
    EXPECT_TRUE(none.empty());
}

TEST(XBezier, ASampleAtTheOriginLogsZeroAndIsKept) {
    LogCapture log;
    std::vector<Vector3> pts;
    // Only the first sample is the origin; the other two are (2, 1, 0) and (4, 0, 0).
    XBezier::createBezierPoints({{0, 0, 0}, {2, 2, 0}, {4, 0, 0}}, 2, pts);
    EXPECT_EQ(pts.size(), 3u);
    EXPECT_EQ(log.count("zero!"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    log.clear();
    XBezier::createBezierPoints({{1, 0, 0}, {4, 0, 0}}, 3, pts);
    EXPECT_EQ(log.count("zero!"), 0);
}

class XBezierPathTest : public test::EngineTest {
protected:
    XBezierPath& path(std::initializer_list<Vector3> local) {
        GameObject& go = make("curve");
        // The offset tells world from local positions: a curve built from local ones would be 10
        // too small in x.
        go.transform().setPosition({10, 0, 0});
        for (Vector3 p : local)
            make("cp", &go.transform()).transform().setLocalPosition(p);
        return go.addComponent<XBezierPath>();
    }
};

TEST_F(XBezierPathTest, TakesTheChildrenOnceOnItsFirstFrameAndHidesThem) {
    XBezierPath& c = path({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
    EXPECT_TRUE(c.calculatePosition(0.5f) == Vector3{}) << "before init";
    engine->frame();
    ASSERT_TRUE(c.isInitialized());
    ASSERT_EQ(c.positions.size(), 3u);
    expectNear(c.positions[0], {10, 0, 0});
    expectNear(c.calculatePosition(0.5f), {11, 1, 0});
    for (Transform* child : c.transform().children())
        EXPECT_FALSE(child->gameObject().activeSelf());
    // Later changes of the children do not move the curve.
    c.transform().getChild(1)->setLocalPosition({1, 20, 0});
    make("late", &c.transform());
    // A second call must neither take in the new child nor read the moved one.
    c.init();
    EXPECT_EQ(c.positions.size(), 3u);
    expectNear(c.calculatePosition(0.5f), {11, 1, 0});
}

TEST_F(XBezierPathTest, OverlayDrawsSpheresAndThirtyOneLines) {
    XBezierPath& c = path({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
    PathOverlay o;
    c.drawEditorOverlay(o);
    ASSERT_EQ(o.spheres.size(), 3u);
    EXPECT_EQ(o.spheres[0].radius, 3.0f);
    EXPECT_TRUE(o.spheres[0].color == Color(1, 0.92156863f, 0.015686275f, 1));
    ASSERT_EQ(o.lines.size(), 31u);
    expectNear(o.lines[0].from, {10, 0, 0});
    expectNear(o.lines[0].to, {10, 0, 0});
    expectNear(o.lines[15].to, {11, 1, 0});
    expectNear(o.lines[30].to, {12, 0, 0});
    for (size_t i = 1; i < o.lines.size(); ++i)
        EXPECT_TRUE(o.lines[i].from == o.lines[i - 1].to);
    PathOverlay empty;
    // Without children there is no first point to start from, and nothing may be drawn.
    path({}).drawEditorOverlay(empty);
    EXPECT_TRUE(empty.spheres.empty() && empty.lines.empty());
}

} // namespace
