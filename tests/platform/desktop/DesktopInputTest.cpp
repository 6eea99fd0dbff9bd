/*
 * Feeds window events to the desktop input layer and reads them back through the engine's input
 * state. Pointer, button and axis changes are checked after a frame, so a step is to feed, call
 * frame() and compare. The surface has two pixels per point and y is flipped, so a missed
 * conversion changes the numbers. Mouse and fingers share one pointer, which the first finger
 * keeps until it is lifted.
 */
#include "platform/desktop/DesktopInput.h"

#include "EngineFixture.h"
#include "platform/core/Input.h"

namespace vx::test {
namespace {

// A 540 x 960 point window whose drawable has twice the pixels (a high-DPI screen).
class DesktopInputTest : public EngineTest {
protected:
    // Uses engine in the initializer, so the base fixture has to have built it by then and not
    // later in SetUp.
    DesktopInputTest() : input(engine->input().feed()) { input.setSurface(540, 960, 1080, 1920); }
    Input& frame() {
        engine->frame();
        return engine->input();
    }
    DesktopInput input;
};

TEST_F(DesktopInputTest, PositionsBecomeDrawablePixelsFromTheBottomLeft) {
    struct Case {
        const char* name;
        bool touch;
        float x, y;
        Vector2 expected;
    };
    // Mouse coordinates are points, touches are fractions of the window. (135, 240) doubles to
    // (270, 480), and y flips to 1920 - 480 = 1440; the touch at y 0.1 gives 1920 - 192 = 1728.
    const Case cases[] = {
        {"mouse top-left", false, 0, 0, {0, 1920}},
        {"mouse bottom-right", false, 540, 960, {1080, 0}},
        {"mouse inside", false, 135, 240, {270, 1440}},
        {"touch centre", true, 0.5f, 0.5f, {540, 960}},
        {"touch near top-left", true, 0.25f, 0.1f, {270, 1728}},
    };
    for (const Case& c : cases) {
        if (c.touch) {
            input.fingerDown(7, c.x, c.y);
            input.fingerUp(7, c.x, c.y);
        } else {
            input.mouseMoved(c.x, c.y);
        }
        EXPECT_EQ(frame().mousePosition(), c.expected) << c.name;
    }
}

TEST_F(DesktopInputTest, MouseButtonsAndTheFirstFingerAreTheEnginesButtons) {
    // Window buttons count from 1, the engine's from 0, and the order differs: 1 maps to 0, 3 to 1
    // and 2 to 2.
    input.mouseButton(1, true, 10, 10);
    input.mouseButton(3, true, 10, 10);
    Input& in = frame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonDown(1));
    input.mouseButton(1, false, 10, 10);
    input.mouseButton(3, false, 10, 10);
    input.mouseButton(2, true, 10, 10);
    frame();
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_TRUE(in.getMouseButtonUp(1));
    EXPECT_TRUE(in.getMouseButtonDown(2));
    // Lets go of the last button so that the touch part starts with nothing held.
    input.mouseButton(2, false, 10, 10);
    frame();

    // The first finger presses; a second one neither moves the pointer nor releases.
    input.fingerDown(1, 0.5f, 0.5f);
    frame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    input.fingerDown(2, 0.9f, 0.9f);
    input.fingerMoved(2, 0.8f, 0.8f);
    input.fingerUp(2, 0.8f, 0.8f);
    frame();
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.mousePosition(), Vector2(540, 960));
    // Nor does the mouse while the finger is down.
    input.mouseMoved(0, 0);
    // A mouse release is ignored too, though both sources drive button 0.
    input.mouseButton(1, false, 0, 0);
    input.fingerMoved(1, 0.25f, 0.5f);
    frame();
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_EQ(in.mousePosition(), Vector2(270, 960));
    input.fingerUp(1, 0.25f, 0.5f);
    frame();
    EXPECT_TRUE(in.getMouseButtonUp(0));
    // A tap between two frames is still one press and one release.
    input.fingerDown(3, 0.5f, 0.5f);
    input.fingerUp(3, 0.5f, 0.5f);
    frame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
}

TEST_F(DesktopInputTest, KeysDriveTheAxesAndFire) {
    struct Step {
        DesktopKey key;
        bool down;
        float horizontal, vertical;
        bool fire;
    };
    // Keys stay down from row to row, so each row tests the set held so far: Right and A cancel to
    // 0, and letting go of Right leaves -1. Fire1 ends only when both its keys are up.
    const Step steps[] = {
        {DesktopKey::Right, true, 1, 0, false},   {DesktopKey::A, true, 0, 0, false},
        {DesktopKey::Right, false, -1, 0, false}, {DesktopKey::A, false, 0, 0, false},
        {DesktopKey::W, true, 0, 1, false},       {DesktopKey::Down, true, 0, 0, false},
        {DesktopKey::W, false, 0, -1, false},     {DesktopKey::Down, false, 0, 0, false},
        {DesktopKey::Space, true, 0, 0, true},    {DesktopKey::LeftCtrl, true, 0, 0, true},
        {DesktopKey::Space, false, 0, 0, true},   {DesktopKey::LeftCtrl, false, 0, 0, false},
        {DesktopKey::Other, true, 0, 0, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        input.key(s.key, s.down);
        Input& in = frame();
        EXPECT_EQ(in.getAxis("Horizontal"), s.horizontal) << "step " << i;
        EXPECT_EQ(in.getAxis("Vertical"), s.vertical) << "step " << i;
        EXPECT_EQ(in.getButton("Fire1"), s.fire) << "step " << i;
        ++i;
    }
    EXPECT_FALSE(input.quitRequested());
    input.key(DesktopKey::Escape, true);
    // The key event itself raises the request; no frame is needed.
    EXPECT_TRUE(input.quitRequested());
}

} // namespace
} // namespace vx::test
