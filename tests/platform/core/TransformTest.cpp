/*
 * Checks how local values along a parent chain turn into world positions and rotations, and how
 * lookups walk the same tree. Many tests write to one transform and read its child, so a stale
 * cached result shows up as a wrong number. Results are compared with expectNear where rounding is
 * allowed, and by bits where two ways of computing must coincide. The last test adds rectangle
 * layout, where the position also follows from anchors and the parent's size.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "platform/core/RectTransform.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace vx;

namespace {

using test::expectNear;

class TransformTest : public test::EngineTest {};

TEST_F(TransformTest, NestedRotationAndNonUniformScaleRoundTrip) {
    Transform& a = make("a").transform();
    Transform& b = make("b", &a).transform();
    Transform& c = make("c", &b).transform();
    a.setLocalPosition({1, 2, 3});
    a.setLocalEulerAngles({0, 90, 0});
    a.setLocalScale({2, 1, 1});
    b.setLocalPosition({0, 1, 0});
    b.setLocalEulerAngles({30, 0, 45});
    b.setLocalScale({1, 3, 0.5f});
    c.setLocalPosition({1, 1, 1});

    // a: yaw 90 maps local +Z to world +X, local x scaled 2.
    expectNear(a.transformPoint({0, 0, 1}), {2, 2, 3});
    // (1, 0, 0) becomes (2, 0, 0) by scale, (0, 0, -2) by the yaw, then (1, 2, 1) with the
    // position added.
    expectNear(a.transformPoint({1, 0, 0}), {1, 2, 1});

    const Vector3 probes[] = {{0, 0, 0}, {1, -2, 3}, {-4, 0.5f, 7}};
    for (Vector3 p : probes) {
        // Rotation under a non-uniformly scaled parent skews the space, so the inverse has to undo
        // the whole chain; one combined rotation and scale would not be enough.
        expectNear(c.inverseTransformPoint(c.transformPoint(p)), p);
        expectNear(c.transformVector(c.inverseTransformVector(p)), p);
        expectNear(c.inverseTransformDirection(c.transformDirection(p)), p);
    }
    Vector3 w = c.position();
    c.setPosition(w);
    expectNear(c.localPosition(), {1, 1, 1});
}

bool sameBits(Vector3 a, Vector3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameBits(Quaternion a, Quaternion b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A dirty transform answers position and rotation from its parent without recomputing its own
// matrix; those answers must be the very bits the full recompute gives, after any kind of write.
TEST_F(TransformTest, DirtyReadsGiveTheBitsOfTheFullRecompute) {
    Transform& a = make("a").transform();
    Transform& b = make("b", &a).transform();
    Transform& c = make("c", &b).transform();
    a.setLocalPosition({1.3f, -2.1f, 0.7f});
    a.setLocalEulerAngles({12, 71, -33});
    a.setLocalScale({1.7f, 0.3f, 2.2f});
    c.setLocalPosition({0.4f, 1.9f, -3.3f});
    c.setLocalEulerAngles({-8, 5, 140});
    // The writes add up and are not reset in between. Each one changes b or, in the last case, its
    // parent a, through local as well as world setters.
    const std::function<void()> writes[] = {
        [&] {
            b.setLocalPosition({0.1f, 0.2f, 0.3f});
        },
        [&] { b.setLocalRotation(Quaternion::euler(33, -12, 9)); },
        [&] {
            b.setLocalScale({0.9f, 1.1f, 3});
        },
        [&] {
            b.setPosition({-5.5f, 2.25f, 7.125f});
        },
        [&] { b.setRotation(Quaternion::euler(1, 2, 3)); },
        [&] {
            b.setForward({0.3f, -0.2f, 0.9f});
        },
        [&] {
            a.setLocalPositionAndRotation({2, 2, 2}, Quaternion::euler(90, 0, 45));
        },
    };
    for (size_t i = 0; i < std::size(writes); ++i) {
        writes[i]();
        // b first: reading c brings b, its parent, up to date.
        Quaternion lazyRotB = b.rotation();
        Vector3 lazyB = b.position();
        Quaternion lazyRotC = c.rotation();
        Vector3 lazyC = c.position();
        // The matrix calls force the full recompute, so they must stay after the lazy reads; moved
        // up, both sides would come from the same matrix.
        Vector3 fullC = c.localToWorldMatrix().translation();
        Vector3 fullB = b.localToWorldMatrix().translation();
        EXPECT_TRUE(sameBits(lazyB, fullB)) << "write " << i;
        EXPECT_TRUE(sameBits(lazyC, fullC)) << "write " << i;
        EXPECT_TRUE(sameBits(lazyRotB, b.rotation())) << "write " << i;
        EXPECT_TRUE(sameBits(lazyRotC, c.rotation())) << "write " << i;
    }
}

// Writing the value already held is skipped; any real change, even of one part of a combined
// write or only the sign of a zero, still reaches the children.
TEST_F(TransformTest, RewritesAreSkippedButEveryRealChangeReachesChildren) {
    Transform& p = make("p").transform();
    Transform& c = make("c", &p).transform();
    c.setLocalPosition({0, 0, 1});
    p.setLocalPosition({1, 2, 3});
    // Reading the child also brings it up to date, so the next write has to mark it dirty again to
    // be seen.
    expectNear(c.position(), {1, 2, 4});
    p.setLocalPosition({1, 2, 3});
    expectNear(c.position(), {1, 2, 4});

    // Same position, new rotation: the child swings round.
    p.setLocalPositionAndRotation({1, 2, 3}, Quaternion::euler(0, 90, 0));
    expectNear(c.position(), {2, 2, 3});
    p.setLocalScale({3, 3, 3});
    expectNear(c.position(), {4, 2, 3});
    p.setLocalScale({3, 3, 3});
    expectNear(c.position(), {4, 2, 3});
    p.setLocalRotation(Quaternion::euler(0, 90, 0));
    expectNear(c.position(), {4, 2, 3});

    Transform& z = make("z").transform();
    z.setLocalPosition({0, 0, 0});
    // Since -0 == 0 holds, a skip based on == would drop this write.
    z.setLocalPosition({-0.0f, 0, 0});
    EXPECT_TRUE(std::signbit(z.localPosition().x));
    EXPECT_TRUE(std::signbit(z.position().x));
}

TEST_F(TransformTest, ReparentingKeepsWorldPlacementOrLocalValues) {
    Transform& a = make("a").transform();
    Transform& b = make("b").transform();
    Transform& x = make("x").transform();
    a.setPosition({5, 0, 0});
    a.setEulerAngles({0, 90, 0});
    b.setPosition({0, 3, 0});
    x.setPosition({1, 2, 3});
    x.setEulerAngles({10, 20, 30});

    // World placement is kept by solving for new local values: (1, 2, 3) under a becomes the local
    // position (-3, 2, -4).
    x.setParent(&a, true);
    expectNear(x.position(), {1, 2, 3});
    Quaternion want = Quaternion::euler(10, 20, 30);
    EXPECT_TRUE(x.rotation() == want);

    Vector3 localBefore = x.localPosition();
    // Here the local values stay and the world position moves. b has neither rotation nor scale,
    // so its position is simply added, giving (-3, 5, -4).
    x.setParent(&b, false);
    expectNear(x.localPosition(), localBefore);
    expectNear(x.position(), localBefore + Vector3{0, 3, 0});
    EXPECT_EQ(b.childCount(), 1);
    EXPECT_EQ(a.childCount(), 0);
}

TEST_F(TransformTest, EulerReadBackIsWrappedIntoZeroTo360) {
    // The last case is the hard one: -1e-7 plus 360 rounds to 360 itself in float, which lies
    // outside the range, so 0 is expected.
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, -90, 0}, {0, 270, 0}},   {{0, 450, 0}, {0, 90, 0}},   {{-30, 0, 0}, {330, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}}, {{0, 0, -1e-7f}, {0, 0, 0}},
    };
    Transform& t = make("t").transform();
    for (const auto& c : cases) {
        t.setEulerAngles(c.in);
        Vector3 e = t.eulerAngles();
        expectNear(e, c.out, 1e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
}

TEST_F(TransformTest, LookAtRotateAroundAndForwardSetter) {
    Transform& t = make("t").transform();
    t.setPosition({0, 0, 0});
    t.lookAt(Vector3{10, 0, 0});
    expectNear(t.forward(), {1, 0, 0});
    expectNear(t.up(), {0, 1, 0});
    expectNear(t.eulerAngles(), {0, 90, 0}, 1e-3f);

    t.lookAt(Vector3{0, 5, 5});
    expectNear(t.forward(), Vector3{0, 1, 1}.normalized());

    t.setPosition({2, 0, 0});
    t.setRotation(Quaternion::identity());
    // Position and orientation turn together: (2, 0, 0) swings to (0, 0, -2) and forward goes from
    // +Z to +X.
    t.rotateAround({0, 0, 0}, Vector3::up(), 90);
    expectNear(t.position(), {0, 0, -2});
    expectNear(t.forward(), {1, 0, 0});

    t.setForward({0, 0, -1});
    expectNear(t.forward(), {0, 0, -1});
    expectNear(t.right(), {-1, 0, 0});

    t.setRotation(Quaternion::identity());
    t.rotate(Vector3::up(), 90, Space::Self);
    // In world space this turn would be about +X, the current forward, and would leave it
    // unchanged.
    t.rotate(Vector3::right(), 90, Space::Self);
    // Self space: the second turn is about the already-yawed right axis (world -Z).
    expectNear(t.forward(), {0, -1, 0});
}

TEST_F(TransformTest, HierarchyLookupsAndSiblingOrder) {
    Transform& a = make("a").transform();
    Transform& b = make("b", &a).transform();
    make("c", &b);
    Transform& d = make("d", &a).transform();
    EXPECT_EQ(a.find("b/c")->gameObject().name(), "c");
    EXPECT_EQ(a.find("b/missing"), nullptr);
    // An empty path and an index out of range both give null.
    EXPECT_EQ(a.find(""), nullptr);
    EXPECT_EQ(a.getChild(7), nullptr);
    EXPECT_EQ(d.siblingIndex(), 1);
    d.setAsFirstSibling();
    EXPECT_EQ(a.getChild(0), &d);
    EXPECT_EQ(scene().find("a/b/c")->name(), "c");
    EXPECT_EQ(scene().find("c")->name(), "c");
    b.gameObject().setActive(false);
    // c is itself active, but its inactive parent hides it from find.
    EXPECT_EQ(scene().find("a/b/c"), nullptr);
    EXPECT_NE(scene().findIncludingInactive("a/b/c"), nullptr);
    // A parent cannot become a child of its descendant.
    a.setParent(&d);
    EXPECT_EQ(a.parent(), nullptr);
}

TEST_F(TransformTest, ComponentLookupsInChildrenAndParents) {
    struct Tag : Component {};
    GameObject& a = make("a");
    GameObject& b = make("b", &a.transform());
    GameObject& c = make("c", &b.transform());
    GameObject& d = make("d", &a.transform());
    Tag& tb = b.addComponent<Tag>();
    Tag& tc = c.addComponent<Tag>();
    Tag& td = d.addComponent<Tag>();
    // Depth first with siblings in order: b's child c comes before b's sibling d.
    EXPECT_EQ(a.getComponentsInChildren<Tag>(), (std::vector<Tag*>{&tb, &tc, &td}));
    b.setActive(false);
    EXPECT_EQ(a.getComponentsInChildren<Tag>(), (std::vector<Tag*>{&td}));
    EXPECT_EQ(a.getComponentsInChildren<Tag>(true), (std::vector<Tag*>{&tb, &tc, &td}));
    // The upward search starts at c itself, so its own tag wins over b's.
    EXPECT_EQ(c.getComponentInParent<Tag>(true), &tc);
    EXPECT_EQ(scene().findObjectOfType<Tag>(), &td);
    EXPECT_EQ(a.getComponent<Tag>(), nullptr);
}

// Final types are matched by type identity, others by cast: neither may confuse a base, a
// derived type and an unrelated one.
TEST_F(TransformTest, ComponentLookupByFinalAndDerivableTypes) {
    struct Base : Component {};
    struct Derived final : Base {};
    struct Other final : Component {};
    GameObject& a = make("a");
    GameObject& b = make("b", &a.transform());
    Derived& d = b.addComponent<Derived>();
    EXPECT_EQ(b.getComponent<Base>(), &d);
    EXPECT_EQ(b.getComponent<Derived>(), &d);
    EXPECT_EQ(b.getComponent<Other>(), nullptr);
    // The transform counts as a component and comes first, so asking for the base type returns it
    // and not d.
    EXPECT_EQ(b.getComponent<Component>(), &b.transform());
    Other& o = a.addComponent<Other>();
    EXPECT_EQ(a.getComponentInChildren<Derived>(), &d);
    EXPECT_EQ(b.getComponentInParent<Other>(), &o);
    EXPECT_EQ(a.getComponentsInChildren<Base>(), (std::vector<Base*>{&d}));
    destroyImmediate(d);
    EXPECT_EQ(b.getComponent<Derived>(), nullptr);
}

TEST_F(TransformTest, RectTransformLayoutInParentRectangle) {
    // The third argument asks for a RectTransform; the unchecked casts rely on it.
    auto& root = static_cast<RectTransform&>(make("canvas", nullptr, true).transform());
    root.setSizeDelta({1080, 1920});
    auto& panel = static_cast<RectTransform&>(make("panel", &root, true).transform());
    // Stretched horizontally with 40 px margins, 200 px high, anchored to the top.
    panel.setAnchors({0, 1}, {1, 1});
    panel.setPivot({0.5f, 1});
    panel.setSizeDelta({-80, 200});
    panel.setAnchoredPosition({0, -100});
    // Size is the anchored span of the parent plus the size delta: 1080 - 80 = 1000 wide, 0 + 200
    // = 200 high.
    EXPECT_FLOAT_EQ(panel.rect().width, 1000);
    EXPECT_FLOAT_EQ(panel.rect().height, 200);
    // The parent's top edge is at 1920 / 2 = 960, and the anchored offset of -100 brings the pivot
    // to 860.
    expectNear(panel.localPosition(), {0, 860, 0});

    Vector3 corners[4];
    panel.getWorldCorners(corners);
    // The pivot is at the top centre, so the panel hangs from 860 to 660 and reaches 500 to either
    // side. Corner 0 is bottom left, corner 2 top right.
    expectNear(corners[0], {-500, 660, 0});
    expectNear(corners[2], {500, 860, 0});

    // With the anchors still stretched over 1080, the size delta has to become 300 - 1080 = -780.
    panel.setSizeWithCurrentAnchors(RectAxis::Horizontal, 300);
    EXPECT_FLOAT_EQ(panel.rect().width, 300);

    // The parent growing moves the top-anchored child without touching it.
    root.setSizeDelta({1080, 2400});
    // The top edge moves to 1200, so the same offset gives 1100.
    expectNear(panel.localPosition(), {0, 1100, 0});

    panel.setLocalPosition({10, 20, 5});
    // The rule runs backwards here: the anchored position follows from the local one, measured
    // from the top edge at 1200.
    EXPECT_FLOAT_EQ(panel.anchoredPosition().x, 10);
    EXPECT_FLOAT_EQ(panel.anchoredPosition().y, 20 - 1200);
}

} // namespace
