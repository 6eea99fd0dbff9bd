/*
 * Owns an offscreen colour texture with an optional depth-stencil buffer. ensure is called before
 * use and remakes both only when the size changes, so the contents survive repeated calls at one
 * size and are undefined after a change.
 */
#include "platform/render/gl/GlFramebuffer.h"

namespace vx::gl {

GlFramebuffer::GlFramebuffer(GLenum internalFormat, bool depth)
    : format_(internalFormat), depth_(depth) {}

GlFramebuffer::~GlFramebuffer() {
    release();
}

void GlFramebuffer::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    // Zeroed names and sizes make a second release harmless and force the next ensure to build
    // afresh.
    fbo_ = color_ = depthBuffer_ = 0;
    width_ = height_ = 0;
}

bool GlFramebuffer::ensure(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (fbo_ && width == width_ && height == height_) return true;
    release();
    // Read after release: deleting a bound framebuffer reverts the binding to 0, so a deleted name
    // is never restored below.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // No pixels are uploaded, so the type only has to be one GL accepts with the format.
    bool isFloat = format_ == GL_RGBA16F || format_ == GL_RGBA32F;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format_), width, height, 0, GL_RGBA,
                 isFloat ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (depth_) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer_);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Dropping the partial objects lets a later call at the same size try again.
    if (!complete) {
        release();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

} // namespace vx::gl
