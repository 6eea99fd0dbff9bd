/*
 * Maps screen points onto the planes of rect transforms and world points back to the screen. A
 * screen point first becomes a ray, then intersect() solves for where it meets the plane in local
 * coordinates, and the containment and world-point queries build on that result. A null camera
 * means an overlay canvas throughout, except for the world camera of
 * worldToLocalPointInRectangle().
 */
#include "platform/ui/RectConversion.h"

#include "platform/core/Matrix4x4.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"

#include <cmath>

namespace vx {

bool RectConversion::intersect(const Matrix4x4& m, Vector3 origin, Vector3 direction, bool line,
                               Vector2& local, float& t) {
    Vector3 o = m.translation();
    // The matrix's first two columns are the local X and Y axes in world space, scale included, so
    // u and v come out in local units.
    Vector3 a{m.at(0, 0), m.at(1, 0), m.at(2, 0)};
    Vector3 b{m.at(0, 1), m.at(1, 1), m.at(2, 1)};
    Vector3 n = Vector3::cross(a, b);
    float denom = Vector3::dot(direction, n);
    // A rectangle squashed to a line (zero scale), or a ray running along its plane.
    float scale2 = n.sqrMagnitude() * direction.sqrMagnitude();
    // Dividing by both squared lengths makes the test independent of scale: it rejects rays within
    // about 1e-6 radians of the plane. The zero test is separate because 0 < 0 is false and would
    // let a division by zero through.
    if (scale2 == 0.0f || denom * denom < 1e-12f * scale2) return false;
    // origin + t d = o + u a + v b, solved with triple products (a and b need not be
    // orthogonal or of unit length).
    float inv = 1.0f / denom;
    // With an identity matrix, origin (30, 40, -100) and direction (0, 0, 1), denom is 1, t is 100
    // and local is (30, 40).
    Vector3 w = origin - o;
    t = -Vector3::dot(w, n) * inv;
    if (!line && t < 0.0f) return false;
    local = {Vector3::dot(w, Vector3::cross(b, direction)) * inv,
             -Vector3::dot(w, Vector3::cross(a, direction)) * inv};
    return true;
}

Ray RectConversion::screenPointToRay(const Camera* camera, Vector2 screen) {
    if (camera) return camera->screenPointToRay(screen);
    return {{screen.x, screen.y, -100.0f}, Vector3::forward()};
}

bool RectConversion::screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                        const Camera* camera, Vector2& local) {
    Ray r = screenPointToRay(camera, screen);
    float t;
    // Without a camera the ray counts as a full line, so the starting depth of -100 does not
    // matter and rectangles behind it are still met.
    return intersect(rect.localToWorldMatrix(), r.origin, r.direction, camera == nullptr, local, t);
}

bool RectConversion::screenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                        const Camera* camera, Vector3& world) {
    Vector2 local;
    if (!screenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
    // The point lies in the rectangle's plane, hence local z = 0.
    world = rect.transformPoint({local.x, local.y, 0});
    return true;
}

bool RectConversion::rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                                  const Camera* camera) {
    Vector2 p;
    if (!screenPointToLocalPointInRectangle(rect, screen, camera, p)) return false;
    Rect r = rect.rect();
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

Vector2 RectConversion::worldToScreenPoint(const Camera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    Vector3 s = camera->worldToScreenPoint(world);
    return {s.x, s.y};
}

bool RectConversion::worldToLocalPointInRectangle(const RectTransform& rect, Vector3 world,
                                                  const Camera* worldCamera,
                                                  const Camera* rectCamera, Vector2& local) {
    // Only the world camera falls back to the main one; a null rectCamera keeps its overlay
    // meaning.
    if (!worldCamera) worldCamera = Camera::main();
    Vector2 screen = worldToScreenPoint(worldCamera, world);
    return screenPointToLocalPointInRectangle(rect, screen, rectCamera, local);
}

} // namespace vx
