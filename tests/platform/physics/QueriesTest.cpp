/*
 * Checks the world's queries: single rays, rays that collect all hits, sphere overlaps and sphere
 * casts. Most tests line boxes up along an axis so that expected distances follow from positions
 * and half sizes, then vary reach, layer mask or trigger policy. New colliders are queried
 * straight away, while the tests that change or move an object already queried run ticks first.
 */
#include "PhysicsFixture.h"

#include <algorithm>

using namespace vx;

namespace {

class QueriesTest : public test::PhysicsTest {
protected:
    // Three unit boxes along +z at 3, 6 and 9, on layers 0, 8 and 9.
    void row() {
        // Names are given first because the tests build their masks from names. The boxes' near
        // faces lie at z = 2.5, 5.5 and 8.5, the numbers the distance limits are chosen around.
        engine->layers().setName(8, "debris");
        engine->layers().setName(9, "enemy");
        box("near", {0, 0, 3});
        box("mid", {0, 0, 6}).setLayer(8);
        box("far", {0, 0, 9}).setLayer(9);
    }
    // Keeps the order of the hits, so comparing the result also checks their sorting.
    static std::vector<std::string> names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const RaycastHit& h : hits)
            out.push_back(h.collider->gameObject().name());
        return out;
    }
};

TEST_F(QueriesTest, FirstHitIsTheNearestAndAllHitsComeNearestFirst) {
    row();
    RaycastHit hit;
    // The direction has length 5, yet the distance must come back as 2.5 world units and not as a
    // fraction of that vector.
    ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 5}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "near");
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    EXPECT_EQ(hit.point, Vector3(0, 0, 2.5f));
    EXPECT_EQ(hit.normal, Vector3::back());
    EXPECT_EQ(hit.transform, &hit.collider->transform());

    auto all = world().raycastAll({0, 0, 0}, Vector3::forward());
    EXPECT_EQ(names(all), (std::vector<std::string>{"near", "mid", "far"}));
    EXPECT_NEAR(all[2].distance, 8.5f, 1e-4f);
    // From the far end the order turns round.
    EXPECT_EQ(names(world().raycastAll({0, 0, 20}, Vector3::back())),
              (std::vector<std::string>{"far", "mid", "near"}));
}

TEST_F(QueriesTest, MaxDistanceAndLayerMasks) {
    row();
    const Layers& layers = engine->layers();
    // Each row is run through both queries: the full list must match, and the single ray must find
    // its first entry or nothing. The debris box's near face is at 5.5, so a reach of 5 misses it.
    // In the line of sight row only "enemy" was named by row(); the other three names must not
    // remove the boxes on layers 0 and 8.
    struct Case {
        const char* what;
        float maxDistance;
        uint32_t mask;
        std::vector<std::string> expected;
    } cases[] = {
        {"short of the first", 2.4f, AllLayers, {}},
        {"reaches the first", 2.6f, AllLayers, {"near"}},
        {"infinite", INFINITY, AllLayers, {"near", "mid", "far"}},
        {"only the occluder layer", INFINITY, layers.getMask({"debris"}), {"mid"}},
        {"occluder beyond reach", 5.0f, layers.getMask({"debris"}), {}},
        {"line of sight skips enemies",
         INFINITY,
         ~layers.getMask({"enemy", "rocket", "vehicle", "vehicle_debris"}),
         {"near", "mid"}},
        {"empty mask", INFINITY, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(world().raycastAll({0, 0, 0}, Vector3::forward(), c.maxDistance, c.mask)),
                  c.expected)
            << c.what;
        RaycastHit hit;
        const bool any = world().raycast({0, 0, 0}, Vector3::forward(), hit, c.maxDistance, c.mask);
        EXPECT_EQ(any, !c.expected.empty()) << c.what;
        if (any) {
            EXPECT_EQ(hit.collider->gameObject().name(), c.expected.front()) << c.what;
        }
    }
}

TEST_F(QueriesTest, OccluderBetweenCameraAndTargetOnlyWhenOnItsLayer) {
    // Camera at the origin looking at a target 10 ahead; the ray stops at the target.
    engine->layers().setName(8, "debris");
    const uint32_t debris = engine->layers().getMask({"debris"});
    const Vector3 cam{0, 0, 0}, target{0, 0, 10};
    // The direction is the whole vector to the target, and the reach is passed separately as its
    // length, 10. This makes the ray end at the target.
    auto occluded = [&] {
        return world().raycast(cam, target - cam, Vector3::distance(cam, target), debris);
    };
    EXPECT_FALSE(occluded());
    GameObject& wall = box("wall", {0, 0, 5}, {4, 4, 0.5f});
    EXPECT_FALSE(occluded()) << "a wall on the default layer does not count";
    wall.setLayer(8);
    // The wall was already queried on its old layer, so a tick runs before the query that must see
    // the new one.
    ticks(1);
    EXPECT_TRUE(occluded());
    // Its near face is at 11.5, past the ray's end at 10. The wall then moves to x = 8 to 12, off
    // the ray, so a hit could come only from this box.
    box("behind", {0, 0, 12}).setLayer(8);
    wall.transform().setPosition({10, 0, 5});
    ticks(1);
    EXPECT_FALSE(occluded()) << "something beyond the target is not in the way";
}

