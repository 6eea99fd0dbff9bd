#include "EngineFixture.h"

#include "gameplay/PersonController.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/spline/Spline.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"

#include <cmath>

using namespace vx;
using Mode = PersonController::CONTROL_MODE;

namespace {

void expectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The screen's centre, in pixels; the overlay canvas maps one pixel to one canvas unit.
constexpr Vector2 kCentre{540, 960};
// Kept by every mode but the flying one: the body's own vertical velocity.
constexpr float kRise = 1.5f;

// A weightless hero with a controller, on an overlay canvas, driven by a finger through the
// engine's input feed. Each physics tick is one frame of exactly one fixed step.
class PersonControllerTest : public test::EngineTest {
protected:
    void SetUp() override { build(); }

    void build() {
        GameObject& canvas = make("Canvas", nullptr, true);
        canvas.addComponent<Canvas>().renderMode = RenderMode::ScreenSpaceOverlay;
        hero = &make("hero");
        Rigidbody& body = hero->addComponent<Rigidbody>();
        body.setUseGravity(false);
        body.setFreezeRotation(true);
        hero->addComponent<SphereCollider>().setRadius(0.5f);
        pc = &hero->addComponent<PersonController>();
        pc->enabledInteraction = true;
        tick();
    }
    // A fresh world for one case of a table.
    void rebuild() {
        engine = std::make_unique<Engine>();
        build();
    }
    Rigidbody& body() { return *hero->getComponent<Rigidbody>(); }
    InputFeed& feed() { return engine->input().feed(); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine->frame(engine->time().fixedDeltaTime());
    }
    void press(Vector2 at) {
        feed().setPointer(at);
        feed().pressButton(0);
        tick();
    }
    void moveTo(Vector2 at) {
        feed().setPointer(at);
        tick();
    }
    void release() {
        feed().releaseButton(0);
        tick();
    }
    // A press at the centre, then a drag by (dx, dy) canvas units.
    void drag(float dx, float dy) {
        press(kCentre);
        body().setVelocity({0, kRise, 0});
        moveTo({kCentre.x + dx, kCentre.y + dy});
    }
    // A straight track along +z at height y, from z = -10 to z = 20, with a projector.
    Spline& track(float y = 0, Vector3 direction = {0, 0, 1}) {
        GameObject& go = make("track");
        Spline& s = go.addComponent<Spline>();
        s.points = {direction * -10 + Vector3{0, y, 0}, direction * 20 + Vector3{0, y, 0}};
        pc->spline = &s;
        pc->pathProjector = &make("projector").transform();
        return s;
    }

