#include "platform/render/gl/GlFluidPass.h"

#include "platform/core/GameObject.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidRenderers.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlShaderSources.h"

#include <algorithm>

namespace vx::gl {

GlFluidPass::~GlFluidPass() {
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

bool GlFluidPass::build(std::string& error) {
    if (!splat_.build(GlShaderSources::splatVertex, GlShaderSources::splatFragment, error))
        return false;
    if (!liquid_.build(GlShaderSources::liquidVertex, GlShaderSources::liquidFragment, error))
        return false;
    splatView_ = splat_.uniform("uView");
    splatProjection_ = splat_.uniform("uProjection");
    liquidField_ = liquid_.uniform("uField");
    liquidTexel_ = liquid_.uniform("uTexel");
    liquidThreshold_ = liquid_.uniform("uThreshold");
    // Core profile draws need a vertex array bound, even one without attributes.
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

int GlFluidPass::prepare(const Camera& camera) {
    stream_.clear();
    const auto* fr = camera.gameObject().getComponent<FluidRenderer>();
    if (!fr || !fr->enabled()) return 0;
    int count = 0;
    auto& out = stream_.vertices();
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const Ref<ParticleRenderer>& slot : fr->particleRenderers) {
        const ParticleRenderer* pr = slot.get();
        if (!pr || !pr->isActiveAndEnabled()) continue;
        const FluidEmitter* emitter = pr->emitter();
        FluidSystem* system = emitter ? emitter->fluid() : nullptr;
        if (!system) continue;
        const FluidSolver& solver = system->solver();
        const Matrix4x4& toWorld = system->transform().localToWorldMatrix();
        float radius = pr->radiusScale * solver.settings().spacing * toWorld.lossyScale().x;
        auto positions = solver.positions();
        auto colors = solver.colors();
        for (int index : emitter->solverIndices()) {
            if (!solver.isActive(index)) continue;
            const Vector4& p = positions[static_cast<size_t>(index)];
            Vector3 w = toWorld.multiplyPoint3x4({p.x, p.y, p.z});
            const Color& c = colors[static_cast<size_t>(index)];
            for (const auto& k : corners)
                out.push_back(
                    {{w.x, w.y, w.z}, {k[0], k[1], radius}, {0, 0}, {c.r, c.g, c.b, c.a}});
            ++count;
        }
    }
    return count;
}

void GlFluidPass::draw(const Camera& camera, int x, int y, int width, int height) {
    if (stream_.size() == 0) return;
    int fw = std::max(1, width / 2), fh = std::max(1, height / 2);
    if (!field_.ensure(fw, fh)) return;
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    field_.bind();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, fw, fh);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    splat_.use();
    Matrix4x4 view = camera.worldToCameraMatrix(), projection = camera.projectionMatrix();
    glUniformMatrix4fv(splatView_, 1, GL_FALSE, view.m);
    glUniformMatrix4fv(splatProjection_, 1, GL_FALSE, projection.m);
    stream_.upload();
    glDrawArrays(GL_TRIANGLES, 0, stream_.size());

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(x, y, width, height);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    liquid_.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, field_.colorTexture());
    glUniform1i(liquidField_, 0);
    glUniform2f(liquidTexel_, 1.0f / static_cast<float>(fw), 1.0f / static_cast<float>(fh));
    glUniform1f(liquidThreshold_, Threshold);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

} // namespace vx::gl
