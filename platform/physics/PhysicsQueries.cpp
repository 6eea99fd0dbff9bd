// Ray, sphere and overlap queries against the world's colliders.

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/PhysicsState.h"
#include "platform/physics/detail/RayCast.h"

#include <algorithm>
#include <cmath>

namespace vx {

using detail::ObjectTag;
using detail::tagOf;
using detail::toBt;
using detail::toVx;
using detail::WorldImpl;

namespace {

// Decides per collider: its layer's bit must be set in the mask, and triggers pass only if asked
// for. Layer 3 needs mask bit 8; a mask of 0 accepts nothing. The & 31 keeps the shift within 32
// bits.
struct QueryFilter {
    uint32_t mask;
    bool triggers;
    bool accepts(const Collider& c) const {
        return (mask & (1u << (c.gameObject().layer() & 31))) && (triggers || !c.isTrigger());
    }
};

// Objects that stand for a single collider are judged before any shape test; a body's
// compound is judged per part as its hits come in.
bool objectMayPass(const btBroadphaseProxy* proxy, const QueryFilter& f) {
    const ObjectTag* tag = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!tag) return false;
    // A body passes here unjudged, because its parts may differ in layer and trigger state. Each
    // callback therefore has to run the filter again on the collider it resolves.
    return tag->collider ? f.accepts(*tag->collider) : true;
}

// Bullet reports a compound's part in the triangle slot (its shape part is -1) and a mesh's
// triangle there too; a body's shapes are never meshes, so the tag tells them apart.
Collider* resolveHit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info,
                     int& triangle) {
    const ObjectTag* tag = tagOf(o);
    triangle = -1;
    int child = -1;
    // Index 2 on a body means child 2 and no triangle; index 7 on a collider's own object means
    // triangle 7 and no child. Without shape info both stay -1.
    if (info) {
        if (tag && tag->body)
            child = info->m_triangleIndex;
        else
            triangle = info->m_triangleIndex;
    }
    return WorldImpl::colliderOf(tag, child);
}

// One hit before conversion: the fraction is along the whole cast and the normal is in world
// space. Only sweeps fill point; for rays toHit derives it from the fraction.
struct RawHit {
    Collider* collider = nullptr;
    int triangle = -1;
    float fraction = 1;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};

