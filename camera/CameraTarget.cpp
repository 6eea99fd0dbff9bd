/*
 * Moves the object part of the way to target on each frame tick and blends the rotation only when
 * smoothRotation is positive; without a target the pose stays. With smoothx 0.25 and a gap of 8,
 * two frames move 2, then 1.5.
 */
#include "camera/CameraTarget.h"

#include "platform/assets/Registry.h"

namespace vx {

void CameraTarget::onUpdate() {
    Transform* to = target.get();
    if (!to) return;
    Transform& self = transform();
    Vector3 p = self.position();
    const Vector3 goal = to->position();
    p.x += (goal.x - p.x) * smoothx;
    p.y += (goal.y - p.y) * smoothy;
    p.z += (goal.z - p.z) * smoothz;
    self.setPosition(p);
    if (smoothRotation > 0)
        self.setRotation(Quaternion::lerp(self.rotation(), to->rotation(), smoothRotation));
}

VX_COMPONENT(CameraTarget) {
    t.field("target", &CameraTarget::target);
    t.field("smoothx", &CameraTarget::smoothx);
    t.field("smoothy", &CameraTarget::smoothy);
    t.field("smoothz", &CameraTarget::smoothz);
    t.field("smoothRotation", &CameraTarget::smoothRotation);
}

} // namespace vx
