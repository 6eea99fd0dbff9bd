/*
 * Builds the per-copy records of instanced draws and feeds them to the shader's attributes.
 * Records gathered in a GlInstanceBuffer go out through upload(), which leaves the buffer bound;
 * describeGlInstances() then ties the bound vertex array to it. A draw without a buffer takes the
 * same attributes from setConstantInstance().
 */
#include "platform/render/gl/GlInstance.h"

#include <cmath>

namespace vx::gl {

GlInstance GlInstance::of(const Matrix4x4& model, Color tint) {
    GlInstance r;
    for (int i = 0; i < 16; ++i)
        r.model[i] = model.m[i];
    // Normals go through the inverse transpose of the upper 3x3, so non-uniform scale keeps
    // them perpendicular: the cofactor matrix over the determinant.
    auto a = [&](int row, int col) { return model.at(row, col); };
    float c[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Taking the indices cyclically builds the cofactor's sign in, so no separate
            // alternating factor is needed.
            int r0 = (row + 1) % 3, r1 = (row + 2) % 3, c0 = (col + 1) % 3, c1 = (col + 2) % 3;
            c[row][col] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    // Expansion along the first row. A scale of (2, 1, 1) gives cofactors 1, 2, 2 on the diagonal
    // and a determinant of 2, so normals scale by 0.5, 1, 1.
    float det = a(0, 0) * c[0][0] + a(0, 1) * c[0][1] + a(0, 2) * c[0][2];
    // A flattened object keeps the cofactors' directions; the shader normalises anyway.
    float k = std::fabs(det) > 1e-20f ? 1.0f / det : 1.0f;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            r.normal[col * 3 + row] = c[row][col] * k;
    r.tint[0] = tint.r;
    r.tint[1] = tint.g;
    r.tint[2] = tint.b;
    r.tint[3] = tint.a;
    return r;
}

void describeGlInstances(size_t first) {
    const GLsizei stride = sizeof(GlInstance);
    // With a buffer bound, GL takes the pointer argument as a byte offset into it, so a batch can
    // start at any record.
    size_t base = first * sizeof(GlInstance);
    auto attribute = [&](GLuint location, GLint size, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offset));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    };
    for (GLuint c = 0; c < 4; ++c)
        attribute(ModelAttribute + c, 4, offsetof(GlInstance, model) + c * 4 * sizeof(float));
    for (GLuint c = 0; c < 3; ++c)
        attribute(NormalAttribute + c, 3, offsetof(GlInstance, normal) + c * 3 * sizeof(float));
    attribute(TintAttribute, 4, offsetof(GlInstance, tint));
}

// These values are context state, not part of a vertex array: they stay until set again and apply
// where the attribute's array is disabled.
void setConstantInstance(const Matrix4x4& model, Color tint) {
    GlInstance r = GlInstance::of(model, tint);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttrib4fv(ModelAttribute + c, r.model + c * 4);
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttrib3fv(NormalAttribute + c, r.normal + c * 3);
    glVertexAttrib4fv(TintAttribute, r.tint);
}

GlInstanceBuffer::GlInstanceBuffer() {
    glGenBuffers(1, &vbo_);
}

GlInstanceBuffer::~GlInstanceBuffer() {
    glDeleteBuffers(1, &vbo_);
}

void GlInstanceBuffer::upload() {
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = records_.size() * sizeof(GlInstance);
    if (bytes > capacityBytes_) {
        // Capacity starts at 64 records and doubles, so 100 records get room for 128; it does not
        // shrink.
        size_t grown = capacityBytes_ ? capacityBytes_ : 64 * sizeof(GlInstance);
        while (grown < bytes)
            grown *= 2;
        capacityBytes_ = grown;
    }
    // A fresh store each frame (orphaning) so the upload never waits on draws still reading.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacityBytes_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), records_.data());
}

} // namespace vx::gl
