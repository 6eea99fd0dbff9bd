/*
 * Plays the game in a desktop window, one loop pass per frame. A pass takes its time step from the
 * pacer, feeds the window's sizes and pending SDL events to the input, lets the script and then
 * the built-in player press the UI, advances the engine and draws and swaps the result. The window
 * is opened before the renderer and the session because OpenGL objects need a context, and the
 * three are torn down in reverse order.
 */
#include "app/DesktopRunner.h"

#include "app/AutoPlayer.h"
#include "app/GameSession.h"
#include "app/ScriptPlayer.h"
#include "app/UiDriver.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/FramePacer.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/GlWindow.h"
#include "platform/render/gl/PngFile.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace vx::app {

namespace {

// Scancodes name a key's place, not its letter, so the W, A, S, D block keeps its shape on other
// keyboard layouts.
DesktopKey keyOf(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_LEFT:
        return DesktopKey::Left;
    case SDL_SCANCODE_RIGHT:
        return DesktopKey::Right;
    case SDL_SCANCODE_UP:
        return DesktopKey::Up;
    case SDL_SCANCODE_DOWN:
        return DesktopKey::Down;
    case SDL_SCANCODE_A:
        return DesktopKey::A;
    case SDL_SCANCODE_D:
        return DesktopKey::D;
    case SDL_SCANCODE_W:
        return DesktopKey::W;
    case SDL_SCANCODE_S:
        return DesktopKey::S;
    case SDL_SCANCODE_SPACE:
        return DesktopKey::Space;
    case SDL_SCANCODE_LCTRL:
        return DesktopKey::LeftCtrl;
    case SDL_SCANCODE_RCTRL:
        return DesktopKey::RightCtrl;
    case SDL_SCANCODE_ESCAPE:
        return DesktopKey::Escape;
    default:
        return DesktopKey::Other;
    }
}

// Hands one window event to the input; false when it asks the loop to end.
bool handle(const SDL_Event& ev, uint32_t windowId, DesktopInput& input) {
    switch (ev.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        return !(ev.window.event == SDL_WINDOWEVENT_CLOSE && ev.window.windowID == windowId);
    case SDL_MOUSEMOTION:
        // Touches also arrive as mouse events; the finger events carry them.
        if (ev.motion.which != SDL_TOUCH_MOUSEID)
            input.mouseMoved(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ev.button.which != SDL_TOUCH_MOUSEID)
            input.mouseButton(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN,
                              static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        return true;
    // SDL gives finger positions as fractions of the window from 0 to 1, while the mouse positions
    // above are in window units.
    case SDL_FINGERDOWN:
        input.fingerDown(ev.tfinger.fingerId, ev.tfinger.x, ev.tfinger.y);
        return true;
    case SDL_FINGERMOTION:
        input.fingerMoved(ev.tfinger.fingerId, ev.tfinger.x, ev.tfinger.y);
        return true;
    case SDL_FINGERUP:
        input.fingerUp(ev.tfinger.fingerId, ev.tfinger.x, ev.tfinger.y);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key sends repeated key-down events; dropping them leaves one press and one
        // release. The quit flag is read after the key is handed over, so a key that raises it
        // ends the loop in this pass.
        if (!ev.key.repeat) input.key(keyOf(ev.key.keysym.scancode), ev.type == SDL_KEYDOWN);
        return !input.quitRequested();
    default:
        return true;
    }
}

} // namespace

// The driver's name is asked for while the video subsystem is up, so the answer is kept before the
// shutdown. SDL counts starts of a subsystem, so this quit undoes just the start made here.
bool hasDisplay() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool shows = gl::GlWindow::driverShowsWindows(gl::GlWindow::videoDriver());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shows;
}

