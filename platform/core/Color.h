/*
 * Defines a float colour for arithmetic and a byte colour for storage. Float results may leave [0,
 * 1] during a calculation, and Color32::from() clamps them when packing, while toColor() goes back
 * by dividing by 255. The two types compare differently: floats within a tolerance, bytes exactly.
 */
#pragma once

#include "platform/core/Mathf.h"

#include <cstdint>

namespace vx {

// RGBA, each channel a float in [0, 1] (not clamped by arithmetic).
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    // An index other than 0, 1 or 2 gives alpha, with no range check.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Alpha is scaled along with the other channels, so follow with withAlpha() to keep the
    // opacity.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Each channel may differ by just under 1e-5. Equality is therefore not transitive, which
    // makes it unfit for hashing or for keys.
    bool operator==(Color o) const {
        return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f &&
               std::fabs(b - o.b) < 1e-5f && std::fabs(a - o.a) < 1e-5f;
    }
    bool operator!=(Color o) const { return !(*this == o); }

    static Color lerp(Color x, Color y, float t) {
        t = Mathf::clamp01(t);
        return x + (y - x) * t;
    }
    // A t outside [0, 1] extrapolates: from 0 to 1 with t = 1.5 a channel reaches 1.5.
    static Color lerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }
    // h, s, v in [0, 1].
    static Color HSVToRGB(float h, float s, float v);
    static void RGBToHSV(Color c, float& h, float& s, float& v);
    Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// 8-bit RGBA, as stored in textures.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 from(Color c);
    // Byte 255 maps to exactly 1, and passing the result to from() gives the same bytes back.
    Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

} // namespace vx
