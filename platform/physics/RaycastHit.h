#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/Vector.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <cstdint>

namespace vx {

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Every layer except layer 2, "Ignore Raycast".
inline constexpr uint32_t DefaultRaycastLayers = ~(1u << 2);
inline constexpr uint32_t AllLayers = 0xFFFFFFFFu;

struct RaycastHit {
    Vector3 point;
    // Faces the ray's origin.
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    // The body's transform when the collider has one, else the collider's own.
    Ref<Transform> transform;
    // Mesh colliders only: the hit triangle, the point's weights on its three corners and the
    // texture coordinate interpolated from their UVs. Other shapes leave -1 and zero.
    int triangleIndex = -1;
    Vector3 barycentricCoordinate;
    Vector2 textureCoord;
};

} // namespace vx
