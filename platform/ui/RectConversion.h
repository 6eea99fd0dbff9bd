#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Vector.h"

namespace vx {

class Camera;
class RectTransform;
struct Matrix4x4;

// Screen points (pixels, origin bottom-left) against rect transforms. With a camera a screen
// point is the camera's ray through it; without one (an overlay canvas, whose world space is
// the screen's pixels) it is the line through (x, y) along Z. The point lands where that ray
// or line meets the rectangle's plane.
class RectConversion {
public:
    RectConversion() = delete;

    // The point in the rectangle's local space (origin at its pivot); false when the ray runs
    // parallel to the plane or meets it behind the camera.
    static bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* camera, Vector2& local);
    static bool screenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* camera, Vector3& world);
    // Edges count as inside.
    static bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                             const Camera* camera);
    // Without a camera the world point's (x, y).
    static Vector2 worldToScreenPoint(const Camera* camera, Vector3 world);
    // Without a camera, from (x, y, -100) along +Z.
    static Ray screenPointToRay(const Camera* camera, Vector2 screen);
    // A world point seen by worldCamera (the main camera when null), in the rectangle's local
    // space as seen through rectCamera (see above).
    static bool worldToLocalPointInRectangle(const RectTransform& rect, Vector3 world,
                                             const Camera* worldCamera, const Camera* rectCamera,
                                             Vector2& local);

    // The plane test itself, on a rectangle placed by a local-to-world matrix: u, v are local
    // coordinates, t the distance along the ray (any sign when line is set).
    static bool intersect(const Matrix4x4& localToWorld, Vector3 origin, Vector3 direction,
                          bool line, Vector2& local, float& t);
};

} // namespace vx
