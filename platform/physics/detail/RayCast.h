#pragma once

// Internal to the physics library.

#include "platform/physics/detail/BulletBridge.h"

namespace vx::detail {

// Casts a segment through the world's broadphase and hands each candidate's entry point to the
// callback, as Bullet's own ray test does. Boxes, spheres and capsules are intersected exactly
// here; every other shape goes through Bullet's test for that object.
void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback);

// Where a ray enters a shape, as a distance along its unit direction; false when it misses
// within `length` or starts inside. Exposed for tests.
bool rayBox(const btTransform& pose, const btVector3& halfExtents, const btVector3& origin,
            const btVector3& dir, float length, float& t, btVector3& normal);
bool raySphere(const btVector3& center, float radius, const btVector3& origin, const btVector3& dir,
               float length, float& t, btVector3& normal);
bool rayCapsule(const btVector3& a, const btVector3& b, float radius, const btVector3& origin,
                const btVector3& dir, float length, float& t, btVector3& normal);

} // namespace vx::detail
