/*
 * Builds the surface shader program, keeps its uniform locations and turns frame settings and draw
 * states into GL calls. build() has to succeed before the rest is of use, and the setters write to
 * whichever program is current, so use() comes before them. setEnvironment() must run before
 * applyState(): it only stores the fog mode in envFogMode_, and applyState() then sends that mode
 * or 0, so a single draw can go without fog.
 */
#include "platform/render/gl/GlSurfaceProgram.h"

#include "platform/render/gl/GlShaderSources.h"

namespace vx::gl {

GLenum glBlendFactor(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::DstColor:
        return GL_DST_COLOR;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturate:
        return GL_SRC_ALPHA_SATURATE;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    }
    // Reached only by a value outside the enumerators handled above.
    return GL_ONE;
}

bool GlSurfaceProgram::build(std::string& error, bool sphere) {
    // GLSL wants #version before any other code, so the SPHERE define goes right after it, and
    // both stages get the same head.
    std::string head = sphere ? "#version 330 core\n#define SPHERE\n" : "#version 330 core\n";
    std::string vertex = head + GlShaderSources::surfaceVertex;
    std::string fragment = head + GlShaderSources::surfaceFragment;
    if (!program_.build(vertex.c_str(), fragment.c_str(), error)) return false;
    // GL ignores writes to location -1, so a setter may write a uniform that has no location in
    // this variant.
    eye_ = program_.uniform("uEye");
    viewDirection_ = program_.uniform("uViewDirection");
    orthographic_ = program_.uniform("uOrthographic");
    view_ = program_.uniform("uView");
    projection_ = program_.uniform("uProjection");
    color_ = program_.uniform("uColor");
    texture_ = program_.uniform("uTexture");
    textureMode_ = program_.uniform("uTextureMode");
    lit_ = program_.uniform("uLit");
    lightDirection_ = program_.uniform("uLightDirection");
    lightColor_ = program_.uniform("uLightColor");
    ambient_ = program_.uniform("uAmbient");
    cutoff_ = program_.uniform("uCutoff");
    premultiply_ = program_.uniform("uPremultiply");
    fogMode_ = program_.uniform("uFogMode");
    fogParams_ = program_.uniform("uFogParams");
    fogColor_ = program_.uniform("uFogColor");
    // glUniform calls act on the current program, hence use() first; it stays current after
    // build(). The sampler reads texture unit 0, where the draw's texture must be bound.
    program_.use();
    glUniform1i(texture_, 0);
    glUniform1i(textureMode_, 0);
    return true;
}

void GlSurfaceProgram::setCamera(const Matrix4x4& view, const Matrix4x4& projection) const {
    glUniformMatrix4fv(view_, 1, GL_FALSE, view.m);
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection.m);
}

void GlSurfaceProgram::setEye(Vector3 position, Vector3 forward, bool orthographic) const {
    if (eye_ < 0) return;
    glUniform3f(eye_, position.x, position.y, position.z);
    glUniform3f(viewDirection_, forward.x, forward.y, forward.z);
    glUniform1i(orthographic_, orthographic ? 1 : 0);
}

void GlSurfaceProgram::setEnvironment(const SurfaceEnvironment& env) const {
    Vector3 d = env.lightDirection.normalized();
    glUniform3f(lightDirection_, d.x, d.y, d.z);
    glUniform3f(lightColor_, env.lightColor.r, env.lightColor.g, env.lightColor.b);
    glUniform3f(ambient_, env.ambient.r, env.ambient.g, env.ambient.b);
    glUniform3f(fogParams_, env.fogStart, env.fogEnd, env.fogDensity);
    glUniform3f(fogColor_, env.fogColor.r, env.fogColor.g, env.fogColor.b);
    envFogMode_ = env.fogMode;
}

void GlSurfaceProgram::applyState(const DrawState& s, bool fog) const {
    if (s.blends()) {
        glEnable(GL_BLEND);
        // The same two factors serve colour and alpha. They are set on each blending draw, so
        // nothing depends on what an earlier draw left.
        glBlendFunc(glBlendFactor(s.src), glBlendFactor(s.dst));
    } else {
        glDisable(GL_BLEND);
    }
    // The mask also governs glClear: after a draw without depth write it must be turned on again
    // before the depth buffer can be cleared.
    glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    glUniform1i(lit_, s.lit ? 1 : 0);
    glUniform1f(cutoff_, s.cutoff);
    glUniform1i(premultiply_, s.premultiply ? 1 : 0);
    glUniform1i(fogMode_, fog ? envFogMode_ : 0);
}

void GlSurfaceProgram::setColor(Color c) const {
    glUniform4f(color_, c.r, c.g, c.b, c.a);
}

void GlSurfaceProgram::setTextureMode(int mode) const {
    glUniform1i(textureMode_, mode);
}

} // namespace vx::gl
