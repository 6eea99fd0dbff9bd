#pragma once

#include "platform/core/Component.h"
#include "platform/spline/SplineCurve.h"

#include <optional>
#include <vector>

namespace vx {

// A curve through control points placed in the scene, for things that follow a track. The
// points are either the list below, in the object's local space (so moving, turning or scaling
// the object carries the curve along), or, with pointsFromChildren, the world positions of the
// object's children in child order. Either way they are read on every query, and the curve is
// rebuilt only when they changed.
class Spline final : public Component {
public:
    std::vector<Vector3> points;
    bool pointsFromChildren = false;

    const char* typeName() const override { return "Spline"; }

    // Nearest point of the curve to a world point between two percents; none while the curve
    // has fewer than two distinct points. Throws std::invalid_argument when from > to.
    std::optional<SplineSample> project(Vector3 worldPoint, double from = 0.0,
                                        double to = 1.0) const;
    // The sample at a percent (clamped to [0, 1]) of the curve's length.
    std::optional<SplineSample> evaluate(double percent) const;
    // World units; 0 without a curve.
    double length() const;

private:
    const SplineCurve& curve() const;

    mutable std::vector<Vector3> _builtFrom;
    mutable SplineCurve _curve;
};

} // namespace vx
