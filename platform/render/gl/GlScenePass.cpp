/*
 * Turns a scene's component tree into instanced GL draws. One walk lists the renderers, their mesh
 * filters and the outermost canvases; for each camera that list is culled, expanded into draws,
 * sorted and cut into batches, which are then sent. Draws, batches, instance records and trail
 * vertices are members that every prepare overwrites, so draw must follow the prepare for its own
 * camera. They hold plain pointers into the scene, so renderers and materials must outlive the
 * draw.
 */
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
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace vx::gl {

namespace {

// Uses only the upper 3x3 part, so translation has no say. The sign reveals a mirroring model:
// scale (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1, as it is just a half turn.
float determinant3(const Matrix4x4& m) {
    return m.m[0] * (m.m[5] * m.m[10] - m.m[9] * m.m[6]) -
           m.m[4] * (m.m[1] * m.m[10] - m.m[9] * m.m[2]) +
           m.m[8] * (m.m[1] * m.m[6] - m.m[5] * m.m[2]);
}

// Draws whose order leaves the picture as it is: they neither blend nor leave depth unwritten,
// so the depth test alone decides what shows.
bool orderFree(const DrawState& s) {
    return !s.blends() && s.depthWrite && !s.sortsBackToFront();
}

// Colour is left out because it travels in each instance record, so differently tinted objects can
// share a call. Trails never match, not even each other, so each gets a batch of its own.
bool sameBatch(const SceneDraw& a, const SceneDraw& b) {
    return a.kind == SceneDraw::Kind::Mesh && b.kind == SceneDraw::Kind::Mesh && a.mesh == b.mesh &&
           a.texture == b.texture && a.state == b.state && a.mirrored == b.mirrored &&
           a.cullBack == b.cullBack && a.sphere == b.sphere;
}

uint64_t idOf(const Object* o) {
    return o ? o->instanceId() : 0;
}

// Order-free draws of one queue and sorting order: those that can share a draw call side by
// side, front to back within each kind.
bool groupedBefore(const SceneDraw& a, const SceneDraw& b) {
    if (a.mesh != b.mesh) return idOf(a.mesh) < idOf(b.mesh);
    if (a.texture != b.texture) return idOf(a.texture) < idOf(b.texture);
    if (a.state.lit != b.state.lit) return a.state.lit < b.state.lit;
    if (a.state.cutoff != b.state.cutoff) return a.state.cutoff < b.state.cutoff;
    if (a.state.premultiply != b.state.premultiply)
        return a.state.premultiply < b.state.premultiply;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    if (a.cullBack != b.cullBack) return a.cullBack < b.cullBack;
    if (a.sphere != b.sphere) return a.sphere < b.sphere;
    if (a.distance != b.distance) return a.distance < b.distance;
    // Sequence numbers are unique within one prepare, so ties end here and the unstable std::sort
    // still gives a repeatable order.
    return a.sequence < b.sequence;
}

} // namespace

bool drawsBefore(const SceneDraw& a, const SceneDraw& b) {
    if (a.state.queue != b.state.queue) return a.state.queue < b.state.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    // Only a is asked for the direction. The queues are equal by now, and the order is consistent
    // only while draws of one queue answer sortsBackToFront alike.
    if (a.distance != b.distance)
        return a.state.sortsBackToFront() ? a.distance > b.distance : a.distance < b.distance;
    return a.sequence < b.sequence;
}

namespace {

// The square the sphere program spreads over each sphere's outline: corners at -1 and 1.
std::unique_ptr<Mesh> sphereSquare() {
    auto square = std::make_unique<Mesh>();
    square->setName("sphere square");
    square->setVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    square->setTriangles({0, 1, 2, 0, 2, 3});
    return square;
}

} // namespace

GlScenePass::GlScenePass() : square_(sphereSquare()) {}

GlScenePass::~GlScenePass() = default;

void GlScenePass::collect(Scene& scene, std::vector<Canvas*>& canvases) {
    renderers_.clear();
    canvases.clear();
    for (Transform* root : scene.rootTransforms())
        visit(*root, canvases, false);
}

// Looks the type up by the address of its type_info, which lives as long as the program, and uses
// the casts only on a miss. Flags add up: a TrailRenderer is a Renderer too, so it gets 1 | 4 = 5.
// Other types are stored as 0 and skip the casts next time.
uint8_t GlScenePass::kindOf(const Component& c) {
    const std::type_info* type = &typeid(c);
    for (const KnownType& k : knownTypes_)
        if (k.type == type) return k.kind;
    uint8_t kind = 0;
    if (dynamic_cast<const Renderer*>(&c)) kind |= IsRenderer;
    if (dynamic_cast<const MeshRenderer*>(&c)) kind |= IsMeshRenderer;
    if (dynamic_cast<const TrailRenderer*>(&c)) kind |= IsTrailRenderer;
    if (dynamic_cast<const MeshFilter*>(&c)) kind |= IsMeshFilter;
    if (dynamic_cast<const Canvas*>(&c)) kind |= IsCanvas;
    knownTypes_.push_back({type, kind});
    return kind;
}

void GlScenePass::visit(Transform& t, std::vector<Canvas*>& canvases, bool inCanvas) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy() || go.isDestroying()) return;
    // canvasSeen stops further canvases on this object, while inCanvas is handed to the children.
    // A disabled canvas sets only the first, so canvases below it can still be collected.
    bool canvasSeen = inCanvas;
    size_t firstFound = renderers_.size();
    MeshFilter* filter = nullptr;
    for (const auto& c : go.components()) {
        if (!c) continue;
        uint8_t kind = kindOf(*c);
        if (kind & IsRenderer) {
            auto* r = static_cast<Renderer*>(c.get());
            if (r->enabled() && !r->isDestroying()) renderers_.push_back({r, kind, nullptr});
        } else if (kind & IsMeshFilter) {
            // As getComponent finds it: the first one not being destroyed.
            if (!filter && !c->isDestroying()) filter = static_cast<MeshFilter*>(c.get());
        } else if (!canvasSeen && (kind & IsCanvas)) {
            // The object's first canvas decides, as getComponent would find it.
            canvasSeen = true;
            auto* canvas = static_cast<Canvas*>(c.get());
            if (canvas->enabled()) {
                canvases.push_back(canvas);
                inCanvas = true;
            }
        }
    }
    // The filter may come after the renderer among the components, so it is filled in once all are
    // seen. This must happen before the children add their own entries to the end of the list.
    for (size_t i = firstFound; i < renderers_.size(); ++i)
        renderers_[i].filter = filter;
    for (Transform* child : t.children())
        visit(*child, canvases, inCanvas);
}

