/*
 * Draws particle fluid in two GL stages after a CPU gather. Once build has succeeded, prepare
 * fills the point stream and its bounds for a camera, drawField sums the points into an offscreen
 * texture and works out the screen rectangle they touch, and drawLiquid shades that texture over
 * the viewport. The steps hand results on through members, so prepare and drawField must get the
 * same camera, and drawLiquid must follow before the next drawField replaces the field.
 */
#include "platform/render/gl/GlFluidPass.h"

#include "platform/core/GameObject.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidRenderers.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlShaderSources.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    splatInner_ = splat_.uniform("uInner");
    splatHalfHeight_ = splat_.uniform("uHalfHeight");
    liquidOrigin_ = liquid_.uniform("uOrigin");
    liquidSpan_ = liquid_.uniform("uSpan");
    liquidField_ = liquid_.uniform("uField");
    liquidTexel_ = liquid_.uniform("uTexel");
    liquidThreshold_ = liquid_.uniform("uThreshold");
    // Core profile draws need a vertex array bound, even one without attributes.
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

int GlFluidPass::prepare(const Camera& camera) {
    // Reset ahead of the early return, so a camera without an enabled fluid renderer leaves an
    // empty stream and drawField returns false instead of drawing the previous camera's drops.
    stream_.clear();
    largestRadius_ = 0;
    nearestDepth_ = 0;
    const auto* fr = camera.gameObject().getComponent<FluidRenderer>();
    if (!fr || !fr->enabled()) return 0;
    int count = 0;
    auto& out = stream_.vertices();
    Vector3 eye = camera.transform().position(), forward = camera.transform().forward();
    float nearest = std::numeric_limits<float>::max();
    constexpr float Far = std::numeric_limits<float>::max();
    boxMin_ = {Far, Far, Far};
    boxMax_ = {-Far, -Far, -Far};
    for (const Ref<ParticleRenderer>& slot : fr->particleRenderers) {
        const ParticleRenderer* pr = slot.get();
        if (!pr || !pr->isActiveAndEnabled()) continue;
        const FluidEmitter* emitter = pr->emitter();
        FluidSystem* system = emitter ? emitter->fluid() : nullptr;
        if (!system) continue;
        const FluidSolver& solver = system->solver();
        const Matrix4x4& toWorld = system->transform().localToWorldMatrix();
        // World radius, taking the x scale for all axes since a drop has one radius: radiusScale
        // 1.5, spacing 0.1 and scale 2 give 0.3.
        float radius = pr->radiusScale * solver.settings().spacing * toWorld.lossyScale().x;
        auto positions = solver.positions();
        auto colors = solver.colors();
        for (int index : emitter->solverIndices()) {
            if (!solver.isActive(index)) continue;
            const Vector4& p = positions[static_cast<size_t>(index)];
            Vector3 w = toWorld.multiplyPoint3x4({p.x, p.y, p.z});
            const Color c = colors[static_cast<size_t>(index)].toColor();
            out.push_back({{w.x, w.y, w.z}, {0, 0, radius}, {0, 0}, {c.r, c.g, c.b, c.a}});
            // Drops in front of the near plane only: the others are clipped away.
            float depth = Vector3::dot(w - eye, forward);
            if (depth > camera.nearClipPlane) nearest = std::min(nearest, depth);
            largestRadius_ = std::max(largestRadius_, radius);
            boxMin_ = {std::min(boxMin_.x, w.x - radius), std::min(boxMin_.y, w.y - radius),
                       std::min(boxMin_.z, w.z - radius)};
            boxMax_ = {std::max(boxMax_.x, w.x + radius), std::max(boxMax_.y, w.y + radius),
                       std::max(boxMax_.z, w.z + radius)};
            ++count;
        }
    }
    // Orthographic size does not shrink with distance, so 1 is stored in place of a depth. In
    // perspective with no drop past the near plane, the float maximum remains, which makes widest
    // in drawField almost zero and picks the smallest margin.
    nearestDepth_ = camera.orthographic ? 1.0f : nearest;
    return count;
}

