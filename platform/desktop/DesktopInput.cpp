/*
 * Converts window events into calls on one input feed. Mouse and touch positions are both turned
 * into drawable pixels and meet in pointAt, while their presses meet in primary, so the two
 * devices can share button 0. Keys update a table of held flags, from which the axes and Fire1 are
 * worked out again. setSurface has to run before pointer events, since the conversion uses its
 * sizes.
 */
#include "platform/desktop/DesktopInput.h"

#include "platform/core/Input.h"

namespace vx {

void DesktopInput::setSurface(int windowWidth, int windowHeight, int drawableWidth,
                              int drawableHeight) {
    drawableWidth_ = drawableWidth;
    drawableHeight_ = drawableHeight;
    // With 800 points across 1600 pixels the scale is 2, so a mouse x of 100 becomes pixel 200. A
    // window size of 0 falls back to 1 instead of dividing by zero.
    scaleX_ = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth)
                              : 1.0f;
    scaleY_ = windowHeight > 0
                  ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight)
                  : 1.0f;
}

void DesktopInput::pointAt(float pixelX, float pixelY) {
    feed_.setPointer({pixelX, static_cast<float>(drawableHeight_) - pixelY});
}

void DesktopInput::mouseMoved(float x, float y) {
    // While a finger is the pointer, the mouse does not move it.
    if (!finger_) pointAt(x * scaleX_, y * scaleY_);
}

void DesktopInput::mouseButton(int button, bool down, float x, float y) {
    if (finger_) return;
    pointAt(x * scaleX_, y * scaleY_);
    if (button == 1) {
        primary(down, 1);
    } else if (button == 2 || button == 3) {
        int b = button == 3 ? 1 : 2;
        down ? feed_.pressButton(b) : feed_.releaseButton(b);
    }
}

void DesktopInput::fingerDown(int64_t finger, float fx, float fy) {
    if (finger_) return;
    finger_ = true;
    fingerId_ = finger;
    pointAt(fx * static_cast<float>(drawableWidth_), fy * static_cast<float>(drawableHeight_));
    primary(true, 2);
}

void DesktopInput::fingerMoved(int64_t finger, float fx, float fy) {
    if (finger_ && finger == fingerId_)
        pointAt(fx * static_cast<float>(drawableWidth_), fy * static_cast<float>(drawableHeight_));
}

void DesktopInput::fingerUp(int64_t finger, float fx, float fy) {
    if (!finger_ || finger != fingerId_) return;
    pointAt(fx * static_cast<float>(drawableWidth_), fy * static_cast<float>(drawableHeight_));
    finger_ = false;
    primary(false, 2);
}

// owner is a bit, and the feed hears only the first press and the last release. While the mouse
// holds (1), a finger makes it 3 and its lift brings back 1, and neither is sent.
void DesktopInput::primary(bool down, int owner) {
    int before = primaryHolders_;
    primaryHolders_ = down ? before | owner : before & ~owner;
    if (!before && primaryHolders_) feed_.pressButton(0);
    if (before && !primaryHolders_) feed_.releaseButton(0);
}

void DesktopInput::key(DesktopKey k, bool down) {
    // Other is also the length of held_, so it must return before the indexing below.
    if (k == DesktopKey::Other) return;
    if (k == DesktopKey::Escape) {
        if (down) quit_ = true;
        return;
    }
    held_[static_cast<int>(k)] = down;
    updateAxes();
}

void DesktopInput::updateAxes() {
    auto held = [&](DesktopKey k) { return held_[static_cast<int>(k)]; };
    // Opposite keys cancel to 0, and Left together with A still counts once.
    float h = (held(DesktopKey::Right) || held(DesktopKey::D) ? 1.0f : 0.0f) -
              (held(DesktopKey::Left) || held(DesktopKey::A) ? 1.0f : 0.0f);
    float v = (held(DesktopKey::Up) || held(DesktopKey::W) ? 1.0f : 0.0f) -
              (held(DesktopKey::Down) || held(DesktopKey::S) ? 1.0f : 0.0f);
    feed_.setAxis("Horizontal", h);
    feed_.setAxis("Vertical", v);
    bool fire =
        held(DesktopKey::Space) || held(DesktopKey::LeftCtrl) || held(DesktopKey::RightCtrl);
    // Only changes are sent: ctrl pressed while space is held is not a second press.
    if (fire != fire_) {
        fire_ = fire;
        fire ? feed_.pressNamed("Fire1") : feed_.releaseNamed("Fire1");
    }
}

} // namespace vx
