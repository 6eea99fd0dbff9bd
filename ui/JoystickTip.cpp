#include "ui/JoystickTip.h"

#include "paths/XLinePath.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"

#include <cmath>

namespace vx {

VX_COMPONENT(JoystickTip) {
    t.field("path", &JoystickTip::path);
    t.field("duration", &JoystickTip::duration);
}

void JoystickTip::onStart() {
    _hand = transform().find("hand");
}

void JoystickTip::onUpdate() {
    // A modulo by zero would make the time, and the hand's position, NaN.
    _currentTime =
        duration > 0 ? std::fmod(_currentTime + engine().time().deltaTime(), duration) : 0.0f;
    XLinePath* line = path.get();
    Transform* hand = _hand.get();
    if (line && hand) {
        // A path on an inactive object never had its first frame.
        line->init();
        const float fraction = duration > 0 ? _currentTime / duration : 0.0f;
        hand->setLocalPosition(line->calculatePosition(fraction, Vector3::zero()));
    }
    if (!engine().input().getMouseButtonDown(0)) return;
    if (EventSystem* events = EventSystem::current(); events && events->isPointerOverGameObject())
        return;
    std::function<void()> cb = _callback;
    gameObject().setActive(false);
    if (cb) cb();
}

} // namespace vx
