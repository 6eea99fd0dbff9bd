#pragma once

#include "platform/render/gl/GlVertex.h"

#include <vector>

namespace vx::gl {

// Vertices written on the CPU every frame (trails, canvases, particles) and sent in one upload.
// The CPU list and the GL buffer keep their size from frame to frame, so a steady frame makes
// no allocation.
class GlStream {
public:
    GlStream();
    ~GlStream();
    GlStream(const GlStream&) = delete;
    GlStream& operator=(const GlStream&) = delete;

    void clear() { vertices_.clear(); }
    std::vector<GlVertex>& vertices() { return vertices_; }
    int size() const { return static_cast<int>(vertices_.size()); }
    // Sends the vertices to the GL buffer (grown when they no longer fit) and binds the array.
    void upload();
    void bind() const { glBindVertexArray(vao_); }
    size_t capacityBytes() const { return capacityBytes_; }

private:
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacityBytes_ = 0;
    std::vector<GlVertex> vertices_;
};

} // namespace vx::gl