int runDesktop(const RunOptions& options) {
    std::string error;
    // Sound to the device and rumble to a controller, not the headless recordings.
    RunOptions o = options;
    o.headless = false;
    Script script;
    // The script is read before any window opens: one that cannot be loaded ends the run with
    // status 2, while the later failures return 1.
    if (!o.scriptPath.empty()) {
        auto s = Script::load(o.scriptPath, error);
        if (!s) {
            std::fprintf(stderr, "vexlorn: %s\n", error.c_str());
            return 2;
        }
        script = std::move(*s);
    }
    auto window = gl::GlWindow::open({}, error);
    if (!window) {
        std::fprintf(stderr, "vexlorn: %s\n", error.c_str());
        return 1;
    }
    auto renderer = gl::GlRenderer::create(error);
    if (!renderer) {
        std::fprintf(stderr, "vexlorn: OpenGL: %s\n", error.c_str());
        return 1;
    }
    Log::info("OpenGL: " + gl::GlWindow::rendererName() + " (" + gl::GlWindow::versionName() +
              ") on " + gl::GlWindow::videoDriver());

    auto session = GameSession::start(o, error);
    if (!session) {
        std::fprintf(stderr, "vexlorn: %s\n", error.c_str());
        return 1;
    }
    Engine& engine = session->engine();
    engine.makeCurrent();
    DesktopInput input(engine.input().feed());
    // A script or the built-in player press the UI like a finger, beside the mouse.
    UiDriver driver(engine);
    std::unique_ptr<AutoPlayer> player;
    if (o.autoplay) player = std::make_unique<AutoPlayer>(engine, driver);
    ScriptPlayer scriptPlayer(engine, driver, std::move(script), o.dumpPath, o.dumpScene);
    FramePacer pacer;
    const uint32_t windowId = window->windowId();
    std::vector<uint8_t> picture;
    // The run's own figures, logged at the end: where each frame's CPU time went.
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    const auto started = Clock::now();
    double simulation = 0, rendering = 0, backend = 0;
    long frames = 0;

    bool running = true;
    while (running) {
        double dt = pacer.beginFrame();
        int dw = 0, dh = 0, ww = 0, wh = 0;
        // Both sizes are read anew in each pass because the window can be resized, and on a dense
        // display they differ: a 540 x 960 window may have 1080 x 1920 drawable pixels.
        window->drawableSize(dw, dh);
        window->windowSize(ww, wh);
        input.setSurface(ww, wh, dw, dh);
        SDL_Event ev;
        // handle stands left of the && so that events still queued are handed over after one has
        // asked for the end, and a later event cannot turn false back into true.
        while (SDL_PollEvent(&ev))
            running = handle(ev, windowId, input) && running;
        if (!running) break;
        // The UI lays itself out on the drawable's pixels.
        if (dw > 0 && dh > 0) {
            engine.screen().width = dw;
            engine.screen().height = dh;
        }
        driver.beforeFrame();
        if (!scriptPlayer.beforeFrame(engine.time().time())) return 1;
        if (player && !driver.busy()) player->act();
        auto t0 = Clock::now();
        engine.frame(static_cast<float>(dt));
        auto t1 = Clock::now();
        if (dw > 0 && dh > 0) renderer->renderFrame(engine, dw, dh);
        // Read before the swap, so time spent waiting for the display is in neither sum. The
        // backend's seconds are reported as a part of rendering, not beside it.
        auto t2 = Clock::now();
        window->swap();
        simulation += seconds(t0, t1);
        rendering += seconds(t1, t2);
        backend += renderer->stats().prepareSeconds;
        ++frames;

        double t = engine.time().time();
        if (!o.screenshotPath.empty() && t >= o.screenshotAt) {
            if (!renderer->renderToImage(engine, dw, dh, picture) ||
                !gl::PngFile::write(o.screenshotPath, dw, dh, picture, error)) {
                std::fprintf(stderr, "vexlorn: screenshot: %s\n", error.c_str());
                return 1;
            }
            break;
        }
        if (o.seconds > 0 && t >= o.seconds) break;
        pacer.endFrame(engine.time().targetFrameRate());
    }
    if (frames > 0) {
        // The sums are in seconds and 1e3 turns them into milliseconds: 600 frames in 10 s with
        // 1.2 s of simulation give 60.0 fps and 2.00 ms.
        double wall = seconds(started, Clock::now());
        char line[256];
        std::snprintf(line, sizeof line,
                      "desktop: %ld frames in %.1f s (%.1f fps); per frame %.2f ms simulation, "
                      "%.2f ms rendering submission (%.2f ms of it the backend's own)",
                      frames, wall, static_cast<double>(frames) / wall, simulation * 1e3 / frames,
                      rendering * 1e3 / frames, backend * 1e3 / frames);
        Log::info(line);
    }
    // The script player holds a reference to the engine, so it finishes before the session that
    // owns the engine is destroyed.
    if (!scriptPlayer.finish()) return 1;
    // The game's objects go first, while the context their GL buffers live in still exists.
    session.reset();
    renderer.reset();
    return 0;
}

} // namespace vx::app
