#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Geometry.h"
#include "platform/core/Matrix4x4.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

class Engine;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// A view into the world, looking along its object's +Z. Screen points are pixels with the
// origin at the bottom-left of the screen; viewport points are fractions of the camera's own
// screen rectangle. The z of a screen or viewport point is the distance in front of the
// camera along its view direction (negative behind it).
class Camera final : public Component {
public:
    // The tag that makes a camera the main one.
    static constexpr std::string_view MainTag = "MainCamera";

    // Vertical field of view in degrees (perspective).
    float fieldOfView = 60.0f;
    bool orthographic = false;
    // Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.2f, 0.3f, 0.45f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Cameras draw in increasing depth; the later ones on top.
    float depth = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The part of the screen drawn into, as fractions of the screen.
    Rect rect{0, 0, 1, 1};

    // The first enabled camera, in the order they were enabled, whose object is tagged main;
    // null when there is none.
    static Camera* main();
    static Camera* main(Engine& engine);
    // Every enabled camera, in the order they were enabled.
    static std::vector<Camera*> allCameras(Engine& engine);

    // Width over height of the pixel rectangle, unless set.
    float aspect() const;
    void setAspect(float a) { aspectOverride_ = a; }
    void resetAspect() { aspectOverride_ = 0.0f; }
    Rect pixelRect() const;
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }

    // World to the camera's own space (+Z forward, scale ignored) and the projection that maps
    // that space to clip space.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 worldToScreenPoint(Vector3 world) const;
    Vector3 worldToViewportPoint(Vector3 world) const;
    // z is the distance in front of the camera at which the point is placed.
    Vector3 screenToWorldPoint(Vector3 screen) const;
    Vector3 viewportToWorldPoint(Vector3 viewport) const;
    Vector3 screenToViewportPoint(Vector3 screen) const;
    Vector3 viewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the point, normalised direction.
    Ray screenPointToRay(Vector2 screen) const;
    Ray viewportPointToRay(Vector2 viewport) const;

    void onEnable() override;
    void onDisable() override;

private:
    // Camera-space point at a viewport point and a distance in front.
    Vector3 viewportToCamera(Vector3 viewport) const;
    float aspectOverride_ = 0.0f;
};

} // namespace vx
