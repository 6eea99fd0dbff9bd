#include "platform/render/gl/GlScenePass.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/gl/GlMeshCache.h"
#include "platform/render/gl/GlSurfaceProgram.h"
#include "platform/render/gl/GlTextureCache.h"

#include <algorithm>

namespace vx::gl {

namespace {
float determinant3(const Matrix4x4& m) {
    return m.m[0] * (m.m[5] * m.m[10] - m.m[9] * m.m[6]) -
           m.m[4] * (m.m[1] * m.m[10] - m.m[9] * m.m[2]) +
           m.m[8] * (m.m[1] * m.m[6] - m.m[5] * m.m[2]);
}
} // namespace

bool drawsBefore(const SceneDraw& a, const SceneDraw& b) {
    if (a.state.queue != b.state.queue) return a.state.queue < b.state.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.distance != b.distance)
        return a.state.sortsBackToFront() ? a.distance > b.distance : a.distance < b.distance;
    return a.sequence < b.sequence;
}

void GlScenePass::collect(Scene& scene) {
    renderers_.clear();
    for (Transform* root : scene.rootTransforms())
        visit(*root);
}

void GlScenePass::visit(Transform& t) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    for (const auto& c : go.components()) {
        auto* r = dynamic_cast<Renderer*>(c.get());
        if (r && r->enabled() && !r->isDestroying()) renderers_.push_back(r);
    }
    for (Transform* child : t.children())
        visit(*child);
}

void GlScenePass::prepare(const Camera& camera) {
    draws_.clear();
    trails_.clear();
    Vector3 eye = camera.transform().position();
    uint32_t sequence = 0;
    for (Renderer* r : renderers_) {
        if (!(camera.cullingMask & (1u << (r->gameObject().layer() & 31)))) continue;
        if (dynamic_cast<TrailRenderer*>(r)) {
            addTrail(*r, camera, sequence++);
            continue;
        }
        if (!dynamic_cast<MeshRenderer*>(r)) continue;
        auto* filter = r->gameObject().getComponent<MeshFilter>();
        Mesh* mesh = filter ? filter->drawnMesh() : nullptr;
        if (!mesh || mesh->triangles().empty()) continue;
        float distance = Vector3::distance(eye, r->transform().position());
        // Every material slot draws the whole mesh once more, in slot order.
        for (size_t slot = 0; slot < r->materialCount(); ++slot) {
            const Material* m = r->drawnMaterial(slot);
            if (!m) continue;
            SceneDraw d;
            d.renderer = r;
            d.mesh = mesh;
            d.material = m;
            d.state = DrawState::of(*m);
            d.distance = distance;
            d.sortingOrder = r->sortingOrder;
            d.sequence = sequence++;
            draws_.push_back(d);
        }
    }
    std::sort(draws_.begin(), draws_.end(), drawsBefore);
}

void GlScenePass::addTrail(const Renderer& r, const Camera& camera, uint32_t sequence) {
    const auto& trail = static_cast<const TrailRenderer&>(r);
    const Material* m = trail.drawnMaterial(0);
    int n = trail.positionCount();
    if (!m || n < 1) return;
    Vector3 head = trail.transform().position();
    bool withHead = Vector3::distance(head, trail.getPosition(n - 1)) > 1e-4f;
    int total = n + (withHead ? 1 : 0);
    if (total < 2) return;
    auto point = [&](int i) { return i < n ? trail.getPosition(i) : head; };

    Vector3 eye = camera.transform().position();
    Vector3 viewDir = camera.transform().forward();
    auto& out = trails_.vertices();
    int first = static_cast<int>(out.size());
    for (int i = 0; i < total; ++i) {
        Vector3 p = point(i);
        Vector3 tangent = point(std::min(i + 1, total - 1)) - point(std::max(i - 1, 0));
        Vector3 toEye = camera.orthographic ? -viewDir : eye - p;
        Vector3 side = Vector3::cross(tangent, toEye).normalized();
        // 0 at the newest point (start width), 1 at the oldest.
        float along = 1.0f - static_cast<float>(i) / static_cast<float>(total - 1);
        float width = trail.startWidth + (trail.endWidth - trail.startWidth) * along;
        Vector3 a = p + side * (width * 0.5f), b = p - side * (width * 0.5f);
        out.push_back({{a.x, a.y, a.z}, {0, 0, 0}, {along, 1}, {1, 1, 1, 1}});
        out.push_back({{b.x, b.y, b.z}, {0, 0, 0}, {along, 0}, {1, 1, 1, 1}});
    }
    SceneDraw d;
    d.kind = SceneDraw::Kind::Trail;
    d.renderer = &r;
    d.material = m;
    d.state = DrawState::of(*m);
    // Ribbons are flat: light would only darken them by their angle to the sun.
    d.state.lit = false;
    d.distance = Vector3::distance(eye, trail.bounds().center);
    d.sortingOrder = r.sortingOrder;
    d.sequence = sequence;
    d.first = first;
    d.count = total * 2;
    draws_.push_back(d);
}

void GlScenePass::draw(const GlSurfaceProgram& program, GlMeshCache& meshes,
                       GlTextureCache& textures, long frame) {
    if (trails_.size()) trails_.upload();
    glActiveTexture(GL_TEXTURE0);
    bool frontIsCounterClockwise = false;
    for (const SceneDraw& d : draws_) {
        program.applyState(d.state, true);
        program.setColor(d.material->color());
        glBindTexture(GL_TEXTURE_2D, textures.get(d.material->mainTexture()));
        if (d.kind == SceneDraw::Kind::Trail) {
            program.setModel(Matrix4x4::identity());
            trails_.bind();
            glDrawArrays(GL_TRIANGLE_STRIP, d.first, d.count);
            continue;
        }
        const GlMeshCache::Entry* e = meshes.get(*d.mesh, frame);
        if (!e) continue;
        const Matrix4x4& model = d.renderer->transform().localToWorldMatrix();
        program.setModel(model);
        // A mirroring scale turns the winding over, and with it which side is the front.
        bool mirrored = determinant3(model) < 0;
        if (mirrored != frontIsCounterClockwise) {
            frontIsCounterClockwise = mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        glBindVertexArray(e->vao);
        glDrawElements(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    if (frontIsCounterClockwise) glFrontFace(GL_CW);
}

} // namespace vx::gl
