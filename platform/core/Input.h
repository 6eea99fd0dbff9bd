#pragma once

#include "platform/core/Vector.h"

#include <map>
#include <string>
#include <string_view>

namespace vx {

// What a backend (or a test) reports between two frames. The engine turns it into the per-frame
// state at the start of each frame, so a press and a release between two frames still give one
// went-down and one went-up.
class InputFeed {
public:
    void setPointer(Vector2 pixels) { pointer_ = pixels; }
    void pressButton(int button);
    void releaseButton(int button);
    void setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }
    void pressNamed(std::string_view name);
    void releaseNamed(std::string_view name);
    Vector2 pointer() const { return pointer_; }

private:
    friend class Input;
    struct Edge {
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
    };
    Vector2 pointer_;
    Edge buttons_[3];
    std::map<std::string, Edge, std::less<>> named_;
    std::map<std::string, float, std::less<>> axes_;
};

// Input state of the current frame. Pointer positions are pixels with the origin bottom-left.
class Input {
public:
    static constexpr int ButtonCount = 3;

    Vector2 mousePosition() const { return pointer_; }
    bool getMouseButtonDown(int b) const { return valid(b) && buttons_[b].wentDown; }
    bool getMouseButton(int b) const { return valid(b) && buttons_[b].held; }
    bool getMouseButtonUp(int b) const { return valid(b) && buttons_[b].wentUp; }
    float getAxis(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;

    InputFeed& feed() { return feed_; }
    // Takes the feed's events as this frame's state and clears its edges.
    void sample();

private:
    static bool valid(int b) { return b >= 0 && b < ButtonCount; }
    InputFeed feed_;
    Vector2 pointer_;
    InputFeed::Edge buttons_[ButtonCount];
    std::map<std::string, InputFeed::Edge, std::less<>> named_;
    std::map<std::string, float, std::less<>> axes_;
};

} // namespace vx
