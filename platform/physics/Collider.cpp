/*
 * Links a collider to the physics world: enabling adds it, disabling or destruction takes it out,
 * and edits in between are passed on as change notices. The link is state_ and its world pointer,
 * both checked before use, so setters also work on a collider that is in no world.
 */
#include "platform/physics/Collider.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/PhysicsState.h"

namespace vx {

using detail::WorldImpl;

Collider::Collider() = default;

Collider::~Collider() {
    if (state_ && state_->world) state_->world->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    if (state_ && state_->world) state_->world->colliderChanged(*this);
}

void Collider::geometryChanged() {
    if (state_ && state_->world) state_->world->colliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return state_ && state_->world ? state_->body : nullptr;
}

Bounds Collider::bounds() const {
    if (!state_ || !state_->world || !state_->shape) return {};
    const detail::ColliderState& s = *state_;
    btTransform where;
    // A collider with its own collision object takes its pose from there. One that is part of a
    // body has none, so its pose is the body's pose combined with the offset inBody.
    if (s.object) {
        where = s.object->getWorldTransform();
    } else {
        // Parts are placed on their body when it is rebuilt.
        s.world->impl_->flushDirty();
        const detail::BodyState& b = WorldImpl::st(*s.body);
        where = b.objectPose() * s.inBody;
    }
    btVector3 mn, mx;
    s.shape->getAabb(where, mn, mx);
    Bounds out;
    out.setMinMax(detail::toVx(mn), detail::toVx(mx));
    return out;
}

void Collider::onEnable() {
    PhysicsWorld::of(engine()).addCollider(*this);
}

void Collider::onDisable() {
    if (state_ && state_->world) state_->world->removeCollider(*this);
}

void Collider::onDestroy() {
    // This asks the engine for the world instead of going through state_, so the world also hears
    // of a collider that was removed from it earlier. The lookup may give null, and then nobody
    // needs telling.
    if (PhysicsWorld* w = engine().service<PhysicsWorld>()) w->colliderDestroyed(*this);
}

VX_COMPONENT(Collider) {
    t.property("isTrigger", &Collider::isTrigger, &Collider::setTrigger);
}

} // namespace vx
