/*
 * Keeps vertices gathered on the CPU and copies them into one GL buffer, whose layout the
 * constructor records once in a vertex array. Fill the vertices, upload, then bind and draw.
 */
#include "platform/render/gl/GlStream.h"

namespace vx::gl {

GlStream::GlStream() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    describeGlVertex();
    glBindVertexArray(0);
}

GlStream::~GlStream() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void GlStream::upload() {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = vertices_.size() * sizeof(GlVertex);
    if (bytes > capacityBytes_) {
        // Doubling from 64 vertices keeps the size steady between frames: 200 vertices give 256.
        // The capacity never shrinks.
        size_t grown = capacityBytes_ ? capacityBytes_ : 64 * sizeof(GlVertex);
        while (grown < bytes)
            grown *= 2;
        capacityBytes_ = grown;
    }
    // A fresh store each frame (orphaning) so the upload never waits on draws still reading.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacityBytes_), nullptr, GL_STREAM_DRAW);
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
}

} // namespace vx::gl
