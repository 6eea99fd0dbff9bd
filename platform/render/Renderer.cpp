/*
 * Keeps two parallel slot lists, shared materials and this renderer's own instances, and resolves
 * which one a slot draws with. The own list grows on demand and may be shorter than the shared
 * one, so its size is checked before it is indexed. Asking for an own material may clone;
 * drawnMaterial never does.
 */
#include "platform/render/Renderer.h"

#include "platform/assets/Registry.h"
#include "platform/core/Transform.h"

namespace vx {

Material* Renderer::sharedMaterial() const {
    return shared_.empty() ? nullptr : shared_[0].get();
}

void Renderer::setSharedMaterial(Ref<Material> m) {
    if (shared_.empty()) shared_.emplace_back();
    shared_[0] = std::move(m);
    // The old instance would otherwise keep hiding the new shared material, since drawnMaterial
    // prefers it.
    if (!own_.empty()) own_[0].reset();
}

void Renderer::setSharedMaterials(std::vector<Ref<Material>> list) {
    shared_ = std::move(list);
    own_.clear();
}

Material* Renderer::ownMaterial(size_t slot) {
    if (slot >= shared_.size()) return nullptr;
    if (own_.size() < shared_.size()) own_.resize(shared_.size());
    if (!own_[slot]) {
        Material* shared = shared_[slot].get();
        if (!shared) return nullptr;
        own_[slot] = shared->clone();
    }
    return own_[slot].get();
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    out.reserve(shared_.size());
    for (size_t i = 0; i < shared_.size(); ++i)
        out.push_back(ownMaterial(i));
    return out;
}

void Renderer::setMaterial(std::unique_ptr<Material> m) {
    if (shared_.empty()) shared_.emplace_back();
    if (own_.size() < shared_.size()) own_.resize(shared_.size());
    // Passing null drops the instance, so the slot draws its shared material again.
    own_[0] = std::move(m);
}

Material* Renderer::drawnMaterial(size_t slot) const {
    if (slot < own_.size() && own_[slot]) return own_[slot].get();
    return slot < shared_.size() ? shared_[slot].get() : nullptr;
}

Bounds Renderer::bounds() const {
    return {transform().position(), Vector3::zero()};
}

VX_COMPONENT(Renderer) {
    t.property("materials", &Renderer::sharedMaterials, &Renderer::setSharedMaterials);
    t.field("sortingOrder", &Renderer::sortingOrder);
}

} // namespace vx
