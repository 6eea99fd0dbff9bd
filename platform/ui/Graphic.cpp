/*
 * Looks up the rect transform and canvas behind a UI element and tests screen points against its
 * rectangle through RectConversion.
 */
#include "platform/ui/Graphic.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectConversion.h"

namespace vx {

RectTransform* Graphic::rectTransform() const {
    // isRect() is what makes the static_cast valid; a plain Transform gives null, which raycast()
    // turns into a miss.
    Transform& t = transform();
    return t.isRect() ? static_cast<RectTransform*>(&t) : nullptr;
}

Canvas* Graphic::canvas() const {
    return gameObject().getComponentInParent<Canvas>(true);
}

bool Graphic::raycast(Vector2 screen, const Camera* eventCamera) const {
    const RectTransform* rt = rectTransform();
    return rt && RectConversion::rectangleContainsScreenPoint(*rt, screen, eventCamera);
}

VX_COMPONENT(Graphic) {
    t.property("color", &Graphic::color, &Graphic::setColor);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

} // namespace vx
