#pragma once

#include <memory>
#include <string>

namespace vx {
class Engine;
}

namespace vx::gl {
class GlRenderer;
class GlWindow;
} // namespace vx::gl

namespace vx::app {

// Pictures of frames for screenshots: a hidden window's OpenGL context (a virtual X display
// serves) and the backend's renderer, drawing offscreen.
class FrameCapture {
public:
    // Null with the reason when no OpenGL 3.3 context can be had.
    static std::unique_ptr<FrameCapture> open(std::string& error);
    ~FrameCapture();

    // Draws the engine's current frame as its screen shows it and writes it as a PNG of the
    // given size (the screen's own for 0); false with the reason.
    bool save(Engine& engine, const std::string& path, std::string& error, int width = 0,
              int height = 0);
    // GL_RENDERER of the context.
    std::string rendererName() const;

private:
    FrameCapture() = default;
    std::unique_ptr<gl::GlWindow> window_;
    std::unique_ptr<gl::GlRenderer> renderer_;
};

} // namespace vx::app
