/*
 * Keeps a measured polyline in step with the object's children: the children hold the points, and
 * the liner caches their positions for lookups by length. Moving a child has no effect on lookups
 * until the polyline is rebuilt.
 */
#include "paths/XLinePath.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "util/Utils.h"

namespace vx {

void XLinePath::init() {
    if (_initialized) return;
    updateChildToLinePath();
    _initialized = true;
}

void XLinePath::updateChildToLinePath() {
    _liner.clear();
    // A child at the same position as the one before it adds no point, so the liner can hold fewer
    // points than there are children.
    for (Transform* child : transform().children())
        _liner.addPosition(useLocalPosition ? child->localPosition() : child->position());
}

void XLinePath::addChild(Vector3 pos, int layer) {
    GameObject& go = scene().createObject("GameObject", &transform());
    go.transform().setLocalPosition(pos);
    go.setLayer(layer);
    go.transform().setLocalScale({0.1f, 0.1f, 0.1f});
}

void XLinePath::createAllChildrenByPoints(const std::vector<Vector3>& points, int layer) {
    // The old children must be gone before the rebuild below, which reads whatever children exist.
    Utils::DestroyAllChildren(&transform(), true);
    for (Vector3 p : points)
        addChild(p, layer);
    if (!points.empty()) {
        const Vector3 a = points.front(), z = points.back();
        const Vector3 mid = z + (a - z) * 0.5f;
        float h = (a - z).magnitude() * 0.5f;
        const float m = mid.magnitude();
        // Half the gap toward the origin, but no closer to it than 0.3.
        if (h > m - 0.3f) h = m - 0.3f;
        const Vector3 dir = m > 1e-5f ? -mid / m : Vector3{};
        addChild(mid + dir * h, layer);
        addChild(a, layer);
    }
    updateChildToLinePath();
}

void XLinePath::resetPath() {
    Utils::DestroyAllChildren(&transform(), true);
    _liner.clear();
}

void XLinePath::drawEditorOverlay(PathOverlay& out) const {
    const auto& children = transform().children();
    for (size_t i = 0; i < children.size(); ++i) {
        out.wireSphere(children[i]->position(), 0.5f, Color::yellow());
        if (i > 0) out.line(children[i]->position(), children[i - 1]->position(), Color::yellow());
    }
}

VX_COMPONENT(XLinePath) {
    t.field("useLocalPosition", &XLinePath::useLocalPosition);
}

} // namespace vx
