/*
 * Turns the object each frame tick by speed times the scaled delta time, so speed 90 and a 0.5 s
 * frame add 45 degrees.
 */
#include "camera/AutoRotation.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

namespace vx {

void AutoRotation::onUpdate() {
    transform().rotate(axis, speed * engine().time().deltaTime(),
                       worldSpace ? Space::World : Space::Self);
}

VX_COMPONENT(AutoRotation) {
    t.field("axis", &AutoRotation::axis);
    t.field("speed", &AutoRotation::speed);
    t.field("worldSpace", &AutoRotation::worldSpace);
}

} // namespace vx
