/*
 * Checks a Projectile's aiming arc, a row of dots laid along a ballistic curve, and the pointer
 * drags that reshape it. The tests set the component's fields first and then run a frame, which
 * lays out the dots; after that they feed pointer input frame by frame and compare dots, velocity
 * and yaw with values worked out by hand or by onCurve. Dragging needs a canvas in the scene, so
 * tests that expect a drag add one before pressing. One test flies a real Rigidbody along the arc
 * to tie the drawn curve to the physics.
 */
#include "EngineFixture.h"

#include "VectorExpect.h"
#include "gameplay/Projectile.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <cmath>

using namespace vx;

namespace {

using test::expectNear;

// The dots' expected local position for a velocity and the physics gravity's y.
Vector3 onCurve(Vector3 v, float g, float t) {
    // Gravity enters only through y, so x and z grow linearly. With v.y = 5, g = -4 and t = 0.1
    // the height is 0.5 - 0.02 = 0.48.
    return {v.x * t, v.y * t + 0.5f * g * t * t, v.z * t};
}

class ProjectileTest : public test::EngineTest {
protected:
    // An overlay canvas without a scaler: canvas units are pixels.
    void addCanvas() { make("Canvas", nullptr, true).addComponent<Canvas>(); }

    // A UI element with a raycast target, 200 x 200 at the canvas centre; returns its centre.
    Vector2 addUiBlock() {
        // Call addCanvas() first: the result of find is dereferenced without a check.
        GameObject& block = make("block", &scene().find("Canvas")->transform(), true);
        auto& rt = static_cast<RectTransform&>(block.transform());
        rt.setSizeDelta({200, 200});
        block.addComponent<Image>();
        Vector3 corners[4];
        // Corners 0 and 2 lie diagonally opposite, so their average is the centre, already in the
        // pixels that the pointer uses.
        rt.getWorldCorners(corners);
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }

    // The mode is set before the frame runs, so the returned launcher has its dots laid out. That
    // frame also fixes the rotation the launcher later holds, here yaw 0.
    Projectile&
    launcher(Projectile::enProjectileMode mode = Projectile::enProjectileMode::PM_XZ_AND_SPEED) {
        GameObject& go = make("launcher");
        Projectile& p = go.addComponent<Projectile>();
        p.mode = mode;
        engine->frame();
        return p;
    }

    // Input put into the feed is taken up by the next frame. The helpers below therefore run one
    // frame per change, so a press, a move and a release are never merged into one.
    InputFeed& feed() { return engine->input().feed(); }
    void press(Vector2 at) {
        // The position goes in before the button, so the press frame sees the button go down at
        // this point and not at the previous one.
        feed().setPointer(at);
        feed().pressButton(0);
        engine->frame();
    }
    void moveTo(Vector2 at) {
        feed().setPointer(at);
        engine->frame();
    }
    void release() {
        feed().releaseButton(0);
        engine->frame();
    }
    // Press at a free corner of the screen, move by delta, keep holding.
    void dragBy(Vector2 delta) {
        // The button stays down afterwards, so a test that presses again has to call release()
        // first. Large deltas take the pointer off the screen on purpose: {0, -3000} ends at y =
        // -2900.
        const Vector2 from{100, 100};
        press(from);
        moveTo({from.x + delta.x, from.y + delta.y});
    }
};

TEST_F(ProjectileTest, DotsLieOnTheCurveOfTheVelocityAndThePhysicsGravity) {
    // Only the vertical pull counts, and it is read from the physics world.
    PhysicsWorld::of(*engine).setGravity({3, -4, 2});
    GameObject& go = make("launcher");
    go.transform().setPosition({1, 2, 3});
    Projectile& p = go.addComponent<Projectile>();
    p.color = Color{0.2f, 0.4f, 0.6f, 1};
    engine->frame();

    ASSERT_EQ(p.balls().size(), 10u);
    EXPECT_EQ(go.transform().childCount(), 10);
    // This is the velocity a Projectile starts with when a test sets none; other tests rely on the
    // same default.
    const Vector3 v{0, 5, 5};
    for (size_t i = 0; i < p.balls().size(); ++i) {
        SCOPED_TRACE(i);
        GameObject* ball = p.balls()[i].get();
        ASSERT_NE(ball, nullptr);
        // Dot 0 sits at t = 0, on the launch point itself, and is hidden; the visible arc starts
        // with dot 1.
        EXPECT_EQ(ball->activeSelf(), i != 0);
        EXPECT_EQ(ball->getComponent<Collider>(), nullptr);
        Renderer* r = ball->getComponent<Renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->material()->color().b, 0.6f, 1e-6f);
        // The default time between dots is 0.1, so dot 9 shows the position at 0.9 seconds.
        const float t = 0.1f * static_cast<float>(i);
        expectNear(ball->transform().localPosition(), onCurve(v, -4, t));
        // Dots shrink along the arc: dot 0 has size 0.5, dot 5 has 0.3 and dot 9 has 0.14.
        const float size = 0.5f - 0.4f * static_cast<float>(i) / 10;
        expectNear(ball->transform().localScale(), {size, size, size});
        if (i > 0) {
            // A dot faces along the chord from the dot before it, not along the tangent at its own
            // point. Dot 0 has no predecessor and is left out.
            const Vector3 step =
                ball->transform().position() - p.balls()[i - 1]->transform().position();
            expectNear(ball->transform().forward(), step.normalized());
        }
    }
    // The same rule with literal numbers, so that a mistake in onCurve cannot hide a matching one
    // in the layout.
    expectNear(p.balls()[1]->transform().localPosition(), {0, 0.5f - 0.02f, 0.5f});
}

