#pragma once

#include "platform/fluid/FluidSolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx::fluid_test {

// A closed box of four (six) walls with a block of fluid in one corner: the dam break.
struct DamBreak {
    float width = 0, height = 0, depth = 0;
    int columns = 0, rows = 0, layers = 1;
    std::vector<int> walls;

    // Inner box [0, width] x [0, height] (x [0, depth]) with the block in its corner; the box
    // is spread times as wide as the block (1: a column at rest from the start).
    static DamBreak make(FluidSolver& solver, int columns, int rows, int layers = 1,
                         float spread = 2.0f) {
        DamBreak s;
        const FluidSettings& fs = solver.settings();
        bool twoD = fs.dimension == FluidDimension::Two;
        float d = fs.spacing, r = fs.radius;
        s.columns = columns;
        s.rows = rows;
        s.layers = twoD ? 1 : layers;
        s.width = spread * (columns - 1) * d + 2 * r;
        s.height = 1.5f * (rows - 1) * d + 2 * r;
        s.depth = twoD ? 0.0f : (s.layers - 1) * d + 2 * r;
        float t = 1.0f;
        float zc = s.depth * 0.5f;
        float big = twoD ? 1.0f : s.depth * 0.5f + t;
        auto wall = [&](Vector3 centre, Vector3 half) {
            FluidColliderDef def;
            def.shape = FluidShape::box(half);
            def.pose.position = centre;
            s.walls.push_back(solver.addCollider(def));
        };
        wall({s.width * 0.5f, -t, zc}, {s.width * 0.5f + 2 * t, t, big});
        wall({s.width * 0.5f, s.height + t, zc}, {s.width * 0.5f + 2 * t, t, big});
        wall({-t, s.height * 0.5f, zc}, {t, s.height * 0.5f + 2 * t, big});
        wall({s.width + t, s.height * 0.5f, zc}, {t, s.height * 0.5f + 2 * t, big});
        if (!twoD) {
            wall({s.width * 0.5f, s.height * 0.5f, -t},
                 {s.width * 0.5f + 2 * t, s.height * 0.5f + 2 * t, t});
            wall({s.width * 0.5f, s.height * 0.5f, s.depth + t},
                 {s.width * 0.5f + 2 * t, s.height * 0.5f + 2 * t, t});
        }
        for (int k = 0; k < s.layers; ++k)
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i)
                    solver.emit({r + i * d, r + j * d, twoD ? 0.0f : r + k * d});
        return s;
    }

    static DamBreak column(FluidSolver& solver, int columns, int rows, int layers = 1) {
        return make(solver, columns, rows, layers, 1.0f);
    }

    int particles() const { return columns * rows * layers; }

    // Depth of the fluid once it covers the whole floor at rest density.
    float restThickness(const FluidSettings& fs) const {
        float d = fs.spacing;
        bool threeD = layers > 1;
        float volume = float(particles()) * d * d * (threeD ? d : 1.0f);
        float floorArea = (width - 2 * fs.radius + d) * (threeD ? depth - 2 * fs.radius + d : 1.0f);
        return volume / floorArea;
    }

    // Depth of the fluid from the mean particle height: layers from the floor at the collision
    // radius up, each one spacing thick.
    static float thickness(const FluidSolver& solver) {
        double sum = 0;
        int n = 0;
        for (int i = 0; i < solver.capacity(); ++i)
            if (solver.isActive(i)) {
                sum += solver.positions()[i].y;
                ++n;
            }
        if (n == 0) return 0;
        const FluidSettings& fs = solver.settings();
        return static_cast<float>(2.0 * (sum / n - fs.radius)) + fs.spacing;
    }

    // Particles outside the inner box (allowing for rounding), or not finite.
    int escaped(const FluidSolver& solver) const {
        int out = 0;
        const float tol = 1e-3f;
        for (int i = 0; i < solver.capacity(); ++i) {
            if (!solver.isActive(i)) continue;
            const Vector4& p = solver.positions()[i];
            bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            bool inside = p.x > -tol && p.x < width + tol && p.y > -tol && p.y < height + tol &&
                          (layers == 1 || (p.z > -tol && p.z < depth + tol));
            out += !(finite && inside);
        }
        return out;
    }
};

} // namespace vx::fluid_test
