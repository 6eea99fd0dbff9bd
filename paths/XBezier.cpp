#include "paths/XBezier.h"

#include "platform/core/Log.h"

#include <cmath>

namespace vx {

// The product form in double precision: in single precision the partial products of a curve
// with some thirty control points or more fall below the smallest float and the quotient
// becomes infinite or undefined.
double XBezier::erxiangshi(int start, int end) {
    if (end < 1) return 1.0;
    double num = 1.0, den = 1.0;
    for (int j = 0; j < end; ++j) {
        num *= static_cast<double>(start - j);
        den *= static_cast<double>(end - j);
    }
    return num / den;
}

Vector3 XBezier::multiPointBezier(const std::vector<Vector3>& points, float t) {
    const int n = static_cast<int>(points.size());
    if (n == 0) return {};
    const int degree = n - 1;
    double x = 0, y = 0, z = 0;
    for (int k = 0; k < n; ++k) {
        // Single-precision powers; pow gives 1 for 0^0.
        const double w = erxiangshi(degree, k) *
                         static_cast<double>(std::pow(1.0f - t, static_cast<float>(degree - k))) *
                         static_cast<double>(std::pow(t, static_cast<float>(k)));
        x += w * points[k].x;
        y += w * points[k].y;
        z += w * points[k].z;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void XBezier::createBezierPoints(const std::vector<Vector3>& anchorpoints, int pointsAmount,
                                 std::vector<Vector3>& points) {
    if (pointsAmount < 0) return;
    for (int i = 0; i <= pointsAmount; ++i) {
        const float t =
            pointsAmount == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(pointsAmount);
        const Vector3 p = multiPointBezier(anchorpoints, t);
        if (p == Vector3{}) Log::info("zero!");
        points.push_back(p);
    }
}

} // namespace vx
