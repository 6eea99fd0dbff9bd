#pragma once

#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>

namespace vx::gl {

// GL textures of each texture drawn, uploaded again whenever the texture's version moves on;
// those of textures that are gone are freed by sweep(). Kinds without pixels draw white.
class GlTextureCache {
public:
    GlTextureCache();
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    // The GL name to sample for the texture; the white one for null.
    GLuint get(const Texture* texture);
    GLuint white() const { return white_; }
    void sweep();
    size_t size() const { return entries_.size(); }
    int uploadCount() const { return uploads_; }
    // Pixels sent to GL so far; an edit sends only the block the texture says changed.
    int64_t uploadedPixels() const { return uploadedPixels_; }

private:
    struct Entry {
        Ref<Texture> texture;
        GLuint id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        FilterMode filter = FilterMode::Bilinear;
        TextureWrapMode wrap = TextureWrapMode::Repeat;
    };
    void upload(Entry& e, const Texture2D& t);
    void uploadBlock(const Entry& e, const Texture2D& t, const PixelRect& r);
    static void applySampling(const Entry& e);

    std::unordered_map<uint64_t, Entry> entries_;
    GLuint white_ = 0;
    int uploads_ = 0;
    int64_t uploadedPixels_ = 0;
};

} // namespace vx::gl
