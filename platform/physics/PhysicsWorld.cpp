#include "platform/physics/PhysicsWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/detail/PhysicsState.h"

#include <algorithm>

namespace vx {

using detail::WorldImpl;

namespace detail {

namespace {
// Removes list[index] by moving the last element into its place; fix tells the moved one.
template <class T, class Fix> void swapRemove(std::vector<T*>& list, size_t index, Fix&& fix) {
    if (index >= list.size()) return;
    list[index] = list.back();
    list.pop_back();
    if (index < list.size()) fix(*list[index], index);
}

template <class T> void eraseValue(std::vector<T*>& list, const T* value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}
} // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const ObjectTag* t0 = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const ObjectTag* t1 = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!t0 || !t1) return true;
    if (!t0->movesWith && !t1->movesWith) return false;
    return t0->movesWith != t1->movesWith;
}

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o) {
    std::fill(std::begin(masks), std::end(masks), 0xFFFFFFFFu);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Only objects that moved get new bounds; the world marks the static ones it moves.
    world.setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
    // The scene normally empties the world before the engine drops its services; whatever is
    // left is detached so its components never reach back into a freed world.
    for (ConfigurableJoint* j : joints) {
        teardownJoint(*j);
        st(*j).world = nullptr;
    }
    for (Rigidbody* b : bodies) {
        BodyState& s = st(*b);
        if (s.inWorld) world.removeRigidBody(s.body.get());
        s.inWorld = false;
        s.world = nullptr;
    }
    for (Collider* c : colliders) {
        ColliderState& s = st(*c);
        if (s.object) world.removeCollisionObject(s.object.get());
        s.object.reset();
        s.world = nullptr;
        s.body = nullptr;
    }
}

Collider* WorldImpl::colliderOf(const ObjectTag* tag, int child) {
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    if (!tag->body) return nullptr;
    const BodyState& s = st(*tag->body);
    if (s.compound)
        return child >= 0 && static_cast<size_t>(child) < s.parts.size() ? s.parts[child] : nullptr;
    return s.parts.empty() ? nullptr : s.parts.front();
}

Rigidbody* WorldImpl::resolveBody(const Collider& c) const {
    if (bodyByTransform.empty()) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        auto it = bodyByTransform.find(t);
        if (it != bodyByTransform.end()) return it->second;
    }
    return nullptr;
}

void WorldImpl::addCollider(Collider& c) {
    if (!c.state_) c.state_ = std::make_unique<ColliderState>(c);
    ColliderState& s = st(c);
    if (s.world) return;
    s.world = &owner;
    s.index = colliders.size();
    colliders.push_back(&c);
    attach(c, resolveBody(c));
}

void WorldImpl::removeCollider(Collider& c) {
    if (!c.state_) return;
    ColliderState& s = st(c);
    if (!s.world) return;
    detach(c);
    swapRemove(colliders, s.index, [](Collider& moved, size_t i) { st(moved).index = i; });
    s.world = nullptr;
}

namespace {
// A collider is a shape inside its body unless it is a trigger or a non-convex mesh on a
// kinematic body (a dynamic body gets the mesh's hull instead).
bool isPart(const Collider& c, const Rigidbody* body) {
    if (!body || c.isTrigger()) return false;
    ColliderGeometry g = c.geometry();
    return !(g.kind == ColliderGeometry::Kind::Mesh && !g.convex && body->isKinematic());
}
} // namespace

void WorldImpl::attach(Collider& c, Rigidbody* body) {
    ColliderState& s = st(c);
    s.body = body;
    s.tag.movesWith = body;
    s.part = isPart(c, body);
    buildShape(c);
    if (s.part) {
        st(*body).parts.push_back(&c);
        markBodyDirty(*body);
    } else {
        addOwnObject(c);
        if (body) st(*body).followers.push_back(&c);
    }
}

void WorldImpl::detach(Collider& c) {
    ColliderState& s = st(c);
    if (s.part && s.body) {
        // Out of the simulation before its shape goes: the body still points at it.
        markBodyDirty(*s.body);
        eraseValue(st(*s.body).parts, &c);
    } else {
        removeOwnObject(c);
        if (s.body) eraseValue(st(*s.body).followers, &c);
    }
    s.part = false;
    s.body = nullptr;
    s.tag.movesWith = nullptr;
    s.shape.reset();
}

