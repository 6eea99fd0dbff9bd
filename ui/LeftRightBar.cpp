/*
 * Turns a held pointer into a value from -1 to 1 and moves the knob to match. The release is
 * handled before the drag position is applied, so the frame of the release ends at 0.
 */
#include "ui/LeftRightBar.h"

#include "platform/assets/Registry.h"
#include "ui/HintPointer.h"

#include <algorithm>

namespace vx {

VX_COMPONENT(LeftRightBar) {
    t.field("dot", &LeftRightBar::dot);
    t.field("value", &LeftRightBar::value);
}

void LeftRightBar::onUpdate() {
    const Input& in = engine().input();
    if (in.getMouseButtonDown(0) && !Utils::IsPointerOverGameObject()) _isTouching = true;
    if (in.getMouseButtonUp(0)) {
        _isTouching = false;
        setDotPosition(0);
    }
    if (_isTouching) setDotPosition(pointerInOwnRect(*this).x);
}

void LeftRightBar::setDotPosition(float x) {
    Transform& self = transform();
    const float half = self.isRect() ? static_cast<RectTransform&>(self).rect().width / 2 : 0.0f;
    // Without a width there is no range to map onto; x / 0 would be NaN or infinite.
    x = half > 0 ? std::clamp(x, -half, half) : 0.0f;
    if (RectTransform* knob = dot.get()) knob->setAnchoredPosition({x, knob->anchoredPosition().y});
    // A bar 200 wide has a half of 100: x = 250 is clamped to 100 and gives 1, x = -50 gives -0.5.
    value = half > 0 ? x / half : 0.0f;
}

} // namespace vx
