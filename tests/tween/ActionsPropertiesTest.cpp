/*
 * Checks what each kind of tween writes to its object's transform: moves, scales, rotations and
 * orbits, with their offsets, targets and spaces. The fixture supplies an object with a tween that
 * moves x from 0 to 1 in one second, and each test changes the fields it is about. runAction puts
 * the start state in place at once, and quarter-second frames then bring the tween to points where
 * the expected value is easy to work out.
 */
#include "TweenFixture.h"

#include "platform/core/RectTransform.h"
#include "platform/physics/Rigidbody.h"

using namespace vx;
using Kind = Actions::enType;

namespace {

class ActionsPropertiesTest : public test::TweenTest {
protected:
    Transform& t = obj.transform();
};

TEST_F(ActionsPropertiesTest, MoveWorksInWorldOrLocalSpace) {
    GameObject& parent = make("parent");
    parent.transform().setLocalPosition({10, 0, 0});
    t.setParent(&parent.transform(), false);
    // The parent stands at x = 10, so the same numbers give different places: the world run ends
    // up at local x = -10, the local run at world x = 10. The second run starts while the first is
    // half done and must begin afresh.
    for (bool world : {true, false}) {
        SCOPED_TRACE(world);
        tween.isWorldPositon = world;
        tween.moveFromPosition = {0, 0, 0};
        tween.moveToPosition = {0, 4, 0};
        tween.runAction();
        quarter(2);
        EXPECT_EQ(world ? t.position() : t.localPosition(), Vector3(0, 2, 0));
    }
}

TEST_F(ActionsPropertiesTest, AnchoredMoveDrivesUiElementsOnly) {
    GameObject& ui = make("ui", nullptr, true);
    auto& rect = static_cast<RectTransform&>(ui.transform());
    rect.setLocalPosition({0, 0, 7});
    // Of the two tweens with the flag set, only this one sits on a RectTransform. The other must
    // leave its object alone, start state included.
    Actions& a = addMove(ui);
    a.useAnchorPosition = true;
    a.moveFromPosition = {0, 0, 0};
    a.moveToPosition = {100, -40, 9};
    a.runAction();
    tween.useAnchorPosition = true;
    t.setLocalPosition({3, 3, 3});
    tween.runAction();
    quarter(2);
    EXPECT_EQ(rect.anchoredPosition(), Vector2(50, -20));
    EXPECT_FLOAT_EQ(rect.localPosition().z, 7) << "z is no anchored coordinate";
    EXPECT_EQ(t.localPosition(), Vector3(3, 3, 3)) << "not a UI element: nothing applied";
}

TEST_F(ActionsPropertiesTest, OffsetsApplyPerStepAndNeverAccumulate) {
    tween.moveFromPosition = {2, 0, 0};
    tween.moveToPosition = {2, 0, 0};
    // Start and end are equal, so all movement comes from the offset: it raises the start to y = 1
    // and fades out with progress. Adding it to the stored start position instead would make it
    // grow with every step.
    tween.moveFromOffset = {0, 1, 0};
    tween.runAction();
    const std::vector<float> expected = {0.75f, 0.5f, 0.25f, 0};
    for (float y : expected) {
        quarter();
        EXPECT_EQ(t.localPosition(), Vector3(2, y, 0));
    }
    EXPECT_EQ(tween.moveFromPosition, Vector3(2, 0, 0));
}

TEST_F(ActionsPropertiesTest, EndPointsFollowTheirTransforms) {
    GameObject& from = make("from");
    GameObject& to = make("to");
    from.transform().setLocalPosition({0, 2, 0});
    to.transform().setLocalPosition({4, 2, 0});
    tween.moveFrom = &from.transform();
    tween.moveTo = &to.transform();
    tween.runAction();
    EXPECT_EQ(t.localPosition(), Vector3(0, 2, 0));
    quarter(2);
    // The end point is read again at each step: at three quarters x is 0.75 * 8 = 6, where the old
    // end would have given 3.
    to.transform().setLocalPosition({8, 2, 0});
    quarter();
    EXPECT_EQ(t.localPosition(), Vector3(6, 2, 0));
}

TEST_F(ActionsPropertiesTest, LookAtTargetTurnsTheObjectEveryStep) {
    GameObject& target = make("target");
    target.transform().setLocalPosition({0, 0, -10});
    tween.lookAtTarget = &target.transform();
    tween.runAction();
    // Turned from where the object stands before the step moves it.
    quarter();
    EXPECT_EQ(t.forward(), Vector3(0, 0, -1));
    quarter();
    // The object now stands at 0.5, but it was turned while still at the 0.25 left by the first
    // step.
    EXPECT_EQ(t.forward(), (Vector3(0, 0, -10) - Vector3(0.25f, 0, 0)).normalized());
}

TEST_F(ActionsPropertiesTest, SineBumpPeaksHalfWayAndVanishesAtTheEnd) {
    tween.sinOffset = {0, 2, 0};
    tween.runAction();
    quarter(2);
    EXPECT_EQ(t.localPosition(), Vector3(0.5f, 2, 0));
    quarter(2);
    EXPECT_EQ(t.localPosition(), Vector3(1, 0, 0));
    // In floating point the sine of pi is not quite zero, and this comparison leaves no room for
    // such a remainder.
    EXPECT_FLOAT_EQ(t.localPosition().y, 0);
}

TEST_F(ActionsPropertiesTest, ScaleIsLocalInEitherSpace) {
    GameObject& parent = make("parent");
    parent.transform().setLocalScale({2, 2, 2});
    t.setParent(&parent.transform(), false);
    tween.type = Kind::ScaleTo;
    // Must have no effect here. Taken as a world scale, the reverse start of 3 under a parent of
    // scale 2 would become a local 1.5.
    tween.isWorldPositon = true;
    tween.scaleFrom = {1, 1, 1};
    tween.scaleTo = {3, 1, 1};
    tween.runAction(true);
    EXPECT_EQ(t.localScale(), Vector3(3, 1, 1));
    quarter(2);
    EXPECT_EQ(t.localScale(), Vector3(2, 1, 1));
}

struct RotateCase {
    const char* name;
    bool useEulerAngle;
    float midY; // local Euler y half way from 350 to 10
};

TEST_F(ActionsPropertiesTest, RotationsInterpolateRotationsOrRawAngles) {
    const RotateCase cases[] = {
        {"rotations take the short way", false, 0},
        {"angles do not wrap", true, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tween.type = Kind::RotateTo;
        tween.useEulerAngle = c.useEulerAngle;
        tween.rotateFrom = {0, 350, 0};
        tween.rotateTo = {0, 10, 0};
        tween.runAction();
        quarter(2);
        // Adding 1 before the wrap and taking it off after reads angles just below 360 as just
        // below 0. For example 359.9999 becomes -0.0001, which is close to the expected 0.
        EXPECT_NEAR(wrapDegrees360(t.localEulerAngles().y + 1) - 1, c.midY, 1e-3f);
        quarter(2);
        EXPECT_NEAR(t.localEulerAngles().y, 10, 1e-3f);
    }
}

TEST_F(ActionsPropertiesTest, RotationBumpIsAddedToTheAngles) {
    tween.type = Kind::RotateTo;
    tween.rotateTo = {0, 90, 0};
    tween.sinOffset = {0, 0, 30};
    tween.runAction();
    // Half way is where the bump is largest, so the full 30 degrees show on z while y has reached
    // half of 90.
    quarter(2);
    EXPECT_NEAR(t.localEulerAngles().y, 45, 1e-3f);
    EXPECT_NEAR(t.localEulerAngles().z, 30, 1e-3f);
}

TEST_F(ActionsPropertiesTest, OrbitRestartsFromThePoseOfTheFirstInitialisation) {
    t.setLocalPosition({1, 0, 0});
    tween.type = Kind::RotateAround;
    tween.axis = {0, 1, 0};
    tween.angleFrom = 0;
    tween.angleTo = 90;
    tween.runAction();
    quarter(4);
    EXPECT_EQ(t.position(), Vector3(0, 0, -1));
    EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3f);
    // Moved away between runs, the orbit still starts from the recorded pose.
    t.setPosition({5, 5, 5});
    // Both directions begin at (1, 0, 0) and pass 45 degrees, where x and -z equal the square root
    // of one half. The last two frames finish the run before the next one starts.
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        tween.runAction(reverse);
        EXPECT_EQ(t.position(), Vector3(1, 0, 0));
        quarter(2);
        const float h = std::sqrt(0.5f);
        EXPECT_EQ(t.position(), Vector3(h, 0, -h)) << "direction has no effect on an orbit";
        quarter(2);
    }
}