    GameObject* hero = nullptr;
    PersonController* pc = nullptr;
};

TEST_F(PersonControllerTest, ThirdPersonDragBecomesAHorizontalVelocity) {
    struct Case {
        bool dragDistance;
        float speed, dx, dy;
        Vector3 velocity;
    } cases[] = {
        {false, 1, 40, 0, {1, kRise, 0}},     // a short drag already gives the full speed
        {false, 1, 0, 0, {0, kRise, 0}},      // no drag, no motion
        {true, 5, 0, 100, {0, kRise, 2.5f}},  // 100 units x 0.025 below the cap
        {true, 5, 0, 400, {0, kRise, 5}},     // capped at speed
        {true, 5, -120, 160, {-3, kRise, 4}}, // exactly at the cap
        {false, 2, -30, -40, {-1.2f, kRise, -1.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        rebuild();
        pc->dragDistanceEnabled = c.dragDistance;
        pc->speed = c.speed;
        drag(c.dx, c.dy);
        expectNear(body().velocity(), c.velocity);
        expectNear(pc->_velocity, c.velocity);
    }
    // The heading turns a quarter of the way toward the motion per tick: here toward +x.
    rebuild();
    drag(40, 0);
    expectNear(body().transform().forward(), Vector3{0.25f, 0, 0.75f}.normalized());
}

TEST_F(PersonControllerTest, SlideForDirectionSetsAClampedHeading) {
    struct Case {
        float dx;
        float yaw;
    } cases[] = {{100, 60}, {-30, 330}, {-500, 300}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        rebuild();
        pc->control_mode = Mode::SLIDE_FOR_DIRECTION_MODE;
        pc->speed = 2;
        drag(c.dx, 37);
        const float rad = c.yaw * 3.14159265f / 180;
        EXPECT_NEAR(body().transform().eulerAngles().y, c.yaw, 1e-2);
        expectNear(body().velocity(), {2 * std::sin(rad), kRise, 2 * std::cos(rad)});
    }
}

TEST_F(PersonControllerTest, SlideForLeftRightRunsAlongThePathDirection) {
    struct Case {
        const char* what;
        bool alwaysRun;
        float dx, dy;
        bool lift;
        Vector3 velocity;
    } cases[] = {
        // Without a spline the path is the forward axis of the first frame, +z here.
        {"a downward drag gives no forward speed", true, 0, -100, false, {0, kRise, 0}},
        {"finger up, always running", true, 0, 0, true, {0, kRise, 2}},
        {"up drag under the cap, side drag capped", false, 200, 50, false, {1, kRise, 1.5f}},
        {"a drag to the left goes to -x", false, -10, 0, false, {-0.3f, kRise, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
        pc->speed = 2;
        pc->alwaysRun = c.alwaysRun;
        drag(c.dx, c.dy);
        if (c.lift) release();
        expectNear(body().velocity(), c.velocity);
    }
    // Along a spline the path turns with it, and so does the body.
    rebuild();
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
    pc->alwaysRun = true;
    track(0, {1, 0, 0});
    tick();
    expectNear(Vector3{body().velocity().x, 0, body().velocity().z}, {1, 0, 0});
    expectNear(body().transform().forward(), {1, 0, 0});
}

TEST_F(PersonControllerTest, LiftingTheFingerStopsTheNextTickUnlessAlwaysRunning) {
    for (Mode mode : {Mode::THIRD_PERSON_MODE, Mode::SLIDE_FOR_DIRECTION_MODE,
                      Mode::SLIDE_FOR_LEFTRIGHT_MODE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        rebuild();
        pc->control_mode = mode;
        drag(20, 60);
        EXPECT_GT(Vector3(body().velocity().x, 0, body().velocity().z).magnitude(), 0.5f);
        release();
        tick();
        expectNear(body().velocity(), {0, kRise, 0});
    }
    // Third person with alwaysRun keeps the last velocity.
    rebuild();
    pc->alwaysRun = true;
    drag(40, 0);
    release();
    tick(3);
    expectNear(body().velocity(), {1, kRise, 0});
}

TEST_F(PersonControllerTest, PressesAndReleasesOverUiAreIgnored) {
    GameObject& hud = make("hud", &scene().find("Canvas")->transform(), true);
    static_cast<RectTransform&>(hud.transform()).setSizeDelta({200, 200});
    hud.addComponent<Image>();
    // Down off the UI, then over it: the drag there is no hold, the release there no touch-up.
    press({200, 300});
    moveTo({300, 300});
    expectNear(body().velocity(), {1, 0, 0});
    moveTo(kCentre);
    release();
    tick(5);
    expectNear(body().velocity(), {1, 0, 0});
    // A press over the UI takes no anchor; the next real press and release stop the body.
    press(kCentre);
    EXPECT_FLOAT_EQ(pc->_downPoint.x, -340);
    release();
    press({100, 100});
    release();
    tick();
    expectNear(body().velocity(), {0, 0, 0});
}

TEST_F(PersonControllerTest, APressMeasuresFromWhereItCameDownEvenInItsOwnTick) {
    // The last anchor is the canvas centre; a press far from it must not move the body at once.
    press({kCentre.x + 300, kCentre.y});
    expectNear(body().velocity(), {0, 0, 0});
    EXPECT_FLOAT_EQ(pc->_downPoint.x, 300);
}

TEST_F(PersonControllerTest, DragsAreMeasuredInCanvasUnits) {
    CanvasScaler& scaler = scene().find("Canvas")->addComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {540, 960};
    tick();
    pc->control_mode = Mode::SLIDE_FOR_DIRECTION_MODE;
    // 80 pixels are 40 units on a canvas at half the screen's resolution.
    drag(80, 0);
    EXPECT_NEAR(body().transform().eulerAngles().y, 40, 1e-2);
}

TEST_F(PersonControllerTest, SplineProgressAndProjectorUpdateEvenWithoutInteraction) {
    pc->enabledInteraction = false;
    Spline& s = track();
    body().setPosition({1, 0, 5});
    tick();
    EXPECT_NEAR(pc->currentSplinePercent, 0.5, 1e-6);
    expectNear(pc->pathProjector->position(), {1, 0, 5});
    expectNear(pc->pathProjector->forward(), {0, 0, 1});
    body().setPosition({1, 0, 14});
    tick();
    EXPECT_NEAR(pc->currentSplinePercent, 0.8, 1e-6);
    // Nothing moved it, input or no input.
    press({kCentre.x + 50, kCentre.y});
    moveTo({kCentre.x + 200, kCentre.y + 200});
    expectNear(body().velocity(), {0, 0, 0});
    // A spline of one point gives no sample: the progress stays, the projector too.
    s.points = {{3, 3, 3}};
    body().setPosition({1, 0, 0});
    tick();
    EXPECT_NEAR(pc->currentSplinePercent, 0.8, 1e-6);
    expectNear(pc->pathProjector->position(), {1, 0, 14});
}

TEST_F(PersonControllerTest, ConstrainToSplinePullsTheBodyBackToTheLimit) {
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
    pc->constrainToSpline = true;
    track();
    body().setPosition({6, 1.5f, 2});
    tick();
    tick();
    expectNear(body().transform().position(), {4, 1.5f, 2});
    // Within the limit the body is left where it is.
    body().setPosition({-3, 1, 2});
    tick(2);
    expectNear(body().transform().position(), {-3, 1, 2});
}

TEST_F(PersonControllerTest, FlyModeRunsAlongTheSplineAtItsHeight) {
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_FLY_MODE;
    pc->speed = 3;
    track(0);
    body().setPosition({0, 2, 0});
    tick();
    expectNear(body().velocity(), {0, -20, 3});
    tick(40);
    EXPECT_NEAR(body().transform().position().y, 0, 0.02f);
    // A side drag steers without a cap: 100 units x 0.03 to the right.
    drag(100, 0);
    EXPECT_NEAR(body().velocity().x, 3, 1e-3);
    EXPECT_NEAR(body().velocity().z, 3, 1e-3);
    // Held past the limit, at the spline's height.
    pc->constrainToSpline = true;
    body().setPosition({9, 1, 4});
    tick(2);
    const Vector3 at = body().transform().position();
    EXPECT_NEAR(at.x, 4, 0.1f);
    EXPECT_NEAR(at.y, 0, 0.05f);
}

TEST_F(PersonControllerTest, FlyModeHoldsTheDrivenBodyNotTheControllerObject) {
    // A controller on a pilot object high above, driving another body.
    GameObject& pilot = make("pilot");
    pilot.transform().setPosition({0, 10, 0});
    PersonController& remote = pilot.addComponent<PersonController>();
    remote.enabledInteraction = true;
    remote.control_mode = Mode::SLIDE_FOR_LEFTRIGHT_FLY_MODE;
    pc->enabledInteraction = false;
    tick();
    remote.changeTarget(&body());
    track(0);
    remote.spline = pc->spline;
    remote.pathProjector = pc->pathProjector;
    body().setPosition({0, 2, 0});
    tick(40);
    EXPECT_NEAR(body().transform().position().y, 0, 0.02f);
}

TEST_F(PersonControllerTest, SetSplineSnapsAndChangeTargetReanchors) {
    GameObject& other = make("track");
    Spline& s = other.addComponent<Spline>();
    s.points = {{0, 0, -10}, {0, 0, 20}};
    pc->pathProjector = &make("projector").transform();
    body().setPosition({3, 0, 5});
    pc->setSpline(&s);
    EXPECT_NEAR(pc->currentSplinePercent, 0.5, 1e-6);
    tick();
    expectNear(body().transform().position(), {0, 0, 5});

    pc->spline = nullptr;
    press(kCentre);
    moveTo({kCentre.x + 100, kCentre.y});
    expectNear(body().velocity(), {1, 0, 0});
    pc->changeTarget(nullptr);
    EXPECT_FLOAT_EQ(pc->_downPoint.x, 100);
    tick();
    expectNear(body().velocity(), {0, 0, 0});
    pc->_velocity = {5, 5, 5};
    pc->stopMove();
    expectNear(pc->_velocity, {0, 0, 0});
    expectNear(body().velocity(), {0, 0, 0});
}

TEST_F(PersonControllerTest, MissingPartsLeaveTheirStepUndone) {
    // Without a body: input, ticks, a spline, stopMove and setSpline do nothing, and no crash.
    GameObject& bare = make("bare");
    PersonController& lone = bare.addComponent<PersonController>();
    lone.enabledInteraction = true;
    Spline& s = track();
    pc->spline = nullptr;
    lone.spline = &s;
    drag(50, 50);
    lone.stopMove();
    lone.setSpline(&s);
    EXPECT_FALSE(lone._rigidbody);
    EXPECT_EQ(lone.currentSplinePercent, 0);

    // Without a projector the progress is still taken.
    pc->spline = &s;
    pc->pathProjector = nullptr;
    body().setPosition({0, 0, 5});
    tick();
    EXPECT_NEAR(pc->currentSplinePercent, 0.5, 1e-6);
    // The spline's object destroyed, and then the canvas: no sample, no drag.
    destroyImmediate(s.gameObject());
    destroyImmediate(*scene().find("Canvas"));
    release();
    press({100, 100});
    moveTo({900, 900});
    expectNear(body().velocity(), {0, kRise, 0});
    // Modes outside the table drive nothing.
    pc->control_mode = static_cast<Mode>(7);
    body().setVelocity({2, 0, 0});
    tick();
    expectNear(body().velocity(), {2, 0, 0});
    // The body itself destroyed.
    destroyImmediate(body());
    tick();
    EXPECT_FALSE(pc->_rigidbody);
}

TEST_F(PersonControllerTest, SceneDataConfiguresTheController) {
    const Json doc = Json::parse(R"({"type": "scene", "name": "s", "objects": [
        {"name": "track", "components": [{"type": "Spline",
                                          "points": [[0, 0, 0], [0, 0, 10]]}]},
        {"name": "projector"},
        {"name": "runner", "transform": {"position": [1, 0, 4]},
         "components": [{"type": "Rigidbody"},
                        {"type": "PersonController", "control_mode": "SLIDE_FOR_LEFTRIGHT_MODE",
                         "enabledInteraction": true, "speed": 3, "alwaysRun": true,
                         "spline": {"ref": "track", "component": "Spline"},
                         "pathProjector": {"ref": "projector"}, "moveDistanceLimit": 2}]}]})");
    SceneReader(*engine, scene()).readScene(doc);
    GameObject* runner = scene().find("runner");
    runner->getComponent<Rigidbody>()->setUseGravity(false);
    tick();
    PersonController* c = runner->getComponent<PersonController>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->control_mode, Mode::SLIDE_FOR_LEFTRIGHT_MODE);
    EXPECT_FLOAT_EQ(c->moveDistanceLimit, 2);
    const float z = runner->transform().position().z;
    tick();
    EXPECT_NEAR(c->currentSplinePercent, z / 10, 1e-5);
    expectNear(runner->getComponent<Rigidbody>()->velocity(), {0, 0, 3});
}

} // namespace
