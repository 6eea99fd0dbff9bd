#pragma once

#include "platform/core/Vector.h"

namespace vx {

class ConfigurableJoint;
class Rigidbody;

// The joint set-up the chain components share: one configurable joint per pair of bodies,
// holding two points together.
namespace joint_pinning {

// Destroys (at once) the first configurable joint on body's object that is connected to
// connectTo, then adds a new one there: running a command again replaces its joints.
ConfigurableJoint& replaceJoint(Rigidbody& body, Rigidbody& connectTo);

// Connects joint to connectTo with explicit anchors (no automatic connected anchor) and
// locks its linear motion on all three axes; angular motions stay as they are.
void pin(ConfigurableJoint& joint, Rigidbody& connectTo, Vector3 anchor, Vector3 connectedAnchor);

} // namespace joint_pinning
} // namespace vx
