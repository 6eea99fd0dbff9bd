/*
 * Looks shader names up in a small fixed table that gives each its default draw queue, by exact,
 * case-sensitive comparison.
 */
#include "platform/render/Shader.h"

#include <array>
#include <utility>

namespace vx {

namespace {
constexpr std::array<std::pair<std::string_view, int>, 7> known{{
    {"Standard", RenderQueue::Geometry},
    {"Unlit", RenderQueue::Geometry},
    {"UnlitTransparent", RenderQueue::Transparent},
    {"Sprite", RenderQueue::Transparent},
    {"UI", RenderQueue::Transparent},
    {"Particles", RenderQueue::Transparent},
    {"Skybox", RenderQueue::Background},
}};
} // namespace

int Shaders::renderQueueOf(std::string_view shaderName) {
    for (const auto& [name, queue] : known)
        if (name == shaderName) return queue;
    // An unknown name gets the same queue as "Standard", so only isKnown can tell the two cases
    // apart.
    return RenderQueue::Geometry;
}

bool Shaders::isKnown(std::string_view shaderName) {
    for (const auto& entry : known)
        if (entry.first == shaderName) return true;
    return false;
}

} // namespace vx
