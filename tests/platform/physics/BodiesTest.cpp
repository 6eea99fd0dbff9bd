/*
 * Drives rigidbodies and colliders through the engine's fixed steps and compares the outcome with
 * values worked out by hand. A test builds objects with the fixture's helpers, changes them
 * through component calls, advances the world by ticks or seconds, then reads transforms,
 * velocities or raycast hits. One step lasts 0.02 s, so 50 ticks make a second. Where a check
 * stands before the next tick, its place is part of the test: it tells changes that apply at once
 * from those that wait for a step. The two table tests make a new engine for each row, so no row
 * meets another's objects.
 */
#include "PhysicsFixture.h"

using namespace vx;

namespace {

class BodiesTest : public test::PhysicsTest {};

TEST_F(BodiesTest, SphereDroppedOnBoxComesToRestOnIt) {
    box("ground", {0, 0, 0}, {4, 1, 4});
    GameObject& b = ball("ball", {0.3f, 3, -0.2f}, 0.5f);
    auto& rb = *b.getComponent<Rigidbody>();
    // The ball drops 2 units in about 0.64 s; the rest of the time lets it settle.
    seconds(4);
    // Top face at 0.5, radius 0.5: the centre rests at 1.
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.02f);
    EXPECT_NEAR(b.transform().position().x, 0.3f, 0.02f);
    EXPECT_NEAR(rb.velocity().magnitude(), 0.0f, 0.05f);
    EXPECT_EQ(rb.position(), b.transform().position());
    // A body has to stay still for a while before it sleeps, hence the extra wait. The height is
    // read again to show that falling asleep did not shift the ball.
    seconds(3);
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.02f);
}

TEST_F(BodiesTest, FreeFallFollowsGravityAndItsSettings) {
    GameObject& b = ball("ball", {0, 100, 0});
    auto& rb = *b.getComponent<Rigidbody>();
    seconds(1);
    EXPECT_NEAR(rb.velocity().y, -9.81f, 0.05f);
    // The exact fall is 4.905, but stepping moves the body with the already increased speed and
    // gives about 5.003 over 50 steps. The tolerance covers that gap.
    EXPECT_NEAR(b.transform().position().y, 100 - 0.5f * 9.81f, 0.25f);

    world().setGravity({2, 0, 0});
    EXPECT_EQ(world().gravity(), Vector3(2, 0, 0));
    // Clears the downward speed from the first second; otherwise y would still read about -9.81
    // under the new sideways gravity.
    rb.setVelocity({});
    seconds(1);
    EXPECT_NEAR(rb.velocity().x, 2.0f, 0.01f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 0.01f);

    rb.setUseGravity(false);
    rb.setVelocity({0, 0, 1});
    seconds(1);
    // With gravity off and nothing to touch, no step changes the velocity, so it is compared
    // exactly.
    EXPECT_EQ(rb.velocity(), Vector3(0, 0, 1));
}

TEST_F(BodiesTest, ConstraintsAndDragShapeTheMotion) {
    GameObject& a = ball("a", {0, 50, 0});
    auto& ra = *a.getComponent<Rigidbody>();
    // The frozen axis has to hold against both gravity and the upward speed of 5 set next, while x
    // stays free and covers 1 unit in the second.
    ra.setConstraints(FreezePositionY);
    ra.setVelocity({1, 5, 0});
    seconds(1);
    EXPECT_NEAR(a.transform().position().y, 50.0f, 1e-4f);
    EXPECT_NEAR(a.transform().position().x, 1.0f, 0.02f);

    GameObject& d = ball("d", {10, 50, 0});
    auto& rd = *d.getComponent<Rigidbody>();
    rd.setUseGravity(false);
    rd.setDrag(1);
    rd.setVelocity({1, 0, 0});
    // The stepped result is about 0.3715, while a continuous decay would give 0.3679. The
    // tolerance of 1e-3 tells the two apart, so this pins down the damping formula as well as the
    // rough slowdown.
    ticks(50);
    // Fifty steps of 1 / (1 + 0.02).
    EXPECT_NEAR(rd.velocity().x, std::pow(1 / 1.02f, 50.0f), 1e-3f);
}

