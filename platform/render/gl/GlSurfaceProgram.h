#pragma once

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/render/gl/GlDrawState.h"
#include "platform/render/gl/GlProgram.h"

#include <string>

namespace vx::gl {

// Light and fog of one frame, as the surface program reads them.
struct SurfaceEnvironment {
    Vector3 lightDirection{0, 0, 1};
    Color lightColor = Color::white();
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    // 0 none, 1 linear, 2 exponential, 3 exponential squared.
    int fogMode = 0;
    float fogStart = 0, fogEnd = 300, fogDensity = 0.01f;
    Color fogColor;
};

// The surface program with its uniform locations looked up once. The model matrix and a tint
// come per instance (GlInstance); draws without instances set them with setConstantInstance.
class GlSurfaceProgram {
public:
    // sphere: the variant that draws exact spheres in instances' unit boxes.
    bool build(std::string& error, bool sphere = false);
    void use() const { program_.use(); }
    void setCamera(const Matrix4x4& view, const Matrix4x4& projection) const;
    // Where the view rays come from (the sphere variant reads it).
    void setEye(Vector3 position, Vector3 forward, bool orthographic) const;
    void setEnvironment(const SurfaceEnvironment& env) const;
    // Blend, depth write, alpha test, premultiply and lighting of a draw state.
    void applyState(const DrawState& state, bool fog) const;
    void setColor(Color c) const;
    // 0: RGBA texture, 1: coverage in red (glyph atlas).
    void setTextureMode(int mode) const;

private:
    GlProgram program_;
    GLint view_ = -1, projection_ = -1;
    GLint eye_ = -1, viewDirection_ = -1, orthographic_ = -1;
    GLint color_ = -1, texture_ = -1, textureMode_ = -1, lit_ = -1;
    GLint lightDirection_ = -1, lightColor_ = -1, ambient_ = -1;
    GLint cutoff_ = -1, premultiply_ = -1;
    GLint fogMode_ = -1, fogParams_ = -1, fogColor_ = -1;
    mutable int envFogMode_ = 0;
};

GLenum glBlendFactor(BlendFactor f);

} // namespace vx::gl