void GlScenePass::prepare(const Camera& camera, const Matrix4x4& view, const Matrix4x4& projection,
                          int viewportWidth, int viewportHeight) {
    draws_.clear();
    trails_.clear();
    eye_ = camera.transform().position();
    GlViewVolume volume(projection * view);
    // Pixels per world unit at unit depth (perspective) or anywhere (orthographic).
    float pixelsPerUnit = std::max(projection.at(0, 0) * 0.5f * static_cast<float>(viewportWidth),
                                   projection.at(1, 1) * 0.5f * static_cast<float>(viewportHeight));
    uint32_t sequence = 0;
    for (const Found& f : renderers_) {
        Renderer& r = *f.renderer;
        // Masking keeps the shift within 0 to 31; shifting a 32-bit value further is undefined.
        if (!(camera.cullingMask & (1u << (r.gameObject().layer() & 31)))) continue;
        if (f.kind & IsTrailRenderer) {
            addTrail(r, camera, sequence++);
            continue;
        }
        if (!(f.kind & IsMeshRenderer)) continue;
        addMesh(r, f.filter, view, volume, pixelsPerUnit, !camera.orthographic,
                camera.nearClipPlane, camera.farClipPlane, sequence);
    }
    // Sorting has to come first: batches join neighbours only, and instance records are laid down
    // in draw order.
    sortDraws();
    buildBatches();
}

