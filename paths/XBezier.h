#pragma once

#include "platform/core/Vector.h"

#include <vector>

namespace vx {

// One Bezier curve of any degree over a list of control points (the Bernstein form of degree
// n - 1 for n points, not a chain of cubic pieces).
class XBezier {
public:
    XBezier() = delete;

    // (0, 0, 0) without control points.
    static Vector3 multiPointBezier(const std::vector<Vector3>& points, float t);
    // Appends pointsAmount + 1 samples at t = i / pointsAmount to points (not cleared first);
    // a sample at the origin logs "zero!" and is appended all the same. pointsAmount 0 gives
    // the single sample at t = 0; a negative amount appends nothing.
    static void createBezierPoints(const std::vector<Vector3>& anchorpoints, int pointsAmount,
                                   std::vector<Vector3>& points);

private:
    // The binomial coefficient C(start, end); 1 when end < 1.
    static double erxiangshi(int start, int end);
};

} // namespace vx
