/*
 * Tests a path component that builds a polyline from its child objects, either reading children
 * that exist or creating them from a list of points. The path object stands away from the origin,
 * so a result shows whether world or local positions were used. The polyline is a copy: moving a
 * child changes nothing until updateChildToLinePath() runs. Creating or resetting children, in
 * contrast, takes effect at once, without a frame in between.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "paths/PathOverlay.h"
#include "paths/XLinePath.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

using namespace vx;

namespace {

using test::expectNear;

class XLinePathTest : public test::EngineTest {
protected:
    // A path object at (100, 0, 0) with children at the given local positions.
    XLinePath& path(std::initializer_list<Vector3> local) {
        GameObject& go = make("path");
        // With x = 100 a world position and a local one can never be mistaken for each other in
        // the results.
        go.transform().setPosition({100, 0, 0});
        for (Vector3 p : local)
            make("p", &go.transform()).transform().setLocalPosition(p);
        return go.addComponent<XLinePath>();
    }
    static std::vector<Vector3> childPositions(const XLinePath& p) {
        std::vector<Vector3> out;
        for (Transform* c : p.transform().children())
            out.push_back(c->localPosition());
        return out;
    }
};

TEST_F(XLinePathTest, BuildsFromChildrenOnItsFirstFrameOnly) {
    XLinePath& p = path({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    p.transform().getChild(1)->gameObject().setActive(false);
    // The children are there, but nothing is built before the first frame.
    EXPECT_EQ(p.getTotalLength(), 0);
    engine->frame();
    ASSERT_TRUE(p.isInitialized());
    EXPECT_EQ(p.liner().getPositions().size(), 3u) << "inactive kept, repeated point merged";
    EXPECT_FLOAT_EQ(p.getTotalLength(), 20);
    // 0.75 of the length 20 is 15: the first segment uses up 10, and the remaining 5 go up the
    // second, which starts at world x = 110.
    expectNear(p.calculatePosition(0.75f, {}), {110, 5, 0});
    // init does nothing the second time; updateChildToLinePath rebuilds every time.
    p.transform().getChild(3)->setLocalPosition({10, 30, 0});
    p.init();
    EXPECT_FLOAT_EQ(p.getTotalLength(), 20);
    p.useLocalPosition = true;
    p.updateChildToLinePath();
    // The moved child makes the second segment 30 long, so the total is 10 + 30. The end now comes
    // without the parent's offset of 100.
    EXPECT_FLOAT_EQ(p.getTotalLength(), 40);
    expectNear(p.calculatePosition(1, {}), {10, 30, 0});
}

TEST_F(XLinePathTest, CreatesChildrenAndClosesTheLoopTowardTheOrigin) {
    // The child at (5, 5, 5) must be gone after the first call, and each later call must replace
    // the children of the case before it.
    XLinePath& p = path({{5, 5, 5}});
    struct Case {
        std::vector<Vector3> points;
        Vector3 extra;
    } cases[] = {
        // Half the gap toward the origin.
        {{{10, 1, 0}, {10, -1, 0}}, {9, 0, 0}},
        // Pulled no nearer than 0.3 to the origin.
        {{{1, 4, 0}, {1, -4, 0}}, {0.3f, 0, 0}},
        // A gap middle within 0.3 of the origin is pushed away from it.
        {{{0.1f, 1, 0}, {0.1f, -1, 0}}, {0.3f, 0, 0}},
        // A gap middle on the origin stays there.
        {{{0, 1, 0}, {0, -1, 0}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        p.createAllChildrenByPoints(c.points, 5);
        std::vector<Vector3> want = c.points;
        want.push_back(c.extra);
        // The first point is repeated at the end, which closes the loop.
        want.push_back(c.points.front());
        std::vector<Vector3> got = childPositions(p);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            expectNear(got[i], want[i], std::to_string(i).c_str());
        for (Transform* child : p.transform().children()) {
            EXPECT_EQ(child->gameObject().layer(), 5);
            EXPECT_TRUE(child->localScale() == (Vector3{0.1f, 0.1f, 0.1f}));
        }
        EXPECT_EQ(p.liner().getPositions().size(), want.size());
        // Children get the points as local positions, but the path itself runs through their world
        // positions, hence the added offset.
        expectNear(p.calculatePosition(0, {}), Vector3{100, 0, 0} + c.points.front());
    }
}

TEST_F(XLinePathTest, EmptyPointsAndResetLeaveNoChildrenAndNoPath) {
    XLinePath& p = path({{0, 0, 0}, {3, 0, 0}});
    engine->frame();
    // With no points there is also no closing pair to add.
    p.createAllChildrenByPoints({});
    EXPECT_EQ(p.transform().childCount(), 0);
    EXPECT_TRUE(p.liner().getPositions().empty());
    p.createAllChildrenByPoints({{1, 0, 0}, {2, 0, 0}});
    // Two given points, the extra one and the repeated first one.
    EXPECT_EQ(p.transform().childCount(), 4);
    p.resetPath();
    EXPECT_EQ(p.transform().childCount(), 0) << "destroyed at once, not at the frame's end";
    EXPECT_EQ(p.getTotalLength(), 0);
    // With the path empty, the default passed in comes back.
    expectNear(p.calculatePosition(0.5f, {7, 8, 9}), {7, 8, 9});
}

TEST_F(XLinePathTest, ReadFromSceneDataWithLocalPositions) {
    const Json doc = Json::parse(R"({
        "name": "path", "transform": {"position": [50, 0, 0]},
        "components": [{"type": "XLinePath", "useLocalPosition": true}],
        "children": [{"name": "a", "transform": {"position": [0, 0, 0]}},
                     {"name": "b", "transform": {"position": [0, 4, 0]}}]
    })");
    GameObject& go = SceneReader(*engine, scene()).readObject(doc);
    // Reading the object is not enough; the path is built on the first frame, by which time the
    // children have been read as well.
    engine->frame();
    XLinePath* p = go.getComponent<XLinePath>();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getTotalLength(), 4);
    // The parent stands at x = 50, so a path in world space would give (50, 2, 0).
    expectNear(p->calculatePosition(0.5f, {}), {0, 2, 0});
}

TEST_F(XLinePathTest, OverlayLinksEachChildToTheOneBefore) {
    XLinePath& p = path({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    PathOverlay o;
    // No frame has run, so the overlay cannot depend on the path having been built.
    p.drawEditorOverlay(o);
    ASSERT_EQ(o.spheres.size(), 3u);
    EXPECT_EQ(o.spheres[2].radius, 0.5f);
    expectNear(o.spheres[2].center, {101, 1, 0});
    ASSERT_EQ(o.lines.size(), 2u);
    // Lines run backward, from a child to the one before it, so three children give two lines and
    // the last line starts at the third child.
    expectNear(o.lines[1].from, {101, 1, 0});
    expectNear(o.lines[1].to, {101, 0, 0});
    EXPECT_TRUE(o.lines[0].color == Color::yellow());
}

} // namespace
