/*
 * Keeps a vertex array, vertex buffer and index buffer for each mesh, keyed by its instance id.
 * get() hashes the mesh on its first request in a frame and calls upload() when the mesh is new or
 * the hash differs. sweep() and the destructor free the GL names through release(), so both need
 * the context current.
 */
#include "platform/render/gl/GlMeshCache.h"

#include <cstring>

namespace vx::gl {

namespace {

// FNV-1a over 64-bit words: the hash only has to notice edits, not resist attacks.
uint64_t mix(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t words = bytes / 8;
    for (size_t i = 0; i < words; ++i) {
        // Copying through memcpy avoids a misaligned read. For 20 bytes, two words are mixed here,
        // the last four bytes singly below, and then the length.
        uint64_t w;
        std::memcpy(&w, p + i * 8, 8);
        h = (h ^ w) * 0x100000001b3ull;
    }
    for (size_t i = words * 8; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return (h ^ bytes) * 0x100000001b3ull;
}

template <class T> uint64_t mixList(uint64_t h, const std::vector<T>& v) {
    return mix(h, v.data(), v.size() * sizeof(T));
}

} // namespace

GlMeshCache::~GlMeshCache() {
    for (auto& [id, e] : entries_)
        release(e);
}

// The hash covers raw bytes, so 0.0 and -0.0 count as different contents. Each list's length is
// mixed in after its data, which marks where one list ends and the next begins.
uint64_t GlMeshCache::contentHash(const Mesh& m) {
    uint64_t h = 0xcbf29ce484222325ull;
    h = mixList(h, m.vertices());
    h = mixList(h, m.normals());
    h = mixList(h, m.uv());
    h = mixList(h, m.colors());
    return mixList(h, m.triangles());
}

const GlMeshCache::Entry* GlMeshCache::get(Mesh& mesh, long frame) {
    auto [it, fresh] = entries_.try_emplace(mesh.instanceId());
    Entry& e = it->second;
    if (fresh) e.mesh = Ref<Mesh>(mesh);
    // An edit made after the mesh's first request in a frame is picked up in the next frame that
    // draws it.
    if (e.checkedFrame != frame) {
        e.checkedFrame = frame;
        uint64_t h = contentHash(mesh);
        // A new entry is uploaded whatever its hash, since its stored 0 is no real hash.
        if (fresh || h != e.hash) {
            e.hash = h;
            upload(e, mesh);
        }
    }
    return e.indexCount > 0 ? &e : nullptr;
}

void GlMeshCache::upload(Entry& e, const Mesh& m) {
    ++uploads_;
    if (!e.vao) {
        glGenVertexArrays(1, &e.vao);
        glGenBuffers(1, &e.vbo);
        glGenBuffers(1, &e.ebo);
        glBindVertexArray(e.vao);
        glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ebo);
        // Attribute pointers refer to the array buffer bound when they are set, so the vertex
        // buffer is bound first.
        describeGlVertex();
    }
    const auto& pos = m.vertices();
    const auto& nrm = m.normals();
    const auto& uv = m.uv();
    const auto& col = m.colors();
    scratch_.resize(pos.size());
    for (size_t i = 0; i < pos.size(); ++i) {
        GlVertex& v = scratch_[i];
        // Positions set the vertex count; a shorter or missing list leaves a zero normal, zero uv
        // or white colour.
        v = {{pos[i].x, pos[i].y, pos[i].z}, {0, 0, 0}, {0, 0}, {1, 1, 1, 1}};
        if (i < nrm.size()) {
            v.normal[0] = nrm[i].x;
            v.normal[1] = nrm[i].y;
            v.normal[2] = nrm[i].z;
        }
        if (i < uv.size()) {
            v.uv[0] = uv[i].x;
            v.uv[1] = uv[i].y;
        }
        if (i < col.size()) {
            v.color[0] = col[i].r;
            v.color[1] = col[i].g;
            v.color[2] = col[i].b;
            v.color[3] = col[i].a;
        }
    }
    // The index buffer's binding belongs to the vertex array, so this bind also selects the target
    // of the index upload below.
    glBindVertexArray(e.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(GlVertex)),
                 scratch_.data(), GL_STATIC_DRAW);
    const auto& tris = m.triangles();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tris.size() * sizeof(int)),
                 tris.data(), GL_STATIC_DRAW);
    e.indexCount = static_cast<GLsizei>(tris.size());
    // Unbound so that a later index buffer bind cannot alter this mesh's vertex array.
    glBindVertexArray(0);
}

void GlMeshCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.mesh.empty()) {
            release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlMeshCache::release(Entry& e) {
    if (e.vao) {
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ebo);
        glDeleteVertexArrays(1, &e.vao);
    }
    // Zeroed names make a second release do nothing, and let upload() create new buffers.
    e = {};
}

} // namespace vx::gl
