/*
 * Draws engine frames into PNG files through an OpenGL context of its own. Opening it makes a
 * small hidden window and then a renderer in that window's context; saving renders offscreen, so
 * the picture's size does not depend on the window's 64 x 64.
 */
#include "app/FrameCapture.h"

#include "platform/core/Engine.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/GlWindow.h"
#include "platform/render/gl/PngFile.h"

#include <vector>

namespace vx::app {

std::unique_ptr<FrameCapture> FrameCapture::open(std::string& error) {
    std::unique_ptr<FrameCapture> c(new FrameCapture());
    gl::GlWindowOptions w;
    w.title = "Vexlorn capture";
    w.width = 64;
    w.height = 64;
    w.resizable = false;
    w.hidden = true;
    c->window_ = gl::GlWindow::open(w, error);
    if (!c->window_) return nullptr;
    c->renderer_ = gl::GlRenderer::create(error);
    if (!c->renderer_) return nullptr;
    return c;
}

FrameCapture::~FrameCapture() {
    // The renderer's GL objects go before their context.
    renderer_.reset();
    window_.reset();
}

bool FrameCapture::save(Engine& engine, const std::string& path, std::string& error, int width,
                        int height) {
    // One missing side replaces both: 540 x 0 gives the screen's own width and height, not a
    // picture 540 wide.
    if (width <= 0 || height <= 0) {
        width = engine.screen().width;
        height = engine.screen().height;
    }
    // OpenGL calls go to the current context, so this window's must be made current before the
    // renderer draws.
    window_->makeCurrent();
    std::vector<uint8_t> rgba;
    if (!renderer_->renderToImage(engine, width, height, rgba)) {
        error = "cannot draw a " + std::to_string(width) + " x " + std::to_string(height) +
                " picture offscreen";
        return false;
    }
    return gl::PngFile::write(path, width, height, rgba, error);
}

std::string FrameCapture::rendererName() const {
    return gl::GlWindow::rendererName();
}

} // namespace vx::app
