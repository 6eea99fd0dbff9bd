#pragma once

#include "platform/core/Vector.h"

#include <optional>
#include <vector>

namespace vx {

// A point on a spline: how far along it (0 at the first control point, 1 at the last, by arc
// length), where, and the unit direction of travel there.
struct SplineSample {
    double percent = 0;
    Vector3 position;
    Vector3 forward;
};

// A centripetal Catmull-Rom curve through its control points. It passes through every point,
// and the centripetal knots keep it free of cusps and loops inside a segment even where the
// points are unevenly spaced. Percents are fractions of the arc length, not of the curve
// parameter, so equal steps of percent are equal distances. The maths runs in double.
class SplineCurve {
public:
    SplineCurve() = default;
    // Consecutive duplicate points are merged; fewer than two distinct points give an empty
    // curve, which has no samples.
    explicit SplineCurve(const std::vector<Vector3>& points);

    bool empty() const { return _segments.empty(); }
    double length() const { return _total; }
    // The distinct control points the curve runs through.
    const std::vector<Vector3>& points() const { return _points; }

    // The sample at a percent clamped to [0, 1]; none on an empty curve.
    std::optional<SplineSample> evaluate(double percent) const;
    // The nearest point of the curve to p between two percents (each clamped to [0, 1]); none
    // on an empty curve. Throws std::invalid_argument when from > to or either is NaN.
    std::optional<SplineSample> project(Vector3 p, double from = 0.0, double to = 1.0) const;

private:
    struct D3 {
        double x = 0, y = 0, z = 0;
    };
    // One piece as a cubic Hermite between points a and b with tangents ta and tb.
    struct Segment {
        D3 a, b, ta, tb;
        double length = 0;
        double start = 0; // arc length before this segment
    };
    static D3 position(const Segment& s, double t);
    static D3 derivative(const Segment& s, double t);
    static double partialLength(const Segment& s, double t);
    // Segment index and parameter at an arc length.
    void locate(double arc, size_t& index, double& t) const;
    SplineSample sampleAt(size_t index, double t) const;

    std::vector<Vector3> _points;
    std::vector<Segment> _segments;
    double _total = 0;
};

} // namespace vx
