/*
 * Routes a body's motion calls either to Bullet or to plain fields, depending on whether it is in
 * a PhysicsWorld, which onEnable joins and onDisable leaves. Outside, velocities live in the
 * members and the pose in the transform; inside, both are read from the Bullet body. Changes to
 * mass, gravity, kinematic state and constraints are stored, then reported through bodyChanged,
 * while forces, torques and move targets wait in BodyState for the next step. addForce, addTorque
 * and worldCenterOfMass call flushDirty first, so that they work on rebuilt mass data.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/PhysicsState.h"

#include <algorithm>
#include <cmath>

namespace vx {

using detail::toBt;
using detail::toVx;

namespace {
// Smallest mass a dynamic body takes; zero would make Bullet treat it as static.
constexpr float MinMass = 1e-7f;
} // namespace

// Either pointer may be null outside a world, so state_ is used only behind this check.
bool Rigidbody::simulated() const {
    return state_ && state_->world;
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (simulated()) state_->world->removeBody(*this);
}

// Zero and negative masses become 1e-7, NaN and infinity become 1, so the division by mass_ in
// addForce stays defined.
void Rigidbody::setMass(float mass) {
    mass_ = std::isfinite(mass) ? std::max(mass, MinMass) : 1.0f;
    if (simulated()) state_->world->bodyChanged(*this);
}

// NaN becomes 0 just as negatives do, because std::max returns its first argument when the
// comparison is false.
void Rigidbody::setDrag(float drag) {
    drag_ = std::max(0.0f, drag);
}
void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = std::max(0.0f, drag);
}

void Rigidbody::setUseGravity(bool use) {
    if (use == useGravity_) return;
    useGravity_ = use;
    if (simulated()) state_->world->bodyChanged(*this);
}

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    if (simulated()) state_->world->bodyChanged(*this);
}

void Rigidbody::setConstraints(uint32_t constraints) {
    constraints_ = constraints & FreezeAll;
    if (simulated()) state_->world->bodyChanged(*this);
}

// Touches only the three rotation bits: FreezePositionX (2) becomes 114 when frozen and 2 again
// when released.
void Rigidbody::setFreezeRotation(bool freeze) {
    setConstraints(freeze ? constraints_ | FreezeRotation : constraints_ & ~FreezeRotation);
}

Vector3 Rigidbody::velocity() const {
    return simulated() ? toVx(state_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(Vector3 v) {
    velocity_ = v;
    if (simulated() && !isKinematic_) {
        // Bullet's factors only filter forces: a frozen axis must not take velocity either.
        state_->body->setLinearVelocity(toBt(v) * state_->body->getLinearFactor());
        // Bullet does not move a sleeping body, so the new velocity would have no effect without
        // waking it.
        state_->body->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    return simulated() ? toVx(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vector3 w) {
    angularVelocity_ = w;
    if (simulated() && !isKinematic_) {
        state_->body->setAngularVelocity(toBt(w) * state_->body->getAngularFactor());
        state_->body->activate(true);
    }
}

// Adds angular velocity cross offset to the linear velocity. Outside the world the offset starts
// at the transform's position, inside at the centre of mass, and both are in world axes.
Vector3 Rigidbody::getPointVelocity(Vector3 p) const {
    if (!simulated())
        return velocity_ + Vector3::cross(angularVelocity_, p - transform().position());
    const btRigidBody& rb = *state_->body;
    return toVx(rb.getVelocityInLocalPoint(toBt(p) - rb.getCenterOfMassPosition()));
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (!simulated()) return transform().position();
    // A pending rebuild can shift the centre, so it is applied before the read.
    state_->world->impl_->flushDirty();
    return toVx(state_->body->getCenterOfMassPosition());
}

// The Bullet body sits at the centre of mass and objectPose() shifts back by com: with com (0, 1,
// 0) and an unrotated body at height 5, the object is at height 4.
Vector3 Rigidbody::position() const {
    return simulated() ? toVx(state_->objectPose().getOrigin()) : transform().position();
}

Quaternion Rigidbody::rotation() const {
    return simulated() ? toVx(state_->objectPose().getRotation()) : transform().rotation();
}

// The transform is written first because teleport takes the pose from it.
void Rigidbody::setPosition(Vector3 p) {
    transform().setPosition(p);
    if (simulated()) state_->world->impl_->teleport(*this);
}

void Rigidbody::setRotation(Quaternion q) {
    transform().setRotation(q);
    if (simulated()) state_->world->impl_->teleport(*this);
}

void Rigidbody::movePosition(Vector3 p) {
    if (!simulated()) {
        transform().setPosition(p);
        return;
    }
    state_->hasMovePosition = true;
    state_->movePosition = p;
}

void Rigidbody::moveRotation(Quaternion q) {
    if (!simulated()) {
        transform().setRotation(q);
        return;
    }
    state_->hasMoveRotation = true;
    state_->moveRotation = q.normalized();
}

// Force and Acceleration add up in state_->force until the step, whereas the other two modes
// change the velocity at once. Outside the world the first two are dropped.
void Rigidbody::addForce(Vector3 force, ForceMode mode) {
    if (isKinematic_) return;
    if (!simulated()) {
        // Outside the simulation only the immediate modes mean anything.
        if (mode == ForceMode::Impulse) velocity_ += force / mass_;
        if (mode == ForceMode::VelocityChange) velocity_ += force;
        return;
    }
    // Impulses read Bullet's mass data, which a pending rebuild would still replace.
    state_->world->impl_->flushDirty();
    btRigidBody& rb = *state_->body;
    switch (mode) {
    case ForceMode::Force:
        state_->force += toBt(force);
        break;
    case ForceMode::Acceleration:
        state_->force += toBt(force * mass_);
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(toBt(force));
        break;
    case ForceMode::VelocityChange:
        // Bullet divides an impulse by the mass, so it is multiplied in first: mass 2 and a change
        // of 3 give impulse 6, and 6 / 2 adds 3.
        rb.applyCentralImpulse(toBt(force * mass_));
        break;
    }
    rb.activate(true);
}

void Rigidbody::addRelativeForce(Vector3 localForce, ForceMode mode) {
    addForce(rotation() * localForce, mode);
}

void Rigidbody::addTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic_ || !simulated()) return;
    state_->world->impl_->flushDirty();
    btRigidBody& rb = *state_->body;
    switch (mode) {
    case ForceMode::Force:
        state_->torque += toBt(torque);
        break;
    case ForceMode::Acceleration:
        // Inertia times the wanted angular acceleration.
        state_->torque += rb.getInvInertiaTensorWorld().inverse() * toBt(torque);
        break;
    case ForceMode::Impulse:
        rb.applyTorqueImpulse(toBt(torque));
        break;
    case ForceMode::VelocityChange:
        // The velocity is set directly, so the angular factor must be applied here to keep frozen
        // axes from turning.
        rb.setAngularVelocity(rb.getAngularVelocity() + toBt(torque) * rb.getAngularFactor());
        break;
    }
    rb.activate(true);
}

// The push becomes a central force plus the torque of its lever arm. With mass 2, an Acceleration
// of 3 at right angles to an arm of 1 becomes Force 6 and torque 6.
void Rigidbody::addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
    if (isKinematic_ || !simulated()) return;
    // The mass-free modes become their massed forms so one push drives both motions.
    ForceMode m = mode;
    Vector3 f = force;
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        m = mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse;
        f = force * mass_;
    }
    addForce(f, m);
    addTorque(Vector3::cross(worldPoint - worldCenterOfMass(), f), m);
}

bool Rigidbody::isSleeping() const {
    return simulated() && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    if (!simulated() || isKinematic_) return;
    btRigidBody& rb = *state_->body;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    // Forced, because setActivationState would leave a body in the DISABLE_DEACTIVATION state
    // unchanged.
    rb.forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    if (simulated() && !isKinematic_) state_->body->activate(true);
}

void Rigidbody::onEnable() {
    PhysicsWorld::of(engine()).addBody(*this);
}

void Rigidbody::onDisable() {
    if (simulated()) state_->world->removeBody(*this);
}

VX_COMPONENT(Rigidbody) {
    t.property("mass", &Rigidbody::mass, &Rigidbody::setMass);
    t.property("drag", &Rigidbody::drag, &Rigidbody::setDrag);
    t.property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::setAngularDrag);
    t.property("useGravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity);
    t.property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setKinematic);
    t.property("constraints", &Rigidbody::constraints, &Rigidbody::setConstraints);
    t.property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity);
    t.property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity);
}

} // namespace vx
