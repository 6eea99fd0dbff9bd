#pragma once

#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <vector>

namespace vx {

class GameObject;

// One colour that a colour or fade tween writes: a UI image's or text's colour, or a material's
// main colour. The handle is weak, so a target destroyed after collection is skipped.
struct ColorTarget {
    // Images and texts are both UI graphics.
    enum class Kind : uint8_t { Graphic, Material };

    Kind kind = Kind::Graphic;
    Ref<Object> object;

    // False (and out untouched) when the target is gone.
    bool get(Color& out) const;
    void set(Color c) const;
};

// Appends the colour targets of root, and of its active descendants in hierarchy order unless
// selfOnly: first the images, then the texts, then each renderer's materials in slot order (its
// shared materials, or its own instances). colors receives each target's current colour. A
// descendant counts as active when it and every object between it and root are active, so an
// object prepared while itself inactive still finds its targets.
void collectColorTargets(GameObject& root, bool selfOnly, bool sharedMaterials,
                         std::vector<ColorTarget>& targets, std::vector<Color>& colors);

} // namespace vx
