#pragma once

#include <cstdint>

namespace vx {
class Material;
}

namespace vx::gl {

// Blend factors by the integer codes materials store in "_SrcBlend" / "_DstBlend".
enum class BlendFactor : uint8_t {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

// How one material is drawn: what its shader name gives, then what its blend and depth
// properties and its alpha keywords change.
struct DrawState {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::Zero;
    bool depthWrite = true;
    bool lit = true;
    // Below zero: no alpha test.
    float cutoff = -1.0f;
    bool premultiply = false;
    int queue = 2000;

    bool blends() const { return !(src == BlendFactor::One && dst == BlendFactor::Zero); }
    // Queues past the alpha-test band draw back to front after everything solid.
    bool sortsBackToFront() const { return queue > 2500; }

    static DrawState of(const Material& material);
    bool operator==(const DrawState&) const = default;
};

} // namespace vx::gl
