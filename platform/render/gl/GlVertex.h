#pragma once

#include <epoxy/gl.h>

namespace vx::gl {

// The one vertex layout of every draw: position, normal (or per-program data), uv, colour.
struct GlVertex {
    float position[3];
    float normal[3];
    float uv[2];
    float color[4];
};

// Points the bound vertex array's attributes 0..3 at GlVertex fields of the bound buffer.
inline void describeGlVertex() {
    const GLsizei stride = sizeof(GlVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, color)));
}

} // namespace vx::gl
