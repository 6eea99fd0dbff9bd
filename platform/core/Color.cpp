/*
 * Converts colours between RGB and HSV, with hue as a fraction of a full turn, and packs float
 * colours into bytes.
 */
#include "platform/core/Color.h"

#include <algorithm>
#include <cmath>

namespace vx {

Color Color::HSVToRGB(float h, float s, float v) {
    if (s <= 0.0f) return {v, v, v, 1};
    // Hue wraps, so 1 equals 0 and -0.25 becomes 0.75.
    h = h - std::floor(h);
    float hh = h * 6.0f;
    // Rounding can turn a tiny negative hue into exactly 1, giving 6 here; the modulo brings it
    // back to sector 0.
    int i = static_cast<int>(std::floor(hh)) % 6;
    float f = hh - std::floor(hh);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return {v, t, p, 1};
    case 1:
        return {q, v, p, 1};
    case 2:
        return {p, v, t, 1};
    case 3:
        return {p, q, v, 1};
    case 4:
        return {t, p, v, 1};
    default:
        return {v, p, q, 1};
    }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float mx = std::max({c.r, c.g, c.b});
    float mn = std::min({c.r, c.g, c.b});
    v = mx;
    float d = mx - mn;
    s = mx > 0.0f ? d / mx : 0.0f;
    // Greys have no hue, and returning here avoids dividing by zero.
    if (d <= 0.0f) {
        h = 0.0f;
        return;
    }
    if (mx == c.r) {
        h = (c.g - c.b) / d;
    } else if (mx == c.g) {
        h = 2.0f + (c.b - c.r) / d;
    } else {
        h = 4.0f + (c.r - c.g) / d;
    }
    h /= 6.0f;
    // Magenta (1, 0, 1) gives -1 / 6, which wraps to 5/6.
    if (h < 0.0f) h += 1.0f;
}

Color32 Color32::from(Color c) {
    // Clamping first keeps the rounded value within a byte; 0.5 becomes 128.
    auto ch = [](float f) { return static_cast<uint8_t>(std::lround(Mathf::clamp01(f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

} // namespace vx