// Keeps the nearest accepted hit. Bullet clips the ray to m_closestHitFraction, so lowering it
// spares tests of anything farther away.
struct ClosestRay final : btCollisionWorld::RayResultCallback {
    explicit ClosestRay(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayPass(proxy, filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int triangle;
        Collider* c = resolveHit(r.m_collisionObject, r.m_localShapeInfo, triangle);
        // A refused hit leaves the fraction alone, so a filtered collider never hides one behind
        // it. On equal fractions the first hit stays, and one at fraction 1, the very end, is not
        // taken.
        if (!c || !filter.accepts(*c) || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best.collider = c;
        best.triangle = triangle;
        best.fraction = r.m_hitFraction;
        // Bullet may deliver the normal in the object's space; rotating it by the object's basis
        // brings it to world space.
        best.normal = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    QueryFilter filter;
    RawHit best;
};

// Collects all accepted crossings, unsorted and possibly several per collider; raycastAll sorts
// them and drops repeats.
struct AllRays final : btCollisionWorld::RayResultCallback {
    explicit AllRays(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayPass(proxy, filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        RawHit h;
        h.collider = resolveHit(r.m_collisionObject, r.m_localShapeInfo, h.triangle);
        if (!h.collider || !filter.accepts(*h.collider)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        h.fraction = r.m_hitFraction;
        h.normal = normalInWorld
                       ? r.m_hitNormalLocal
                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back(h);
        // Keep the ray whole: every crossing counts.
        return m_closestHitFraction;
    }
    QueryFilter filter;
    std::vector<RawHit> hits;
};

// The counterpart of ClosestRay for a moving convex shape; the fraction measures the travel of the
// shape's centre.
struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    explicit ClosestSweep(QueryFilter f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayPass(proxy, filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int triangle;
        Collider* c = resolveHit(r.m_hitCollisionObject, r.m_localShapeInfo, triangle);
        if (!c || !filter.accepts(*c) || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        best.collider = c;
        best.triangle = triangle;
        best.fraction = r.m_hitFraction;
        // Despite its name this point is in world space in Bullet's sweeps, so unlike the normal
        // it needs no conversion.
        best.point = r.m_hitPointLocal;
        best.normal = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    QueryFilter filter;
    RawHit best;
};

// Gathers the colliders that touch the probe object. Several contact points may name the same
// collider, which is listed once.
struct Overlaps final : btCollisionWorld::ContactResultCallback {
    Overlaps(QueryFilter f, const btCollisionObject* p) : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectMayPass(proxy, filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet also reports points that are near but still apart; a positive distance is a gap,
        // not an overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe may come as either object of the pair. The child index has to be taken from
        // the other side, or it would pick the wrong part of a body.
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other = (probeFirst ? w1 : w0)->getCollisionObject();
        const ObjectTag* tag = tagOf(other);
        Collider* c = WorldImpl::colliderOf(tag, tag && tag->body ? (probeFirst ? i1 : i0) : -1);
        if (c && filter.accepts(*c) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
    QueryFilter filter;
    const btCollisionObject* probe;
    std::vector<Collider*> found;
};

// Needs a collider in raw and the same length the cast was made with: fraction 0.25 of a length of
// 40 is a distance of 10.
RaycastHit toHit(const RawHit& raw, Vector3 origin, Vector3 dir, float length) {
    RaycastHit hit;
    hit.distance = raw.fraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = toVx(raw.normal).normalized();
    hit.collider = raw.collider;
    Rigidbody* body = raw.collider->attachedRigidbody();
    hit.rigidbody = body;
    // A collider on a body reports the body's transform, otherwise its own.
    hit.transform = body ? &body->transform() : &raw.collider->transform();
    return hit;
}

} // namespace

namespace detail {

// How far a ray has to reach: its own limit, but never past the far side of everything in
// the world, which keeps float fractions of "infinite" rays precise.
float rayLength(WorldImpl& w, Vector3 origin, float maxDistance) {
    btVector3 mn, mx;
    w.broadphase.getBroadphaseAabb(mn, mx);
    const btVector3 o = toBt(origin);
    float far = 0;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 takes max x, min y and max z.
        btVector3 corner(i & 1 ? mx.x() : mn.x(), i & 2 ? mx.y() : mn.y(), i & 4 ? mx.z() : mn.z());
        far = std::max(far, (corner - o).length());
    }
    // Seen from the centre of a world box reaching 10 each way, the farthest corner is about 17.3
    // away, so an infinite ray is cut to 18.3 while a limit of 5 stays 5. The extra unit keeps the
    // far side inside the ray.
    return std::min(maxDistance, far + 1.0f);
}

} // namespace detail

namespace {

// Checks the input and writes the unit direction to dir. An infinite maxDistance is fine, since
// rayLength shortens it.
bool validRay(Vector3 origin, Vector3 direction, float maxDistance, Vector3& dir) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return false;
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(maxDistance > 0)) return false;
    dir = direction.normalized();
    return dir != Vector3::zero() && std::isfinite(dir.x) && std::isfinite(dir.y) &&
           std::isfinite(dir.z);
}

// Bullet's default convex ray test stops up to a few millimetres short on rounded shapes; the
// GJK variant lands on the surface.
unsigned rayFlags(bool hitBackfaces) {
    unsigned flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    if (!hitBackfaces) flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    return flags;
}

// An explicit choice on the call beats the world's setting; only UseGlobal falls back to it.
bool hitsTriggers(QueryTriggerInteraction q, bool global) {
    return q == QueryTriggerInteraction::UseGlobal ? global : q == QueryTriggerInteraction::Collide;
}

} // namespace

// On a miss hit is left untouched.
bool PhysicsWorld::raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction triggers) {
    Vector3 dir;
    if (!validRay(origin, direction, maxDistance, dir)) return false;
    // Bodies marked dirty get their new shape before the test. Moved transforms are not read here;
    // that is the work of syncTransforms.
    impl_->flushDirty();
    const float length = detail::rayLength(*impl_, origin, maxDistance);
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    ClosestRay cb({layerMask, hitsTriggers(triggers, queriesHitTriggers_)});
    cb.m_flags = rayFlags(queriesHitBackfaces_);
    detail::castRay(impl_->world, from, to, cb);
    if (!cb.best.collider) return false;
    hit = toHit(cb.best, origin, dir, length);
    WorldImpl::addSurfaceData(hit, cb.best.triangle);
    return true;
}

bool PhysicsWorld::raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
    RaycastHit ignored;
    return raycast(origin, direction, ignored, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vector3 origin, Vector3 direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    Vector3 dir;
    if (!validRay(origin, direction, maxDistance, dir)) return out;
    impl_->flushDirty();
    const float length = detail::rayLength(*impl_, origin, maxDistance);
    AllRays cb({layerMask, hitsTriggers(triggers, queriesHitTriggers_)});
    cb.m_flags = rayFlags(queriesHitBackfaces_);
    detail::castRay(impl_->world, toBt(origin), toBt(origin + dir * length), cb);
    // A mesh reports every triangle it crosses; a collider counts once, where the ray enters.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
    // With the hits sorted, the first one per collider is its entry. Crossings A 0.2, B 0.3, A 0.5
    // give A at 0.2 and B at 0.3, so the result runs from near to far.
    std::vector<const Collider*> seen;
    for (const RawHit& raw : cb.hits) {
        if (std::find(seen.begin(), seen.end(), raw.collider) != seen.end()) continue;
        seen.push_back(raw.collider);
        out.push_back(toHit(raw, origin, dir, length));
        WorldImpl::addSurfaceData(out.back(), raw.triangle);
    }
    return out;
}

// Sweeps a sphere along the ray. A radius that is zero, negative, NaN or infinite finds nothing.
bool PhysicsWorld::sphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask,
                              QueryTriggerInteraction triggers) {
    Vector3 dir;
    if (!(radius > 0) || !std::isfinite(radius) || !validRay(origin, direction, maxDistance, dir))
        return false;
    impl_->flushDirty();
    const float length = detail::rayLength(*impl_, origin, maxDistance) + radius;
    btSphereShape sphere(radius);
    const btTransform from = detail::pose(origin, Quaternion::identity());
    const btTransform to = detail::pose(origin + dir * length, Quaternion::identity());
    ClosestSweep cb({layerMask, hitsTriggers(triggers, queriesHitTriggers_)});
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    // Fraction 0 means the sphere touched something where it started; that counts as no hit.
    if (!cb.best.collider || cb.best.fraction <= 0) return false;
    hit = toHit(cb.best, origin, dir, length);
    // toHit gave the centre's position on impact, so the contact point replaces it. Radius 0.5
    // moving toward a wall 5 away gives distance 4.5 and a point at 5.
    hit.point = toVx(cb.best.point);
    return true;
}

// Tests a temporary object that is never added to the world. The result comes in the order Bullet
// reports contacts, not by distance.
std::vector<Ref<Collider>> PhysicsWorld::overlapSphere(Vector3 center, float radius,
                                                       uint32_t layerMask,
                                                       QueryTriggerInteraction triggers) {
    std::vector<Ref<Collider>> out;
    if (!(radius > 0) || !std::isfinite(radius)) return out;
    impl_->flushDirty();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(detail::pose(center, Quaternion::identity()));
    // The callback needs the probe's address to tell it from the object on the other side.
    Overlaps cb({layerMask, hitsTriggers(triggers, queriesHitTriggers_)}, &probe);
    impl_->world.contactTest(&probe, cb);
    out.reserve(cb.found.size());
    for (Collider* c : cb.found)
        out.emplace_back(c);
    return out;
}

} // namespace vx
