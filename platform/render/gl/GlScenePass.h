#pragma once

#include "platform/core/Matrix4x4.h"
#include "platform/render/gl/GlDrawState.h"
#include "platform/render/gl/GlInstance.h"
#include "platform/render/gl/GlStream.h"
#include "platform/render/gl/GlViewVolume.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace vx {
class Camera;
class Canvas;
class Component;
class Material;
class Mesh;
class MeshFilter;
class Renderer;
class Scene;
class Texture;
class Transform;
} // namespace vx

namespace vx::gl {

class GlMeshCache;
class GlSurfaceProgram;
class GlTextureCache;

// What one camera sees of a frame, in the order the draws are sent.
struct SceneDraw {
    enum class Kind : uint8_t { Mesh, Trail };
    Kind kind = Kind::Mesh;
    const Renderer* renderer = nullptr;
    // The renderer's mesh, or its coarser stand-in for the size it takes on the screen.
    Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const Texture* texture = nullptr;
    DrawState state;
    float distance = 0;
    int sortingOrder = 0;
    uint32_t sequence = 0;
    // A mirroring scale turns the winding over, and with it which side is the front.
    bool mirrored = false;
    // A closed solid drawn opaque and wholly between the clip planes: its back faces never show.
    bool cullBack = false;
    // Such a unit sphere drawn exactly by the sphere program (mesh is the program's square).
    bool sphere = false;
    // Trail: its vertices in the trail stream.
    int first = 0, count = 0;
};

// Consecutive draws sent as one instanced draw call: same mesh, texture and state.
struct SceneBatch {
    int firstDraw = 0, drawCount = 0;
    // Mesh batches: their first record in the instance buffer.
    int firstInstance = 0;
};

// Orders draws by queue, then sorting order, then distance (back to front past the alpha-test
// band, front to back before it), then the order they were found in. The pass then groups like
// draws within a queue and sorting order whose draws all neither blend nor skip the depth
// write, as their order does not change the picture.
bool drawsBefore(const SceneDraw& a, const SceneDraw& b);

// The world's meshes and trails: gathered once per frame, then culled, sorted, batched and drawn
// per camera.
class GlScenePass {
public:
    GlScenePass();
    ~GlScenePass();
    GlScenePass(const GlScenePass&) = delete;
    GlScenePass& operator=(const GlScenePass&) = delete;

    // Every enabled mesh and trail renderer in active objects, in hierarchy order; on the same
    // walk, the enabled canvases of active objects that lie under no other, in hierarchy order.
    void collect(Scene& scene, std::vector<Canvas*>& canvases);
    // The draws the camera sees (culling mask, view volume), sorted and batched; builds the
    // trails' ribbons facing it and the meshes' instance records. viewportWidth/Height: the
    // pixels the camera draws into, which pick the meshes' stand-ins.
    void prepare(const Camera& camera, const Matrix4x4& view, const Matrix4x4& projection,
                 int viewportWidth, int viewportHeight);
    // spheres: the sphere variant of the program, set up for the same camera.
    void draw(const GlSurfaceProgram& program, const GlSurfaceProgram& spheres, GlMeshCache& meshes,
              GlTextureCache& textures, long frame);

    const std::vector<SceneDraw>& draws() const { return draws_; }
    const std::vector<SceneBatch>& batches() const { return batches_; }
    int rendererCount() const { return static_cast<int>(renderers_.size()); }

private:
    // What the pass needs to know of a component's type.
    enum Kind : uint8_t {
        IsRenderer = 1,
        IsMeshRenderer = 2,
        IsTrailRenderer = 4,
        IsMeshFilter = 8,
        IsCanvas = 16,
    };
    struct KnownType {
        const std::type_info* type;
        uint8_t kind;
    };
    // A renderer found on the walk, with what prepare would otherwise look up again.
    struct Found {
        Renderer* renderer;
        uint8_t kind;
        // The first mesh filter of its object.
        MeshFilter* filter;
    };
    // The kind of a component's type, worked out once per type: the walk meets every
    // component of the scene each frame.
    uint8_t kindOf(const Component& c);
    void visit(Transform& t, std::vector<Canvas*>& canvases, bool inCanvas);
    void addMesh(Renderer& r, MeshFilter* filter, const Matrix4x4& view, const GlViewVolume& volume,
                 float pixelsPerUnit, bool perspective, float nearPlane, float farPlane,
                 uint32_t& sequence);
    void addTrail(const Renderer& r, const Camera& camera, uint32_t sequence);
    void sortDraws();
    void buildBatches();

    std::unique_ptr<Mesh> square_;
    std::vector<Found> renderers_;
    std::vector<KnownType> knownTypes_;
    std::vector<SceneDraw> draws_;
    std::vector<SceneBatch> batches_;
    GlStream trails_;
    GlInstanceBuffer instances_;
    Vector3 eye_;
};

} // namespace vx::gl
