#pragma once

#include <epoxy/gl.h>

namespace vx::gl {

// An offscreen colour texture, with a depth-stencil buffer when asked for; resized on demand.
class GlFramebuffer {
public:
    // internalFormat: GL_RGBA8 for frames, GL_RGBA16F for the fluid's accumulation.
    GlFramebuffer(GLenum internalFormat, bool depth);
    ~GlFramebuffer();
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    // False when GL refuses the combination at that size.
    bool ensure(int width, int height);
    void bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }
    GLuint framebuffer() const { return fbo_; }
    GLuint colorTexture() const { return color_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    GLenum format_;
    bool depth_;
    GLuint fbo_ = 0, color_ = 0, depthBuffer_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace vx::gl
