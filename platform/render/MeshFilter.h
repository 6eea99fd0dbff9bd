#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"

#include <memory>

namespace vx {

// The mesh a mesh renderer on the same object draws: a shared mesh asset, or this filter's own
// copy once one is asked for.
class MeshFilter final : public Component {
public:
    Mesh* sharedMesh() const { return shared_.get(); }
    const Ref<Mesh>& sharedMeshRef() const { return shared_; }
    // Drops the own copy, so the new shared mesh is what is drawn.
    void setSharedMesh(Ref<Mesh> m);
    // This filter's own mesh: a copy of the shared one made on first access (an empty mesh
    // when there is none); changing it leaves the shared mesh alone.
    Mesh* mesh();
    void setMesh(std::unique_ptr<Mesh> m) { own_ = std::move(m); }
    // The own copy when there is one, else the shared mesh.
    Mesh* drawnMesh() const { return own_ ? own_.get() : shared_.get(); }

private:
    Ref<Mesh> shared_;
    std::unique_ptr<Mesh> own_;
};

} // namespace vx