TEST_F(ProjectileTest, CustomDotsAreTheChildrenAndKeepTheirScale) {
    GameObject& go = make("launcher");
    // The children must exist before the launcher's first frame, which collects them as its dots
    // in child order.
    for (const char* n : {"a", "b", "c"})
        make(n, &go.transform()).transform().setLocalScale({2, 2, 2});
    Projectile& p = go.addComponent<Projectile>();
    p.ballType = Projectile::enBallType::BT_CUSTOM;
    p.timeInterval = 0.5f;
    engine->frame();
    ASSERT_EQ(p.balls().size(), 3u);
    EXPECT_EQ(p.balls()[2]->name(), "c");
    const float g = PhysicsWorld::of(*engine).gravity().y;
    // Dot 2 at an interval of 0.5 gives t = 1, so its height is 5 + g / 2.
    expectNear(p.balls()[2]->transform().localPosition(), onCurve({0, 5, 5}, g, 1));
    // Custom dots skip the shrinking applied to the built-in balls; otherwise the scale of 2 would
    // be overwritten.
    expectNear(p.balls()[2]->transform().localScale(), {2, 2, 2});

    // No children: nothing to lay out, and a drag still changes the velocity.
    addCanvas();
    GameObject& bare = make("bare");
    Projectile& empty = bare.addComponent<Projectile>();
    empty.ballType = Projectile::enBallType::BT_CUSTOM;
    engine->frame();
    EXPECT_TRUE(empty.balls().empty());
    dragBy({0, 60});
    // The starting speed is the length of {0, 5, 5}, about 7.07, and 60 pixels up add 1 to it.
    EXPECT_NEAR(empty._currentVelocity.magnitude(), std::sqrt(50.0f) + 1, 1e-4f);
}

// One drag measured from the touch-down point, with the local velocity and yaw expected while the
// button is still held.
struct DragCase {
    const char* name;
    Projectile::enProjectileMode mode;
    Vector2 delta;
    Vector3 velocity;
    // Degrees as eulerAngles() reports them, from 0 up to 360, so a left turn of 10 is written as
    // 350.
    float yaw;
};

TEST_F(ProjectileTest, DragsChangeVelocityAndYawFromTheTouchDownState) {
    using M = Projectile::enProjectileMode;
    const Vector3 along = Vector3{0, 1, 1}.normalized();
    const float s0 = std::sqrt(50.0f);
    // Sixty pixels make one unit of speed, or one unit of upward velocity in the y mode, and six
    // pixels make one degree. Speed is kept between 5 and 10: 150 down would give 7.07 - 2.5 =
    // 4.57 and becomes 5. In the y mode the limit applies to the whole vector, so {0, 10, 5},
    // about 11.2 long, is scaled back to 10.
    const DragCase cases[] = {
        {"60 up adds one unit of speed", M::PM_XZ_AND_SPEED, {0, 60}, along * (s0 + 1), 0},
        {"60 right turns by 10 degrees", M::PM_XZ_AND_SPEED, {60, 0}, along * s0, 10},
        {"60 left turns back past zero", M::PM_XZ_AND_SPEED, {-60, 0}, along * s0, 350},
        {"far up stops at the largest speed", M::PM_XZ_AND_SPEED, {0, 3000}, along * 10, 0},
        {"down stops at the smallest speed", M::PM_XZ_AND_SPEED, {0, -150}, along * 5, 0},
        // Past zero speed the shot keeps its direction instead of turning backward.
        {"far down keeps the direction", M::PM_XZ_AND_SPEED, {0, -3000}, along * 5, 0},
        {"vertical drag in the y mode does nothing", M::PM_Y, {0, 300}, {0, 5, 5}, 0},
        {"300 right adds 5 up, capped at 10",
         M::PM_Y,
         {300, 0},
         Vector3{0, 10, 5}.normalized() * 10,
         0},
        {"600 left lowers by 10", M::PM_Y, {-600, 0}, {0, -5, 5}, 0},
    };
    addCanvas();
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Projectile& p = launcher(c.mode);
        dragBy(c.delta);
        EXPECT_TRUE(p.isDragging());
        expectNear(p._currentVelocity, c.velocity);
        // Several frames at the same point change nothing more.
        moveTo(feed().pointer());
        // Yaw is read after a second frame at the same point; a turn added anew per frame would
        // show 20 here instead of 10.
        EXPECT_NEAR(p.transform().eulerAngles().y, c.yaw, 1e-3f);
        const float g = PhysicsWorld::of(*engine).gravity().y;
        expectNear(p.balls()[3]->transform().localPosition(), onCurve(p._currentVelocity, g, 0.3f));
        // Back to the start restores the touch-down state.
        moveTo({100, 100});
        // This also covers the clamped cases. After 3000 up the speed stands at 10, and
        // subtracting the way back from that would end at the lower limit, not at the starting
        // 7.07.
        expectNear(p._currentVelocity, {0, 5, 5});
        EXPECT_NEAR(p.transform().eulerAngles().y, 0, 1e-3f);
        release();
        EXPECT_FALSE(p.isDragging());
        // Removed at once, so the next case's drag meets only its own launcher. The reference p is
        // dead from here on.
        destroyImmediate(p.gameObject());
    }
}

