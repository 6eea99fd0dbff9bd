/*
 * Plays finger gestures against three touch widgets, HandLine, TouchDot and LeftRightBar, and
 * checks the positions, visibility and values that result. Each fixture builds its widget from
 * plain rectangles, then a test runs a frame so the widget can start, and sends down, moveTo and
 * up in that order. Positions are given as offsets from the screen centre, so an expected local
 * position is the same pair of numbers as the touch. Touches that begin on the button are expected
 * to be ignored by TouchDot and LeftRightBar.
 */
#include "HintFixture.h"

#include "ui/HandLine.h"
#include "ui/LeftRightBar.h"
#include "ui/TouchDot.h"

#include <cmath>

using namespace vx;

namespace {

class TouchFeedbackTest : public test::HintTest {
protected:
    // Screen pixels at an offset from the centre, where the widgets sit.
    static Vector2 at(float x, float y) { return {Centre.x + x, Centre.y + y}; }
    // Compares local positions, which match the offsets passed to at() because the parts hang
    // under a root centred on the screen. The object's name is added so that a failure tells which
    // part is off.
    static void expectAt(const Transform& t, float x, float y) {
        EXPECT_NEAR(t.localPosition().x, x, 1e-3f) << t.gameObject().name();
        EXPECT_NEAR(t.localPosition().y, y, 1e-3f) << t.gameObject().name();
    }
    static bool shown(GameObject& go) { return go.activeSelf(); }
};

class HandLineTest : public TouchFeedbackTest {
protected:
    void SetUp() override {
        TouchFeedbackTest::SetUp();
        // The parts are never assigned to HandLine, so it has to find them among the root's
        // children; they are therefore made before the component is added.
        GameObject& root = rect("hand_line", nullptr, {1080, 1920});
        p1 = &rect("point1", &root.transform(), {20, 20});
        p2 = &rect("point2", &root.transform(), {20, 20});
        lineObj = &rect("line", &root.transform(), {10, 8});
        // With the pivot in the middle of the left edge, the line's position is its starting
        // point, and a greater width extends it away from there only.
        rt(*lineObj).setPivot({0, 0.5f});
        hl = &root.addComponent<HandLine>();
    }
    GameObject* p1 = nullptr;
    GameObject* p2 = nullptr;
    GameObject* lineObj = nullptr;
    HandLine* hl = nullptr;
};

TEST_F(HandLineTest, ALineIsStretchedFromWhereTheFingerWentDownToWhereItIs) {
    frames(1);
    EXPECT_FALSE(shown(*p1) || shown(*p2) || shown(*lineObj)) << "hidden until a touch";

    down(at(-100, 0));
    EXPECT_TRUE(shown(*p1) && shown(*p2) && shown(*lineObj));
    expectAt(p1->transform(), -100, 0);
    expectAt(p2->transform(), -100, 0);
    EXPECT_NEAR(rt(*lineObj).rect().width, 0, 1e-4f);

    // From (-100, 0) to (200, 400) is (300, 400): length 500, direction (0.6, 0.8).
    moveTo(at(200, 400));
    expectAt(p1->transform(), -100, 0);
    expectAt(p2->transform(), 200, 400);
    expectAt(lineObj->transform(), -100, 0);
    EXPECT_NEAR(rt(*lineObj).rect().width, 500, 1e-3f);
    const Vector3 right = lineObj->transform().right();
    EXPECT_NEAR(right.x, 0.6f, 1e-4f);
    EXPECT_NEAR(right.y, 0.8f, 1e-4f);

    // The lift carries a new position, which still has to reach the hidden parts: (0, -300) from
    // the start gives length 300, pointing straight down.
    up(at(-100, -300));
    EXPECT_FALSE(shown(*p1) || shown(*p2) || shown(*lineObj));
    expectAt(p2->transform(), -100, -300);
    EXPECT_NEAR(rt(*lineObj).rect().width, 300, 1e-3f);
    EXPECT_NEAR(lineObj->transform().right().y, -1, 1e-4f);

    // A touch that lifts where it went down leaves a line without length or turn.
    tap(at(50, 50));
    EXPECT_NEAR(rt(*lineObj).rect().width, 0, 1e-4f);
    // Start and end coincide, so there is no direction to take; the line has to fall back to
    // pointing along +x instead of dividing by a zero length.
    EXPECT_NEAR(lineObj->transform().right().x, 1, 1e-4f);
    EXPECT_FALSE(std::isnan(lineObj->transform().right().y));

    // No finger is down here, so the parts show by this call alone.
    hl->setAnchorVisabled(true);
    EXPECT_TRUE(shown(*p1) && shown(*p2) && shown(*lineObj));
}

TEST_F(HandLineTest, WithoutTheLineTheMarkersStillFollow) {
    // Removed before the first frame, so the widget already starts without its line.
    destroyImmediate(*lineObj);
    frames(1);
    down(at(10, 20));
    moveTo(at(30, 40));
    expectAt(p1->transform(), 10, 20);
    expectAt(p2->transform(), 30, 40);
    EXPECT_TRUE(shown(*p1));
    up(at(30, 40));
    EXPECT_FALSE(shown(*p2));

    // With no children at all there is nothing to check; the calls only have to return.
    GameObject& bare = rect("bare", nullptr, {100, 100});
    bare.addComponent<HandLine>().setAnchorVisabled(true);
    frames(1);
    tap(at(0, 0));
}

class TouchDotTest : public TouchFeedbackTest {
protected:
    void SetUp() override {
        TouchFeedbackTest::SetUp();
        GameObject& root = rect("touch_dot", nullptr, {1080, 1920});
        circle = &rect("circle", &root.transform(), {200, 200});
        dot = &rect("dot", &root.transform(), {60, 60});
        td = &root.addComponent<TouchDot>();
        // Unlike HandLine, this widget is handed its parts explicitly.
        td->circle = &rt(*circle);
        td->dot = &rt(*dot);
    }
    GameObject* circle = nullptr;
    GameObject* dot = nullptr;
    TouchDot* td = nullptr;
};

TEST_F(TouchDotTest, DirectionIsTheKnobsOffsetAndZeroAfterTheFingerLifts) {
    frames(1);
    EXPECT_FALSE(shown(*circle) || shown(*dot));

    down(at(50, 60));
    EXPECT_TRUE(shown(*circle) && shown(*dot));
    expectAt(circle->transform(), 50, 60);

    // The circle stays where the finger went down, so the direction is (80 - 50, 20 - 60) = (30,
    // -40).
    moveTo(at(80, 20));
    expectAt(dot->transform(), 80, 20);
    expectAt(circle->transform(), 50, 60);
    EXPECT_TRUE(td->getDirection() == Vector3(30, -40, 0));

    // Neither normalised nor held inside the circle.
    moveTo(at(550, 60));
    EXPECT_TRUE(td->getDirection() == Vector3(500, 0, 0));

    up(at(550, 60));
    EXPECT_FALSE(shown(*circle) || shown(*dot));
    EXPECT_TRUE(td->getDirection() == Vector3::zero());
    // Further frames without a finger must not bring the last offset back.
    frames(2);
    EXPECT_TRUE(td->getDirection() == Vector3::zero());
}

TEST_F(TouchDotTest, ATouchOnUiIsNotAJoystick) {
    frames(1);
    down(OnButton);
    // The centre itself is free of UI, as a touch going down there in the next test shows. Where
    // the touch began decides, not where it moves to.
    moveTo(at(0, 0));
    EXPECT_FALSE(shown(*dot));
    EXPECT_TRUE(td->getDirection() == Vector3::zero());
    up(at(0, 0));
}

TEST_F(TouchDotTest, MissingKnobLeavesTheDirectionAtZero) {
    destroyImmediate(*dot);
    frames(1);
    down(at(0, 0));
    EXPECT_TRUE(shown(*circle));
    moveTo(at(40, 0));
    EXPECT_TRUE(td->getDirection() == Vector3::zero());
    up(at(40, 0));
    EXPECT_FALSE(shown(*circle));
}

class LeftRightBarTest : public TouchFeedbackTest {
protected:
    void SetUp() override {
        TouchFeedbackTest::SetUp();
        GameObject& root = rect("bar", nullptr, {400, 40});
        // The knob starts 30 above the bar's centre so that a drag that wrongly changed its height
        // would show.
        knob = &rect("dot", &root.transform(), {40, 40}, {0, 30});
        bar = &root.addComponent<LeftRightBar>();
        bar->dot = &rt(*knob);
    }
    GameObject* knob = nullptr;
    LeftRightBar* bar = nullptr;
};

TEST_F(LeftRightBarTest, ADragAnywhereMovesTheKnobAcrossTheBarAndLettingGoCentresIt) {
    frames(1);
    // A drag may begin far from the bar: only x counts, relative to the bar's centre.
    down(at(0, -700));
    EXPECT_TRUE(bar->isTouching());
    // The bar is 400 wide, so x is divided by the half width 200 and held within -1 to 1: 100
    // gives 0.5, 300 would give 1.5 and becomes 1. The knob sits at value * 200.
    struct Case {
        float pointerX;
        float value;
        float knobX;
    } cases[] = {{300, 1, 200}, {-300, -1, -200}, {100, 0.5f, 100}, {-50, -0.25f, -50}, {0, 0, 0}};
    for (const Case& c : cases) {
        moveTo(at(c.pointerX, -700));
        EXPECT_FLOAT_EQ(bar->value, c.value) << c.pointerX;
        EXPECT_FLOAT_EQ(rt(*knob).anchoredPosition().x, c.knobX) << c.pointerX;
        EXPECT_FLOAT_EQ(rt(*knob).anchoredPosition().y, 30) << "the knob keeps its height";
    }
    // Leaves the knob at the far right, so that centring it on release is a visible change.
    moveTo(at(300, 0));
    up(at(300, 0));
    EXPECT_FALSE(bar->isTouching());
    EXPECT_EQ(bar->value, 0);
    EXPECT_EQ(rt(*knob).anchoredPosition().x, 0);
}

TEST_F(LeftRightBarTest, ATouchOnUiDoesNotDrag) {
    frames(1);
    down(OnButton);
    moveTo(at(150, 0));
    EXPECT_FALSE(bar->isTouching());
    EXPECT_EQ(bar->value, 0);
    up(at(150, 0));
}

TEST_F(LeftRightBarTest, ABarWithoutWidthOrKnobGivesSaneValues) {
    // No width: nothing to map onto, so the value stays 0 instead of NaN.
    rt(bar->gameObject()).setSizeDelta({0, 40});
    bar->setDotPosition(120);
    EXPECT_EQ(bar->value, 0);
    EXPECT_EQ(rt(*knob).anchoredPosition().x, 0);

    // This object is not built through rect and its bar is given no dot; the value has to stay 0
    // here too.
    GameObject& plain = make("plain");
    auto& off = plain.addComponent<LeftRightBar>();
    off.setDotPosition(50);
    EXPECT_EQ(off.value, 0);

    // No knob: the value still follows.
    rt(bar->gameObject()).setSizeDelta({400, 40});
    // The width is back at 400, so 100 / 200 = 0.5 even though no knob is left to move.
    bar->dot = nullptr;
    bar->setDotPosition(100);
    EXPECT_FLOAT_EQ(bar->value, 0.5f);
}

} // namespace