void WorldImpl::reattach(Collider& c) {
    ColliderState& s = st(c);
    Rigidbody* want = resolveBody(c);
    if (want == s.body && isPart(c, want) == s.part) return;
    detach(c);
    attach(c, want);
}

void WorldImpl::markBodyDirty(Rigidbody& b) {
    BodyState& s = st(b);
    // Constraints never outlive their body's place in the world; they are rebuilt after it.
    teardownJointsOf(b);
    if (s.inWorld) {
        world.removeRigidBody(s.body.get());
        s.inWorld = false;
    }
    // Never left pointing at a shape that may be freed before the rebuild.
    s.body->setCollisionShape(s.empty.get());
    s.compound.reset();
    if (!s.shapeDirty) {
        s.shapeDirty = true;
        dirtyBodies.push_back(&b);
    }
}

void WorldImpl::addBody(Rigidbody& b) {
    if (!b.state_) b.state_ = std::make_unique<BodyState>(b);
    BodyState& s = st(b);
    if (s.world) return;
    s.world = &owner;
    s.index = bodies.size();
    bodies.push_back(&b);
    bodyByTransform[&b.transform()] = &b;
    if (!s.body) {
        s.empty = std::make_unique<btEmptyShape>();
        btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, s.empty.get());
        s.body = std::make_unique<btRigidBody>(info);
        s.body->setUserPointer(&s.tag);
        // Rest when slower than 0.1 units/s and 0.1 rad/s for the deactivation time.
        s.body->setSleepingThresholds(0.1f, 0.1f);
    }
    s.com = btVector3(0, 0, 0);
    s.body->setWorldTransform(objectPose(b.transform()));
    s.body->setInterpolationWorldTransform(s.body->getWorldTransform());
    s.body->setLinearVelocity(toBt(b.velocity_));
    s.body->setAngularVelocity(toBt(b.angularVelocity_));
    s.body->setInterpolationLinearVelocity(toBt(b.velocity_));
    s.body->setInterpolationAngularVelocity(toBt(b.angularVelocity_));
    s.force = s.torque = btVector3(0, 0, 0);
    s.hasMovePosition = s.hasMoveRotation = false;
    s.shapeDirty = false;
    markBodyDirty(b);
    // Colliders below that now belong to this body rather than to an ancestor or to none.
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(true))
        if (c->state_ && c->state_->world == &owner) reattach(*c);
    jointsDirty = true;
}

void WorldImpl::removeBody(Rigidbody& b) {
    if (!b.state_) return;
    BodyState& s = st(b);
    if (!s.world) return;
    teardownJointsOf(b);
    if (s.inWorld) world.removeRigidBody(s.body.get());
    s.inWorld = false;
    b.velocity_ = toVx(s.body->getLinearVelocity());
    b.angularVelocity_ = toVx(s.body->getAngularVelocity());
    s.body->setCollisionShape(s.empty.get());
    s.compound.reset();
    auto it = bodyByTransform.find(&b.transform());
    if (it != bodyByTransform.end() && it->second == &b) bodyByTransform.erase(it);
    swapRemove(bodies, s.index, [](Rigidbody& moved, size_t i) { st(moved).index = i; });
    eraseValue(dirtyBodies, &b);
    s.shapeDirty = false;
    s.world = nullptr;

    // Its colliders go static or to the next body up.
    std::vector<Collider*> moving = std::move(s.parts);
    moving.insert(moving.end(), s.followers.begin(), s.followers.end());
    s.parts.clear();
    s.followers.clear();
    for (Collider* c : moving) {
        ColliderState& cs = st(*c);
        if (!cs.part) removeOwnObject(*c);
        cs.part = false;
        cs.body = nullptr;
        cs.tag.movesWith = nullptr;
        cs.shape.reset();
        attach(*c, resolveBody(*c));
    }
    jointsDirty = true;
}

void WorldImpl::addJoint(ConfigurableJoint& j) {
    if (!j.state_) j.state_ = std::make_unique<JointState>();
    JointState& s = st(j);
    if (s.world) return;
    s.world = &owner;
    s.index = joints.size();
    joints.push_back(&j);
    s.dirty = true;
    jointsDirty = true;
}

void WorldImpl::removeJoint(ConfigurableJoint& j) {
    if (!j.state_) return;
    JointState& s = st(j);
    if (!s.world) return;
    teardownJoint(j);
    swapRemove(joints, s.index, [](ConfigurableJoint& moved, size_t i) { st(moved).index = i; });
    s.world = nullptr;
}

