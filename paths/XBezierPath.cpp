/*
 * Copies the children's world positions into a control-point list once and evaluates a single
 * Bezier curve over that copy, so moving a child after init leaves the curve unchanged. The editor
 * overlay reads the children live instead and needs no init.
 */
#include "paths/XBezierPath.h"

#include "paths/XBezier.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace vx {

void XBezierPath::init() {
    if (_initialized) return;
    // Set before the loop, so an init call from a child's disable hook returns at once instead of
    // adding points twice.
    _initialized = true;
    // A copy: hiding a child runs its disable hooks, which may re-parent objects.
    const std::vector<Transform*> children = transform().children();
    for (Transform* child : children) {
        positions.push_back(child->position());
        child->gameObject().setActive(false);
    }
}

Vector3 XBezierPath::calculatePosition(float t) const {
    return XBezier::multiPointBezier(positions, t);
}

void XBezierPath::drawEditorOverlay(PathOverlay& out) const {
    const auto& children = transform().children();
    if (children.empty()) return;
    std::vector<Vector3> points;
    points.reserve(children.size());
    for (Transform* child : children) {
        points.push_back(child->position());
        out.wireSphere(points.back(), 3.0f, Color::yellow());
    }
    // At i = 0 the curve sits on the first child, so the first line has zero length.
    Vector3 from = points.front();
    for (int i = 0; i <= 30; ++i) {
        const Vector3 to = XBezier::multiPointBezier(points, static_cast<float>(i) / 30.0f);
        out.line(from, to, Color::yellow());
        from = to;
    }
}

VX_COMPONENT(XBezierPath) {
    t.field("positions", &XBezierPath::positions);
}

} // namespace vx
