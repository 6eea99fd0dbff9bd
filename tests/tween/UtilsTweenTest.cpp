/*
 * Checks the shortcuts that move, scale, rotate or orbit a transform through an Actions component.
 * A call takes over the object's component of the same kind or adds one, and returns a handle to
 * it. Frames then play the tween, after which the callback runs and the component is removed.
 * Tests often run 30 frames of 1/60 s to look at the midpoint of a one-second tween, then 31 to
 * pass its end; the spare frame absorbs float rounding in the summed time.
 */
#include "TweenFixture.h"

#include "platform/core/Log.h"
#include "platform/core/RectTransform.h"
#include "util/Utils.h"

using namespace vx;
using Kind = Actions::enType;

namespace {

class UtilsTweenTest : public test::EngineTest {
protected:
    GameObject& obj = make("obj");
    Transform& t = obj.transform();
    int calls = 0;
    std::function<void()> count() {
        return [this] { ++calls; };
    }
    size_t tweens(const GameObject& go) const { return go.getComponents<Actions>().size(); }
};

TEST_F(UtilsTweenTest, PlaysOnceThenLeavesNoComponentBehind) {
    Ref<Actions> a = Utils::ScaleTo(t, 1, {2, 2, 2}, true, count());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->repeat, 1);
    engine->runFrames(59);
    EXPECT_EQ(calls, 0);
    engine->runFrames(2);
    EXPECT_EQ(calls, 1);
    // The handle empties when the component is destroyed, so it doubles as the check for removal.
    EXPECT_FALSE(a);
    EXPECT_EQ(tweens(obj), 0u);
    EXPECT_EQ(t.localScale(), Vector3(2, 2, 2));
}

struct MoveModeCase {
    const char* name;
    int mode;
    Vector3 world; // where the object ends, parented under (10, 0, 0)
    bool isWorld;
};