void WorldImpl::refilterAll() {
    for (Collider* c : colliders) {
        ColliderState& s = st(*c);
        if (!s.object) continue;
        world.removeCollisionObject(s.object.get());
        s.filterLayer = c->gameObject().layer();
        world.addCollisionObject(s.object.get(), groupOf(s.filterLayer), maskOf(s.filterLayer));
    }
    for (Rigidbody* b : bodies)
        if (st(*b).inWorld) readdBody(*b);
}

} // namespace detail

// ---- the service --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine&) : impl_(std::make_unique<WorldImpl>(*this)) {
    impl_->world.setGravity(detail::toBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    return engine.getOrAddService<PhysicsWorld>(engine);
}

void PhysicsWorld::setGravity(Vector3 g) {
    gravity_ = g;
    impl_->world.setGravity(detail::toBt(g));
    // Bodies at rest would otherwise ignore the new pull until something touches them.
    for (Rigidbody* b : impl_->bodies)
        if (!b->isKinematic()) WorldImpl::st(*b).body->activate(true);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= Layers::Count || b < 0 || b >= Layers::Count) {
        Log::error("ignoreLayerCollision: layers must be 0..31, got " + std::to_string(a) +
                   " and " + std::to_string(b));
        return;
    }
    uint32_t* m = impl_->masks;
    const uint32_t before[2] = {m[a], m[b]};
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    // Existing pairs were admitted under the old matrix: every object is filtered again.
    if (before[0] != m[a] || before[1] != m[b]) impl_->refilterAll();
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= Layers::Count || b < 0 || b >= Layers::Count) return false;
    return !(impl_->masks[a] & (1u << b));
}

uint32_t PhysicsWorld::collisionMask(int layer) const {
    return layer >= 0 && layer < Layers::Count ? impl_->masks[layer] : 0;
}

int PhysicsWorld::colliderCount() const {
    return static_cast<int>(impl_->colliders.size());
}
int PhysicsWorld::bodyCount() const {
    return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::contactPairCount() const {
    return impl_->contacts.pairCount();
}

void PhysicsWorld::addCollider(Collider& c) {
    impl_->addCollider(c);
}
void PhysicsWorld::removeCollider(Collider& c) {
    impl_->removeCollider(c);
}
void PhysicsWorld::colliderDestroyed(Collider& c) {
    impl_->contacts.colliderDestroyed(c);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (!c.state_ || !c.state_->world) return;
    // A new shape or trigger flag: the old simulation object cannot be edited in place.
    impl_->detach(c);
    impl_->attach(c, impl_->resolveBody(c));
}

void PhysicsWorld::addBody(Rigidbody& b) {
    impl_->addBody(b);
}
void PhysicsWorld::removeBody(Rigidbody& b) {
    impl_->removeBody(b);
}

void PhysicsWorld::bodyChanged(Rigidbody& b) {
    if (!b.state_ || !b.state_->world) return;
    detail::BodyState& s = WorldImpl::st(b);
    // The kinematic flag decides whether a concave mesh is a part; the rest is mass data.
    std::vector<Collider*> colliders = s.parts;
    colliders.insert(colliders.end(), s.followers.begin(), s.followers.end());
    for (Collider* c : colliders)
        impl_->reattach(*c);
    if (s.shapeDirty) return;
    if (s.inWorld) {
        // Mass and flags of a body in the world change only through removal and re-adding.
        impl_->world.removeRigidBody(s.body.get());
        s.inWorld = false;
        impl_->configureBody(b);
        impl_->readdBody(b);
    }
}

void PhysicsWorld::addJoint(ConfigurableJoint& j) {
    impl_->addJoint(j);
}
void PhysicsWorld::removeJoint(ConfigurableJoint& j) {
    impl_->removeJoint(j);
}

void PhysicsWorld::jointChanged(ConfigurableJoint& j) {
    if (!j.state_ || !j.state_->world) return;
    j.state_->dirty = true;
    impl_->jointsDirty = true;
}

void PhysicsWorld::onFixedStep(Engine&, float dt) {
    simulate(dt);
}
void PhysicsWorld::onAfterFixedStep(Engine&) {
    deliverContactEvents();
}
void PhysicsWorld::deliverContactEvents() {
    impl_->contacts.dispatch();
}

void PhysicsWorld::onSceneUnloading(Scene&) {
    // The scene is being torn down: its pairs end without events.
    impl_->contacts.clear();
}

} // namespace vx
