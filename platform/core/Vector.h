/*
 * Provides float vectors of two, three and four components, plus an integer pair, as small values
 * passed by copy. Operators and static helpers return new values; the compound assignments,
 * normalize(), the non-const operator[] and the velocity argument of smoothDamp are the places
 * that write in place. Length-based helpers build on sqrMagnitude(), and those that divide by a
 * length test it first, so a zero vector gives a defined result instead of NaN. Equality is
 * tolerant for Vector2 and Vector3 but exact for Vector4 and Vector2Int.
 */
#pragma once

#include "platform/core/Mathf.h"

#include <cmath>

namespace vx {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    // Index 0 is x and every other value falls through to y, so the caller must keep i within 0
    // and 1.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    Vector2& operator/=(float s) { return *this = *this / s; }
    // Equal when the squared distance is below the point-equality threshold.
    bool operator==(Vector2 o) const {
        // The tolerance makes equality non-transitive: a can equal b and b equal c while a differs
        // from c, so it does not suit hashing or ordered keys. A NaN component makes the
        // comparison false, and operator!= true.
        return (*this - o).sqrMagnitude() < Mathf::PointEqualitySqr;
    }
    bool operator!=(Vector2 o) const { return !(*this == o); }

    // Compares lengths without a square root. Components beyond about 1.8e19 overflow to infinity
    // when squared.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // The threshold keeps a tiny length from being divided into noise or NaN; such vectors
        // become zero, so the result is not always unit length. (3, 4) has length 5 and gives
        // (0.6, 0.8).
        return m > 1e-5f ? *this / m : zero();
    }
    static constexpr float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static float distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::clamp01(t);
        return a + (b - a) * t;
    }
    // t may lie outside [0, 1] to extrapolate: from (0, 0) to (10, 20) with t = 1.5 gives (15,
    // 30), where lerp stops at (10, 20).
    static Vector2 lerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    // Works per component, so the result may be neither input. fmin and fmax return the other
    // operand when one is NaN.
    static Vector2 min(Vector2 a, Vector2 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
    static Vector2 max(Vector2 a, Vector2 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }
    static Vector2 moveTowards(Vector2 cur, Vector2 target, float maxDelta) {
        Vector2 d = target - cur;
        float m = d.magnitude();
        // Returning target itself lands on it exactly and prevents overshoot. The zero test
        // matters for a negative maxDelta, which the first test lets through to the division. From
        // (0, 0) to (3, 4) with maxDelta 2, the length is 5 and the step is (1.2, 1.6).
        if (m <= maxDelta || m == 0.0f) return target;
        return cur + d / m * maxDelta;
    }
    // Signed angle in degrees from a to b, counter-clockwise positive.
    static float signedAngle(Vector2 a, Vector2 b) {
        // Cross and dot products both scale with the two lengths, so the inputs need not be
        // normalised. From (1, 0) to (0, 1) this is atan2(1, 0), or 90 degrees.
        return std::atan2(a.x * b.y - a.y * b.x, dot(a, b)) * Mathf::Rad2Deg;
    }
    static float angle(Vector2 a, Vector2 b) { return std::fabs(signedAngle(a, b)); }
};

constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vector2 converts silently wherever a Vector3 is expected, with z = 0.
    constexpr Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr Vector2 xy() const { return {x, y}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    // Equal when the squared distance is below the point-equality threshold.
    bool operator==(Vector3 o) const {
        return (*this - o).sqrMagnitude() < Mathf::PointEqualitySqr;
    }
    bool operator!=(Vector3 o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }
    void normalize() { *this = normalized(); }

    static constexpr float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result: cross(right(), up()) is
    // forward().
    static constexpr Vector3 cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static float distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 lerp(Vector3 a, Vector3 b, float t) {
        t = Mathf::clamp01(t);
        return a + (b - a) * t;
    }
    static Vector3 lerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 min(Vector3 a, Vector3 b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static Vector3 max(Vector3 a, Vector3 b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }
    static Vector3 moveTowards(Vector3 cur, Vector3 target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        if (m <= maxDelta || m == 0.0f) return target;
        return cur + d / m * maxDelta;
    }
    static Vector3 project(Vector3 v, Vector3 onNormal) {
        float s = dot(onNormal, onNormal);
        // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0)
        // gives 6 / 4 = 1.5, hence (3, 0, 0). A near-zero onNormal gives zero, which makes
        // projectOnPlane return v unchanged.
        return s < Mathf::Epsilon ? zero() : onNormal * (dot(v, onNormal) / s);
    }
    static Vector3 projectOnPlane(Vector3 v, Vector3 planeNormal) {
        return v - project(v, planeNormal);
    }
    static Vector3 reflect(Vector3 dir, Vector3 normal) {
        // Nothing divides by the normal's length here, so normal must be a unit vector. (1, -1, 0)
        // off (0, 1, 0) gives (1, 1, 0).
        return dir - normal * (2.0f * dot(normal, dir));
    }
    // Unsigned angle in degrees.
    static float angle(Vector3 a, Vector3 b) {
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0.0f;
        // Rounding can push the quotient just past 1 for parallel vectors, and acos would then
        // return NaN; the clamp prevents that.
        return std::acos(Mathf::clamp(dot(a, b) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    static float signedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        float a = angle(from, to);
        // The axis decides only the sign; the angle is not measured in the plane around it. Right
        // to up is 90 about forward() and -90 about back(). A zero dot product keeps the positive
        // sign, so exactly opposite vectors give 180.
        return dot(axis, cross(from, to)) < 0.0f ? -a : a;
    }
    static Vector3 clampMagnitude(Vector3 v, float maxLength) {
        float s = v.sqrMagnitude();
        // Comparing squares saves the square root for vectors already short enough, which return
        // unchanged. (3, 4, 0) limited to 2 has 25 > 4 and becomes (1.2, 1.6, 0).
        return s > maxLength * maxLength ? v / std::sqrt(s) * maxLength : v;
    }
    static Vector3 smoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = INFINITY) {
        // Each axis is damped separately with its own velocity component, so maxSpeed applies per
        // axis and not to the length of the combined motion.
        return {
            Mathf::smoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
            Mathf::smoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
            Mathf::smoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
    }
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Also an implicit conversion; w is 0 unless given, so a homogeneous point needs w = 1 passed
    // in.
    constexpr Vector4(Vector3 v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr Vector3 xyz() const { return {x, y, z}; }

    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    // Exact comparison of each component, without the tolerance used by Vector2 and Vector3.
    constexpr bool operator==(const Vector4& o) const = default;
    static constexpr float dot(Vector4 a, Vector4 b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static Vector4 lerp(Vector4 a, Vector4 b, float t) {
        t = Mathf::clamp01(t);
        return a + (b - a) * t;
    }
};

struct Vector2Int {
    int x = 0, y = 0;
    constexpr bool operator==(const Vector2Int& o) const = default;
};

} // namespace vx
