/*
 * Casts a ray through a Bullet world, solving spheres, boxes and capsules in closed form and
 * leaving other shapes to Bullet's own test. castRay hands a Visitor to the broadphase, which
 * calls it for candidate objects; the Visitor picks the test by shape type and reports hits to the
 * caller's callback. The shape functions expect a unit direction and return a distance, which the
 * Visitor divides by the ray length to get Bullet's 0 to 1 fraction. A ray that starts inside one
 * of these three shapes does not hit it.
 */
#include "platform/physics/detail/RayCast.h"

#include <algorithm>
#include <cmath>

namespace vx::detail {

// Solves t² + 2bt + c = 0, which holds only for a unit dir. For radius 1 at the origin and a ray
// from (-3,0,0) along +x, b = -3, c = 8 and disc = 1, giving t = 2 and normal (-1,0,0).
bool raySphere(const btVector3& center, float radius, const btVector3& origin, const btVector3& dir,
               float length, float& t, btVector3& normal) {
    const btVector3 m = origin - center;
    const float b = m.dot(dir);
    const float c = m.length2() - radius * radius;
    if (c < 0) return false;
    // The origin is outside or on the surface here, so a ray heading away from the centre cannot
    // enter.
    if (b > 0) return false;
    const float disc = b * b - c;
    if (disc < 0) return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > length) return false;
    normal = (m + dir * t) / radius;
    return true;
}

bool rayBox(const btTransform& pose, const btVector3& h, const btVector3& origin,
            const btVector3& dir, float length, float& t, btVector3& normal) {
    const btMatrix3x3& r = pose.getBasis();
    // Into the box's frame: rᵀ applied to the offset and the direction.
    const btVector3 o = (origin - pose.getOrigin()) * r;
    const btVector3 d = dir * r;
    float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by almost zero; it either runs between
        // them all the way or misses the box.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        // The box is entered where the last of the three slabs is entered, so the largest t1 also
        // names the face, whose normal points against the ray.
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = d[i] > 0 ? -1.0f : 1.0f;
        }
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    // A negative entry means the origin is inside the box or already past it.
    if (axis < 0 || enter < 0 || enter > length) return false;
    t = enter;
    btVector3 n(0, 0, 0);
    n[axis] = side;
    normal = r * n;
    return true;
}

bool rayCapsule(const btVector3& a, const btVector3& b, float radius, const btVector3& origin,
                const btVector3& dir, float length, float& t, btVector3& normal) {
    const btVector3 ba = b - a, oa = origin - a;
    const float baba = ba.length2();
    // Starting inside: Bullet's convention (and a ray's from inside a solid) is no hit.
    const float s = baba > 0 ? std::clamp(oa.dot(ba) / baba, 0.0f, 1.0f) : 0.0f;
    if ((oa - ba * s).length2() < radius * radius) return false;
    // The capsule is the union of its two end balls and its side: the ray enters it where it
    // first enters any of them.
    bool hit = false;
    float best = BT_LARGE_FLOAT;
    btVector3 bestNormal(0, 0, 0);
    float ts;
    btVector3 ns;
    if (raySphere(a, radius, origin, dir, length, ts, ns) && ts < best) {
        best = ts;
        bestNormal = ns;
        hit = true;
    }
    if (raySphere(b, radius, origin, dir, length, ts, ns) && ts < best) {
        best = ts;
        bestNormal = ns;
        hit = true;
    }
    const float bard = ba.dot(dir), baoa = ba.dot(oa);
    // k2 nears zero when the ray runs along the axis; the end balls then decide the hit alone.
    const float k2 = baba - bard * bard;
    if (baba > 0 && k2 > 1e-12f * baba) {
        // Quadratic for the endless cylinder around the axis, scaled by baba to avoid a square
        // root. With a = (0,-0.5,0), b = (0,0.5,0), radius 0.5 and a ray from (-3,0,0) along +x:
        // k2 = 1, k1 = -3, k0 = 8.75, so tc = 2.5.
        const float k1 = baba * oa.dot(dir) - baoa * bard;
        const float k0 = baba * oa.length2() - baoa * baoa - radius * radius * baba;
        const float disc = k1 * k1 - k2 * k0;
        if (disc >= 0) {
            const float tc = (-k1 - std::sqrt(disc)) / k2;
            const float y = baoa + tc * bard;
            // y is the position along the axis times baba, so only values between 0 and baba lie
            // on the side rather than beyond an end.
            if (tc >= 0 && tc <= length && y > 0 && y < baba && tc < best) {
                best = tc;
                bestNormal = (oa + dir * tc - ba * (y / baba)) / radius;
                hit = true;
            }
        }
    }
    if (!hit) return false;
    t = best;
    normal = bestNormal;
    return true;
}

namespace {

// Exact entry into a primitive shape; false when the shape is not one of them (hit stays
// false then) or when it is missed (hit set to whether it was a primitive).
bool primitiveHit(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                  const btVector3& dir, float length, float& t, btVector3& normal, bool& handled) {
    // Lets the caller tell a missed primitive, which is final, from a shape that still needs
    // Bullet's test.
    handled = true;
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const auto& box = static_cast<const btBoxShape&>(shape);
        return rayBox(pose, box.getHalfExtentsWithMargin(), from, dir, length, t, normal);
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        const auto& sphere = static_cast<const btSphereShape&>(shape);
        return raySphere(pose.getOrigin(), sphere.getRadius(), from, dir, length, t, normal);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& cap = static_cast<const btCapsuleShape&>(shape);
        btVector3 up(0, 0, 0);
        // Half the distance between the ball centres, without the caps, so the two ends below are
        // those centres.
        up[cap.getUpAxis()] = cap.getHalfHeight();
        const btVector3 axis = pose.getBasis() * up;
        return rayCapsule(pose.getOrigin() - axis, pose.getOrigin() + axis, cap.getRadius(), from,
                          dir, length, t, normal);
    }
    default:
        handled = false;
        return false;
    }
}

struct Visitor final : btBroadphaseRayCallback {
    Visitor(const btVector3& f, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
        : from(f), target(to), callback(cb) {
        const btVector3 delta = to - f;
        length = delta.length();
        // Needs a ray of non-zero length, which castRay ensures.
        dir = delta / length;
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(delta);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (callback.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!callback.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        float t;
        btVector3 normal;
        bool handled;
        if (primitiveHit(*shape, pose, from, dir, length, t, normal, handled)) {
            const float fraction = t / length;
            if (fraction < callback.m_closestHitFraction) {
                // There is no shape info for primitives, so a callback must accept null there. The
                // normal is already in world space, hence the true below.
                btCollisionWorld::LocalRayResult r(object, nullptr, normal, fraction);
                callback.addSingleResult(r, true);
            }
        } else if (!handled) {
            // Compounds come here whole, even when their children are boxes or spheres. Bullet
            // reports to the same callback, so its hits compete with the exact ones by fraction.
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), target),
                                            object, shape, pose, callback);
        }
        return true;
    }

    btVector3 from, target, dir;
    float length = 0;
    btCollisionWorld::RayResultCallback& callback;
};

} // namespace

void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
    if ((to - from).length2() <= 0) return;
    Visitor v(from, to, callback);
    world.getBroadphase()->rayTest(from, to, v);
}

} // namespace vx::detail
