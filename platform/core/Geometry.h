/*
 * Small value types for 2D rectangles, 3D boxes, rays and planes, with the containment, overlap
 * and hit tests between them. Rect keeps a corner and a size that may be negative, so its tests go
 * through the sorted edges. Bounds keeps centre and size, and derives its corners on demand. Ray
 * and Plane normalize their vectors on construction, which makes the distances they return plain
 * lengths.
 */
#pragma once

#include "platform/core/Vector.h"

namespace vx {

// (x, y) is the minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    static Rect minMax(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    // Sorting the two edges lets a rect with negative size work: x = 10 and width = -4 give xMin 6
    // and xMax 10.
    float xMin() const { return std::fmin(x, x + width); }
    float yMin() const { return std::fmin(y, y + height); }
    float xMax() const { return std::fmax(x, x + width); }
    float yMax() const { return std::fmax(y, y + height); }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open on the max side, as a pixel grid expects.
    bool contains(Vector2 p) const {
        return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
    }
    // Strict comparisons: rects that only share an edge do not overlap, whereas Bounds::intersects
    // counts touching boxes.
    bool overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    // Compares the stored fields, so the same area described with a negative width is not equal.
    bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Axis-aligned box given by its centre and full size.
struct Bounds {
    Vector3 center;
    Vector3 size;

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 c, Vector3 s) : center(c), size(s) {}

    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
    void setMinMax(Vector3 mn, Vector3 mx) {
        center = (mn + mx) * 0.5f;
        size = mx - mn;
    }
    // The existing box is always kept, so to bound a set of points start from the first point with
    // zero size, not from a default box.
    void encapsulate(Vector3 p) { setMinMax(Vector3::min(min(), p), Vector3::max(max(), p)); }
    // Two opposite corners are enough because both boxes are axis-aligned.
    void encapsulate(const Bounds& b) {
        encapsulate(b.center - b.extents());
        encapsulate(b.center + b.extents());
    }
    // The amount is added to the full size, so each face moves by half of it: expand(2) pushes
    // every side out by 1.
    void expand(float amount) { size += Vector3::one() * amount; }
    bool contains(Vector3 p) const {
        Vector3 mn = min(), mx = max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z &&
               p.z <= mx.z;
    }
    bool intersects(const Bounds& o) const {
        Vector3 a = min(), b = max(), c = o.min(), d = o.max();
        return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
    }
    // Clamps each axis to the box; a point already inside comes back unchanged.
    Vector3 closestPoint(Vector3 p) const { return Vector3::max(min(), Vector3::min(max(), p)); }
    bool operator==(const Bounds& o) const { return center == o.center && size == o.size; }
};

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};

    constexpr Ray() = default;
    // getPoint relies on unit length to treat its argument as a distance; assigning direction
    // directly skips this normalization.
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

// Points p on the plane satisfy dot(normal, p) + distance = 0.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    // The distance uses the member normal, already normalized, so normal must stay declared before
    // distance. An up normal through (0, 3, 0) gives distance -3.
    Plane(Vector3 n, Vector3 point)
        : normal(n.normalized()), distance(-Vector3::dot(normal, point)) {}
    // Distance along the ray to the plane; false when parallel or behind the origin.
    bool raycast(const Ray& ray, float& enter) const {
        // For that plane and a ray from (0, 5, 0) pointing down, vdot is -1 and ndot is -5 + 3 =
        // -2, so enter is 2. A plane behind the origin leaves a negative enter.
        float vdot = Vector3::dot(ray.direction, normal);
        float ndot = -Vector3::dot(ray.origin, normal) - distance;
        if (std::fabs(vdot) < 1e-9f) {
            enter = 0;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
    // Signed: positive on the side the normal points to.
    float getDistanceToPoint(Vector3 p) const { return Vector3::dot(normal, p) + distance; }
};

} // namespace vx
