#pragma once

#include "platform/core/Matrix4x4.h"
#include "platform/render/gl/GlDrawState.h"
#include "platform/render/gl/GlStream.h"

#include <cstdint>
#include <vector>

namespace vx {
class Camera;
class Material;
class Mesh;
class Renderer;
class Scene;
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
    Mesh* mesh = nullptr;
    const Material* material = nullptr;
    DrawState state;
    float distance = 0;
    int sortingOrder = 0;
    uint32_t sequence = 0;
    // Trail: its vertices in the trail stream.
    int first = 0, count = 0;
};

// Orders draws by queue, then sorting order, then distance (back to front past the alpha-test
// band, front to back before it), then the order they were found in.
bool drawsBefore(const SceneDraw& a, const SceneDraw& b);

// The world's meshes and trails: gathered once per frame, then sorted and drawn per camera.
class GlScenePass {
public:
    // Every enabled mesh and trail renderer in active objects, in hierarchy order.
    void collect(Scene& scene);
    // The draws the camera sees (culling mask), sorted; builds the trails' ribbons facing it.
    void prepare(const Camera& camera);
    void draw(const GlSurfaceProgram& program, GlMeshCache& meshes, GlTextureCache& textures,
              long frame);

    const std::vector<SceneDraw>& draws() const { return draws_; }
    int rendererCount() const { return static_cast<int>(renderers_.size()); }

private:
    void visit(Transform& t);
    void addTrail(const Renderer& r, const Camera& camera, uint32_t sequence);

    std::vector<Renderer*> renderers_;
    std::vector<SceneDraw> draws_;
    GlStream trails_;
};

} // namespace vx::gl
