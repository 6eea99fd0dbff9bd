/*
 * Gathers control points from the scene and hands queries to a SplineCurve. project(), evaluate()
 * and length() all go through curve(), which compares the current world points with those of the
 * last build. The cache is written from const methods, so queries from several threads need a
 * lock.
 */
#include "platform/spline/Spline.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace vx {

const SplineCurve& Spline::curve() const {
    std::vector<Vector3> world;
    const Transform& t = transform();
    if (pointsFromChildren) {
        world.reserve(t.childCount());
        for (int i = 0; i < t.childCount(); ++i)
            world.push_back(t.getChild(i)->position());
    } else {
        world.reserve(points.size());
        for (Vector3 p : points)
            world.push_back(t.transformPoint(p));
    }
    // Exact comparison on purpose: any move at all must reshape the curve.
    auto same = [](const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
        return true;
    };
    if (!same(world, _builtFrom)) {
        // The curve is built before the points are moved into _builtFrom; the other way round it
        // would get an emptied list. Callers must not keep the returned reference, since a later
        // rebuild replaces the curve's contents.
        _curve = SplineCurve(world);
        _builtFrom = std::move(world);
    }
    return _curve;
}

std::optional<SplineSample> Spline::project(Vector3 worldPoint, double from, double to) const {
    return curve().project(worldPoint, from, to);
}

std::optional<SplineSample> Spline::evaluate(double percent) const {
    return curve().evaluate(percent);
}

double Spline::length() const {
    return curve().length();
}

VX_COMPONENT(Spline) {
    t.field("points", &Spline::points);
    t.field("pointsFromChildren", &Spline::pointsFromChildren);
}

} // namespace vx