bool GlFluidPass::drawField(const Camera& camera, int width, int height, GLuint target) {
    ready_ = false;
    if (stream_.size() == 0) return false;
    int fw = std::max(1, width / 2), fh = std::max(1, height / 2);
    Matrix4x4 view = camera.worldToCameraMatrix(), projection = camera.projectionMatrix();
    float halfHeight = static_cast<float>(fh) * 0.5f;
    // The widest drop in field pixels sets the margin, in steps so the field is seldom remade.
    float widest = largestRadius_ * projection.at(1, 1) * halfHeight /
                   std::max(nearestDepth_, camera.nearClipPlane);
    // Rounds up past the widest drop to a multiple of MarginStep: 20.3 becomes 21, 21 / 16 + 1 = 2
    // steps, so 32 pixels; 200 would give 208 and is held at 128.
    int margin = std::clamp((static_cast<int>(std::ceil(widest)) / MarginStep + 1) * MarginStep,
                            MarginStep, MaxMargin);
    int tw = fw + 2 * margin, th = fh + 2 * margin;
    if (!field_.ensure(tw, th)) return false;
    margin_ = margin;
    innerWidth_ = fw;
    innerHeight_ = fh;

    field_.bind();
    // glClear obeys the scissor box, so a leftover one would keep old drops in part of the field.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, tw, th);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    // Depth writes are still off on return, here and in drawLiquid; the caller must turn them on
    // before it clears depth or draws solid meshes.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Plain addition makes the result independent of draw order: two drops of 0.3 at one texel sum
    // to 0.6 and pass Threshold, though neither would alone.
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_PROGRAM_POINT_SIZE);
    splat_.use();
    glUniformMatrix4fv(splatView_, 1, GL_FALSE, view.m);
    glUniformMatrix4fv(splatProjection_, 1, GL_FALSE, projection.m);
    // The viewport's share of the texture: 400 field pixels with a margin of 16 give 400 / 432,
    // about 0.93.
    glUniform2f(splatInner_, static_cast<float>(fw) / static_cast<float>(tw),
                static_cast<float>(fh) / static_cast<float>(th));
    glUniform1f(splatHalfHeight_, halfHeight);
    stream_.upload();
    glDrawArrays(GL_POINTS, 0, stream_.size());
    glDisable(GL_PROGRAM_POINT_SIZE);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    liquidRect(projection * view, width, height);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    ready_ = true;
    return true;
}

void GlFluidPass::liquidRect(const Matrix4x4& viewProjection, int width, int height) {
    // Whole viewport first, so the early return in the loop leaves a usable rectangle. That test
    // is written negated so a NaN w takes the same way out.
    liquidX_ = liquidY_ = 0;
    liquidWidth_ = width;
    liquidHeight_ = height;
    // The drops' box seen from the camera: its corners' rectangle holds every drop's disc.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of corner choose max or min per axis: 5 is max x, min y, max z.
        Vector4 c = viewProjection * Vector4{corner & 1 ? boxMax_.x : boxMin_.x,
                                             corner & 2 ? boxMax_.y : boxMin_.y,
                                             corner & 4 ? boxMax_.z : boxMin_.z, 1};
        // A corner at or behind the eye projects nowhere useful: the whole viewport then.
        if (!(c.w > 1e-6f)) return;
        float px = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width);
        float py = (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(height);
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    }
    // The slope taps and bilinear reads reach a field texel (two pixels) further, and a little
    // more covers rounding.
    constexpr float Reach = 4;
    // Clamped while still a float, because converting an out-of-range float to int is undefined. A
    // box wholly left of the viewport gets 0 for both sides, hence zero width, and drawLiquid
    // skips the draw.
    auto clampTo = [](float v, int size) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size)));
    };
    int left = clampTo(std::floor(x0 - Reach), width),
        right = clampTo(std::ceil(x1 + Reach), width);
    int bottom = clampTo(std::floor(y0 - Reach), height),
        top = clampTo(std::ceil(y1 + Reach), height);
    liquidX_ = left;
    liquidY_ = bottom;
    liquidWidth_ = std::max(0, right - left);
    liquidHeight_ = std::max(0, top - bottom);
}

void GlFluidPass::drawLiquid(int x, int y, int width, int height) {
    if (!ready_) return;
    // A field is used once; a second call without a new drawField does nothing.
    ready_ = false;
    if (liquidWidth_ <= 0 || liquidHeight_ <= 0) return;
    int tw = innerWidth_ + 2 * margin_, th = innerHeight_ + 2 * margin_;
    glViewport(x, y, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    liquid_.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, field_.colorTexture());
    glUniform1i(liquidField_, 0);
    glUniform2f(liquidTexel_, 1.0f / static_cast<float>(tw), 1.0f / static_cast<float>(th));
    // Origin and span place the viewport inside the margins: with margin 16 and texture width 432
    // it runs from about 0.04 to 0.96 across.
    glUniform2f(liquidOrigin_, static_cast<float>(margin_) / static_cast<float>(tw),
                static_cast<float>(margin_) / static_cast<float>(th));
    glUniform2f(liquidSpan_, static_cast<float>(innerWidth_) / static_cast<float>(tw),
                static_cast<float>(innerHeight_) / static_cast<float>(th));
    glUniform1f(liquidThreshold_, Threshold);
    glBindVertexArray(emptyVao_);
    // Limits the draw only while GL_SCISSOR_TEST is enabled, which is left to the caller since
    // drawField disables it. The box goes back to the full viewport afterwards.
    glScissor(x + liquidX_, y + liquidY_, liquidWidth_, liquidHeight_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glScissor(x, y, width, height);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

} // namespace vx::gl
