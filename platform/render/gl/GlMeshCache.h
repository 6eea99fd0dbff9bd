#pragma once

#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/GlVertex.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vx::gl {

// GL buffers of each mesh drawn, uploaded again when its contents change. A mesh carries no
// change counter, so its contents are hashed once per frame it is drawn in; buffers of meshes
// that are gone are freed by sweep().
class GlMeshCache {
public:
    struct Entry {
        Ref<Mesh> mesh;
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
        uint64_t hash = 0;
        long checkedFrame = -1;
    };

    GlMeshCache() = default;
    ~GlMeshCache();
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;

    // The mesh's buffers, current for this frame; null for a mesh without triangles.
    const Entry* get(Mesh& mesh, long frame);
    void sweep();
    size_t size() const { return entries_.size(); }
    // Uploads so far, for tests of the cache.
    int uploadCount() const { return uploads_; }

    static uint64_t contentHash(const Mesh& mesh);

private:
    void upload(Entry& e, const Mesh& mesh);
    static void release(Entry& e);

    std::unordered_map<uint64_t, Entry> entries_;
    std::vector<GlVertex> scratch_;
    int uploads_ = 0;
};

} // namespace vx::gl
