/*
 * Turns the place where this object stands into a joint between two bodies: the command checks
 * both references, obtains the joint on r1, then pins it.
 */
#include "gameplay/ChainJoint.h"

#include "gameplay/JointPinning.h"
#include "platform/assets/Registry.h"
#include "platform/core/Transform.h"
#include "platform/physics/ConfigurableJoint.h"

namespace vx {

void ChainJoint::onCreateJoins() {
    createJoints();
}

void ChainJoint::createJoints() {
    Rigidbody* a = r1.get();
    if (!a || !r2) return;
    ConfigJoint(findConfigerableJoint(*a, *r2));
}

void ChainJoint::ConfigJoint(ConfigurableJoint& j) {
    const Vector3 at = transform().position();
    // One world point becomes a local anchor in each body, so the bodies keep their present
    // arrangement.
    joint_pinning::pin(j, *r2, r1->transform().inverseTransformPoint(at),
                       r2->transform().inverseTransformPoint(at));
}

ConfigurableJoint& ChainJoint::findConfigerableJoint(Rigidbody& joint, Rigidbody& connectBody) {
    return joint_pinning::replaceJoint(joint, connectBody);
}

VX_COMPONENT(ChainJoint) {
    t.field("r1", &ChainJoint::r1);
    t.field("r2", &ChainJoint::r2);
}

} // namespace vx
