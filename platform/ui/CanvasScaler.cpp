/*
 * Works out the one factor that a screen-space canvas divides its pixel size by, either fixed or
 * from the ratios of the pixel area to a reference resolution. Canvas::scaleFactor() asks for it
 * on each layout while the scaler is enabled.
 */
#include "platform/ui/CanvasScaler.h"

#include "platform/assets/Registry.h"
#include "platform/core/Mathf.h"

#include <cmath>

namespace vx {

VX_ENUM(CanvasScaler::ScaleMode,
        {{"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
         {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize}})
VX_ENUM(CanvasScaler::ScreenMatchMode,
        {{"MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
         {"Expand", CanvasScaler::ScreenMatchMode::Expand},
         {"Shrink", CanvasScaler::ScreenMatchMode::Shrink}})

float CanvasScaler::computeScaleFactor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // An empty area or reference would lead to a division by zero or the logarithm of zero.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f ||
        screen.y <= 0.0f)
        return 1.0f;
    // For 1600 by 600 pixels against 800 by 600 the ratios are 2 and 1: Expand takes 1, Shrink 2,
    // and a match of 0.5 about 1.41.
    float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
        return std::fmin(sx, sy);
    case ScreenMatchMode::Shrink:
        return std::fmax(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
        break;
    }
    // Blending in log space makes a half-way match the geometric mean of the two ratios.
    float m = Mathf::clamp01(matchWidthOrHeight);
    return std::exp2(Mathf::lerpUnclamped(std::log2(sx), std::log2(sy), m));
}

VX_COMPONENT(CanvasScaler) {
    t.field("uiScaleMode", &CanvasScaler::uiScaleMode);
    t.field("scaleFactor", &CanvasScaler::scaleFactor);
    t.field("referenceResolution", &CanvasScaler::referenceResolution);
    t.field("screenMatchMode", &CanvasScaler::screenMatchMode);
    t.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    t.field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

} // namespace vx
