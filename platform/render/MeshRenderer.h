#pragma once

#include "platform/core/Matrix4x4.h"
#include "platform/render/Renderer.h"

namespace vx {

// Draws the mesh of the mesh filter on the same object.
class MeshRenderer final : public Renderer {
public:
    // The mesh's box carried into world space; a point box at the object without a mesh.
    Bounds bounds() const override;
};

// The axis-aligned box around a local box carried by a matrix.
Bounds transformBounds(const Bounds& local, const Matrix4x4& m);

} // namespace vx
