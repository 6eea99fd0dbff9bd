// Joints as Bullet constraints: built once both bodies are in the world, torn down before
// either body leaves it.

#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/physics/detail/PhysicsState.h"

namespace vx::detail {

namespace {

// The joint frame's axes in the object's local space: x = axis, y = secondary axis made
// perpendicular to it, z completing the frame.
btMatrix3x3 jointAxes(Vector3 axis, Vector3 secondary) {
    Vector3 x = axis.normalized();
    if (x == Vector3::zero()) x = Vector3::right();
    Vector3 y = Vector3::projectOnPlane(secondary, x).normalized();
    if (y == Vector3::zero()) {
        y = Vector3::projectOnPlane(Vector3::up(), x).normalized();
        if (y == Vector3::zero()) y = Vector3::projectOnPlane(Vector3::forward(), x).normalized();
    }
    const Vector3 z = Vector3::cross(x, y);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Bullet reads a lower limit above the upper one as a free axis.
void applyMotion(btGeneric6DofSpring2Constraint& c, int axis, JointMotion m, float lo, float hi) {
    switch (m) {
    case JointMotion::Locked:
        c.setLimit(axis, 0, 0);
        break;
    case JointMotion::Limited:
        c.setLimit(axis, lo, hi);
        break;
    case JointMotion::Free:
        c.setLimit(axis, 1, -1);
        break;
    }
}

} // namespace

void WorldImpl::buildJoint(ConfigurableJoint& j) {
    teardownJoint(j);
    JointState& s = st(j);
    s.dirty = false;
    Rigidbody* a = j.gameObject().getComponent<Rigidbody>();
    if (!a || !a->state_ || st(*a).world != &owner || !st(*a).inWorld) return;
    Rigidbody* b = j.connectedBody();
    if (j.connectedBodySet_ && !b) return;
    if (b == a) return;
    if (b && (!b->state_ || st(*b).world != &owner || !st(*b).inWorld)) return;

    const Transform& ta = a->transform();
    const Vector3 worldAnchor = ta.transformPoint(j.anchor_);
    if (j.autoConfigure_)
        j.connectedAnchor_ = b ? b->transform().inverseTransformPoint(worldAnchor) : worldAnchor;
    const Vector3 worldConnected =
        b ? b->transform().transformPoint(j.connectedAnchor_) : j.connectedAnchor_;

    btRigidBody& bodyA = *st(*a).body;
    btRigidBody& bodyB = b ? *st(*b).body : btTypedConstraint::getFixedBody();
    const btMatrix3x3 axesLocal = jointAxes(j.axis_, j.secondaryAxis_);
    // The joint frame's world orientation now: the rest pose the angular limits measure from.
    const btMatrix3x3 axesWorld = bodyA.getWorldTransform().getBasis() * axesLocal;
    btTransform frameA(axesLocal, bodyA.getWorldTransform().inverse() * toBt(worldAnchor));
    btTransform frameB;
    if (b) {
        const btTransform& tb = bodyB.getWorldTransform();
        frameB =
            btTransform(tb.getBasis().transpose() * axesWorld, tb.inverse() * toBt(worldConnected));
    } else {
        frameB = btTransform(axesWorld, toBt(worldConnected));
    }

    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, frameA, frameB);
    const float limit = std::fabs(j.linearLimit_);
    for (int i = 0; i < 3; ++i)
        applyMotion(*c, i, j.linear_[i], -limit, limit);
    const float rad = Mathf::Deg2Rad;
    applyMotion(*c, 3, j.angular_[0], j.lowAngularX_ * rad, j.highAngularX_ * rad);
    applyMotion(*c, 4, j.angular_[1], -std::fabs(j.angularY_) * rad, std::fabs(j.angularY_) * rad);
    applyMotion(*c, 5, j.angular_[2], -std::fabs(j.angularZ_) * rad, std::fabs(j.angularZ_) * rad);
    world.addConstraint(c.get(), !j.enableCollision_);
    bodyA.activate(true);
    if (b) bodyB.activate(true);
    s.constraint = std::move(c);
    s.a = a;
    s.b = b;
}

void WorldImpl::teardownJoint(ConfigurableJoint& j) {
    if (!j.state_) return;
    JointState& s = st(j);
    if (!s.constraint) return;
    world.removeConstraint(s.constraint.get());
    s.constraint.reset();
    s.a = s.b = nullptr;
}

void WorldImpl::teardownJointsOf(const Rigidbody& b) {
    for (ConfigurableJoint* j : joints) {
        JointState& s = st(*j);
        if (s.a == &b || s.b == &b) {
            teardownJoint(*j);
            s.dirty = true;
            jointsDirty = true;
        }
    }
}

void WorldImpl::markJointsOf(const Rigidbody& b) {
    // The body's frame may have moved to a new centre of mass: its joints' frames are stale.
    for (ConfigurableJoint* j : joints) {
        JointState& s = st(*j);
        if (s.a == &b || s.b == &b || !s.constraint) {
            s.dirty = true;
            jointsDirty = true;
        }
    }
}

void WorldImpl::flushJoints() {
    if (!jointsDirty) return;
    jointsDirty = false;
    for (ConfigurableJoint* j : joints)
        if (st(*j).dirty || !st(*j).constraint) buildJoint(*j);
}

} // namespace vx::detail
