/*
 * Converts the pointer's screen position into a point of the parent's rectangle and anchors the
 * element there. The rect checks must precede both static casts, which are valid only for rect
 * transforms.
 */
#include "camera/MouseFollower.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/RectTransform.h"
#include "util/Utils.h"

namespace vx {

void MouseFollower::onUpdate() {
    Transform& self = transform();
    Transform* parent = self.parent();
    if (!self.isRect() || !parent || !parent->isRect()) return;
    const Vector2 local = Utils::ScreenPtToRectPoint(engine().input().mousePosition(),
                                                     static_cast<RectTransform*>(parent));
    static_cast<RectTransform&>(self).setAnchoredPosition(local);
}

VX_COMPONENT(MouseFollower) {}

} // namespace vx
