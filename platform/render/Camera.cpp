/*
 * Converts points between world, viewport and screen space, builds the matrices for drawing, and
 * finds the enabled cameras. World points pass through camera space to viewport fractions, then
 * through pixelRect() to pixels; the way back runs the same steps in reverse. Results are computed
 * on each call, so a changed field, transform or screen size shows at once. Enabling and disabling
 * keep the engine's CameraList current, which the static lookups read.
 */
#include "platform/render/Camera.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/CameraList.h"

#include <cmath>

namespace vx {

VX_ENUM(CameraClearFlags, {{"SolidColor", CameraClearFlags::SolidColor},
                           {"Depth", CameraClearFlags::Depth},
                           {"Nothing", CameraClearFlags::Nothing}})

Camera* Camera::main() {
    Engine* e = Engine::current();
    return e ? main(*e) : nullptr;
}

// Tags are compared on each call, so retagging an object takes effect without enabling its camera
// again.
Camera* Camera::main(Engine& engine) {
    const CameraList* list = engine.service<CameraList>();
    if (!list) return nullptr;
    return list->find([](const Camera& c) { return c.gameObject().tag() == MainTag; });
}

// The caller gets its own vector, so enabling or disabling cameras while looping over it does not
// disturb the loop. The cameras are not owned by it.
std::vector<Camera*> Camera::allCameras(Engine& engine) {
    const CameraList* list = engine.service<CameraList>();
    return list ? list->cameras() : std::vector<Camera*>{};
}

void Camera::onEnable() {
    CameraList::of(engine()).add(*this);
}

// Unlike onEnable, this accepts that the engine has no list and then does nothing.
void Camera::onDisable() {
    if (CameraList* list = engine().service<CameraList>()) list->remove(*this);
}

// On a 1920 by 1080 screen, a rect of {0.5, 0, 0.5, 1} gives {960, 0, 960, 1080}, the right half.
Rect Camera::pixelRect() const {
    const Screen& s = engine().screen();
    float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// Only a positive override counts, which is how resetAspect() works by storing 0. A rectangle
// without height gives 1 instead of a division by zero.
float Camera::aspect() const {
    if (aspectOverride_ > 0.0f) return aspectOverride_;
    Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// Unit scale keeps a scaled object from stretching the view and agrees with worldToViewportPoint,
// which uses position and rotation alone.
Matrix4x4 Camera::cameraToWorldMatrix() const {
    return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return cameraToWorldMatrix().inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Matrix4x4::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

// Orthographic with size 5 and aspect 2, a point 5 to the right has halfW 10, so x is (0.5 + 1) *
// 0.5 = 0.75.
Vector3 Camera::worldToViewportPoint(Vector3 world) const {
    Vector3 c = Quaternion::inverse(transform().rotation()) * (world - transform().position());
    float halfH, halfW;
    if (orthographic) {
        halfH = orthographicSize;
        halfW = halfH * aspect();
    } else {
        // The view's half-extent at the point's distance.
        float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        // Behind the camera c.z is negative and so are both extents, which mirrors x and y; check
        // the sign of z before using them.
        halfH = t * c.z;
        halfW = halfH * aspect();
    }
    return {(c.x / halfW + 1.0f) * 0.5f, (c.y / halfH + 1.0f) * 0.5f, c.z};
}

Vector3 Camera::viewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

// With a pixel rectangle starting at 960 and 960 wide, screen x 1440 gives 0.5. A side of zero
// length gives 0 instead of dividing.
Vector3 Camera::screenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f,
            r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

// Undoes the last step of worldToViewportPoint: with size 5 and aspect 2, x 0.75 becomes 0.5, then
// 0.5 * 5 * 2 = 5.
Vector3 Camera::viewportToCamera(Vector3 v) const {
    float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    if (orthographic) {
        float h = orthographicSize;
        return {nx * h * aspect(), ny * h, v.z};
    }
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    return {nx * t * aspect() * v.z, ny * t * v.z, v.z};
}

Vector3 Camera::viewportToWorldPoint(Vector3 v) const {
    return transform().position() + transform().rotation() * viewportToCamera(v);
}

Vector3 Camera::screenToWorldPoint(Vector3 s) const {
    return viewportToWorldPoint(screenToViewportPoint(s));
}

// Perspective rays fan out, so the direction comes from the same viewport point on both clip
// planes; orthographic rays all run along forward.
Ray Camera::viewportPointToRay(Vector2 v) const {
    Vector3 origin = viewportToWorldPoint({v.x, v.y, nearClipPlane});
    if (orthographic) return {origin, transform().forward()};
    Vector3 far = viewportToWorldPoint({v.x, v.y, farClipPlane});
    return {origin, far - origin};
}

Ray Camera::screenPointToRay(Vector2 s) const {
    Vector3 v = screenToViewportPoint({s.x, s.y, 0});
    return viewportPointToRay({v.x, v.y});
}

// The names are separate strings, so renaming a member leaves its field name alone.
// aspectOverride_ is not registered.
VX_COMPONENT(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("orthographic", &Camera::orthographic);
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("depth", &Camera::depth);
    t.field("cullingMask", &Camera::cullingMask);
    t.field("rect", &Camera::rect);
}

} // namespace vx
