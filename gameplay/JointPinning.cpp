/*
 * Links two bodies at a chosen point of each: replaceJoint clears an old joint between them and
 * returns a new component, which pin can then connect, anchor and lock.
 */
#include "gameplay/JointPinning.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"

namespace vx::joint_pinning {

ConfigurableJoint& replaceJoint(Rigidbody& body, Rigidbody& connectTo) {
    GameObject& go = body.gameObject();
    for (ConfigurableJoint* j : go.getComponents<ConfigurableJoint>()) {
        if (j->connectedBody() == &connectTo) {
            destroyImmediate(*j);
            break;
        }
    }
    return go.addComponent<ConfigurableJoint>();
}

void pin(ConfigurableJoint& joint, Rigidbody& connectTo, Vector3 anchor, Vector3 connectedAnchor) {
    // Switched off first, so that the connected anchor set below stays as given.
    joint.setAutoConfigureConnectedAnchor(false);
    joint.setConnectedBody(&connectTo);
    joint.setAnchorPoint(anchor);
    joint.setConnectedAnchor(connectedAnchor);
    joint.setXMotion(JointMotion::Locked);
    joint.setYMotion(JointMotion::Locked);
    joint.setZMotion(JointMotion::Locked);
}

} // namespace vx::joint_pinning
