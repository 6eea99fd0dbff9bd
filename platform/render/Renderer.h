#pragma once

#include "platform/core/Component.h"
#include "platform/core/Geometry.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"

#include <memory>
#include <vector>

namespace vx {

// Base of everything drawn in the world. Each material slot names a shared material (an asset
// many renderers use); the first access to a slot's own material clones the shared one into
// an instance that belongs to this renderer alone and is drawn from then on.
class Renderer : public Component {
public:
    // Slot 0; null when there is none.
    Material* sharedMaterial() const;
    // Replaces slot 0 (adding it when there is none) and drops that slot's own instance.
    void setSharedMaterial(Ref<Material> m);
    const std::vector<Ref<Material>>& sharedMaterials() const { return shared_; }
    // Replaces every slot; own instances are dropped.
    void setSharedMaterials(std::vector<Ref<Material>> list);
    size_t materialCount() const { return shared_.size(); }

    // This renderer's own material in slot 0, cloned from the shared one on first access;
    // null when the slot has no material to clone.
    Material* material() { return ownMaterial(0); }
    Material* ownMaterial(size_t slot);
    // The own instance of every slot, in slot order (null for a slot without material).
    std::vector<Material*> materials();
    // Gives slot 0 an instance of its own (made by the caller), kept until the slot changes.
    void setMaterial(std::unique_ptr<Material> m);
    bool hasOwnMaterial(size_t slot) const { return slot < own_.size() && own_[slot]; }
    // What the backend draws a slot with: its own instance when it has one, else the shared.
    Material* drawnMaterial(size_t slot) const;

    // Higher draws later among equal queues.
    int sortingOrder = 0;

    // The axis-aligned world box of what is drawn.
    virtual Bounds bounds() const;

protected:
    Renderer() = default;

private:
    std::vector<Ref<Material>> shared_;
    std::vector<std::unique_ptr<Material>> own_;
};

} // namespace vx
