/*
 * Runs a whole frame: it gathers cameras, scene and canvases, draws each camera in depth order,
 * then lays the canvases over the full target. renderFrame() draws into whatever framebuffer is
 * bound, and renderToImage() wraps it with an offscreen one and a readback. Both surface programs,
 * the caches and the glyph atlas are shared by the passes, and stats_ is reset at the start of a
 * frame and added to as the passes run. The calls need the GL context current on this thread.
 */
#include "platform/render/gl/GlRenderer.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraList.h"
#include "platform/render/RenderSettings.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace vx::gl {

namespace {

// CPU seconds this thread has run: what a pass costs apart from waits and other threads.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The sun every lit surface takes light from: high in front of the scene, from the left.
const Vector3 SunDirection = Quaternion::euler(50, -30, 0) * Vector3::forward();
const Color SunColor{1.0f, 0.96f, 0.88f, 1.0f};
// Dead meshes and textures are freed this often, in frames.
constexpr long SweepInterval = 120;

SurfaceEnvironment environmentOf(Engine& engine) {
    SurfaceEnvironment env;
    env.lightDirection = SunDirection;
    env.lightColor = SunColor;
    // Without render settings the ambient light and fog keep the defaults of SurfaceEnvironment.
    if (const auto* rs = engine.service<RenderSettings>()) {
        env.ambient = rs->ambientLight;
        // With fog off the mode keeps its default, though distances, density and colour are still
        // copied.
        if (rs->fog) {
            env.fogMode = rs->fogMode == FogMode::Linear        ? 1
                          : rs->fogMode == FogMode::Exponential ? 2
                                                                : 3;
        }
        env.fogStart = rs->fogStartDistance;
        env.fogEnd = rs->fogEndDistance;
        env.fogDensity = rs->fogDensity;
        env.fogColor = rs->fogColor;
    }
    return env;
}

} // namespace

std::unique_ptr<GlRenderer> GlRenderer::create(std::string& error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    // The programs are built in turn and the first failure stops the rest, so the error describes
    // that one.
    if (!r->surface_.build(error) || !r->spheres_.build(error, true) || !r->fluid_.build(error))
        return nullptr;
    r->atlas_ = std::make_unique<GlGlyphAtlas>();
    // Drops errors raised during setup, so a later takeErrors() reports only what came after.
    takeErrors();
    return r;
}

GlRenderer::~GlRenderer() = default;

// Rebuilds the list of raw pointers each frame, so a camera destroyed or disabled since the last
// one is not kept. A lower depth is drawn earlier, and so lies underneath.
void GlRenderer::collectCameras(Engine& engine) {
    cameras_.clear();
    CameraList::of(engine).find([&](Camera& c) {
        if (c.isActiveAndEnabled()) cameras_.push_back(&c);
        return false;
    });
    // Insertion keeps the enable order among equal depths and needs no scratch memory.
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j - 1]->depth > cameras_[j]->depth; --j)
            std::swap(cameras_[j - 1], cameras_[j]);
}

void GlRenderer::renderFrame(Engine& engine, int width, int height) {
    ++frame_;
    stats_ = {};
    GLint bound = 0;
    // Read before any pass runs, so this is the caller's framebuffer; the field pass is told of
    // it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    auto target = static_cast<GLuint>(bound);

    double start = threadSeconds();
    collectCameras(engine);
    // The canvases are filled in here along with the scene, well before they are sorted and built
    // below.
    scene_.collect(engine.scene(), canvases_.canvases());
    stats_.prepareSeconds += threadSeconds() - start;
    // The first camera's liquid field is drawn before the target is touched, so what goes to
    // the target reaches the driver as one piece instead of being cut in two by it.
    bool firstField = !cameras_.empty() && viewportOf(*cameras_[0], width, height).width > 0 &&
                      prepareField(*cameras_[0], width, height, target);

    glViewport(0, 0, width, height);
    // glClear obeys the scissor box and the depth mask, so state left by earlier drawing could
    // make the clear below partial.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // A first camera that clears the whole target to its colour leaves this clear nothing to do.
    bool clearedByCamera = false;
    if (!cameras_.empty()) {
        Viewport v = viewportOf(*cameras_[0], width, height);
        // Skipping is sound because drawCamera() clears both colour and depth for this flag. A
        // camera on half the target fails the size test, and the rest is cleared to black here.
        clearedByCamera = cameras_[0]->clearFlags == CameraClearFlags::SolidColor && v.x == 0 &&
                          v.y == 0 && v.width == width && v.height == height;
    }
    if (!clearedByCamera) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_CULL_FACE);
    // A mesh's front faces wind clockwise on the screen (left-handed space, +Z into it).
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    SurfaceEnvironment env = environmentOf(engine);
    // Uniforms belong to a program, so both get the environment; it is the same for all cameras
    // and is set once per frame.
    spheres_.use();
    spheres_.setEnvironment(env);
    surface_.use();
    surface_.setEnvironment(env);
    for (size_t i = 0; i < cameras_.size(); ++i) {
        // One fluid pass serves all cameras, so each later field is prepared just before the
        // camera that uses it.
        bool field = i == 0 ? firstField : prepareField(*cameras_[i], width, height, target);
        drawCamera(*cameras_[i], width, height, field);
    }
    stats_.cameras = static_cast<int>(cameras_.size());

    glDisable(GL_SCISSOR_TEST);
    start = threadSeconds();
    // Sorting comes before building, as the built quads follow the canvas order.
    canvases_.sortCanvases();
    canvases_.build(engine.screen(), width, height, textures_, *atlas_);
    stats_.prepareSeconds += threadSeconds() - start;
    // The clock is read afresh so that building counts as preparation and only the draw as
    // submission.
    double cpu = threadSeconds();
    canvases_.draw(surface_, width, height);
    stats_.canvasSubmitSeconds += threadSeconds() - cpu;
    stats_.canvasQuads = canvases_.quadCount();
    stats_.canvasBatches = canvases_.batchCount();
    glViewport(0, 0, width, height);
    // Runs at frames 120, 240 and so on, after the drawing, when this frame needs no more buffers
    // or textures. Frames drawn by renderToImage() count too.
    if (frame_ % SweepInterval == 0) {
        meshes_.sweep();
        textures_.sweep();
    }
}

