#pragma once

#include "platform/core/Color.h"
#include "platform/core/Engine.h"

namespace vx {

enum class FogMode { Linear, Exponential, ExponentialSquared };

// The world's lighting and fog for one engine. It outlives scene changes; a scene that wants
// other values sets them when it loads.
class RenderSettings final : public EngineService {
public:
    static RenderSettings& of(Engine& engine) { return engine.getOrAddService<RenderSettings>(); }
    // The current engine's; null when there is no engine.
    static RenderSettings* current();

    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};

    // How much of a surface's colour survives fog at a distance: 1 near, towards 0 far.
    float fogFactor(float distance) const;
};

} // namespace vx
