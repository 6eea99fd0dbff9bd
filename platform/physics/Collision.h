#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Vector.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <vector>

namespace vx {

class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;
    // Points out of the other collider, toward the one receiving the event.
    Vector3 normal;
    // Negative while the shapes overlap.
    float separation = 0;
};

// What a collision event tells each side, seen from that side: the other collider and its
// body, the contacts of the step where it began (none on exit) and the bodies' velocities.
struct Collision {
    Ref<Collider> collider;
    Ref<Collider> thisCollider;
    // The other collider's body; empty for a static collider.
    Ref<Rigidbody> rigidbody;
    // The other body's velocity minus this one's, before the step's contacts were solved.
    Vector3 relativeVelocity;
    // Total impulse the contacts applied to this side during the step.
    Vector3 impulse;
    std::vector<ContactPoint> contacts;

    // The other side's object and transform: its body's when it has one, else its collider's.
    GameObject* gameObject() const;
    Transform* transform() const;
};

} // namespace vx