TEST_F(ProjectileTest, UiDecidesOnlyWhereADragStarts) {
    addCanvas();
    const Vector2 ui = addUiBlock();
    Projectile& p = launcher();
    p.touchShowReleaseHide = true;

    // The press lands on the block and the pointer then leaves it by 300 pixels. Leaving must not
    // start a drag late.
    press(ui);
    moveTo({ui.x, ui.y + 300});
    EXPECT_FALSE(p.isDragging());
    expectNear(p._currentVelocity, {0, 5, 5});
    release();

    // Shown on touch-down; the same frame's layout hides the dot at the launch point again.
    press({100, 100});
    for (size_t i = 0; i < p.balls().size(); ++i)
        EXPECT_EQ(p.balls()[i]->activeSelf(), i != 0) << i;
    // The reverse case: a drag begun on free screen goes on when the pointer moves over the block.
    moveTo(ui);
    EXPECT_TRUE(p.isDragging());
    release();
    EXPECT_FALSE(p.isDragging());
    for (const Ref<GameObject>& b : p.balls())
        EXPECT_FALSE(b->activeSelf());
}

TEST_F(ProjectileTest, WorldVelocityAndHeldRotation) {
    addCanvas();
    GameObject& parent = make("parent");
    GameObject& go = make("launcher", &parent.transform());
    // Set before the first frame, so 90 degrees becomes the world yaw that the launcher holds.
    go.transform().setEulerAngles({0, 90, 0});
    Projectile& p = go.addComponent<Projectile>();
    engine->frame();
    // Turned 90 degrees about up, +Z runs along +X.
    expectNear(p.getCurrentVelocity(), {5, 5, 0});
    // Scale counts too: the local velocity goes through the launcher's whole transform, so
    // doubling the size doubles the result.
    go.transform().setLocalScale({2, 2, 2});
    expectNear(p.getCurrentVelocity(), {10, 10, 0});

    // The parent turns; the launcher keeps its world rotation.
    parent.transform().setEulerAngles({0, 30, 0});
    engine->frame();
    EXPECT_NEAR(go.transform().eulerAngles().y, 90, 1e-3f);

    // Without the hold it turns with its parent.
    p.angleFixedWithWorld = false;
    // The hold left a local yaw of 60 under the parent's 30. With the hold off that local yaw
    // stays, so a parent at 60 gives 120.
    parent.transform().setEulerAngles({0, 60, 0});
    engine->frame();
    EXPECT_NEAR(go.transform().eulerAngles().y, 120, 1e-3f);
}

