#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector.h"

namespace vx {

struct Screen;

// How a screen-space canvas scales its content to the screen.
class CanvasScaler final : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // With the screen size: follow the width (0), the height (1) or a blend in between;
    // or grow / shrink the canvas so the whole reference area fits / fills the screen.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    // ConstantPixelSize: the factor itself.
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;
    float referencePixelsPerUnit = 100.0f;

    // The factor for a screen (or camera) area of the given pixels.
    float computeScaleFactor(Vector2 screenPixels) const;
};

} // namespace vx
