/*
 * Registers a collider with a fluid system while it is enabled and describes it in that system's
 * local space. onEnable picks the system and keeps the handle that onDisable gives back.
 * solverShape carries only the size and solverPose only position and rotation, both measured
 * relative to the attached system, or in world terms when there is none.
 */
#include "platform/fluid/FluidCollider.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/fluid/FluidSystem.h"

#include <algorithm>
#include <cmath>

namespace vx {

VX_ENUM(FluidShapeType, {{"Box", FluidShapeType::Box},
                         {"Sphere", FluidShapeType::Sphere},
                         {"Capsule", FluidShapeType::Capsule},
                         {"Polygon", FluidShapeType::Polygon},
                         {"EdgeChain", FluidShapeType::EdgeChain}})

VX_COMPONENT(FluidCollider) {
    t.field("shape", &FluidCollider::shape);
    t.field("size", &FluidCollider::size);
    t.field("center", &FluidCollider::center);
    t.field("points", &FluidCollider::points);
    t.field("loop", &FluidCollider::loop);
    t.field("radius", &FluidCollider::radius);
    t.field("friction", &FluidCollider::friction);
    t.field("restitution", &FluidCollider::restitution);
    t.field("system", &FluidCollider::system);
}

void FluidCollider::onEnable() {
    FluidSystem* s = system.get();
    if (!s) s = gameObject().getComponentInParent<FluidSystem>();
    if (!s) s = scene().findObjectOfType<FluidSystem>();
    if (!s) return;
    attached_ = s;
    handle_ = s->attach(*this);
}

void FluidCollider::onDisable() {
    // The reference is checked because the system may already be gone; the handle is reset either
    // way.
    if (FluidSystem* s = attached_.get()) s->detach(handle_);
    attached_ = nullptr;
    handle_ = -1;
}

FluidShape FluidCollider::solverShape() const {
    Vector3 s = transform().lossyScale();
    if (FluidSystem* sys = attached_.get()) {
        Vector3 ss = sys->transform().lossyScale();
        // Sizes are relative to the system's own scale: an object scaled by 4 in a system scaled
        // by 2 counts as 2.
        s = {s.x / ss.x, s.y / ss.y, s.z / ss.z};
    }
    // A mirrored object has a negative scale, which would otherwise give negative radii and
    // extents.
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    switch (shape) {
    case FluidShapeType::Sphere:
        // A sphere stays round under uneven scale by taking the larger of x and y; z has no
        // influence.
        return FluidShape::sphere(0.5f * size.x * std::max(s.x, s.y));
    case FluidShapeType::Capsule: {
        float r = 0.5f * size.x * s.x;
        // The second value is half the straight part: size 1 by 3 at scale 1 gives radius 0.5 and
        // 1.5 - 0.5 = 1. A height below the diameter is clamped to 0, leaving a circle.
        return FluidShape::capsule(r, std::max(0.0f, 0.5f * size.y * s.y - r));
    }
    case FluidShapeType::Polygon:
    case FluidShapeType::EdgeChain: {
        std::vector<Vector2> pts;
        pts.reserve(points.size());
        for (Vector2 p : points)
            pts.push_back({p.x * s.x, p.y * s.y});
        return shape == FluidShapeType::Polygon ? FluidShape::polygon(std::move(pts), radius)
                                                : FluidShape::chain(std::move(pts), loop, radius);
    }
    default:
        return FluidShape::box(Vector3::scale(size * 0.5f, s));
    }
}

FluidPose FluidCollider::solverPose() const {
    FluidSystem* sys = attached_.get();
    Vector3 world = transform().transformPoint(center);
    Quaternion rot = transform().rotation();
    if (!sys) return {world, rot};
    return {sys->toSolver(world), Quaternion::inverse(sys->transform().rotation()) * rot};
}

} // namespace vx
