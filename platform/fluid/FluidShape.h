#pragma once

#include "platform/core/Quaternion.h"
#include "platform/core/Vector.h"

#include <vector>

namespace vx {

enum class FluidShapeType { Box, Sphere, Capsule, Polygon, EdgeChain };

// A collider's geometry in its own local frame. In the 2D mode only the local XY plane counts:
// a sphere is a circle, a capsule's segment lies along local Y, polygons and chains are 2D.
struct FluidShape {
    FluidShapeType type = FluidShapeType::Box;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};
    // Sphere and capsule radius; rounding added around polygons and chains.
    float radius = 0.0f;
    // Capsule: half the length of its core segment along local Y.
    float halfHeight = 0.5f;
    // Polygon (convex, counter-clockwise after construction) or chain vertices.
    std::vector<Vector2> points;
    bool loop = false;

    static FluidShape box(Vector3 halfExtents);
    static FluidShape sphere(float radius);
    static FluidShape capsule(float radius, float halfHeight);
    // Convex hull order is not checked; clockwise input is reversed.
    static FluidShape polygon(std::vector<Vector2> points, float radius = 0.0f);
    // Open or closed chain of two-sided segments.
    static FluidShape chain(std::vector<Vector2> points, bool loop, float radius = 0.0f);

    // A chain has no inside: which side a particle is on comes from where it was before.
    bool thin() const { return type == FluidShapeType::EdgeChain; }
    // Signed distance from a local point to the surface (negative inside) and the outward
    // normal at the nearest surface point.
    float distance(Vector3 p, Vector3& normal) const;
    // Whether sphere tracing from a towards b, `steps` steps each as long as the free distance
    // to the surface inflated by r, ends without coming within tol of it: decided without the
    // steps, false when that cannot be shown (polygons and chains always). da is the free
    // distance at a, above tol; len the segment's length.
    bool marchMisses(Vector3 a, Vector3 b, float r, float tol, float da, float len,
                     int steps) const;
    // Local-space bounds of the surface.
    void bounds(Vector3& lo, Vector3& hi) const;
    // Empty when usable, else what is wrong.
    const char* problem() const;
};

// Row-major 3x3 rotation; its columns are the rotated local axes.
struct FluidMatrix3 {
    float m[9];
};

// Placement of a collider in the solver's space.
struct FluidPose {
    Vector3 position;
    Quaternion rotation;
};

} // namespace vx
