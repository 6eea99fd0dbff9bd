/*
 * Closes the fraction smooth of the gap to target on the enabled axes; a disabled axis keeps its
 * coordinate. With smooth 0.5, x goes from 0 toward a goal of 8 as 4, then 6.
 */
#include "camera/MySmoothFollow.h"

#include "platform/assets/Registry.h"

namespace vx {

void MySmoothFollow::onUpdate() {
    Transform* to = target.get();
    if (!to) return;
    Transform& self = transform();
    Vector3 p = self.position();
    const Vector3 goal = to->position();
    if (x) p.x += (goal.x - p.x) * smooth;
    if (y) p.y += (goal.y - p.y) * smooth;
    if (z) p.z += (goal.z - p.z) * smooth;
    self.setPosition(p);
}

VX_COMPONENT(MySmoothFollow) {
    t.field("target", &MySmoothFollow::target);
    t.field("smooth", &MySmoothFollow::smooth);
    t.field("x", &MySmoothFollow::x);
    t.field("y", &MySmoothFollow::y);
    t.field("z", &MySmoothFollow::z);
}

} // namespace vx
