#include "paths/XLiner.h"

#include <algorithm>
#include <cmath>

namespace vx {

void XLiner::clear() {
    _lstPositions.clear();
    _runLength.clear();
    _totalLength = 0;
}

void XLiner::remeasure() {
    _runLength.resize(_lstPositions.size());
    float sum = 0;
    for (size_t i = 0; i < _lstPositions.size(); ++i) {
        if (i > 0) sum += Vector3::distance(_lstPositions[i - 1], _lstPositions[i]);
        _runLength[i] = sum;
    }
    _totalLength = sum;
}

void XLiner::addPosition(Vector3 pos, bool first) {
    if (!_lstPositions.empty() && (first ? _lstPositions.front() : _lstPositions.back()) == pos)
        return;
    if (first) {
        _lstPositions.insert(_lstPositions.begin(), pos);
        remeasure();
    } else {
        // Appending leaves every earlier running length as it was.
        float sum = _lstPositions.empty()
                        ? 0.0f
                        : _totalLength + Vector3::distance(_lstPositions.back(), pos);
        _lstPositions.push_back(pos);
        _runLength.push_back(sum);
        _totalLength = sum;
    }
    if (useMaxLen) applyLengthCap();
}

// The point where the running length first passes the cap goes, with every point after it;
// the total stays the length of the points kept, so lookups and the total agree.
void XLiner::applyLengthCap() {
    const float cap = static_cast<float>(_lstPositions.size()) + 3.0f;
    auto over = std::upper_bound(_runLength.begin(), _runLength.end(), cap);
    if (over == _runLength.end()) return;
    size_t keep = static_cast<size_t>(over - _runLength.begin());
    _lstPositions.resize(keep);
    _runLength.resize(keep);
    _totalLength = keep ? _runLength.back() : 0.0f;
}

// The plain walk over all segments, for totals that are not finite numbers (a point with an
// infinite or NaN coordinate), where a binary search over the sums would not be meaningful.
Vector3 XLiner::walkPosition(float target) const {
    float sum = 0;
    for (size_t i = 1; i < _lstPositions.size(); ++i) {
        const Vector3 a = _lstPositions[i - 1], b = _lstPositions[i];
        float len = Vector3::distance(a, b);
        sum += len;
        if (sum >= target) {
            if (len == 0) return a;
            return a + (b - a) * ((target - (sum - len)) / len);
        }
    }
    return _lstPositions.back();
}

Vector3 XLiner::getPosition(float t, Vector3 defVal) const {
    if (_lstPositions.size() < 2) return defVal;
    if (t >= 1) return _lstPositions.back();
    const float target = _totalLength * t;
    if (!std::isfinite(_totalLength) || std::isnan(target)) return walkPosition(target);
    // The first segment whose running length reaches the target.
    auto it = std::lower_bound(_runLength.begin() + 1, _runLength.end(), target);
    if (it == _runLength.end()) return _lstPositions.back();
    size_t i = static_cast<size_t>(it - _runLength.begin());
    const Vector3 a = _lstPositions[i - 1], b = _lstPositions[i];
    float len = Vector3::distance(a, b);
    if (len == 0) return a;
    return a + (b - a) * ((target - (*it - len)) / len);
}

void XLiner::trimLeft(float val) {
    if (_lstPositions.size() < 2) return;
    const Vector3 p = getPosition(val, Vector3{});
    const float target = _totalLength * val;
    // The first segment whose running length is strictly past the target; its end point
    // stays. When none passes it, every point goes.
    size_t k = _lstPositions.size();
    if (std::isfinite(_totalLength)) {
        auto it = std::upper_bound(_runLength.begin() + 1, _runLength.end(), target);
        k = static_cast<size_t>(it - _runLength.begin());
    } else {
        float sum = 0;
        for (size_t i = 1; i < _lstPositions.size(); ++i) {
            sum += Vector3::distance(_lstPositions[i - 1], _lstPositions[i]);
            if (sum > target) {
                k = i;
                break;
            }
        }
    }
    _lstPositions.erase(_lstPositions.begin(),
                        _lstPositions.begin() + static_cast<std::ptrdiff_t>(k));
    _lstPositions.insert(_lstPositions.begin(), p);
    remeasure();
}

} // namespace vx
