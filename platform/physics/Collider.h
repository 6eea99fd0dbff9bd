#pragma once

#include "platform/core/Component.h"
#include "platform/core/Geometry.h"
#include "platform/core/Vector.h"

#include <memory>

namespace vx {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderState;
struct WorldImpl;
} // namespace detail

// What a collider's shape is, in the collider's own (unscaled) frame. The world turns it into
// a simulation shape sized by the transform's scale.
struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vector3 center;
    Vector3 size{1, 1, 1};
    float radius = 0.5f;
    float height = 2.0f;
    // Capsule axis: 0 = x, 1 = y, 2 = z.
    int direction = 1;
    // Meshes: simulated as their convex hull rather than as triangles.
    bool convex = false;
};

// A shape that takes part in collisions, triggers and queries. It belongs to the nearest
// enabled rigid body on its object or an ancestor; with none it is static. It joins the world
// when enabled and active, and leaves when disabled, deactivated or destroyed.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape as the simulation last placed it; empty when the
    // collider is not in the world.
    Bounds bounds() const;

    virtual ColliderGeometry geometry() const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Collider();
    // A size, radius, centre or mesh changed: the world rebuilds the shape.
    void geometryChanged();

private:
    friend class PhysicsWorld;
    friend struct detail::ColliderState;
    friend struct detail::WorldImpl;
    std::unique_ptr<detail::ColliderState> state_;
    bool isTrigger_ = false;
};

} // namespace vx
