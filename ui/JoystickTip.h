#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>

namespace vx {

class Transform;
class XLinePath;

// A one-shot hint: the child "hand" loops along path once every duration seconds until a touch
// goes down that the event system does not report over UI; then the hint hides its own object
// and calls back.
class JoystickTip final : public Component {
public:
    Ref<XLinePath> path;
    // Seconds per pass; zero or less keeps the hand at the start of the path.
    float duration = 3;

    const char* typeName() const override { return "JoystickTip"; }
    void onStart() override;
    void onUpdate() override;

    void setTapCallback(std::function<void()> callback) { _callback = std::move(callback); }
    float currentTime() const { return _currentTime; }

private:
    float _currentTime = 0;
    Ref<Transform> _hand;
    std::function<void()> _callback;
};

} // namespace vx
