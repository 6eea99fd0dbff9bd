/*
 * Computes a mesh renderer's world-space box from the local box of the mesh its filter draws.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshFilter.h"

#include <cmath>

namespace vx {

Bounds transformBounds(const Bounds& local, const Matrix4x4& m) {
    // Centre moves with the matrix; each half-extent spreads by the absolute basis columns.
    Vector3 c = m.multiplyPoint3x4(local.center);
    Vector3 e = local.extents();
    // A box with half-extents (1, 1, 1) turned 45 degrees about y gets 0.707 + 0.707 = 1.414 along
    // x and z and keeps 1 along y.
    Vector3 out;
    for (int row = 0; row < 3; ++row)
        out[row] = std::fabs(m.at(row, 0)) * e.x + std::fabs(m.at(row, 1)) * e.y +
                   std::fabs(m.at(row, 2)) * e.z;
    return {c, out * 2.0f};
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = gameObject().getComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->drawnMesh() : nullptr;
    if (!mesh) return Renderer::bounds();
    return transformBounds(mesh->bounds(), transform().localToWorldMatrix());
}

VX_COMPONENT(MeshRenderer) {
    t.base<Renderer>();
}

} // namespace vx
