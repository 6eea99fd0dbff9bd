// One physics step: poses in from the transforms, Bullet's step, poses out, contacts gathered.

#include "platform/core/GameObject.h"
#include "platform/physics/detail/PhysicsState.h"

#include <algorithm>
#include <cmath>

namespace vx {

using detail::WorldImpl;

namespace detail {

namespace {

// Relative tolerance for scales above 1, absolute below: 100 may drift by 0.001, while 0.5 may
// drift by 0.00001.
bool scaleChanged(Vector3 a, Vector3 b) {
    // Scales are read back from rotated matrices: rounding alone must not rebuild shapes.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::fabs(b[i]))) return true;
    return false;
}

bool poseChanged(const btTransform& a, const btTransform& b) {
    // length2 is squared, so 1e-10 stands for a move of 1e-5 units; the angle is in radians.
    return (a.getOrigin() - b.getOrigin()).length2() > 1e-10f ||
           a.getRotation().angleShortestPath(b.getRotation()) > 1e-5f;
}

} // namespace

// Brings changes made on transforms and layers into Bullet. Dirty bodies are rebuilt first, so
// that the stored placements compared in the loop are current.
void WorldImpl::syncTransforms() {
    flushDirty();
    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider& c = *colliders[i];
        ColliderState& s = st(c);
        reattach(c);
        const Transform& t = c.transform();
        if (s.part) {
            // A part follows its body; only its placement on the body or its scale can change.
            const Rigidbody& b = *s.body;
            // A part on the body's own object moves with it, so only a changed scale matters and
            // the pose comparison is skipped.
            if (&t == &b.transform()) {
                if (scaleChanged(t.lossyScale(), s.shapeScale)) {
                    // Scale is baked into the shape, so the collider is taken off and attached
                    // anew instead of being moved.
                    detach(c);
                    attach(c, resolveBody(c));
                }
                continue;
            }
            if (scaleChanged(t.lossyScale(), s.shapeScale)) {
                detach(c);
                attach(c, resolveBody(c));
            } else if (!st(b).shapeDirty &&
                       poseChanged(objectPose(b.transform()).inverse() * colliderPose(c),
                                   s.inBody)) {
                // The part was moved relative to its body: the centre of mass and the compound
                // have to be worked out again. A body already dirty needs no check, as its rebuild
                // recomputes inBody anyway.
                markBodyDirty(*s.body);
            }
            continue;
        }
        if (s.filterLayer != c.gameObject().layer()) {
            world.removeCollisionObject(s.object.get());
            s.filterLayer = c.gameObject().layer();
            world.addCollisionObject(s.object.get(), groupOf(s.filterLayer), maskOf(s.filterLayer));
        }
        // The exact matrix test filters out unmoved colliders cheaply; the tolerant scale test
        // then chooses between a new shape and a plain move.
        if (placementChanged(c)) {
            if (scaleChanged(t.lossyScale(), s.shapeScale)) {
                detach(c);
                attach(c, resolveBody(c));
            } else {
                placeOwnObject(c);
            }
        }
    }
    // Rebuilds what the loop marked. rebuildBody also stores the new placement, so those bodies
    // are not teleported below.
    flushDirty();
    for (Rigidbody* b : bodies) {
        BodyState& s = st(*b);
        if (s.filterLayer != b->gameObject().layer()) readdBody(*b);
        if (placementChanged(*b)) teleport(*b);
    }
}

// Puts the body where its transform is, without sweeping through the space between. Setting the
// interpolation pose too keeps a kinematic body from gaining velocity by the jump; a dynamic one
// keeps the velocity it had.
void WorldImpl::teleport(Rigidbody& b) {
    BodyState& s = st(b);
    const btTransform p = objectPose(b.transform()) * s.comShift(1);
    s.body->setWorldTransform(p);
    s.body->setInterpolationWorldTransform(p);
    s.placed = b.transform().localToWorldMatrix();
    if (!b.isKinematic_) s.body->activate(true);
    if (s.inWorld) world.updateSingleAabb(s.body.get());
    for (Collider* f : s.followers)
        placeOwnObject(*f);
}

void WorldImpl::syncBeforeStep(float dt) {
    syncTransforms();
    for (Rigidbody* b : bodies) {
        BodyState& s = st(*b);
        btRigidBody& rb = *s.body;
        if (s.hasMovePosition || s.hasMoveRotation) {
            // Whichever half was not requested keeps its current value, so a pure move doesn't
            // turn the body.
            const btTransform now = s.objectPose();
            const Vector3 p = s.hasMovePosition ? s.movePosition : toVx(now.getOrigin());
            const Quaternion q = s.hasMoveRotation ? s.moveRotation : toVx(now.getRotation());
            const btTransform target = pose(p, q) * s.comShift(1);
            // A kinematic body keeps its previous pose as the start of the sweep, so the step
            // gives it the velocity that carries it there; a dynamic body is placed.
            rb.setWorldTransform(target);
            if (!b->isKinematic_) {
                rb.setInterpolationWorldTransform(target);
                rb.activate(true);
            }
            b->transform().setPositionAndRotation(p, q);
            // Stored right away, or the next syncTransforms would take this move for an outside
            // change and teleport the body.
            s.placed = b->transform().localToWorldMatrix();
            for (Collider* f : s.followers)
                placeOwnObject(*f);
            s.hasMovePosition = s.hasMoveRotation = false;
        }
        if (b->isKinematic_) continue;
        // Gathered forces are handed over once and cleared, so they act for a single step. The
        // body is woken, since a sleeping one would ignore them.
        if (!s.force.isZero() || !s.torque.isZero()) {
            rb.applyCentralForce(s.force);
            rb.applyTorque(s.torque);
            rb.activate(true);
            s.force = s.torque = btVector3(0, 0, 0);
        }
        if (rb.isActive()) {
            // Dividing instead of subtracting keeps drag from ever reversing the motion: dt 0.02
            // and drag 5 divide by 1.1, turning 11 into 10.
            if (b->drag_ > 0) rb.setLinearVelocity(rb.getLinearVelocity() / (1 + dt * b->drag_));
            if (b->angularDrag_ > 0)
                rb.setAngularVelocity(rb.getAngularVelocity() / (1 + dt * b->angularDrag_));
        }
        // Saved before the solver changes it: touchPair needs the speed of approach, not the speed
        // after the bounce.
        s.stepStartVelocity = rb.getLinearVelocity();
        s.wasActive = rb.isActive();
    }
    // Last, because buildJoint reads the poses of both bodies and needs them in the world.
    flushJoints();
}

// Copies the simulated poses to the transforms of dynamic bodies. Kinematic ones are left out, as
// their transforms drive them and not the reverse.
void WorldImpl::writeBackAfterStep() {
    written.clear();
    for (Rigidbody* b : bodies) {
        BodyState& s = st(*b);
        // A body that fell asleep in this step still moved in it.
        if (b->isKinematic_ || !(s.body->isActive() || s.wasActive)) continue;
        written.push_back(b);
    }
    // Parents first, so a nested body's world pose is set after its parent's.
    const bool nested = std::any_of(written.begin(), written.end(), [](Rigidbody* b) {
        return b->transform().parent() != nullptr;
    });
    if (nested)
        std::stable_sort(written.begin(), written.end(), [](Rigidbody* x, Rigidbody* y) {
            return x->transform().depth() < y->transform().depth();
        });
    for (Rigidbody* b : written) {
        const btTransform p = st(*b).objectPose();
        b->transform().setPositionAndRotation(toVx(p.getOrigin()), toVx(p.getRotation()));
    }
    // A second pass, so that the stored matrices and the followers' places are read after all
    // written transforms have their final values.
    for (Rigidbody* b : written) {
        BodyState& s = st(*b);
        s.placed = b->transform().localToWorldMatrix();
        for (Collider* f : s.followers)
            placeOwnObject(*f);
    }
    // Bullet's bounds are from before the motion; queries until the next step need new ones.
    world.updateAabbs();
}

namespace {

// syncBeforeStep saves no start velocity for kinematic bodies, so theirs is read from Bullet,
// which derives it from their motion. A collider without a body stands still.
Vector3 stepStartVelocity(const Collider& c) {
    const Rigidbody* b = c.attachedRigidbody();
    if (!b) return Vector3::zero();
    const BodyState& s = WorldImpl::st(*b);
    return toVx(b->isKinematic() ? s.body->getLinearVelocity() : s.stepStartVelocity);
}

} // namespace

namespace {

bool isCompound(const ObjectTag* t) {
    return t->body && WorldImpl::st(*t->body).compound != nullptr;
}

// The solver already pushes on points a little apart: those have begun too.
bool touching(const btManifoldPoint& p) {
    return p.getDistance() <= ContactOffset || p.getAppliedImpulse() > 0;
}

} // namespace

// Registers the touch and returns its pair, or null if the two don't count. flipped reports that
// the pair holds the colliders in the opposite order, which turns the signs of velocity and
// normal.
ContactTracker::Pair* WorldImpl::touchPair(Collider& c0, Collider& c1, bool& flipped) {
    const Rigidbody* b0 = st(c0).body;
    const Rigidbody* b1 = st(c1).body;
    if (b0 && b0 == b1) return nullptr;
    const bool trigger = c0.isTrigger() || c1.isTrigger();
    // Triggers need a body on one side; collisions a dynamic body.
    const bool counts =
        trigger ? (b0 || b1) : ((b0 && !b0->isKinematic()) || (b1 && !b1->isKinematic()));
    if (!counts) return nullptr;
    ContactTracker::Pair* pair = &contacts.touch(c0, c1, trigger, flipped);
    // Computed once per new touch: as soon as the pair has a contact point, later manifolds leave
    // the value alone.
    if (pair->fresh && !trigger && pair->contacts.empty()) {
        const Vector3 v0 = stepStartVelocity(c0), v1 = stepStartVelocity(c1);
        pair->relativeVelocity = flipped ? v0 - v1 : v1 - v0;
    }
    return pair;
}

void WorldImpl::addContact(ContactTracker::Pair& pair, bool flipped, const btManifoldPoint& p) {
    // normalWorldOnB points from body1 to body0: out of c1, toward c0.
    const Vector3 n0 = toVx(p.m_normalWorldOnB);
    const Vector3 normal = flipped ? -n0 : n0;
    ContactPoint cp;
    cp.point = toVx((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
    cp.normal = normal;
    cp.separation = p.getDistance();
    pair.contacts.push_back(cp);
    // Sums the points as vectors: impulses of 3 and 5 along the same upward normal give 8 upward.
    pair.impulse += normal * p.getAppliedImpulse();
}

// Turns Bullet's manifolds into collider pairs after the step. Manifolds can outlive their points,
// so empty ones are skipped.
void WorldImpl::collectContacts() {
    contacts.beginStep();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const ObjectTag* t0 = tagOf(m->getBody0());
        const ObjectTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) continue;
        bool flipped = false;
        if (!isCompound(t0) && !isCompound(t1)) {
            // One collider on each side: one pair for the whole manifold.
            int k = 0;
            while (k < points && !touching(m->getContactPoint(k)))
                ++k;
            if (k == points) continue;
            Collider* c0 = colliderOf(t0, -1);
            Collider* c1 = colliderOf(t1, -1);
            if (!c0 || !c1 || c0 == c1) continue;
            ContactTracker::Pair* pair = touchPair(*c0, *c1, flipped);
            // touchPair has run by now, so the touch is registered even for triggers and
            // continuing pairs; only new collisions also gather points.
            if (!pair || !pair->fresh || pair->trigger) continue;
            for (; k < points; ++k)
                if (touching(m->getContactPoint(k)))
                    addContact(*pair, flipped, m->getContactPoint(k));
            continue;
        }
        // Within a compound each point may belong to another part. Points of the same two parts in
        // a row reuse the pair and its flipped value instead of looking it up again.
        Collider* last0 = nullptr;
        Collider* last1 = nullptr;
        ContactTracker::Pair* pair = nullptr;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (!touching(p)) continue;
            Collider* c0 = colliderOf(t0, p.m_index0);
            Collider* c1 = colliderOf(t1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0 != last0 || c1 != last1) {
                last0 = c0;
                last1 = c1;
                pair = touchPair(*c0, *c1, flipped);
            }
            if (pair && pair->fresh && !pair->trigger) addContact(*pair, flipped, p);
        }
    }
}

} // namespace detail

void PhysicsWorld::simulate(float dt) {
    // The negated test also refuses NaN; a rejected dt leaves the world as it was.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    impl_->syncBeforeStep(dt);
    // Zero substeps makes Bullet take exactly one step of length dt, without its fixed-step
    // accumulator.
    impl_->world.stepSimulation(dt, 0);
    impl_->writeBackAfterStep();
    impl_->collectContacts();
}

void PhysicsWorld::syncTransforms() {
    impl_->syncTransforms();
    // Syncing may have rebuilt bodies and so marked their joints; these are renewed here, as no
    // step follows to do it.
    impl_->flushJoints();
}

} // namespace vx