TEST_F(ActionsPropertiesTest, OrbitFollowsItsCentre) {
    GameObject& pivot = make("pivot");
    pivot.transform().setLocalPosition({0, 0, 2});
    tween.type = Kind::RotateAround;
    tween.center = &pivot.transform();
    tween.axis = {0, 1, 0};
    tween.angleTo = 180;
    tween.runAction();
    quarter(4);
    // Half a turn about (0, 0, 2) carries the object from the origin to z = 4. The pivot's
    // position is also written into centerPositon.
    EXPECT_EQ(t.position(), Vector3(0, 0, 4));
    EXPECT_EQ(tween.centerPositon, Vector3(0, 0, 2));
}

TEST_F(ActionsPropertiesTest, WorldMoveGoesThroughTheRigidBodyFoundOnTheFirstTick) {
    Rigidbody& body = obj.addComponent<Rigidbody>();
    // Kinematic and free of gravity, so that nothing but the tween moves the body.
    body.setKinematic(true);
    body.setUseGravity(false);
    tween.isWorldPositon = true;
    tween.useRigidBody = true;
    tween.moveFromPosition = {0, 0, 0};
    tween.moveToPosition = {4, 0, 0};
    t.setPosition({9, 9, 9});
    // Before the first tick there is no body yet: the start is set on the transform.
    tween.runAction();
    EXPECT_EQ(t.position(), Vector3(0, 0, 0));
    quarter();
    EXPECT_EQ(t.position(), Vector3(0, 0, 0)) << "a physics-step move, not a teleport";
    // What shows is one frame behind the tween: x = 1 belongs to the first quarter of the way to
    // 4, although half the time has passed.
    quarter();
    EXPECT_EQ(t.position(), Vector3(1, 0, 0));
    // Without the flag the transform is set directly.
    tween.useRigidBody = false;
    quarter();
    EXPECT_EQ(t.position(), Vector3(3, 0, 0));
}

} // namespace