TEST_F(ProjectileTest, ABodyLaunchedWithTheWorldVelocityFliesThroughTheDots) {
    addCanvas();
    GameObject& go = make("launcher");
    go.transform().setPosition({2, 1, -3});
    go.transform().setEulerAngles({0, 30, 0});
    Projectile& p = go.addComponent<Projectile>();
    p.timeInterval = 0.2f;
    engine->frame();
    // Aim first: more speed and a turn.
    dragBy({90, 45});
    // The drag turned the launcher by 15 degrees, from 30 to 45, and raised the speed from 7.07 to
    // 7.82, below the limit. Releasing keeps that aim.
    release();

    GameObject& shot = make("shot");
    shot.transform().setPosition(go.transform().position());
    shot.addComponent<SphereCollider>().setRadius(0.05f);
    Rigidbody& body = shot.addComponent<Rigidbody>();
    body.setVelocity(p.getCurrentVelocity());
    const float fixedStep = engine->time().fixedDeltaTime();
    // Dots 1 to 5 are due at 0.2 to 1.0 seconds. The step count below is rounded, since truncating
    // a quotient just under 10 would lose a step.
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Ten fixed steps of 0.02 s make one dot interval.
        for (int k = 0; k < static_cast<int>(std::lround(0.2f / fixedStep)); ++k)
            engine->frame(fixedStep);
        // The engine's stepper integrates velocity before position: it lags the exact curve by
        // |g| * step * t / 2.
        const float t = 0.2f * static_cast<float>(i);
        // At t = 1 with a step of 0.02 this is 0.0981. The body is that much below the curve, so
        // the lag is added to its height before comparing.
        const float lag = 0.5f * 9.81f * fixedStep * t;
        expectNear(shot.transform().position() + Vector3{0, lag, 0},
                   p.balls()[i]->transform().position(), 5e-3f);
    }
}

TEST_F(ProjectileTest, OffSwitchesAndMissingParts) {
    Projectile& p = launcher();
    // The launcher's first frame ran at yaw 0, so this later turn is pulled back to 0 by the next
    // frame.
    p.transform().setEulerAngles({0, 45, 0});

    // No canvas: no drag to measure, and nothing breaks.
    dragBy({0, 300});
    EXPECT_FALSE(p.isDragging());
    expectNear(p._currentVelocity, {0, 5, 5});
    release();
    // The hold still applies without a canvas.
    EXPECT_NEAR(p.transform().eulerAngles().y, 0, 1e-3f);

    addCanvas();
    // The canvas is there now, so this switch alone keeps the drag from starting.
    p.interaction = false;
    dragBy({0, 300});
    EXPECT_FALSE(p.isDragging());
    release();

    // A mode outside the two does nothing at all, not even the hold.
    p.interaction = true;
    p.mode = static_cast<Projectile::enProjectileMode>(7);
    // Unlike the same turn at the start of the test, this one survives the frames, because the
    // hold is skipped as well.
    p.transform().setEulerAngles({0, 45, 0});
    dragBy({0, 300});
    EXPECT_FALSE(p.isDragging());
    EXPECT_NEAR(p.transform().eulerAngles().y, 45, 1e-3f);
    release();

    // A dot destroyed by someone else leaves a gap in the layout.
    p.mode = Projectile::enProjectileMode::PM_XZ_AND_SPEED;
    // The entry stays in the list as an empty reference. Later dots keep their index and so their
    // time: dot 5 is still at 0.5 seconds.
    destroyImmediate(*p.balls()[4].get());
    dragBy({0, 60});
    EXPECT_FALSE(p.balls()[4]);
    const float g = PhysicsWorld::of(*engine).gravity().y;
    expectNear(p.balls()[5]->transform().localPosition(), onCurve(p._currentVelocity, g, 0.5f));
}

TEST_F(ProjectileTest, SceneDataConfiguresIt) {
    const Json doc = Json::parse(R"({
        "name": "launcher",
        "components": [{"type": "Projectile", "mode": "PM_Y", "ballType": "BT_BALL",
                        "minSpeed": 1, "maxSpeed": 20, "ballCount": 4, "timeInterval": 0.25,
                        "color": "#FF0000", "ballScale": 2, "_currentVelocity": [1, 2, 3],
                        "touchShowReleaseHide": true, "angleFixedWithWorld": false,
                        "interaction": false}]})");
    // The values are in place before the first frame, so the dots are built from the scene data
    // and not from the defaults.
    GameObject& go = SceneReader(*engine, scene()).readPrefab(doc);
    engine->frame();
    Projectile* p = go.getComponent<Projectile>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mode, Projectile::enProjectileMode::PM_Y);
    EXPECT_FLOAT_EQ(p->maxSpeed, 20);
    ASSERT_EQ(p->balls().size(), 4u);
    const float g = PhysicsWorld::of(*engine).gravity().y;
    expectNear(p->balls()[2]->transform().localPosition(), onCurve({1, 2, 3}, g, 0.5f));
    // With four balls the size of dot 2 is 0.5 - 0.4 * 2 / 4 = 0.3, and ballScale doubles it to
    // 0.6.
    expectNear(p->balls()[2]->transform().localScale(), Vector3::one() * (2 * 0.3f));

    // An unknown mode name must stop the load instead of falling back to a default mode.
    const Json bad =
        Json::parse(R"({"name": "x", "components": [{"type": "Projectile", "mode": "PM_Z"}]})");
    EXPECT_THROW(SceneReader(*engine, scene()).readPrefab(bad), LoadError);
}

} // namespace
