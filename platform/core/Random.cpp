/*
 * Shapes one stream of 32-bit words into numbers, points and rotations. Every draw advances the
 * shared state, so adding, removing or reordering calls changes all later results for a seed.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace vx {

void Random::initState(uint32_t start) {
    // Each word from the previous by the Knuth multiplier, so nearby start values diverge at once.
    state_.s0 = start;
    // The + 1 turns a start of 0 into s1 = 1; an all-zero state would produce zeros forever.
    state_.s1 = state_.s0 * 1812433253u + 1u;
    state_.s2 = state_.s1 * 1812433253u + 1u;
    state_.s3 = state_.s2 * 1812433253u + 1u;
}

uint32_t Random::nextUInt() {
    uint32_t t = state_.s0 ^ (state_.s0 << 11);
    state_.s0 = state_.s1;
    state_.s1 = state_.s2;
    state_.s2 = state_.s3;
    state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
    return state_.s3;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Computed in 64 bits because a span can exceed int: the full range gives 4294967295.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(nextUInt() % span));
}

float Random::value() {
    // A float holds 23 bits exactly, and dividing by their largest value makes 1 reachable.
    return static_cast<float>(nextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Random::range(float min, float max) {
    float t = value();
    // Returns max itself, since min + (max - min) may round to something else.
    return t >= 1.0f ? max : min + (max - min) * t;
}

Vector2 Random::insideUnitCircle() {
    float a = value() * 2.0f * Mathf::PI;
    // Area grows with the radius squared, so the root keeps the density even: 0.25 gives radius
    // 0.5.
    float r = std::sqrt(value());
    return {r * std::cos(a), r * std::sin(a)};
}

Vector3 Random::onUnitSphere() {
    // Slices of equal height cover equal areas of a sphere, so a uniform z is even.
    float z = range(-1.0f, 1.0f);
    float a = value() * 2.0f * Mathf::PI;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

Vector3 Random::insideUnitSphere() {
    // Volume grows with the cube: 0.125 gives radius 0.5.
    return onUnitSphere() * std::cbrt(value());
}

Quaternion Random::rotationUniform() {
    // Shoemake's method: uniform over the rotation group.
    float u1 = value(), u2 = value() * 2.0f * Mathf::PI, u3 = value() * 2.0f * Mathf::PI;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return Quaternion{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}
        .normalized();
}

} // namespace vx
