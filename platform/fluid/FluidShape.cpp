#include "platform/fluid/FluidShape.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Closest point on segment ab to p, in the XY plane.
Vector2 closestOnSegment(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab = b - a;
    float len2 = Vector2::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(Vector2::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

float polygonArea2(const std::vector<Vector2>& pts) {
    float a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vector2& p = pts[i];
        const Vector2& q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - p.y * q.x;
    }
    return a;
}

} // namespace

FluidShape FluidShape::box(Vector3 halfExtents) {
    FluidShape s;
    s.type = FluidShapeType::Box;
    s.halfExtents = halfExtents;
    return s;
}

FluidShape FluidShape::sphere(float radius) {
    FluidShape s;
    s.type = FluidShapeType::Sphere;
    s.radius = radius;
    return s;
}

FluidShape FluidShape::capsule(float radius, float halfHeight) {
    FluidShape s;
    s.type = FluidShapeType::Capsule;
    s.radius = radius;
    s.halfHeight = halfHeight;
    return s;
}

FluidShape FluidShape::polygon(std::vector<Vector2> points, float radius) {
    FluidShape s;
    s.type = FluidShapeType::Polygon;
    if (polygonArea2(points) < 0) std::reverse(points.begin(), points.end());
    s.points = std::move(points);
    s.radius = radius;
    return s;
}

FluidShape FluidShape::chain(std::vector<Vector2> points, bool loop, float radius) {
    FluidShape s;
    s.type = FluidShapeType::EdgeChain;
    s.points = std::move(points);
    s.loop = loop;
    s.radius = radius;
    return s;
}

const char* FluidShape::problem() const {
    auto finite = [](float v) { return std::isfinite(v); };
    switch (type) {
    case FluidShapeType::Box:
        if (!(halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0) ||
            !finite(halfExtents.x) || !finite(halfExtents.y) || !finite(halfExtents.z))
            return "box half extents must be positive";
        return nullptr;
    case FluidShapeType::Sphere:
        return radius > 0 && finite(radius) ? nullptr : "sphere radius must be positive";
    case FluidShapeType::Capsule:
        return radius > 0 && halfHeight >= 0 && finite(radius) && finite(halfHeight)
                   ? nullptr
                   : "capsule needs a positive radius and a non-negative half height";
    case FluidShapeType::Polygon:
        if (points.size() < 3) return "polygon needs at least 3 points";
        if (!(std::fabs(polygonArea2(points)) > 0)) return "polygon has no area";
        return radius >= 0 ? nullptr : "polygon rounding must not be negative";
    case FluidShapeType::EdgeChain:
        if (points.size() < 2) return "chain needs at least 2 points";
        return radius >= 0 ? nullptr : "chain rounding must not be negative";
    }
    return "unknown shape";
}

