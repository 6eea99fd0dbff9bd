#pragma once

namespace vx::gl {

// GLSL 3.30 core sources of the backend's programs.
struct GlShaderSources {
    GlShaderSources() = delete;
    // Meshes, trails and canvases: colour x texture x vertex colour, optional light, fog,
    // alpha test and premultiplied alpha.
    static const char* const surfaceVertex;
    static const char* const surfaceFragment;
    // Fluid particles as soft discs added into a density/colour buffer.
    static const char* const splatVertex;
    static const char* const splatFragment;
    // The density buffer thresholded into a shaded liquid over the scene.
    static const char* const liquidVertex;
    static const char* const liquidFragment;
};

} // namespace vx::gl
