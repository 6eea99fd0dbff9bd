#pragma once

#include "platform/core/Component.h"

#include <functional>

namespace vx {

// A one-shot hint answered by a touch on the screen that is not over UI: the hint hides its own
// object and calls back. Activating the object again asks again; the callback stays set.
class TouchTip : public Component {
public:
    bool hasTouched = false;

    void onUpdate() override;
    void setTapCallback(std::function<void()> callback) { _callback = std::move(callback); }

protected:
    TouchTip() = default;

private:
    std::function<void()> _callback;
};

// "Tap to start".
class TapToStartTip final : public TouchTip {
public:
    const char* typeName() const override { return "TapToStartTip"; }
};

// A slide hint; it is answered the same way, by the touch going down.
class SlideTip final : public TouchTip {
public:
    const char* typeName() const override { return "SlideTip"; }
};

} // namespace vx