float FluidShape::distance(Vector3 p, Vector3& normal) const {
    switch (type) {
    case FluidShapeType::Box: {
        Vector3 q{std::fabs(p.x) - halfExtents.x, std::fabs(p.y) - halfExtents.y,
                  std::fabs(p.z) - halfExtents.z};
        Vector3 o{std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
        float out2 = o.sqrMagnitude();
        if (out2 > 0) {
            float out = std::sqrt(out2);
            normal = {std::copysign(o.x, p.x) / out, std::copysign(o.y, p.y) / out,
                      std::copysign(o.z, p.z) / out};
            return out;
        }
        // Inside: the nearest face is the one with the largest (least negative) q.
        if (q.x >= q.y && q.x >= q.z) {
            normal = {std::copysign(1.0f, p.x), 0, 0};
            return q.x;
        }
        if (q.y >= q.z) {
            normal = {0, std::copysign(1.0f, p.y), 0};
            return q.y;
        }
        normal = {0, 0, std::copysign(1.0f, p.z)};
        return q.z;
    }
    case FluidShapeType::Sphere: {
        float len = p.magnitude();
        normal = len > 0 ? p / len : Vector3::up();
        return len - radius;
    }
    case FluidShapeType::Capsule: {
        Vector3 c{0, std::clamp(p.y, -halfHeight, halfHeight), 0};
        Vector3 d = p - c;
        float len = d.magnitude();
        normal = len > 0 ? d / len : Vector3::right();
        return len - radius;
    }
    case FluidShapeType::Polygon: {
        Vector2 q = p.xy();
        size_t n = points.size();
        float maxSep = -INFINITY;
        Vector2 sepNormal;
        float best2 = INFINITY;
        Vector2 bestPoint;
        for (size_t i = 0; i < n; ++i) {
            Vector2 a = points[i];
            Vector2 b = points[(i + 1) % n];
            Vector2 e = b - a;
            Vector2 en = Vector2(e.y, -e.x).normalized();
            float sep = Vector2::dot(q - a, en);
            if (sep > maxSep) {
                maxSep = sep;
                sepNormal = en;
            }
            Vector2 c = closestOnSegment(q, a, b);
            float d2 = (q - c).sqrMagnitude();
            if (d2 < best2) {
                best2 = d2;
                bestPoint = c;
            }
        }
        if (maxSep <= 0) {
            normal = Vector3(sepNormal, 0);
            return maxSep - radius;
        }
        float d = std::sqrt(best2);
        normal = d > 0 ? Vector3((q - bestPoint) / d, 0) : Vector3(sepNormal, 0);
        return d - radius;
    }
    case FluidShapeType::EdgeChain: {
        Vector2 q = p.xy();
        size_t n = points.size();
        size_t segs = loop ? n : n - 1;
        float best2 = INFINITY;
        Vector2 bestPoint;
        Vector2 bestEdge{1, 0};
        for (size_t i = 0; i < segs; ++i) {
            Vector2 a = points[i];
            Vector2 b = points[(i + 1) % n];
            Vector2 c = closestOnSegment(q, a, b);
            float d2 = (q - c).sqrMagnitude();
            if (d2 < best2) {
                best2 = d2;
                bestPoint = c;
                bestEdge = b - a;
            }
        }
        float d = std::sqrt(best2);
        if (d > 0)
            normal = Vector3((q - bestPoint) / d, 0);
        else
            normal = Vector3(Vector2(-bestEdge.y, bestEdge.x).normalized(), 0);
        return d - radius;
    }
    }
    normal = Vector3::up();
    return INFINITY;
}

bool FluidShape::marchMisses(Vector3 a, Vector3 b, float r, float tol, float da, float len,
                             int steps) const {
    // Box, sphere and capsule distances are at least |p_i| - e_i along any axis i (e_i the
    // half extent, the radius, or the radius plus the half height along the capsule's axis),
    // and along the segment |p_i| is at least the nearer end's unless the segment crosses 0.
    // The slack covers the rounding of the points taken along the segment and of distance():
    // some ulps of the magnitudes involved.
    const float gap = r + tol;
    auto clearAlong = [gap](float u, float w, float extent) {
        const float nearest = (u > 0) == (w > 0) ? std::min(std::fabs(u), std::fabs(w)) : 0.0f;
        const float slack = 1e-6f * (std::max(std::fabs(u), std::fabs(w)) + extent + gap);
        return nearest - extent > gap + slack;
    };
    switch (type) {
    case FluidShapeType::Box:
        if (clearAlong(a.x, b.x, halfExtents.x) || clearAlong(a.y, b.y, halfExtents.y) ||
            clearAlong(a.z, b.z, halfExtents.z))
            return true;
        break;
    case FluidShapeType::Sphere:
        return clearAlong(a.x, b.x, radius) || clearAlong(a.y, b.y, radius) ||
               clearAlong(a.z, b.z, radius);
    case FluidShapeType::Capsule:
        return clearAlong(a.x, b.x, radius) || clearAlong(a.y, b.y, radius + halfHeight) ||
               clearAlong(a.z, b.z, radius);
    case FluidShapeType::Polygon:
    case FluidShapeType::EdgeChain:
        return false;
    }
    // Beside a box face, within the face's slab along the other axes, the distance is the
    // height over the face: linear along the segment, so each step closes the same share s of
    // the gap, which is da (1 - s)^k after k steps. A particle sliding into a wall at a shallow
    // angle never gets near within the steps, yet would take every one of them. The margins
    // cover the rounding of the points along the segment, step after step.
    const float e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    int face = -1;
    float scale = 0;
    for (int i = 0; i < 3; ++i) {
        const float u = std::fabs(pa[i]), w = std::fabs(pb[i]);
        if (u > e[i]) {
            if (face >= 0 || (pa[i] > 0) != (pb[i] > 0)) return false;
            face = i;
            scale = std::max(u, w) + e[i];
        } else if (!(std::max(u, w) < e[i] - 4e-7f * (std::max(u, w) + e[i]))) {
            return false;
        }
    }
    if (face < 0 || !(len > 0)) return false;
    const float share = (std::fabs(pa[face]) - std::fabs(pb[face])) / len;
    float keep = 1.0f - std::clamp(share, 0.0f, 1.0f), left = 1.0f;
    for (int k = steps; k > 0; k >>= 1) {
        if (k & 1) left *= keep;
        keep *= keep;
    }
    return da * left > 2.0f * tol + 4e-6f * (scale + r) * float(steps) / 32.0f;
}

void FluidShape::bounds(Vector3& lo, Vector3& hi) const {
    switch (type) {
    case FluidShapeType::Box:
        lo = -halfExtents;
        hi = halfExtents;
        return;
    case FluidShapeType::Sphere:
        lo = Vector3(-radius, -radius, -radius);
        hi = Vector3(radius, radius, radius);
        return;
    case FluidShapeType::Capsule:
        lo = Vector3(-radius, -radius - halfHeight, -radius);
        hi = Vector3(radius, radius + halfHeight, radius);
        return;
    case FluidShapeType::Polygon:
    case FluidShapeType::EdgeChain: {
        Vector2 a = points.empty() ? Vector2() : points[0];
        Vector2 b = a;
        for (const Vector2& p : points) {
            a = Vector2::min(a, p);
            b = Vector2::max(b, p);
        }
        // In 3D a polygon or chain is a prism along local Z without end.
        lo = Vector3(a.x - radius, a.y - radius, -1e30f);
        hi = Vector3(b.x + radius, b.y + radius, 1e30f);
        return;
    }
    }
}

} // namespace vx
