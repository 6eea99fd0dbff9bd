/*
 * Switches a filter between a shared mesh and its own copy.
 */
#include "platform/render/MeshFilter.h"

#include "platform/assets/Registry.h"

namespace vx {

void MeshFilter::setSharedMesh(Ref<Mesh> m) {
    shared_ = std::move(m);
    own_.reset();
}

Mesh* MeshFilter::mesh() {
    // The copy is a snapshot; later edits of the shared mesh don't reach it.
    if (!own_) own_ = shared_ ? shared_->clone() : std::make_unique<Mesh>();
    return own_.get();
}

VX_COMPONENT(MeshFilter) {
    t.property("mesh", &MeshFilter::sharedMeshRef, &MeshFilter::setSharedMesh);
}

} // namespace vx