TEST_F(BodiesTest, KinematicMovePositionTakesEffectInTheStepAndPushes) {
    GameObject& pusher = box("pusher", {0, 0.5f, 0});
    auto& rk = pusher.addComponent<Rigidbody>();
    rk.setKinematic(true);
    // The ground's top face is at 0, so the pusher and the crate, both 1 high and centred at 0.5,
    // stand level on it.
    box("ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& crate = box("crate", {2.0f, 0.5f, 0}, {1, 1, 1}, true);

    // The call only records a target; the transform keeps its old position until the step carries
    // the body there.
    rk.movePosition({0.5f, 0.5f, 0});
    EXPECT_EQ(pusher.transform().position(), Vector3(0, 0.5f, 0)) << "moved before the step";
    ticks(1);
    EXPECT_EQ(pusher.transform().position(), Vector3(0.5f, 0.5f, 0));
    // Each target builds on the position the last step reached: 50 moves of 0.04 take the pusher
    // from 0.5 to 2.5. The crate's near face starts at 1.5, so contact begins partway through.
    for (int i = 0; i < 50; ++i) {
        rk.movePosition(pusher.transform().position() + Vector3(0.04f, 0, 0));
        ticks(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 2.5f, 1e-4f);
    const Quaternion turn = Quaternion::euler(0, 30, 0);
    // Rotation follows the same rule as position: unchanged right after the call, exactly the
    // target after one step.
    rk.moveRotation(turn);
    EXPECT_NE(pusher.transform().rotation(), turn);
    ticks(1);
    EXPECT_EQ(pusher.transform().rotation(), turn);
    EXPECT_EQ(rk.rotation(), turn);
    // The pusher's front face ends at 3: the crate sits beyond it.
    EXPECT_GT(crate.transform().position().x, 3.45f) << "the crate was pushed along";
}

TEST_F(BodiesTest, TeleportsKeepVelocityAndMoveTheBody) {
    GameObject& b = ball("ball", {0, 10, 0});
    auto& rb = *b.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setVelocity({1, 0, 0});
    ticks(1);
    // Writing the transform moves the body without touching its speed: the next step starts from x
    // = 5 and adds 1 * 0.02, giving 5.02.
    b.transform().setPosition({5, 5, 5});
    ticks(1);
    EXPECT_NEAR(b.transform().position().x, 5.02f, 1e-3f);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
    // The body's own setter needs no step: both the position read back and the ray straight after
    // it already find the ball at the new place.
    rb.setPosition({-3, 0, 0});
    EXPECT_EQ(rb.position(), Vector3(-3, 0, 0));
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({-3, 5, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.rigidbody, &rb);
}

TEST_F(BodiesTest, StaticCollidersFollowTheirTransformIncludingScale) {
    GameObject& wall = box("wall", {0, 0, 5});
    RaycastHit hit;
    // The wall is 1 deep and centred at z = 5, so its near face is at 4.5. With no body on the
    // object, the hit carries no rigidbody.
    ASSERT_TRUE(world().raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_TRUE(hit.rigidbody.empty());

    wall.transform().setPosition({0, 0, 8});
    // A depth of 4 puts the near face at 8 - 2 = 6. A width of 2 reaches x = 1, so the later ray
    // at x = 0.9 hits, where the old half width of 0.5 would let it pass.
    wall.transform().setLocalScale({2, 2, 4});
    // Queries see moved transforms once the world has synced them (every step does).
    ticks(1);
    ASSERT_TRUE(world().raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4f);
    ASSERT_TRUE(world().raycast({0.9f, 0, 0}, Vector3::forward(), hit)) << "width doubled";

    wall.transform().setEulerAngles({0, 90, 0});
    // Syncs by hand in place of a step. The quarter turn points the 2-wide side along z, so the
    // near face is at 8 - 1 = 7.
    world().syncTransforms();
    ASSERT_TRUE(world().raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f) << "the 2-wide side now faces the ray";
}

TEST_F(BodiesTest, BodyAddedLaterTakesItsObjectsColliderAndRemovalLeavesItStatic) {
    GameObject& cube = box("cube", {0, 5, 0});
    // Without a body the cube is static, and gravity leaves it exactly where it was.
    ticks(5);
    EXPECT_EQ(cube.transform().position(), Vector3(0, 5, 0));
    auto& rb = cube.addComponent<Rigidbody>();
    EXPECT_EQ(cube.getComponent<BoxCollider>()->attachedRigidbody(), &rb);
    // After step k the speed is 3 - 0.1962k, and over ten steps the moves add up to 0.02 * (30 -
    // 0.1962 * 55) = 0.384. Moving before gaining speed would give about 0.42, outside the
    // tolerance.
    rb.setVelocity({0, 3, 0});
    ticks(10);
    // Ten steps of 0.02 s: the velocity gains gravity first, then moves the body.
    EXPECT_NEAR(cube.transform().position().y, 5.384f, 0.01f);

    // Only the body component goes. The object and its collider live on, the collider turns static
    // where the body left it, and rays still find it there.
    destroyImmediate(rb);
    EXPECT_EQ(cube.getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    const Vector3 at = cube.transform().position();
    ticks(10);
    EXPECT_EQ(cube.transform().position(), at);
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(at + Vector3(0, 5, 0), Vector3::down(), hit));
    EXPECT_TRUE(hit.rigidbody.empty());
}

TEST_F(BodiesTest, ChildCollidersMoveWithTheirBodyAsOneCompound) {
    GameObject& root = make("dumbbell");
    root.transform().setPosition({0, 10, 0});
    // The body is on the root, which has no collider of its own; colliders added to the children
    // afterwards attach to it without a step in between.
    auto& rb = root.addComponent<Rigidbody>();
    GameObject& left = make("left", &root.transform());
    left.transform().setLocalPosition({-2, 0, 0});
    left.addComponent<SphereCollider>();
    GameObject& right = make("right", &root.transform());
    right.transform().setLocalPosition({2, 0, 0});
    right.addComponent<BoxCollider>();
    EXPECT_EQ(left.getComponent<SphereCollider>()->attachedRigidbody(), &rb);

    box("ground", {0, -0.5f, 0}, {20, 1, 20});
    seconds(3);
    // Both ends rest on the ground: the ball's centre at 0.5, the box's at 0.5.
    EXPECT_NEAR(left.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(right.transform().position().y, 0.5f, 0.03f);
    // The ends start at -2 and 2 and belong to one rigid body, so their distance stays 4 through
    // the fall and the landing.
    EXPECT_NEAR(Vector3::distance(left.transform().position(), right.transform().position()), 4.0f,
                1e-3f);

    RaycastHit hit;
    ASSERT_TRUE(
        world().raycast(left.transform().position() + Vector3(0, 5, 0), Vector3::down(), hit));
    EXPECT_EQ(hit.collider, left.getComponent<SphereCollider>());
    EXPECT_EQ(hit.rigidbody, &rb);
    // The hit names the child's collider, but its transform is that of the body's object, the
    // root.
    EXPECT_EQ(hit.transform, &root.transform());
    EXPECT_NEAR(hit.point.y, 1.0f, 0.03f);
}

TEST_F(BodiesTest, ColliderEditsAndTriggerFlagApplyAtOnce) {
    GameObject& s = ball("s", {0, 0, 0}, 1.0f, false);
    auto& sc = *s.getComponent<SphereCollider>();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 0, -5}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    // The two edits cancel out: the near surface goes from 0 - 1 to 1 - 2, which is -1 both times,
    // so the distance stays 4. The radius alone would give 3 and the centre alone 5, so the check
    // fails if either edit is late.
    sc.setRadius(2);
    sc.setCenter({0, 0, 1});
    ASSERT_TRUE(world().raycast({0, 0, -5}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    sc.setTrigger(true);
    EXPECT_FALSE(world().raycast({0, 0, -5}, Vector3::forward(), hit, INFINITY, AllLayers,
                                 QueryTriggerInteraction::Ignore));
    // Disabling takes the collider out of the world's count as well as out of queries, with no
    // step needed.
    sc.setEnabled(false);
    EXPECT_FALSE(world().raycast({0, 0, -5}, Vector3::forward(), hit));
    EXPECT_EQ(world().colliderCount(), 0);
    sc.setEnabled(true);
    // The collider is still a trigger here, so this also shows that a query hits triggers unless
    // told to ignore them.
    EXPECT_TRUE(world().raycast({0, 0, -5}, Vector3::forward(), hit));
}

TEST_F(BodiesTest, CapsuleAxesAndScaledSizes) {
    struct Case {
        int direction;
        Vector3 scale;
        Vector3 from;
        Vector3 dir;
        float expected;
    } cases[] = {
        // Radius 0.5, height 2 along y: reaches 1 up, 0.5 across.
        {1, {1, 1, 1}, {0, 5, 0}, Vector3::down(), 4.0f},
        {1, {1, 1, 1}, {5, 0, 0}, Vector3::left(), 4.5f},
        {0, {1, 1, 1}, {5, 0, 0}, Vector3::left(), 4.0f},
        {2, {1, 1, 1}, {0, 0, -5}, Vector3::forward(), 4.0f},
        // Height scales along the axis, radius by the largest of the other two.
        {1, {1, 3, 1}, {0, 5, 0}, Vector3::down(), 2.0f},
        {1, {1, 1, 4}, {5, 0, 0}, Vector3::left(), 3.0f},
    };
    for (const Case& c : cases) {
        Engine e;
        GameObject& go = e.scene().createObject("capsule");
        go.transform().setLocalScale(c.scale);
        go.addComponent<CapsuleCollider>().setDirection(c.direction);
        RaycastHit hit;
        // The ray is cast before the engine has run a single frame, so the scale and direction
        // must already be in effect.
        ASSERT_TRUE(PhysicsWorld::of(e).raycast(c.from, c.dir, hit)) << c.direction;
        EXPECT_NEAR(hit.distance, c.expected, 1e-3f)
            << "direction " << c.direction << " scale " << c.scale.x << "," << c.scale.y << ","
            << c.scale.z;
    }
}

TEST_F(BodiesTest, ForceModesAndMass) {
    struct Case {
        ForceMode mode;
        float expected; // velocity after one 0.02 s step from a push of 10 on a mass of 2
    } cases[] = {
        {ForceMode::Force, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        Engine e;
        GameObject& go = e.scene().createObject("b");
        go.addComponent<SphereCollider>();
        auto& rb = go.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setMass(2);
        rb.addForce({10, 0, 0}, c.mode);
        // A frame of exactly one fixed step runs the physics once, which is what the expected
        // values assume.
        e.frame(e.time().fixedDeltaTime());
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        // Forces last one step only.
        e.frame(e.time().fixedDeltaTime());
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    }
    // A push off the centre also turns the body.
    GameObject& go = ball("spun", {0, 50, 0});
    auto& rb = *go.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    // The push along z acts 1 unit to the side of the centre in x, so it turns the ball about y.
    // The centre still gains the full push, as if it had been hit dead on.
    rb.addForceAtPosition({0, 0, 1}, {1, 50, 0}, ForceMode::Impulse);
    ticks(1);
    EXPECT_GT(rb.angularVelocity().magnitude(), 0.1f);
    EXPECT_NEAR(rb.velocity().z, 1.0f, 1e-4f);
}

TEST_F(BodiesTest, KinematicToggleStopsAndStartsTheSimulation) {
    GameObject& b = ball("b", {0, 10, 0});
    auto& rb = *b.getComponent<Rigidbody>();
    rb.setKinematic(true);
    ticks(10);
    EXPECT_EQ(b.transform().position(), Vector3(0, 10, 0));
    rb.setKinematic(false);
    // Ten steps of free fall cover about 0.22, so the ball is near 9.78 and well under the bound.
    ticks(10);
    EXPECT_LT(b.transform().position().y, 9.9f);
    // Turning kinematic in mid-fall must drop the gathered speed as well as stop the motion, so
    // both the position and the velocity are compared exactly.
    rb.setKinematic(true);
    const Vector3 at = b.transform().position();
    ticks(10);
    EXPECT_EQ(b.transform().position(), at);
    EXPECT_EQ(rb.velocity(), Vector3::zero());
}

TEST_F(BodiesTest, ReparentedColliderJoinsItsNewBody) {
    GameObject& root = ball("root", {0, 10, 0});
    auto& rb = *root.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    GameObject& loose = box("loose", {3, 10, 0});
    auto& bc = *loose.getComponent<BoxCollider>();
    EXPECT_EQ(bc.attachedRigidbody(), nullptr);
    // Reparenting keeps the world position. Ten steps at speed 5 then lift the box by 1, from 10
    // to 11; had its numbers been kept as local ones, it would be near 21.
    loose.transform().setParent(&root.transform());
    rb.setVelocity({0, 5, 0});
    ticks(10);
    EXPECT_EQ(bc.attachedRigidbody(), &rb);
    EXPECT_NEAR(loose.transform().position().y, 11.0f, 0.02f) << "carried along";
    loose.transform().setParent(nullptr);
    ticks(2);
    EXPECT_EQ(bc.attachedRigidbody(), nullptr);
}

TEST_F(BodiesTest, DeactivatingAnObjectTakesItsCollidersAndBodyOut) {
    GameObject& root = make("root");
    root.addComponent<Rigidbody>();
    GameObject& child = make("child", &root.transform());
    child.addComponent<BoxCollider>();
    EXPECT_EQ(world().bodyCount(), 1);
    EXPECT_EQ(world().colliderCount(), 1);
    // Only the root is switched off, yet the child's collider has to leave too. The counts are
    // read without a step, so the change applies at once.
    root.setActive(false);
    EXPECT_EQ(world().bodyCount(), 0);
    EXPECT_EQ(world().colliderCount(), 0);
    root.setActive(true);
    EXPECT_EQ(child.getComponent<BoxCollider>()->attachedRigidbody(),
              root.getComponent<Rigidbody>());
    destroyImmediate(root);
    EXPECT_EQ(world().bodyCount(), 0);
    EXPECT_EQ(world().colliderCount(), 0);
    // Stepping the emptied world shows that nothing in it still refers to the destroyed objects.
    ticks(2);
}

} // namespace
