#pragma once

#include <cstdint>

namespace vx {
class InputFeed;
}

namespace vx {

// The keys the game listens to; every other key is Other.
enum class DesktopKey {
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    W,
    S,
    Space,
    LeftCtrl,
    RightCtrl,
    Escape,
    Other
};

// Turns a window's mouse, touch and keyboard events into the engine's input feed. Positions
// arrive in window points (mouse, origin top-left) or as fractions of the window (touch) and
// reach the feed as drawable pixels with the origin bottom-left. The left mouse button and the
// first finger down are button 0 (right: 1, middle: 2); fingers after the first are ignored
// until it lifts. Arrows and WASD drive "Horizontal" / "Vertical"; space and either ctrl hold
// "Fire1"; Escape asks to quit.
class DesktopInput {
public:
    explicit DesktopInput(InputFeed& feed) : feed_(feed) {}

    // Sizes of the window in points and of its drawable in pixels (more on a high-DPI screen).
    void setSurface(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    // Button numbers as the window system gives them: 1 left, 2 middle, 3 right.
    void mouseMoved(float x, float y);
    void mouseButton(int button, bool down, float x, float y);
    void fingerDown(int64_t finger, float fx, float fy);
    void fingerMoved(int64_t finger, float fx, float fy);
    void fingerUp(int64_t finger, float fx, float fy);
    // Repeats of a held key are the caller's to drop.
    void key(DesktopKey key, bool down);

    bool quitRequested() const { return quit_; }

private:
    void pointAt(float pixelX, float pixelY);
    void primary(bool down, int owner);
    void updateAxes();

    InputFeed& feed_;
    float scaleX_ = 1, scaleY_ = 1;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool finger_ = false;
    int64_t fingerId_ = 0;
    // Who holds button 0: bit 0 the mouse, bit 1 the finger.
    int primaryHolders_ = 0;
    bool held_[static_cast<int>(DesktopKey::Other)] = {};
    bool fire_ = false;
    bool quit_ = false;
};

} // namespace vx
