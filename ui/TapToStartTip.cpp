#include "ui/TapToStartTip.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "util/Utils.h"

namespace vx {

VX_COMPONENT(TapToStartTip) {
    t.field("hasTouched", &TouchTip::hasTouched);
}

VX_COMPONENT(SlideTip) {
    t.field("hasTouched", &TouchTip::hasTouched);
}

void TouchTip::onUpdate() {
    if (!engine().input().getMouseButtonDown(0) || Utils::IsPointerOverGameObject()) return;
    hasTouched = true;
    // A copy: the callback may replace itself or destroy the hint.
    std::function<void()> cb = _callback;
    gameObject().setActive(false);
    if (cb) cb();
}

} // namespace vx
