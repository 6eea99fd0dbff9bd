/*
 * Builds a centripetal Catmull-Rom curve through control points and answers queries by arc length.
 * The constructor turns each pair of neighbouring points into a cubic Hermite segment with its
 * ends, tangents, length and start along the curve. locate() maps an arc length to a segment and
 * its parameter t, and sampleAt() maps these to position, direction and percent. evaluate() chains
 * the two; project() uses locate() for the ends of its range and searches between them.
 */
#include "platform/spline/SplineCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vx {

namespace {

// Eight-point Gauss-Legendre rule on [-1, 1]: exact for polynomials of degree 15, and the
// speed along a cubic is smooth enough that arc lengths come out to about 1e-7 of a segment.
constexpr double kNodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                              0.9602898564975363};
// Each weight serves a node and its mirror image, so the eight add up to 2, the width of [-1, 1].
constexpr double kWeights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                0.1012285362903763};
// Coarse samples per segment before the nearest one is refined.
constexpr int kCoarse = 16;

// Construction and search work in doubles; toVector() rounds to float only for the result.
struct V {
    double x, y, z;
    V operator+(V o) const { return {x + o.x, y + o.y, z + o.z}; }
    V operator-(V o) const { return {x - o.x, y - o.y, z - o.z}; }
    V operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(V o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
};
V of(Vector3 p) {
    return {p.x, p.y, p.z};
}
Vector3 toVector(V v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
} // namespace

SplineCurve::SplineCurve(const std::vector<Vector3>& points) {
    // Drops only neighbours that repeat: A, A, B, A becomes A, B, A. Two equal neighbours would
    // make a knot step of 0, by which the tangents divide.
    for (Vector3 p : points)
        if (_points.empty() || p != _points.back()) _points.push_back(p);
    const size_t n = _points.size();
    if (n < 2) {
        _points.clear();
        return;
    }
    // Mirrored phantom points at both ends give the end segments a natural start and finish.
    std::vector<V> q;
    q.reserve(n + 2);
    // Points at x = 0 and 3 get a phantom at 2 * 0 - 3 = -3. Both knot steps are then equal, and
    // the first tangent comes out as the chord, 3.
    q.push_back(of(_points[0]) * 2.0 - of(_points[1]));
    for (Vector3 p : _points)
        q.push_back(of(p));
    q.push_back(of(_points[n - 1]) * 2.0 - of(_points[n - 2]));
    // The square root of the distance makes the curve centripetal: points 4 and 9 apart are 2 and
    // 3 knots apart.
    auto knot = [](V a, V b) { return std::sqrt((b - a).length()); };
    for (size_t i = 1; i + 2 < q.size(); ++i) {
        const V p0 = q[i - 1], p1 = q[i], p2 = q[i + 1], p3 = q[i + 2];
        const double t01 = knot(p0, p1), t12 = knot(p1, p2), t23 = knot(p2, p3);
        // Tangents of the centripetal curve rescaled to the segment's own [0, 1] parameter.
        const V m1 =
            ((p1 - p0) * (1.0 / t01) - (p2 - p0) * (1.0 / (t01 + t12)) + (p2 - p1) * (1.0 / t12)) *
            t12;
        // At a shared point this and the next segment's m1 differ only in the scale of their own
        // knot step, so the direction runs on unbroken although the speed in t may jump.
        const V m2 =
            ((p2 - p1) * (1.0 / t12) - (p3 - p1) * (1.0 / (t12 + t23)) + (p3 - p2) * (1.0 / t23)) *
            t12;
        Segment s;
        s.a = {p1.x, p1.y, p1.z};
        s.b = {p2.x, p2.y, p2.z};
        s.ta = {m1.x, m1.y, m1.z};
        s.tb = {m2.x, m2.y, m2.z};
        // The start is taken before the total grows, so starts rise from 0 in segment order, which
        // locate() relies on.
        s.start = _total;
        s.length = partialLength(s, 1.0);
        _total += s.length;
        _segments.push_back(s);
    }
}

// Hermite blend: t = 0 gives exactly a and t = 1 exactly b.
SplineCurve::D3 SplineCurve::position(const Segment& s, double t) {
    const double t2 = t * t, t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2,
                 h11 = t3 - t2;
    return {h00 * s.a.x + h10 * s.ta.x + h01 * s.b.x + h11 * s.tb.x,
            h00 * s.a.y + h10 * s.ta.y + h01 * s.b.y + h11 * s.tb.y,
            h00 * s.a.z + h10 * s.ta.z + h01 * s.b.z + h11 * s.tb.z};
}

// The derivative is by t, not by arc length; its size is the speed that partialLength() integrates
// and locate() divides by.
SplineCurve::D3 SplineCurve::derivative(const Segment& s, double t) {
    const double t2 = t * t;
    const double d00 = 6 * t2 - 6 * t, d10 = 3 * t2 - 4 * t + 1, d01 = -6 * t2 + 6 * t,
                 d11 = 3 * t2 - 2 * t;
    return {d00 * s.a.x + d10 * s.ta.x + d01 * s.b.x + d11 * s.tb.x,
            d00 * s.a.y + d10 * s.ta.y + d01 * s.b.y + d11 * s.tb.y,
            d00 * s.a.z + d10 * s.ta.z + d01 * s.b.z + d11 * s.tb.z};
}

double SplineCurve::partialLength(const Segment& s, double t) {
    if (t <= 0) return 0;
    const double half = t / 2;
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        for (double sign : {-1.0, 1.0}) {
            // Moves a node from [-1, 1] to [0, t]: for t = 0.5 the outermost nodes land near 0.01
            // and 0.49.
            const D3 d = derivative(s, half * (sign * kNodes[i] + 1));
            sum += kWeights[i] * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
    }
    return sum * half;
}

// Needs at least one segment, so callers rule out an empty curve first. With lengths 2 and 3, arc
// 2 gives the second segment at t = 0, and arc 5 gives it at t = 1.
void SplineCurve::locate(double arc, size_t& index, double& t) const {
    arc = std::clamp(arc, 0.0, _total);
    index = 0;
    while (index + 1 < _segments.size() && _segments[index + 1].start <= arc)
        ++index;
    const Segment& s = _segments[index];
    const double target = arc - s.start;
    if (target >= s.length) {
        t = 1;
        return;
    }
    // Newton steps on the arc length, kept inside a shrinking bracket.
    double lo = 0, hi = 1;
    // The first guess takes the speed as constant along the segment.
    t = s.length > 0 ? target / s.length : 0;
    for (int i = 0; i < 30; ++i) {
        const double f = partialLength(s, t) - target;
        if (std::fabs(f) < 1e-12 * std::max(1.0, _total)) break;
        (f > 0 ? hi : lo) = t;
        const D3 d = derivative(s, t);
        const double speed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Newton divides the arc error by the speed. Where the speed is 0 or the step leaves the
        // bracket, halving the bracket takes over, so t cannot run away.
        double next = speed > 0 ? t - f / speed : (lo + hi) / 2;
        if (next <= lo || next >= hi) next = (lo + hi) / 2;
        t = next;
    }
}

SplineSample SplineCurve::sampleAt(size_t index, double t) const {
    const Segment& s = _segments[index];
    const D3 p = position(s, t);
    const D3 d = derivative(s, t);
    V dir{d.x, d.y, d.z};
    // A vanishing tangent can only come from a degenerate segment: its chord still points on.
    if (dir.length() < 1e-12) dir = V{s.b.x, s.b.y, s.b.z} - V{s.a.x, s.a.y, s.a.z};
    const double len = dir.length();
    SplineSample out;
    // The percent is of the whole curve, also for a projection onto a part: 1.5 into the second of
    // lengths 2 and 3 gives 3.5 / 5 = 0.7.
    out.percent = _total > 0 ? std::clamp((s.start + partialLength(s, t)) / _total, 0.0, 1.0) : 0;
    out.position = toVector({p.x, p.y, p.z});
    out.forward = len > 0 ? toVector(dir * (1.0 / len)) : Vector3::zero();
    return out;
}

std::optional<SplineSample> SplineCurve::evaluate(double percent) const {
    if (empty()) return std::nullopt;
    // std::clamp would let NaN through to locate(). An empty curve has already returned by now, so
    // there NaN does not throw.
    if (std::isnan(percent)) throw std::invalid_argument("spline percent is NaN");
    size_t index;
    double t;
    locate(std::clamp(percent, 0.0, 1.0) * _total, index, t);
    return sampleAt(index, t);
}

std::optional<SplineSample> SplineCurve::project(Vector3 p, double from, double to) const {
    // Checked before the empty test, so a bad range throws even without a curve. Equal ends are
    // allowed and give that one point.
    if (std::isnan(from) || std::isnan(to) || from > to)
        throw std::invalid_argument("spline projection range must satisfy from <= to");
    if (empty()) return std::nullopt;
    size_t first, last;
    double tFirst, tLast;
    locate(std::clamp(from, 0.0, 1.0) * _total, first, tFirst);
    locate(std::clamp(to, 0.0, 1.0) * _total, last, tLast);
    const V q = of(p);
    auto dist2 = [&](const Segment& s, double t) {
        const D3 c = position(s, t);
        const V d = V{c.x, c.y, c.z} - q;
        return d.dot(d);
    };
    size_t bestIndex = first;
    double bestT = tFirst, bestD = dist2(_segments[first], tFirst);
    for (size_t i = first; i <= last; ++i) {
        const Segment& s = _segments[i];
        // Only the first and last segments are cut by the range; those between are searched whole.
        const double lo = i == first ? tFirst : 0.0, hi = i == last ? tLast : 1.0;
        // The nearest coarse sample picks the basin; a golden-section search then narrows the
        // bracket around it to well below a float's resolution.
        const double step = (hi - lo) / kCoarse;
        int k = 0;
        double kD = dist2(s, lo);
        for (int j = 1; j <= kCoarse; ++j) {
            const double d = dist2(s, lo + step * j);
            if (d < kD) kD = d, k = j;
        }
        // The bracket reaches one coarse step to each side, held inside the range: with step 1/16,
        // k = 5 gives [0.25, 0.375] and k = 0 gives [0, 0.0625].
        double a = std::max(lo, lo + step * (k - 1)), b = std::min(hi, lo + step * (k + 1));
        constexpr double g = 0.6180339887498949;
        double c = b - g * (b - a), e = a + g * (b - a);
        double fc = dist2(s, c), fe = dist2(s, e);
        // Each turn keeps 0.618 of the bracket and reuses one inner point, so it costs one new
        // distance. A bracket of 0.125 gets below 1e-13 in about 58 turns.
        for (int it = 0; it < 60 && b - a > 1e-13; ++it) {
            if (fc < fe) {
                b = e, e = c, fe = fc;
                c = b - g * (b - a), fc = dist2(s, c);
            } else {
                a = c, c = e, fc = fe;
                e = a + g * (b - a), fe = dist2(s, e);
            }
        }
        double t = (a + b) / 2, d = dist2(s, t);
        // The midpoint stops just short of the bracket's ends, so when the nearest point is the
        // end of the range, the coarse sample wins.
        if (kD < d) t = lo + step * k, d = kD;
        // Strictly less, so of equally near points in different segments the earlier one stays.
        if (d < bestD) bestD = d, bestIndex = i, bestT = t;
    }
    return sampleAt(bestIndex, bestT);
}

} // namespace vx
