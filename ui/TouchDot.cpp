/*
 * Turns the pointer into a stick offset. The press stores its point in this object's rect, the
 * held button moves the dot and measures from that point, and the release zeroes the offset.
 */
#include "ui/TouchDot.h"

#include "platform/assets/Registry.h"
#include "ui/HintPointer.h"

namespace vx {

VX_COMPONENT(TouchDot) {
    t.field("circle", &TouchDot::circle);
    t.field("dot", &TouchDot::dot);
}

void TouchDot::onStart() {
    setShown(circle, false);
    setShown(dot, false);
}

void TouchDot::onUpdate() {
    const Input& in = engine().input();
    if (in.getMouseButtonDown(0) && !Utils::IsPointerOverGameObject()) {
        const Vector2 p = pointerInOwnRect(*this);
        _touchDown = {p.x, p.y, 0};
        if (RectTransform* c = circle.get()) c->setLocalPosition(_touchDown);
        setShown(circle, true);
        setShown(dot, true);
    }
    if (in.getMouseButtonUp(0)) {
        setShown(circle, false);
        setShown(dot, false);
        _direction = Vector3::zero();
    }
    RectTransform* d = dot.get();
    // An active dot marks a press that began off the UI; dragging from a UI element leaves it
    // hidden and the offset zero.
    if (in.getMouseButton(0) && d && d->gameObject().activeSelf()) {
        const Vector2 p = pointerInOwnRect(*this);
        d->setLocalPosition({p.x, p.y, 0});
        _direction = {p.x - _touchDown.x, p.y - _touchDown.y, 0};
    }
}

} // namespace vx