TEST_F(QueriesTest, TriggerPolicy) {
    GameObject& zone = box("zone", {0, 0, 3});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    box("solid", {0, 0, 6});
    // Gives the name of the first thing hit under a policy. The trigger zone stands before the
    // solid box, so "solid" means that the trigger was passed over.
    auto first = [&](QueryTriggerInteraction q) {
        RaycastHit hit;
        return world().raycast({0, 0, 0}, Vector3::forward(), hit, INFINITY, AllLayers, q)
                   ? hit.collider->gameObject().name()
                   : std::string("none");
    };
    EXPECT_EQ(first(QueryTriggerInteraction::UseGlobal), "zone");
    EXPECT_EQ(first(QueryTriggerInteraction::Ignore), "solid");
    // Turning the world's setting off changes what UseGlobal means, while an explicit Collide
    // still finds the trigger. Queries called without a policy follow the world's setting, as the
    // next two checks show.
    world().setQueriesHitTriggers(false);
    EXPECT_EQ(first(QueryTriggerInteraction::UseGlobal), "solid");
    EXPECT_EQ(first(QueryTriggerInteraction::Collide), "zone");
    EXPECT_EQ(world().raycastAll({0, 0, 0}, Vector3::forward()).size(), 1u);
    EXPECT_EQ(world().overlapSphere({0, 0, 3}, 0.1f).size(), 0u);
    EXPECT_EQ(
        world().overlapSphere({0, 0, 3}, 0.1f, AllLayers, QueryTriggerInteraction::Collide).size(),
        1u);
}

TEST_F(QueriesTest, RaysThatCannotHit) {
    box("b", {0, 0, 3});
    RaycastHit hit;
    // Each row must give false from the single ray and an empty list from the other. NaN compares
    // false with everything, so a plain range test can let it through; that is why it has its own
    // rows. The last row starts at the box's centre: leaving a shape is no hit.
    struct Case {
        const char* what;
        Vector3 origin, dir;
        float maxDistance;
    } cases[] = {
        {"zero direction", {0, 0, 0}, {0, 0, 0}, INFINITY},
        {"zero distance", {0, 0, 0}, {0, 0, 1}, 0},
        {"negative distance", {0, 0, 0}, {0, 0, 1}, -1},
        {"NaN distance", {0, 0, 0}, {0, 0, 1}, NAN},
        {"NaN origin", {NAN, 0, 0}, {0, 0, 1}, INFINITY},
        {"pointing away", {0, 0, 0}, {0, 0, -1}, INFINITY},
        {"starting inside", {0, 0, 3}, {0, 0, 1}, INFINITY},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(world().raycast(c.origin, c.dir, hit, c.maxDistance)) << c.what;
        EXPECT_TRUE(world().raycastAll(c.origin, c.dir, c.maxDistance).empty()) << c.what;
    }
    // An empty world answers too.
    Engine e;
    EXPECT_FALSE(PhysicsWorld::of(e).raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(QueriesTest, RayHitsOnABodyReportTheBody) {
    GameObject& b = ball("b", {0, 0, 5});
    auto& rb = *b.getComponent<Rigidbody>();
    // Without gravity the ball keeps to the z axis and stays in the ray's path.
    rb.setUseGravity(false);
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // After a step the body has moved and queries find it where it is now.
    rb.setVelocity({0, 0, 10});
    ticks(5);
    ASSERT_TRUE(world().raycast({0, 0, 0}, Vector3::forward(), hit));
    // The near side moved from 4.5 to 5.5: 10 units per second over 5 ticks of 0.02 seconds is 1
    // unit.
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
}

TEST_F(QueriesTest, OverlapSphereAndSphereCast) {
    box("a", {0, 0, 0});
    box("b", {3, 0, 0});
    ball("c", {0, 0, 3}, 0.5f, false).setLayer(8);
    auto found = [&](Vector3 at, float r, uint32_t mask = AllLayers) {
        std::vector<std::string> out;
        for (const Ref<Collider>& c : world().overlapSphere(at, r, mask))
            out.push_back(c->gameObject().name());
        // Sorted so that the comparisons do not depend on the order in which the overlap reports
        // colliders.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(found({0, 0, 0}, 0.1f), (std::vector<std::string>{"a"})) << "inside counts";
    // The point lies 1 unit from the facing sides of a and b, at x = 0.5 and 2.5, so a radius of
    // 1.1 reaches both and 0.9 neither.
    EXPECT_EQ(found({1.5f, 0, 0}, 1.1f), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(found({1.5f, 0, 0}, 0.9f), (std::vector<std::string>{}));
    // Box a is within reach here as well; the mask for layer 8 leaves only c.
    EXPECT_EQ(found({0, 0, 1.5f}, 1.1f, 1u << 8), (std::vector<std::string>{"c"}));
    // A radius of zero finds nothing, even at a point inside box a.
    EXPECT_TRUE(found({0, 0, 0}, 0).empty());

    RaycastHit hit;
    // A ball of radius 0.5 from x = -5 meets box a's face at x = -0.5 after 4 units.
    ASSERT_TRUE(world().sphereCast({-5, 0, 0}, 0.5f, Vector3::right(), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "a");
    // The distance is how far the sphere's centre travels, from -5 to -1, while the hit point is
    // on the box's face.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-2f);
    EXPECT_NEAR(hit.point.x, -0.5f, 1e-2f);
    // Passing beside the box at 0.9 misses a plain ray but not a wide sphere.
    EXPECT_FALSE(world().raycast({-5, 0.9f, 0}, Vector3::right(), hit, 4.9f));
    // The centre passes 0.4 above the box's top edge, less than the radius. It touches when it is
    // 0.3 short of the edge, since 0.3² + 0.4² = 0.5², so after 4.2 units and within the limit of
    // 4.9.
    EXPECT_TRUE(world().sphereCast({-5, 0.9f, 0}, 0.5f, Vector3::right(), hit, 4.9f));
    EXPECT_FALSE(world().sphereCast({-5, 0, 0}, 0.5f, Vector3::right(), hit, 3.5f));
}

} // namespace
