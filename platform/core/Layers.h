#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vx {

// The 32 named layers of a project.
class Layers {
public:
    static constexpr int Count = 32;
    Layers();
    const std::string& layerToName(int layer) const;
    // -1 for a name no layer has.
    int nameToLayer(std::string_view name) const;
    void setName(int layer, std::string name);
    // Bit mask of the named layers; unknown names add nothing.
    uint32_t getMask(std::initializer_list<std::string_view> names) const;

private:
    std::string names_[Count];
};

} // namespace vx