void GlScenePass::addMesh(Renderer& r, MeshFilter* filter, const Matrix4x4& view,
                          const GlViewVolume& volume, float pixelsPerUnit, bool perspective,
                          float nearPlane, float farPlane, uint32_t& sequence) {
    Mesh* mesh = filter ? filter->drawnMesh() : nullptr;
    if (!mesh || mesh->triangles().empty()) return;
    const Matrix4x4& model = r.transform().localToWorldMatrix();
    Bounds box = transformBounds(mesh->bounds(), model);
    if (!volume.sees(box)) return;

    float radius = box.extents().magnitude();
    float depth = view.multiplyPoint3x4(box.center).z;
    float span = 2.0f * std::max({box.extents().x, box.extents().y, box.extents().z});
    // Measured where the box comes nearest, so no part is drawn coarser than its size needs.
    float nearest = depth - radius;
    Mesh* drawn = mesh;
    // Span 2 at 540 pixels per unit and nearest 10 asks for a mesh fit for 108 pixels. In
    // perspective, a nearest of 0 or less keeps the full mesh: the box may reach the eye's plane,
    // where the division means nothing.
    if (!perspective)
        drawn = &mesh->forPixels(span * pixelsPerUnit);
    else if (nearest > 0)
        drawn = &mesh->forPixels(span * pixelsPerUnit / nearest);
    // A solid cut open by a clip plane would show its inside, so its back faces must stay. With
    // the near plane at 0.3, depth 2 and radius 1.8 leave 0.2, which fails.
    bool between = nearest > nearPlane && depth + radius < farPlane;
    float det = determinant3(model);
    bool mirrored = det < 0;

    float distance = Vector3::distance(eye_, model.translation());
    // Every material slot draws the whole mesh once more, in slot order.
    for (size_t slot = 0; slot < r.materialCount(); ++slot) {
        const Material* m = r.drawnMaterial(slot);
        if (!m) continue;
        SceneDraw d;
        d.renderer = &r;
        d.mesh = drawn;
        d.material = m;
        d.texture = m->mainTexture();
        d.state = DrawState::of(*m);
        d.distance = distance;
        d.sortingOrder = r.sortingOrder;
        d.sequence = sequence++;
        d.mirrored = mirrored;
        d.cullBack = drawn->closed() && between && !d.state.blends() && d.state.depthWrite &&
                     d.state.cutoff < 0;
        // A flattened sphere has no inverse to cast rays with: its mesh is drawn instead. The
        // square spreads sideways, so it keeps a radius more from the near plane.
        if (d.cullBack && mesh->unitSphere() && std::fabs(det) > 1e-12f &&
            nearest - radius > nearPlane) {
            d.sphere = true;
            d.mesh = square_.get();
            // The square faces the eye whatever the winding; normals keep their side.
            d.cullBack = false;
            d.mirrored = false;
        }
        draws_.push_back(d);
    }
}

void GlScenePass::sortDraws() {
    std::sort(draws_.begin(), draws_.end(), drawsBefore);
    // Where a whole run of one queue and sorting order is order-free, like draws go side by
    // side so they share draw calls.
    for (size_t i = 0; i < draws_.size();) {
        // Takes the run from i up to j. One trail, blending draw or skipped depth write keeps the
        // whole run in distance order. Otherwise meshes A, B, A at distances 1, 2, 3 become A, A,
        // B if A has the lower id: two batches instead of three.
        size_t j = i;
        bool free = true;
        while (j < draws_.size() && draws_[j].state.queue == draws_[i].state.queue &&
               draws_[j].sortingOrder == draws_[i].sortingOrder) {
            free = free && draws_[j].kind == SceneDraw::Kind::Mesh && orderFree(draws_[j].state);
            ++j;
        }
        if (free && j - i > 1)
            std::sort(draws_.begin() + static_cast<std::ptrdiff_t>(i),
                      draws_.begin() + static_cast<std::ptrdiff_t>(j), groupedBefore);
        i = j;
    }
}

