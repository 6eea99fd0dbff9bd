#pragma once

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <vector>

namespace vx::gl {

// What one copy of a mesh in an instanced draw takes from the instance buffer: its model matrix,
// the matrix its normals go through, and its material's colour.
struct GlInstance {
    float model[16];
    float normal[9];
    float tint[4];

    static GlInstance of(const Matrix4x4& model, Color tint);
};

// The instance attributes' locations: model columns, normal-matrix columns, tint.
constexpr GLuint ModelAttribute = 4, NormalAttribute = 8, TintAttribute = 11;

// Points the bound vertex array's instance attributes at the bound buffer, from the instance at
// `first` on, one record per instance.
void describeGlInstances(size_t first);
// The values the instance attributes read in draws whose vertex array does not feed them.
void setConstantInstance(const Matrix4x4& model, Color tint);

// Instance records of one frame, sent in one upload into a buffer that keeps its size.
class GlInstanceBuffer {
public:
    GlInstanceBuffer();
    ~GlInstanceBuffer();
    GlInstanceBuffer(const GlInstanceBuffer&) = delete;
    GlInstanceBuffer& operator=(const GlInstanceBuffer&) = delete;

    void clear() { records_.clear(); }
    std::vector<GlInstance>& records() { return records_; }
    size_t size() const { return records_.size(); }
    // Sends the records to the GL buffer (grown when they no longer fit) and binds it.
    void upload();
    void bind() const { glBindBuffer(GL_ARRAY_BUFFER, vbo_); }

private:
    GLuint vbo_ = 0;
    size_t capacityBytes_ = 0;
    std::vector<GlInstance> records_;
};

} // namespace vx::gl
