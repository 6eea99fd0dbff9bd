/*
 * Keeps a joint's settings and tells the physics world when they change; the simulation constraint
 * lives in state_ and is set up by the world. Setters store their value and call changed(), which
 * does nothing while the joint is in no world, so a joint can be configured before it is enabled.
 * Enabling adds it to the world, and disabling or destruction removes it. The property table goes
 * through the same setters, so edits made by name notify the world too.
 */
#include "platform/physics/ConfigurableJoint.h"

#include "platform/assets/Registry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/PhysicsState.h"

namespace vx {

VX_ENUM(JointMotion, {{"Locked", JointMotion::Locked},
                      {"Limited", JointMotion::Limited},
                      {"Free", JointMotion::Free}})

ConfigurableJoint::ConfigurableJoint() = default;

ConfigurableJoint::~ConfigurableJoint() {
    if (state_ && state_->world) state_->world->removeJoint(*this);
}

void ConfigurableJoint::changed() {
    if (state_ && state_->world) state_->world->jointChanged(*this);
}

void ConfigurableJoint::setConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    // Kept apart from the handle, which goes empty once the body is destroyed: the flag still
    // tells "body lost" from "no body wanted". Passing null clears it, and the joint then pins to
    // the world.
    connectedBodySet_ = body != nullptr;
    changed();
}

void ConfigurableJoint::setAnchorPoint(Vector3 a) {
    anchor_ = a;
    changed();
}

void ConfigurableJoint::setConnectedAnchor(Vector3 a) {
    connectedAnchor_ = a;
    changed();
}

void ConfigurableJoint::setAutoConfigureConnectedAnchor(bool on) {
    autoConfigure_ = on;
    changed();
}

void ConfigurableJoint::setAxis(Vector3 a) {
    axis_ = a;
    changed();
}

void ConfigurableJoint::setSecondaryAxis(Vector3 a) {
    secondaryAxis_ = a;
    changed();
}

void ConfigurableJoint::setLinear(int axis, JointMotion m) {
    // The index is used as given and must be 0, 1 or 2; the public per-axis setters pass fixed
    // values.
    linear_[axis] = m;
    changed();
}

void ConfigurableJoint::setAngular(int axis, JointMotion m) {
    angular_[axis] = m;
    changed();
}

void ConfigurableJoint::setLinearLimit(float limit) {
    linearLimit_ = limit;
    changed();
}

void ConfigurableJoint::setAngularXLimits(float low, float high) {
    // Both stops change under a single notice to the world.
    lowAngularX_ = low;
    highAngularX_ = high;
    changed();
}

void ConfigurableJoint::setAngularYLimit(float limit) {
    angularY_ = limit;
    changed();
}

void ConfigurableJoint::setAngularZLimit(float limit) {
    angularZ_ = limit;
    changed();
}

void ConfigurableJoint::setEnableCollision(bool on) {
    enableCollision_ = on;
    changed();
}

bool ConfigurableJoint::isConnected() const {
    if (!state_ || !state_->world) return false;
    // Pending changes are applied before answering, as the next step would.
    state_->world->impl_->flushDirty();
    // Joints come after flushDirty(), so they are set up against bodies that are already up to
    // date.
    state_->world->impl_->flushJoints();
    // Being in the world is not enough: a joint whose connected body is gone stays there without a
    // constraint, and the answer is false.
    return state_->constraint != nullptr;
}

void ConfigurableJoint::onEnable() {
    PhysicsWorld::of(engine()).addJoint(*this);
}

void ConfigurableJoint::onDisable() {
    if (state_ && state_->world) state_->world->removeJoint(*this);
}

VX_COMPONENT(ConfigurableJoint) {
    // Read as a handle, written through the pointer setter so that connectedBodySet_ follows. An
    // empty handle arrives as null and means no connected body.
    t.property("connectedBody", &ConfigurableJoint::connectedBodyRef,
               [](ConfigurableJoint& j, const Ref<Rigidbody>& r) { j.setConnectedBody(r.get()); });
    t.property("anchor", &ConfigurableJoint::anchorPoint, &ConfigurableJoint::setAnchorPoint);
    t.property("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor,
               &ConfigurableJoint::setAutoConfigureConnectedAnchor);
    t.property("connectedAnchor", &ConfigurableJoint::connectedAnchor,
               &ConfigurableJoint::setConnectedAnchor);
    t.property("axis", &ConfigurableJoint::axis, &ConfigurableJoint::setAxis);
    t.property("secondaryAxis", &ConfigurableJoint::secondaryAxis,
               &ConfigurableJoint::setSecondaryAxis);
    t.property("xMotion", &ConfigurableJoint::xMotion, &ConfigurableJoint::setXMotion);
    t.property("yMotion", &ConfigurableJoint::yMotion, &ConfigurableJoint::setYMotion);
    t.property("zMotion", &ConfigurableJoint::zMotion, &ConfigurableJoint::setZMotion);
    t.property("angularXMotion", &ConfigurableJoint::angularXMotion,
               &ConfigurableJoint::setAngularXMotion);
    t.property("angularYMotion", &ConfigurableJoint::angularYMotion,
               &ConfigurableJoint::setAngularYMotion);
    t.property("angularZMotion", &ConfigurableJoint::angularZMotion,
               &ConfigurableJoint::setAngularZMotion);
    t.property("linearLimit", &ConfigurableJoint::linearLimit, &ConfigurableJoint::setLinearLimit);
    // Each stop is its own property, but the setter takes both, so the other stop's present value
    // is passed along. Setting low to -30 while high is 45 calls setAngularXLimits(-30, 45).
    t.property(
        "lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit,
        [](ConfigurableJoint& j, float v) { j.setAngularXLimits(v, j.highAngularXLimit()); });
    t.property("highAngularXLimit", &ConfigurableJoint::highAngularXLimit,
               [](ConfigurableJoint& j, float v) { j.setAngularXLimits(j.lowAngularXLimit(), v); });
    t.property("angularYLimit", &ConfigurableJoint::angularYLimit,
               &ConfigurableJoint::setAngularYLimit);
    t.property("angularZLimit", &ConfigurableJoint::angularZLimit,
               &ConfigurableJoint::setAngularZLimit);
    t.property("enableCollision", &ConfigurableJoint::enableCollision,
               &ConfigurableJoint::setEnableCollision);
}

} // namespace vx
