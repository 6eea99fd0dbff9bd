// The core's component types, registered here because the core cannot depend on this module.
#include "platform/assets/Registry.h"
#include "platform/core/RectTransform.h"

namespace vx {

VX_COMPONENT(Transform) {
    t.property("position", &Transform::localPosition, &Transform::setLocalPosition);
    t.property("rotation", &Transform::localRotation, &Transform::setLocalRotation);
    t.property("scale", &Transform::localScale, &Transform::setLocalScale);
}

// Anchors, pivot and size come before the anchored position, which is measured from them; the
// depth ("z") is the one part of the local position the anchored position leaves free.
VX_COMPONENT(RectTransform) {
    t.property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin);
    t.property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax);
    t.property("pivot", &RectTransform::pivot, &RectTransform::setPivot);
    t.property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta);
    t.property("anchoredPosition", &RectTransform::anchoredPosition,
               &RectTransform::setAnchoredPosition);
    t.property(
        "z", [](const RectTransform& r) { return r.anchoredPosition3D().z; },
        [](RectTransform& r, float z) {
            Vector2 a = r.anchoredPosition();
            r.setAnchoredPosition3D({a.x, a.y, z});
        });
    t.property("rotation", &Transform::localRotation, &Transform::setLocalRotation);
    t.property("scale", &Transform::localScale, &Transform::setLocalScale);
}

} // namespace vx