void GlScenePass::buildBatches() {
    batches_.clear();
    instances_.clear();
    auto& records = instances_.records();
    for (size_t i = 0; i < draws_.size(); ++i) {
        const SceneDraw& d = draws_[i];
        // Comparing with the batch's first draw is enough, since equality carries over. Trails add
        // no record, so the indices drift apart: draws A, A, trail, B give (0, 2, 0), (2, 1, 2)
        // and (3, 1, 2) as first draw, count and first record.
        if (batches_.empty() ||
            !sameBatch(draws_[static_cast<size_t>(batches_.back().firstDraw)], d))
            batches_.push_back({static_cast<int>(i), 0, static_cast<int>(records.size())});
        ++batches_.back().drawCount;
        if (d.kind == SceneDraw::Kind::Mesh)
            records.push_back(
                GlInstance::of(d.renderer->transform().localToWorldMatrix(), d.material->color()));
    }
}

// Builds a triangle strip with two vertices per point, spread across both the path and the line of
// sight so that the ribbon faces the camera. The count is checked before the last position is
// read.
void GlScenePass::addTrail(const Renderer& r, const Camera& camera, uint32_t sequence) {
    const auto& trail = static_cast<const TrailRenderer&>(r);
    const Material* m = trail.drawnMaterial(0);
    int n = trail.positionCount();
    if (!m || n < 1) return;
    Vector3 head = trail.transform().position();
    // The recorded points can lag behind the object, so its present position ends the ribbon,
    // unless the last point lies within 1e-4 of it and the extra segment would have next to no
    // direction.
    bool withHead = Vector3::distance(head, trail.getPosition(n - 1)) > 1e-4f;
    int total = n + (withHead ? 1 : 0);
    // A ribbon needs two points, and total - 1 is a divisor below.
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
        // With three points, start width 1 and end width 0, the widths run 0, 0.5, 1 from oldest
        // to newest.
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

void GlScenePass::draw(const GlSurfaceProgram& program, const GlSurfaceProgram& spheres,
                       GlMeshCache& meshes, GlTextureCache& textures, long frame) {
    if (trails_.size()) trails_.upload();
    if (instances_.size()) instances_.upload();
    // Trails' vertex array feeds no instance attributes: they read these.
    setConstantInstance(Matrix4x4::identity(), Color::white());
    glActiveTexture(GL_TEXTURE0);
    // These mirror the GL state so that calls are made only on a change. They assume clockwise
    // fronts, culling off and program in use on entry, and the last lines restore just that.
    bool frontIsCounterClockwise = false, culling = false;
    const GlSurfaceProgram* current = &program;
    for (const SceneBatch& b : batches_) {
        const SceneDraw& d = draws_[static_cast<size_t>(b.firstDraw)];
        const GlSurfaceProgram& p = d.sphere ? spheres : program;
        if (&p != current) {
            current = &p;
            p.use();
        }
        p.applyState(d.state, true);
        glBindTexture(GL_TEXTURE_2D, textures.get(d.texture));
        if (d.kind == SceneDraw::Kind::Trail) {
            p.setColor(d.material->color());
            if (culling) {
                culling = false;
                glDisable(GL_CULL_FACE);
            }
            trails_.bind();
            glDrawArrays(GL_TRIANGLE_STRIP, d.first, d.count);
            continue;
        }
        const GlMeshCache::Entry* e = meshes.get(*d.mesh, frame);
        if (!e) continue;
        // Each instance carries its material's colour.
        p.setColor(Color::white());
        // Set even when culling is off: the surface shader flips normals by gl_FrontFacing, so the
        // wrong front would light mirrored meshes from the inside.
        if (d.mirrored != frontIsCounterClockwise) {
            frontIsCounterClockwise = d.mirrored;
            glFrontFace(d.mirrored ? GL_CCW : GL_CW);
        }
        if (d.cullBack != culling) {
            culling = d.cullBack;
            culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        }
        // The order matters: attribute pointers are recorded in the bound vertex array and refer
        // to the bound buffer. They are set anew for each batch, since this draw call takes no
        // base instance and would otherwise read from the first record.
        glBindVertexArray(e->vao);
        instances_.bind();
        describeGlInstances(static_cast<size_t>(b.firstInstance));
        glDrawElementsInstanced(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr, b.drawCount);
    }
    glBindVertexArray(0);
    if (frontIsCounterClockwise) glFrontFace(GL_CW);
    if (culling) glDisable(GL_CULL_FACE);
    if (current != &program) program.use();
}

} // namespace vx::gl
