/*
 * Maps layer numbers to names and back over a fixed table, and builds bit masks from names.
 */
#include "platform/core/Layers.h"

namespace vx {

Layers::Layers() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
}

const std::string& Layers::layerToName(int layer) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return layer >= 0 && layer < Count ? names_[layer] : none;
}

int Layers::nameToLayer(std::string_view name) const {
    // Unnamed layers hold empty strings, so an empty name would otherwise match layer 3.
    if (name.empty()) return -1;
    for (int i = 0; i < Count; ++i)
        if (names_[i] == name) return i;
    return -1;
}

void Layers::setName(int layer, std::string name) {
    if (layer >= 0 && layer < Count) names_[layer] = std::move(name);
}

uint32_t Layers::getMask(std::initializer_list<std::string_view> names) const {
    // "Default" and "UI" give 1 | 32 = 33.
    uint32_t mask = 0;
    for (auto n : names)
        if (int l = nameToLayer(n); l >= 0) mask |= 1u << l;
    return mask;
}

} // namespace vx
