/*
 * Derives how a material is drawn in layers: the struct's opaque defaults, then what the shader
 * name implies, then the material's own properties and keywords, so the later layer wins where
 * both speak.
 */
#include "platform/render/gl/GlDrawState.h"

#include "platform/render/Material.h"

#include <string_view>

namespace vx::gl {

namespace {

bool transparentShader(std::string_view s) {
    return s == "UnlitTransparent" || s == "Sprite" || s == "UI" || s == "Particles";
}

// A code outside the table keeps the shader's own factor rather than sending GL an invalid one.
BlendFactor factorOf(const Material& m, std::string_view name, BlendFactor fallback) {
    if (!m.hasFloat(name)) return fallback;
    int code = m.getInt(name);
    if (code < 0 || code > static_cast<int>(BlendFactor::OneMinusSrcAlpha)) return fallback;
    return static_cast<BlendFactor>(code);
}

} // namespace

DrawState DrawState::of(const Material& m) {
    DrawState s;
    const std::string& shader = m.shaderName();
    // An empty name counts as lit, while a name not recognised here is unlit but keeps the opaque
    // defaults.
    s.lit = shader == "Standard" || shader.empty();
    if (transparentShader(shader)) {
        s.src = BlendFactor::SrcAlpha;
        s.dst = BlendFactor::OneMinusSrcAlpha;
        s.depthWrite = false;
    } else if (shader == "Skybox") {
        s.depthWrite = false;
    }
    // Each factor falls back alone: a "Sprite" with only _DstBlend = 1 ends as SrcAlpha, One.
    s.src = factorOf(m, "_SrcBlend", s.src);
    s.dst = factorOf(m, "_DstBlend", s.dst);
    if (m.hasFloat("_ZWrite")) s.depthWrite = m.getInt("_ZWrite") != 0;
    if (m.isKeywordEnabled("_ALPHATEST_ON"))
        s.cutoff = m.hasFloat("_Cutoff") ? m.getFloat("_Cutoff") : 0.5f;
    s.premultiply = m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON");
    s.queue = m.renderQueue();
    return s;
}

} // namespace vx::gl
