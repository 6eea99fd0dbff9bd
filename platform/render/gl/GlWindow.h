#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace vx::gl {

struct GlWindowOptions {
    std::string title = "Vexlorn";
    // In window points; the drawable may hold more pixels on a high-DPI screen.
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool highDpi = true;
    // A hidden window still gives a context: screenshots and tests draw into offscreen buffers.
    bool hidden = false;
    bool vsync = false;
};

// An SDL window with an OpenGL 3.3 core context made current on the calling thread.
class GlWindow {
public:
    // Null when SDL's video or the context cannot be had; error then says why.
    static std::unique_ptr<GlWindow> open(const GlWindowOptions& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    uint32_t windowId() const;
    // Pixels of the back buffer, and points of the window (what mouse events report).
    void drawableSize(int& width, int& height) const;
    void windowSize(int& width, int& height) const;
    void swap();
    void makeCurrent();

    // GL_RENDERER and GL_VERSION of the context.
    static std::string rendererName();
    static std::string versionName();
    // SDL's video driver in use ("x11", "wayland", "offscreen", ...).
    static std::string videoDriver();
    // A driver that shows windows to a person (not one of SDL's offscreen or dummy drivers).
    static bool driverShowsWindows(const std::string& driver);

private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace vx::gl
