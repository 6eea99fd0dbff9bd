#pragma once

#include "platform/render/Renderer.h"

#include <vector>

namespace vx {

// A ribbon behind a moving object: after every frame's ticks it records the object's position
// when it has moved at least minVertexDistance since the last point, and forgets points older
// than `time` seconds (scaled time).
class TrailRenderer final : public Renderer {
public:
    float time = 5.0f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float minVertexDistance = 0.1f;
    bool emitting = true;

    int positionCount() const { return static_cast<int>(points_.size()); }
    Vector3 getPosition(int index) const { return points_.at(static_cast<size_t>(index)).position; }
    std::vector<Vector3> positions() const;
    void addPosition(Vector3 p);
    void clear() { points_.clear(); }

    // The recorded points, widened by half the larger width on every side; a point box at the
    // object while there are none.
    Bounds bounds() const override;

    void onLateUpdate() override;

private:
    struct Point {
        Vector3 position;
        double birth;
    };
    void expire(double now);
    std::vector<Point> points_;
};

} // namespace vx
