#pragma once

#include "platform/render/gl/GlCanvasPass.h"
#include "platform/render/gl/GlFluidPass.h"
#include "platform/render/gl/GlFramebuffer.h"
#include "platform/render/gl/GlGlyphAtlas.h"
#include "platform/render/gl/GlMeshCache.h"
#include "platform/render/gl/GlScenePass.h"
#include "platform/render/gl/GlSurfaceProgram.h"
#include "platform/render/gl/GlTextureCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {
class Camera;
class Engine;
} // namespace vx

namespace vx::gl {

// Counts of the last frame, for tests and the speed figures.
struct FrameStats {
    int cameras = 0;
    // Meshes and trails drawn (after culling), and the draw calls they went out in.
    int sceneDraws = 0;
    int sceneBatches = 0;
    int particles = 0;
    int canvasQuads = 0;
    // The draw calls the canvases went out in.
    int canvasBatches = 0;
    // CPU seconds of this thread in the backend's own work (gathering, sorting, building
    // vertices), apart from the time spent inside GL calls.
    double prepareSeconds = 0;
    // CPU seconds of this thread spent sending each pass to GL (the driver's share included).
    double sceneSubmitSeconds = 0, fluidSubmitSeconds = 0, canvasSubmitSeconds = 0;
};

// Draws an engine's frame with the OpenGL context current on this thread: every enabled camera
// in depth order (its clear, the meshes and trails it sees, the fluid bound to it), then the
// canvases. The frame is drawn as the engine's screen shows it, stretched over the target.
class GlRenderer {
public:
    // Needs a current 3.3 core context; null with the reason when a program does not build.
    static std::unique_ptr<GlRenderer> create(std::string& error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Into the framebuffer bound now (0: the window's back buffer) of that size in pixels.
    void renderFrame(Engine& engine, int width, int height);
    // Into an offscreen buffer of that size, read back as RGBA rows from the top down (as an
    // image file stores them). False when GL cannot make such a buffer.
    bool renderToImage(Engine& engine, int width, int height, std::vector<uint8_t>& rgba);
    // RGBA rows of the bound read framebuffer, bottom row first (GL's order).
    static void readPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba);

    const FrameStats& stats() const { return stats_; }
    // Every GL error raised since the last call, as names ("GL_INVALID_ENUM"), comma separated.
    static std::string takeErrors();

    GlMeshCache& meshCache() { return meshes_; }
    GlTextureCache& textureCache() { return textures_; }
    GlGlyphAtlas& glyphAtlas() { return *atlas_; }

private:
    GlRenderer() = default;
    struct Viewport {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The camera's rectangle in target pixels; empty (width 0) when it covers none.
    static Viewport viewportOf(const Camera& camera, int width, int height);
    void collectCameras(Engine& engine);
    // The camera's fluid gathered and drawn into the liquid field; false when it has none.
    bool prepareField(const Camera& camera, int width, int height, GLuint target);
    void drawCamera(Camera& camera, int width, int height, bool field);

    GlSurfaceProgram surface_;
    GlSurfaceProgram spheres_;
    GlMeshCache meshes_;
    GlTextureCache textures_;
    GlScenePass scene_;
    GlCanvasPass canvases_;
    GlFluidPass fluid_;
    std::unique_ptr<GlGlyphAtlas> atlas_;
    std::unique_ptr<GlFramebuffer> capture_;
    std::vector<Camera*> cameras_;
    std::vector<uint8_t> readback_;
    FrameStats stats_;
    long frame_ = 0;
};

} // namespace vx::gl
