/*
 * Opens an SDL window with its OpenGL context and closes both again. open() starts the video
 * subsystem, sets the context attributes, creates the window and then the context; the destructor
 * undoes this in reverse and copes with a half-built object. The static name queries read the
 * state of the current context or of SDL, not of one window.
 */
#include "platform/render/gl/GlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace vx::gl {

std::unique_ptr<GlWindow> GlWindow::open(const GlWindowOptions& options, std::string& error) {
    // Counted by SDL: every window holds the video subsystem until it closes.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL chooses the pixel format when it creates the window, so the attributes must be set
    // before that.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    std::unique_ptr<GlWindow> w(new GlWindow());
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        // The destructor quits the subsystem only when there is a window, so this path does it by
        // hand. When the context fails below, the window exists and the destructor does it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // Applies to the current context, which SDL_GL_CreateContext has just set. The result is not
    // checked: a refused interval does not fail open().
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return w;
}

GlWindow::~GlWindow() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

uint32_t GlWindow::windowId() const {
    return SDL_GetWindowID(window_);
}

// A 540 by 960 window on a screen with scale 2 can give 1080 by 1920 here, the size a viewport
// needs.
void GlWindow::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlWindow::windowSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void GlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

void GlWindow::makeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

std::string GlWindow::rendererName() {
    const GLubyte* s = glGetString(GL_RENDERER);
    // glGetString may return null, from which a std::string cannot be built.
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string GlWindow::versionName() {
    const GLubyte* s = glGetString(GL_VERSION);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string GlWindow::videoDriver() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

bool GlWindow::driverShowsWindows(const std::string& driver) {
    return !driver.empty() && driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

} // namespace vx::gl