// Rounds the edges rather than the size, so neighbouring cameras meet without gap or overlap. On a
// width of 101, the halves 0 to 0.5 and 0.5 to 1 become pixels 0 to 51 and 51 to 101. Edges are
// clamped to the target, and a rectangle wholly outside it comes out empty.
GlRenderer::Viewport GlRenderer::viewportOf(const Camera& camera, int width, int height) {
    const Rect& r = camera.rect;
    auto px = [](float f, int size) {
        return std::clamp(static_cast<int>(f * static_cast<float>(size) + 0.5f), 0, size);
    };
    int x0 = px(r.x, width), y0 = px(r.y, height);
    int x1 = px(r.x + r.width, width), y1 = px(r.y + r.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool GlRenderer::prepareField(const Camera& camera, int width, int height, GLuint target) {
    Viewport v = viewportOf(camera, width, height);
    // Checking the width is enough, since viewportOf() zeroes all four values when either side is
    // empty.
    if (v.width <= 0) return false;
    double start = threadSeconds();
    // Summed over the cameras, so fluid seen by two of them is counted twice.
    stats_.particles += fluid_.prepare(camera);
    double prepared = threadSeconds();
    stats_.prepareSeconds += prepared - start;
    bool drawn = fluid_.drawField(camera, v.width, v.height, target);
    stats_.fluidSubmitSeconds += threadSeconds() - prepared;
    return drawn;
}

void GlRenderer::drawCamera(Camera& camera, int width, int height, bool field) {
    Viewport v = viewportOf(camera, width, height);
    if (v.width <= 0) return;
    glViewport(v.x, v.y, v.width, v.height);
    // The viewport does not limit glClear; without the scissor a small camera would wipe the whole
    // target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x, v.y, v.width, v.height);
    // A depth clear does nothing while depth writes are off, so they are turned on whatever the
    // previous pass left.
    glDepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        Color bg = camera.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        // Keeps the colours drawn so far but lets this camera's scene cover them regardless of the
        // earlier depth. Other flags clear nothing.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    Matrix4x4 view = camera.worldToCameraMatrix(), projection = camera.projectionMatrix();
    // Both programs get the camera because the scene pass draws with either. The view, the
    // projection and the texture mode are set again for each camera.
    spheres_.use();
    spheres_.setCamera(view, projection);
    spheres_.setEye(camera.transform().position(), camera.transform().forward(),
                    camera.orthographic);
    spheres_.setTextureMode(0);
    surface_.use();
    surface_.setCamera(view, projection);
    surface_.setTextureMode(0);
    double start = threadSeconds();
    scene_.prepare(camera, view, projection, v.width, v.height);
    double cpu = threadSeconds();
    stats_.prepareSeconds += cpu - start;
    scene_.draw(surface_, spheres_, meshes_, textures_, frame_);
    double sceneDone = threadSeconds();
    stats_.sceneSubmitSeconds += sceneDone - cpu;
    stats_.sceneDraws += static_cast<int>(scene_.draws().size());
    stats_.sceneBatches += static_cast<int>(scene_.batches().size());
    // Drawn after the scene, into the same viewport rectangle the field was sized for.
    if (field) fluid_.drawLiquid(v.x, v.y, v.width, v.height);
    stats_.fluidSubmitSeconds += threadSeconds() - sceneDone;
    glDisable(GL_SCISSOR_TEST);
}

bool GlRenderer::renderToImage(Engine& engine, int width, int height, std::vector<uint8_t>& rgba) {
    // Made on the first capture and kept; ensure() fits it to the size asked for.
    if (!capture_) capture_ = std::make_unique<GlFramebuffer>(GL_RGBA8, true);
    if (!capture_->ensure(width, height)) return false;
    // Must come before renderFrame(), which takes the bound framebuffer as its target. The read
    // below needs it still bound.
    capture_->bind();
    renderFrame(engine, width, height);
    readPixels(0, 0, width, height, readback_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    // Turns GL's bottom-up rows over: with a height of 3, output row 0 comes from row 2, row 1
    // from itself and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + row * static_cast<size_t>(y),
                    readback_.data() + row * static_cast<size_t>(height - 1 - y), row);
    // Blending leaves coverage in the alpha channel; a picture of the screen is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

void GlRenderer::readPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// Loops because GL may hold several error flags and glGetError clears one at a time. The result is
// empty when there were none, and a code without a case below appears as "GL error".
std::string GlRenderer::takeErrors() {
    std::string out;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        const char* name = "GL error";
        switch (e) {
        case GL_INVALID_ENUM:
            name = "GL_INVALID_ENUM";
            break;
        case GL_INVALID_VALUE:
            name = "GL_INVALID_VALUE";
            break;
        case GL_INVALID_OPERATION:
            name = "GL_INVALID_OPERATION";
            break;
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            name = "GL_INVALID_FRAMEBUFFER_OPERATION";
            break;
        case GL_OUT_OF_MEMORY:
            name = "GL_OUT_OF_MEMORY";
            break;
        }
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

} // namespace vx::gl
