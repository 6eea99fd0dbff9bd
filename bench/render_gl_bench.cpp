// The OpenGL backend on a hive-sized frame at 540 x 960: 150 bees (a lit body and two fading
// wings each), 2,000 honey particles drawn as a liquid, and a HUD of labels and buttons.
// Submission is the CPU time of one renderFrame call; a finished frame waits for the GL too,
// which gives the frame rate this machine's OpenGL reaches; the simulation frame is the
// engine's own step of the same scene.
#include "platform/core/Engine.h"
#include "platform/core/RectTransform.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidRenderers.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Texture.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/GlTextureCache.h"
#include "platform/render/gl/GlWindow.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace vx;

namespace {

// The window, the engine's screen and each renderFrame call use the same Width and Height, so the
// layout and the drawn picture agree. Bees also fixes the length of the bees list that fly indexes
// without checking.
constexpr int Width = 540, Height = 960, Bees = 150, Particles = 2000;

// Members are destroyed in reverse order, so the engine and the renderer go while the window, and
// with it the GL context, still exists. The bees pointers belong to the engine's scene and are
// good only as long as those objects live.
struct HiveFrame {
    std::unique_ptr<gl::GlWindow> window;
    std::unique_ptr<gl::GlRenderer> renderer;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Font> font;
    std::vector<Transform*> bees;

    // The window comes first because the renderer needs its GL context, and build comes last
    // because it fills the engine's scene. On false the object is only partly set up, and hive
    // drops it after reporting the error text.
    bool open(std::string& error) {
        window = gl::GlWindow::open({.title = "bench",
                                     .width = Width,
                                     .height = Height,
                                     .resizable = false,
                                     .highDpi = false,
                                     .hidden = true},
                                    error);
        if (!window) return false;
        renderer = gl::GlRenderer::create(error);
        if (!renderer) return false;
        EngineConfig config;
        config.screenWidth = Width;
        config.screenHeight = Height;
        engine = std::make_unique<Engine>(config);
        engine->screen().width = Width;
        engine->screen().height = Height;
        build();
        return true;
    }

    std::unique_ptr<Material> material(const char* shader, Color c) {
        auto m = std::make_unique<Material>(shader);
        m->setColor(c);
        return m;
    }

    void build() {
        Scene& s = engine->scene();
        GameObject& cam = s.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 0, -14});
        Camera& camera = cam.addComponent<Camera>();
        camera.backgroundColor = {0.55f, 0.8f, 0.95f, 1};

        GameObject& ground = Primitives::create(s, PrimitiveType::Cube);
        ground.transform().setPosition({0, -6, 2});
        ground.transform().setLocalScale({12, 1, 4});
        ground.getComponent<MeshRenderer>()->setMaterial(
            material("Standard", {0.4f, 0.7f, 0.3f, 1}));

        for (int i = 0; i < Bees; ++i) {
            // The parent object carries only the position. Body and wings hang below it, so fly
            // moves one transform per bee and three meshes follow.
            GameObject& bee = s.createObject("bee");
            GameObject& b = Primitives::create(s, PrimitiveType::Sphere, &bee.transform());
            b.transform().setLocalScale({0.5f, 0.35f, 0.35f});
            b.getComponent<MeshRenderer>()->setMaterial(material("Standard", {1, 0.8f, 0.1f, 1}));
            for (float side : {-1.0f, 1.0f}) {
                GameObject& w = Primitives::create(s, PrimitiveType::Quad, &bee.transform());
                w.transform().setLocalPosition({0.1f * side, 0.25f, 0});
                w.transform().setLocalScale({0.3f, 0.2f, 1});
                auto m = material("Standard", {1, 1, 1, 0.5f});
                // These settings belong together: blending for the half-transparent wing, and no
                // depth writes, so a wing does not hide what is drawn behind it later. Each wing
                // has a material of its own, 300 in all with equal values.
                m->setInt("_SrcBlend", 5);
                m->setInt("_DstBlend", 10);
                m->setInt("_ZWrite", 0);
                m->enableKeyword("_ALPHABLEND_ON");
                m->setRenderQueue(3000);
                w.getComponent<MeshRenderer>()->setMaterial(std::move(m));
            }
            bees.push_back(&bee.transform());
        }

        GameObject& fluid = s.createObject("fluid");
        fluid.addComponent<FluidSystem>();
        GameObject& source = s.createObject("emitter", &fluid.transform());
        auto& emitter = source.addComponent<FluidEmitter>();
        emitter.color = {1.0f, 0.72f, 0.1f, 1};
        auto& particles = source.addComponent<ParticleRenderer>();
        FluidSolver& solver = fluid.getComponent<FluidSystem>()->solver();
        float d = solver.settings().spacing;
        for (int i = 0; i < Particles; ++i) {
            // The returned number counts within the emitter, while positions are stored by solver
            // index, so solverIndices translates between them. A negative result means no particle
            // was made. The loop then stops, and the scene holds fewer than Particles.
            int k = emitter.emitParticle(0, 0);
            if (k < 0) break;
            int index = emitter.solverIndices()[static_cast<size_t>(k)];
            // Replaces the emission point with a block 80 columns wide, one spacing apart, just
            // above the ground. Particle 165 lands in column 5, row 2, at (-3 + 5d, -5.4 + 2d);
            // all 2,000 fill 25 rows.
            solver.positions()[static_cast<size_t>(index)] = {-3.0f + (i % 80) * d,
                                                              -5.4f + (i / 80) * d, 0, 0};
        }
        cam.addComponent<FluidRenderer>().setSlot(0, &particles);

