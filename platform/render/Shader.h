#pragma once

#include <string_view>

namespace vx {

// Draw order bands: lower queues draw first.
struct RenderQueue {
    static constexpr int Background = 1000;
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
};

// The shaders the backend draws with, by the name a material gives, and the queue each one
// draws in when the material does not set its own.
class Shaders {
public:
    Shaders() = delete;
    static constexpr std::string_view Default = "Standard";
    // The shader's own queue; Geometry for a name the backend does not know.
    static int renderQueueOf(std::string_view shaderName);
    static bool isKnown(std::string_view shaderName);
};

} // namespace vx
