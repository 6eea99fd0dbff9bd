#pragma once

#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

#include <memory>

namespace vx {

namespace detail {
struct MeshData;
}

// A collider made of a mesh's triangles, in the object's local space. The mesh is read when it
// is set (or when the collider first joins the world without one: then the mesh filter's
// mesh on the same object is taken); edit the mesh afterwards and set it again.
//
// As triangles it is hit from the front only (per the mesh's winding), reports texture
// coordinates to rays, and stays static or kinematic. Convex, it is the hull of the vertices
// and may sit in a dynamic body; a non-convex mesh on a dynamic body is simulated as its hull.
class MeshCollider final : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;
    const char* typeName() const override { return "MeshCollider"; }

    Mesh* sharedMesh() const { return mesh_.get(); }
    const Ref<Mesh>& sharedMeshRef() const { return mesh_; }
    void setSharedMesh(Ref<Mesh> mesh);
    bool convex() const { return convex_; }
    void setConvex(bool convex);

    ColliderGeometry geometry() const override;
    void onEnable() override;

private:
    friend struct detail::WorldImpl;
    void cook();

    Ref<Mesh> mesh_;
    bool convex_ = false;
    std::shared_ptr<const detail::MeshData> data_;
};

} // namespace vx
