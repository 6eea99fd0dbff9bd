#pragma once

#include "platform/core/Vector.h"

#include <vector>

namespace vx {

// A polyline looked up by arc length. Neighbouring points are never equal (squared distance
// below the point-equality threshold). The running length at the end of every segment is
// cached, so a lookup is a binary search instead of a walk over all segments; the cached sums
// are added in the same order a walk would add them, so both give the same floats.
class XLiner {
public:
    // Caps the running length in addPosition at the number of points plus 3.
    bool useMaxLen = false;

    void clear();
    // The live list, read-only: a point changed behind the liner's back would leave the cached
    // lengths stale.
    const std::vector<Vector3>& getPositions() const { return _lstPositions; }
    float getTotoalLength() const { return _totalLength; }
    // At the end, or at the front when first; a point equal to the neighbour it would get
    // there is ignored.
    void addPosition(Vector3 pos, bool first = false);
    // The point at arc length t * total from the first point; t is not clamped below 0 (the
    // first segment is extended backwards), t >= 1 gives the last point, fewer than two points
    // give defVal.
    Vector3 getPosition(float t, Vector3 defVal) const;
    // Cuts away the path before arc-length fraction val: the path then starts at
    // getPosition(val). A path of fewer than two points has nothing to cut and is kept.
    void trimLeft(float val);

private:
    void remeasure();
    void applyLengthCap();
    Vector3 walkPosition(float target) const;

    float _totalLength = 0;
    std::vector<Vector3> _lstPositions;
    // _runLength[i]: length from the first point to point i (so _runLength[0] is 0).
    std::vector<float> _runLength;
};

} // namespace vx
