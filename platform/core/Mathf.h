/*
 * Stateless scalar helpers for interpolation, stepping, angles in degrees, rounding and
 * comparison. The angle functions build on deltaAngle, which builds on repeat, so a change in
 * wrapping reaches all of them.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vx {

// Scalar helpers shared by every math type.
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest normalized float, not the gap between 1 and the next float; it is far too small
    // as a general tolerance.
    static constexpr float Epsilon = 1.17549435e-38f;
    // Two points are equal when their squared distance is below this.
    static constexpr float PointEqualitySqr = 9.99999944e-11f;

    static float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
    static float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
    static float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float inverseLerp(float a, float b, float v) {
        // Equal ends would divide by zero, so they give 0.
        return a != b ? clamp01((v - a) / (b - a)) : 0.0f;
    }
    // Never overshoots for a non-negative maxDelta; a negative one moves away from the target.
    static float moveTowards(float cur, float target, float maxDelta) {
        if (std::fabs(target - cur) <= maxDelta) return target;
        return cur + (target > cur ? maxDelta : -maxDelta);
    }
    static float smoothStep(float from, float to, float t) {
        t = clamp01(t);
        // Flattens the slope at both ends: t = 0.25 becomes 0.15625, while 0.5 stays 0.5.
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Wraps t into [0, length).
    static float repeat(float t, float length) {
        // Floor makes negative input wrap upwards: -30 with length 360 gives 330. The clamp
        // absorbs rounding errors.
        return clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    // Shortest signed turn, above -180 and up to 180: from 350 to 10 is 20, from 10 to 350 is -20.
    static float deltaAngle(float current, float target) {
        float d = repeat(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    static float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
    static float moveTowardsAngle(float cur, float target, float maxDelta) {
        float d = deltaAngle(cur, target);
        if (-maxDelta < d && d < maxDelta) return target;
        // Steps along the shortest turn without wrapping the result: from 350 towards 10 by 15
        // gives 365.
        return moveTowards(cur, cur + d, maxDelta);
    }
    static float smoothDamp(float current, float target, float& velocity, float smoothTime,
                            float deltaTime, float maxSpeed = INFINITY);
    // Zero counts as positive.
    static float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static bool approximately(float a, float b) {
        // The tolerance grows with the larger magnitude, about 0.001 near 1000; the Epsilon term
        // keeps it above zero when both values are zero.
        return std::fabs(b - a) <
               std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    // Nearest integer with halves to even (2.5 -> 2, 3.5 -> 4).
    static float round(float v) { return std::nearbyint(v); }
    static int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
    // Rounds towards negative infinity, so -0.5 gives -1 where a plain cast gives 0.
    static int floorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static int ceilToInt(float v) { return static_cast<int>(std::ceil(v)); }
    static float pingPong(float t, float length) {
        t = repeat(t, length * 2.0f);
        // With length 3, t = 4 gives 3 - |4 - 3| = 2, on the way back down.
        return length - std::fabs(t - length);
    }
};

} // namespace vx