        // The last argument asks for a RectTransform; the static_cast on the buttons below relies
        // on the same flag.
        GameObject& canvasGo = s.createObject("Canvas", nullptr, true);
        canvasGo.addComponent<Canvas>();
        auto& scaler = canvasGo.addComponent<CanvasScaler>();
        scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        // Twice the window in both directions, so the scale is 0.5 and a button of 160 x 120 units
        // covers 80 x 60 pixels.
        scaler.referenceResolution = {1080, 1920};
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf",
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The labels refer to this font without owning it, so it is kept in the frame rather than
        // in a local variable.
        font = Font::fromBytes(bytes.str());
        const char* labels[6] = {"coins 1234", "bee 12", "flower 7", "hive 5", "level 3", "+1"};
        for (int i = 0; i < 6; ++i) {
            GameObject& button = s.createObject("button", &canvasGo.transform(), true);
            auto& rt = static_cast<RectTransform&>(button.transform());
            rt.setAnchors({0, 0}, {0, 0});
            // Steps of 170 with a width of 160 leave gaps of 10 units. The anchored x runs from
            // 120 to 970, within the 1080 units of the reference width.
            rt.setAnchoredPosition({120.0f + 170.0f * static_cast<float>(i), 150});
            rt.setSizeDelta({160, 120});
            button.addComponent<Image>().setColor({0.2f, 0.2f, 0.25f, 0.8f});
            GameObject& label = s.createObject("title", &button.transform(), true);
            Text& t = label.addComponent<Text>();
            t.setFont(Ref<Font>(font.get()));
            t.setText(labels[i]);
            t.fontSize = 32;
            t.alignment = TextAnchor::MiddleCenter;
        }
        // One step lets the new components start before anything is drawn. The rendering
        // benchmarks call renderFrame alone and do not step the engine themselves.
        engine->frame();
    }

    // The pose depends on the frame number alone, so benchmarks that count from 0 draw the same
    // sequence. Bee 0 starts at (4.5, -3, 0). Bee 10 has a = 7 at frame 0, which gives about
    // (-1.24, -2.4, 1.31). Heights run from -3 to 5.94, and one turn takes about 314 frames.
    void fly(long frame) {
        for (int i = 0; i < Bees; ++i) {
            float a = static_cast<float>(frame) * 0.02f + static_cast<float>(i) * 0.7f;
            bees[static_cast<size_t>(i)]->setPosition({4.5f * std::cos(a + static_cast<float>(i)),
                                                       -3.0f + 0.06f * static_cast<float>(i),
                                                       2.0f * std::sin(a)});
        }
    }
};

// Builds the scene on the first call and hands the same one to later callers, so changes made by
// one benchmark stay for the next. Returns null when OpenGL could not be opened, which callers
// must check.
HiveFrame* hive() {
    static std::unique_ptr<HiveFrame> frame;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failure is remembered too and later calls return null
        // without opening a window again.
        tried = true;
        auto f = std::make_unique<HiveFrame>();
        std::string error;
        if (f->open(error)) {
            frame = std::move(f);
            benchmark::AddCustomContext("gl_renderer", gl::GlWindow::rendererName());
            benchmark::AddCustomContext("gl_version", gl::GlWindow::versionName());
        } else {
            benchmark::AddCustomContext("gl_renderer", "none: " + error);
        }
    }
    return frame.get();
}

// Reads the stats left by the last renderFrame call, so these are the figures of one frame and not
// a mean. Call it after the loop.
void counters(benchmark::State& state, HiveFrame& h) {
    const gl::FrameStats& s = h.renderer->stats();
    state.counters["draws"] = s.sceneDraws;
    state.counters["draw_calls"] = s.sceneBatches;
    state.counters["particles"] = s.particles;
    state.counters["canvas_quads"] = s.canvasQuads;
    state.counters["canvas_draw_calls"] = s.canvasBatches;
}

// Summed per-frame figures, as mean milliseconds per frame.
struct PassTimes {
    double own = 0, scene = 0, fluid = 0, canvas = 0;

