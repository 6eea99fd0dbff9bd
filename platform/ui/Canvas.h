#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

namespace vx {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a tree of UI elements (its object needs a rect transform). In the two screen
// modes the canvas drives its own rect transform so that it covers the screen:
// - overlay: world space is the screen's pixels; the rectangle is centred on the screen, its
//   size the screen's divided by the scale factor and its scale the scale factor;
// - camera: the same rectangle, facing worldCamera at planeDistance in front of it and scaled
//   to fill the camera's view (overlay when there is no camera);
// - world: placed like any object; nothing is driven.
// The layout is refreshed when the canvas is enabled, at the start and after the ticks of
// every frame, before every event-system raycast, and by updateLayout().
class Canvas final : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;
    // Among canvases of the same kind, higher draws (and is hit) on top.
    int sortingOrder = 0;
    float referencePixelsPerUnit = 100.0f;

    RectTransform* rectTransform() const;
    // No canvas above it in the hierarchy.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The canvas scaler's factor when the object has an enabled one, else the one set here.
    float scaleFactor() const;
    // Used when there is no enabled scaler (and always in world mode).
    float ownScaleFactor() const { return ownScaleFactor_; }
    void setScaleFactor(float f);
    // The camera screen points are seen through for this canvas: none for overlay (and camera
    // mode without a camera), the canvas camera in camera mode, the canvas camera or else the
    // main camera in world mode.
    Camera* eventCamera() const;

    void updateLayout();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    float ownScaleFactor_ = 1.0f;
};

} // namespace vx