TEST_F(UtilsTweenTest, MoveModesPickTheSpace) {
    GameObject& parent = make("parent");
    parent.transform().setLocalPosition({10, 0, 0});
    // Mode 0 works in world space: local (1, 1, 1) under the parent starts at (11, 1, 1) and ends
    // at (0, 5, 0). Mode 1 works in local space, so the same target lands at world (10, 5, 0).
    const MoveModeCase cases[] = {
        {"world", 0, {0, 5, 0}, true},
        {"local", 1, {10, 5, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = make("mover", &parent.transform());
        go.transform().setLocalPosition({1, 1, 1});
        Ref<Actions> a = Utils::MoveTo(go.transform(), 1, Vector3(0, 5, 0), c.mode);
        EXPECT_EQ(a->isWorldPositon, c.isWorld);
        EXPECT_EQ(a->moveFromPosition, c.isWorld ? Vector3(11, 1, 1) : Vector3(1, 1, 1));
        engine->runFrames(61);
        EXPECT_EQ(go.transform().position(), c.world);
        destroyImmediate(go);
    }
}

TEST_F(UtilsTweenTest, AnchoredModeStartsFromTheAnchoredPositionWithZeroDepth) {
    GameObject& ui = make("panel", nullptr, true);
    auto& rect = static_cast<RectTransform&>(ui.transform());
    rect.setAnchoredPosition3D({30, 40, 5});
    Ref<Actions> a = Utils::MoveTo(rect, 1, Vector3(130, -60, 99), 2);
    EXPECT_EQ(a->moveFromPosition, Vector3(30, 40, 0));
    EXPECT_TRUE(a->useAnchorPosition);
    EXPECT_FALSE(a->isWorldPositon);
    engine->runFrames(30);
    // Halfway, x is (30 + 130) / 2 = 80 and y is (40 - 60) / 2 = -10. Depth takes no part: the 99
    // is ignored and the element keeps its own 5.
    EXPECT_TRUE(test::near(rect.anchoredPosition3D(), {80, -10, 5}));
    engine->runFrames(31);
    EXPECT_EQ(rect.anchoredPosition3D(), Vector3(130, -60, 5));
}

TEST_F(UtilsTweenTest, AnchoredModeOnAnObjectThatIsNoUiElementChangesNothing) {
    LogCapture log;
    t.setLocalPosition({1, 2, 3});
    GameObject& target = make("target");
    // Both overloads refuse before touching the object: they return an empty handle, log one line
    // and add no component, so nothing is left that could call back later.
    EXPECT_FALSE(Utils::MoveTo(t, 1, Vector3(0, 5, 0), 2, count()));
    EXPECT_FALSE(Utils::MoveTo(t, 1, target.transform(), 2, count()));
    EXPECT_EQ(log.count("no UI element"), 2);
    EXPECT_EQ(tweens(obj), 0u);
    engine->runFrames(90);
    EXPECT_EQ(t.localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(calls, 0);
}

TEST_F(UtilsTweenTest, OtherModesKeepTheComponentsSetup) {
    Actions& scene = obj.addComponent<Actions>();
    scene.type = Kind::MoveTo;
    scene.moveFromPosition = {7, 0, 0};
    scene.isWorldPositon = false;
    t.setLocalPosition({1, 1, 1});
    // Modes 0 to 2 set the start and the space themselves; mode 5 leaves both as configured on the
    // component.
    Ref<Actions> a = Utils::MoveTo(t, 1, Vector3(7, 4, 0), 5);
    EXPECT_EQ(a.get(), &scene);
    EXPECT_EQ(a->moveFromPosition, Vector3(7, 0, 0));
    // No frame has run yet, so the start pose is applied within the call itself.
    EXPECT_EQ(t.localPosition(), Vector3(7, 0, 0));
}

TEST_F(UtilsTweenTest, MoveToATransformFollowsIt) {
    GameObject& target = make("target");
    target.transform().setLocalPosition({4, 0, 0});
    Utils::MoveTo(t, 1, target.transform(), 0, count());
    engine->runFrames(30);
    // Moved halfway through, because the target is read during play. An end copied at the call
    // would be (4, 0, 0).
    target.transform().setLocalPosition({0, 8, 0});
    engine->runFrames(31);
    EXPECT_EQ(t.position(), Vector3(0, 8, 0));
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilsTweenTest, PositionGivenToAReusedComponentWinsOverItsOldTargets) {
    GameObject& old = make("old");
    old.transform().setLocalPosition({-9, -9, -9});
    Actions& scene = obj.addComponent<Actions>();
    scene.type = Kind::MoveTo;
    scene.moveFrom = &old.transform();
    scene.moveTo = &old.transform();
    Utils::MoveTo(t, 1, Vector3(0, 5, 0));
    engine->runFrames(30);
    // The explicit position has to displace both old transform targets. Still in use, they would
    // hold the object at (-9, -9, -9) instead of halfway to (0, 5, 0).
    EXPECT_EQ(t.position(), Vector3(0, 2.5f, 0));
}

TEST_F(UtilsTweenTest, AnglesGivenToAReusedComponentWinOverItsOldTargets) {
    GameObject& old = make("old");
    old.transform().setLocalEulerAngles({0, 170, 0});
    Actions& scene = obj.addComponent<Actions>();
    scene.type = Kind::RotateTo;
    scene.rotateFromTarget = &old.transform();
    scene.rotateToTarget = &old.transform();
    t.setLocalEulerAngles({0, 10, 0});
    Utils::RotateTo(t, 1, Vector3(0, 50, 0));
    engine->runFrames(30);
    // Halfway from 10 to 50 degrees is 30, while the old targets would give 170.
    EXPECT_NEAR(t.eulerAngles().y, 30, 1e-2f);
}

TEST_F(UtilsTweenTest, RotateToStartsFromTheCurrentAnglesInZeroTo360) {
    t.setLocalEulerAngles({0, -90, 0});
    for (bool world : {true, false}) {
        SCOPED_TRACE(world);
        Ref<Actions> a = Utils::RotateTo(t, 1, Vector3(0, 0, 0), world);
        // The -90 set above is read back as 270. No frame runs between the two passes, so the
        // second call starts from the same angles.
        EXPECT_NEAR(a->rotateFrom.y, 270, 1e-3f);
        EXPECT_EQ(a->isWorldPositon, world);
    }
}

TEST_F(UtilsTweenTest, RotateToATransformFollowsItsAngles) {
    GameObject& target = make("target");
    target.transform().setLocalEulerAngles({0, 40, 0});
    Utils::RotateTo(t, 1, target.transform(), true, count());
    engine->runFrames(30);
    target.transform().setLocalEulerAngles({0, 80, 0});
    engine->runFrames(31);
    EXPECT_NEAR(t.eulerAngles().y, 80, 1e-3f);
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilsTweenTest, SecondCallOfAKindRestartsTheSameComponent) {
    int first = 0, second = 0;
    Ref<Actions> a = Utils::ScaleTo(t, 1, {3, 3, 3}, true, [&] { ++first; });
    engine->runFrames(30);
    const Vector3 mid = t.localScale();
    EXPECT_EQ(mid, Vector3(2, 2, 2));
    Ref<Actions> b = Utils::ScaleTo(t, 1, {0, 0, 0}, true, [&] { ++second; });
    EXPECT_EQ(a, b);
    EXPECT_EQ(tweens(obj), 1u);
    // The restart begins at the scale already reached, (1 + 3) / 2 = 2, so nothing jumps, and
    // halfway to 0 it is 1. The replaced callback is dropped without being called.
    EXPECT_EQ(b->scaleFrom, mid);
    engine->runFrames(30);
    EXPECT_EQ(t.localScale(), Vector3(1, 1, 1));
    engine->runFrames(31);
    EXPECT_EQ(t.localScale(), Vector3(0, 0, 0));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(tweens(obj), 0u);
}

TEST_F(UtilsTweenTest, KindsKeepToTheirOwnComponents) {
    Actions& scale = obj.addComponent<Actions>();
    scale.type = Kind::ScaleTo;
    scale.sinOffset = {0, 1, 0};
    Utils::MoveTo(t, 1, Vector3(0, 5, 0));
    EXPECT_EQ(tweens(obj), 2u);
    EXPECT_EQ(scale.type, Kind::ScaleTo);
    // A configured component of the kind is taken over, keeps the fields the call leaves, and
    // goes at the end too.
    Ref<Actions> taken = Utils::ScaleTo(t, 1, {2, 2, 2});
    EXPECT_EQ(taken.get(), &scale);
    engine->runFrames(30);
    // Halfway from 1 to 2 is 1.5, and the sinOffset kept from the setup adds its full 1 there.
    EXPECT_NEAR(t.localScale().y, 2.5f, 1e-4f);
    engine->runFrames(31);
    EXPECT_EQ(tweens(obj), 0u);
}

TEST_F(UtilsTweenTest, OrbitAboutACentre) {
    GameObject& pivot = make("pivot");
    t.setLocalPosition({2, 0, 0});
    Utils::RotateAround(t, 1, &pivot.transform(), {0, 0, 1}, 0, 180, count());
    engine->runFrames(61);
    EXPECT_EQ(t.position(), Vector3(-2, 0, 0));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tweens(obj), 0u);
}

TEST_F(UtilsTweenTest, DelayHoldsTheStart) {
    // The delay takes the first 30 frames and the move the next 30.
    Utils::MoveTo(t, 0.5f, Vector3(1, 0, 0), 0, count(), 0.5f);
    engine->runFrames(30);
    EXPECT_EQ(t.position(), Vector3(0, 0, 0));
    engine->runFrames(31);
    EXPECT_EQ(t.position(), Vector3(1, 0, 0));
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilsTweenTest, DestroyedObjectNeverCallsBack) {
    Utils::MoveTo(t, 1, Vector3(0, 5, 0), 0, count());
    engine->runFrames(20);
    // About 20 of 60 frames have played, and the 90 that follow would be enough to reach the end.
    destroy(obj);
    engine->runFrames(90);
    EXPECT_EQ(calls, 0);
}

TEST_F(UtilsTweenTest, CallbackMayChainTheNextShortcutOnTheSameObject) {
    std::vector<Vector3> ends;
    Utils::MoveTo(t, 0.5f, Vector3(4, 0, 0), 0, [&] {
        ends.push_back(t.position());
        // This call is made while the first tween is finishing, so that tween's cleanup must not
        // take away the component playing the new move. Two moves of 30 frames fit in the 70 run
        // below.
        Utils::MoveTo(t, 0.5f, Vector3(0, 0, 0), 0, [&] { ends.push_back(t.position()); });
    });
    engine->runFrames(70);
    EXPECT_EQ(ends, (std::vector<Vector3>{{4, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(tweens(obj), 0u);
}

} // namespace