    // Must run once after each renderFrame, since report divides the sums by the iteration count.
    void add(const gl::FrameStats& s) {
        own += s.prepareSeconds;
        scene += s.sceneSubmitSeconds;
        fluid += s.fluidSubmitSeconds;
        canvas += s.canvasSubmitSeconds;
    }
    // own_cpu_ms: the backend's own work, GL calls left out; *_gl_ms: the CPU time of sending
    // each pass to GL.
    void report(benchmark::State& state) const {
        // Avoids a division by zero when no iteration ran. The sums are in seconds: 0.25 s over
        // 500 frames is reported as 0.5 ms.
        double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
        state.counters["own_cpu_ms"] = own * 1e3 / n;
        state.counters["scene_gl_ms"] = scene * 1e3 / n;
        state.counters["fluid_gl_ms"] = fluid * 1e3 / n;
        state.counters["canvas_gl_ms"] = canvas * 1e3 / n;
    }
};

void BM_RenderSubmission(benchmark::State& state) {
    HiveFrame* h = hive();
    if (!h) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed before h is used.
        state.SkipWithError("no OpenGL context");
        return;
    }
    long frame = 0;
    PassTimes times;
    for (auto _ : state) {
        // Moving the bees and waiting for the previous frame's GL work stay off the clock. Without
        // the wait, a full command queue could stall renderFrame and be counted as submission.
        state.PauseTiming();
        h->fly(frame++);
        glFinish();
        state.ResumeTiming();
        h->renderer->renderFrame(*h->engine, Width, Height);
        times.add(h->renderer->stats());
    }
    // Empties the queue, so the next benchmark does not pay for this one's last frame.
    glFinish();
    counters(state, *h);
    times.report(state);
}
BENCHMARK(BM_RenderSubmission)->Unit(benchmark::kMillisecond);

void BM_FrameFinished(benchmark::State& state) {
    HiveFrame* h = hive();
    if (!h) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    long frame = 0;
    PassTimes times;
    for (auto _ : state) {
        h->fly(frame++);
        h->renderer->renderFrame(*h->engine, Width, Height);
        // Waits until GL has completed the frame, so the iteration covers drawing as well as
        // submission.
        glFinish();
        times.add(h->renderer->stats());
    }
    times.report(state);
    // A rate counter is divided by the measured time: 600 iterations in 2 s give 300 fps.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    counters(state, *h);
}
// Real time is needed because a thread blocked in glFinish uses little CPU time, which would make
// the rate look too high.
BENCHMARK(BM_FrameFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

// A painting frame on a 512 x 512 texture: a 16 x 16 dab written, applied and sent to GL,
// against the same frame when the whole texture is rewritten (what every edit used to send).
void BM_TextureEdit(benchmark::State& state) {
    HiveFrame* h = hive();
    if (!h) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const bool whole = state.range(0) != 0;
    constexpr int Side = 512, Dab = 16;
    Texture2D tex(Side, Side);
    tex.apply();
    gl::GlTextureCache& cache = h->renderer->textureCache();
    // Sends the full texture once before sentBefore is read, so those 262,144 pixels stay out of
    // the per-frame figure.
    cache.get(&tex);
    std::vector<Color32> pixels(static_cast<size_t>(Side) * Side, Color32{255, 255, 255, 255});
    int step = 0;
    const int64_t sentBefore = cache.uploadedPixels();
    for (auto _ : state) {
        const Color32 ink{static_cast<uint8_t>(step * 7), 40, 90, 255};
        // Scatters the dabs while keeping them inside: both corners stay within 0 to 495, so the
        // last pixel is at most 510. Step 14 gives x0 = 518 % 496 = 22 and y0 = 742 % 496 = 246.
        const int x0 = (step * 37) % (Side - Dab), y0 = (step * 53) % (Side - Dab);
        ++step;
        // Both branches change the same 256 pixels. This one keeps its own copy of the picture, so
        // earlier dabs remain, and hands over all of it.
        if (whole) {
            for (int y = y0; y < y0 + Dab; ++y)
                std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * Side + x0, Dab, ink);
            tex.setPixels32(pixels);
        } else {
            for (int y = y0; y < y0 + Dab; ++y)
                for (int x = x0; x < x0 + Dab; ++x)
                    tex.setPixel32(x, y, ink);
        }
        // The edit has to be applied before the cache is asked for the texture, as that request is
        // what sends the changes to GL.
        tex.apply();
        cache.get(&tex);
        glFinish();
    }
    state.counters["pixels_sent_per_frame"] =
        static_cast<double>(cache.uploadedPixels() - sentBefore) /
        static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TextureEdit)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The engine's own frame on the same scene (scripts, physics, the fluid's step), so a frame's
// CPU time splits into simulation and rendering. Last, as it moves the fluid the others draw.
void BM_SimulationFrame(benchmark::State& state) {
    HiveFrame* h = hive();
    if (!h) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    long frame = 0;
    for (auto _ : state) {
        // Keeps the bees moving as in the drawing benchmarks, so the step works on changing
        // transforms. Nothing is rendered here.
        h->fly(frame++);
        h->engine->frame();
    }
}
BENCHMARK(BM_SimulationFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Opened first, so the context lines name the OpenGL the figures come from.
    hive();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
