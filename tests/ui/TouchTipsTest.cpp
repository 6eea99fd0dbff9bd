/*
 * Checks the hints that wait for a touch: TapToStartTip, SlideTip and JoystickTip. An answer is a
 * touch that goes down off the UI while the hint is active; it hides the hint and runs the tap
 * callback, if one is set. The tests count callbacks in calls and compare taps on OnButton, which
 * must be ignored, with taps on Empty. JoystickTip also moves a hand along a path, which is
 * followed frame by frame.
 */
#include "HintFixture.h"

#include "paths/XLinePath.h"
#include "ui/JoystickTip.h"
#include "ui/TapToStartTip.h"

#include <cmath>
#include <functional>

using namespace vx;

namespace {

class TouchTipsTest : public test::HintTest {
protected:
    static constexpr Vector2 Empty{700, 500};

    // A path (0,0,0) -> (100,0,0) -> (100,100,0), 200 long, and a hint whose hand walks it.
    JoystickTip& joystick(float duration = 2) {
        GameObject& p = make("path");
        for (Vector3 at : {Vector3{0, 0, 0}, Vector3{100, 0, 0}, Vector3{100, 100, 0}})
            make("point", &p.transform()).transform().setLocalPosition(at);
        // The path is given no list of points; they are the child objects made just above, in that
        // order.
        linePath = &p.addComponent<XLinePath>();
        GameObject& tip = rect("joystick_tip", nullptr, {300, 300});
        // The hand is kept for the tests only. It is not assigned to the hint, which has to find
        // it among its children.
        hand = &rect("hand", &tip.transform(), {50, 50}).transform();
        auto& j = tip.addComponent<JoystickTip>();
        j.path = linePath;
        j.duration = duration;
        j.setTapCallback([this] { ++calls; });
        return j;
    }

    XLinePath* linePath = nullptr;
    Transform* hand = nullptr;
    int calls = 0;
};

TEST_F(TouchTipsTest, TapAndSlideHintsAnswerATouchOffTheUiOnce) {
    struct Case {
        const char* name;
        // The component types differ, so each case supplies a function that adds its own and
        // returns it as the common TouchTip.
        std::function<TouchTip&(GameObject&)> add;
    } cases[] = {
        {"TapToStartTip",
         [](GameObject& go) -> TouchTip& { return go.addComponent<TapToStartTip>(); }},
        {"SlideTip", [](GameObject& go) -> TouchTip& { return go.addComponent<SlideTip>(); }},
    };
    for (const Case& c : cases) {
        GameObject& go = rect(c.name, nullptr, {600, 200});
        TouchTip& tip = c.add(go);
        calls = 0;
        tip.setTapCallback([this] { ++calls; });
        frames(1);

        tap(OnButton);
        EXPECT_TRUE(go.activeSelf()) << c.name << ": a tap on a button is not an answer";
        EXPECT_FALSE(tip.hasTouched) << c.name;

        tap(Empty);
        EXPECT_TRUE(tip.hasTouched) << c.name;
        EXPECT_FALSE(go.activeSelf()) << c.name;
        // The hint is hidden by now, so a second tap must leave the count at 1.
        tap(Empty);
        EXPECT_EQ(calls, 1) << c.name;

        // Asked again: the callback is still set.
        go.setActive(true);
        tap(Empty);
        EXPECT_EQ(calls, 2) << c.name;
        destroyImmediate(go);
    }
}

TEST_F(TouchTipsTest, AFingerAlreadyDownDoesNotAnswer) {
    GameObject& go = rect("tip", nullptr, {600, 200});
    auto& tip = go.addComponent<TapToStartTip>();
    go.setActive(false);
    // The finger goes down while the hint is inactive. Neither holding it over three frames nor
    // lifting it may then count as an answer.
    down(Empty);
    go.setActive(true);
    frames(3);
    up(Empty);
    EXPECT_FALSE(tip.hasTouched);
    EXPECT_TRUE(go.activeSelf());
}

TEST_F(TouchTipsTest, AnswersWithoutACallbackOrWhenTheCallbackDestroysTheHint) {
    GameObject& bare = rect("bare", nullptr, {600, 200});
    auto& tip = bare.addComponent<TapToStartTip>();
    frames(1);
    tap(Empty);
    EXPECT_TRUE(tip.hasTouched);
    EXPECT_FALSE(bare.activeSelf());

    GameObject& go = rect("tip", nullptr, {600, 200});
    Ref<GameObject> handle(&go);
    go.addComponent<SlideTip>().setTapCallback([&] {
        ++calls;
        // The hint disappears in the middle of its own answer, so whatever runs after the callback
        // cannot rely on the hint still existing.
        if (handle) destroyImmediate(*handle.get());
    });
    frames(1);
    tap(Empty);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(handle);
}

TEST_F(TouchTipsTest, JoystickHandLoopsAlongThePathUntilATouchOffTheUi) {
    JoystickTip& j = joystick(2);
    // 200 units in 2 s make 50 per step. The distances are 50, 100, 150, then 200, which wraps to
    // the start instead of resting at (100, 100), and 50 again.
    struct Step {
        Vector3 at;
    } expected[] = {{{50, 0, 0}}, {{100, 0, 0}}, {{100, 50, 0}}, {{0, 0, 0}}, {{50, 0, 0}}};
    // Four frames are half a second: a quarter of a pass.
    for (const Step& s : expected) {
        frames(4);
        const Vector3 p = hand->localPosition();
        EXPECT_NEAR(p.x, s.at.x, 1e-3f);
        EXPECT_NEAR(p.y, s.at.y, 1e-3f);
    }
    EXPECT_LT(j.currentTime(), 2.0f);

    tap(OnButton);
    EXPECT_TRUE(j.gameObject().activeSelf()) << "a tap on a button is not an answer";
    EXPECT_EQ(calls, 0);
    tap(Empty);
    EXPECT_FALSE(j.gameObject().activeSelf());
    EXPECT_EQ(calls, 1);
}

TEST_F(TouchTipsTest, JoystickWithMissingPartsOrNoDurationStillAnswers) {
    // Duration 0 keeps the hand at the path's start rather than making it NaN.
    JoystickTip& still = joystick(0);
    frames(3);
    EXPECT_EQ(still.currentTime(), 0);
    EXPECT_TRUE(hand->localPosition() == Vector3::zero());
    EXPECT_FALSE(std::isnan(hand->localPosition().x));
    tap(Empty);
    EXPECT_EQ(calls, 1);

    // A path whose object is inactive is still built and walked.
    calls = 0;
    // This call points linePath and hand at the new hint's objects. The earlier hint was hidden by
    // its answer and no longer counts taps.
    JoystickTip& offPath = joystick(2);
    linePath->gameObject().setActive(false);
    frames(4);
    EXPECT_NEAR(hand->localPosition().x, 50, 1e-3f);

    // No path, then no hand: the hand step is undone, the answer is not.
    offPath.path = nullptr;
    frames(2);
    EXPECT_NEAR(hand->localPosition().x, 50, 1e-3f);
    GameObject& noHand = rect("no_hand", nullptr, {10, 10});
    auto& bare = noHand.addComponent<JoystickTip>();
    bare.setTapCallback([this] { ++calls; });
    frames(1);
    tap(Empty);
    // One tap answers two hints: offPath is still active and has its own callback, so each of them
    // adds one.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(noHand.activeSelf());
}

} // namespace
