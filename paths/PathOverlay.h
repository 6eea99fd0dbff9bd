#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vector.h"

#include <vector>

namespace vx {

// What a path component draws over the scene while it is being authored: wire spheres at its
// points and lines between them. Recorded, so any viewer (or a test) can draw or check it;
// the game itself never asks for it.
struct PathOverlay {
    struct Sphere {
        Vector3 center;
        float radius;
        Color color;
    };
    struct Line {
        Vector3 from;
        Vector3 to;
        Color color;
    };
    std::vector<Sphere> spheres;
    std::vector<Line> lines;

    void wireSphere(Vector3 center, float radius, Color color) {
        spheres.push_back({center, radius, color});
    }
    void line(Vector3 from, Vector3 to, Color color) { lines.push_back({from, to, color}); }
};

} // namespace vx
