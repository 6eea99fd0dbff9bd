/*
 * Keeps a GL copy of each drawn texture's pixels, keyed by instance id, and sends as little as it
 * can. get() finds or makes the entry, then compares size and version to choose a full upload, a
 * block or nothing; filter and wrap are compared apart, as they can change without new pixels. The
 * GL context must be current for all of this, the destructor included.
 */
#include "platform/render/gl/GlTextureCache.h"

namespace vx::gl {

GlTextureCache::GlTextureCache() {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and sample black instead of white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlTextureCache::~GlTextureCache() {
    for (auto& [id, e] : entries_)
        glDeleteTextures(1, &e.id);
    glDeleteTextures(1, &white_);
}

// An unchanged texture causes no bind, and an upload binds on the active unit, so the caller has
// to bind the returned name itself.
GLuint GlTextureCache::get(const Texture* t) {
    auto* t2 = dynamic_cast<const Texture2D*>(t);
    if (!t2 || t2->width() <= 0 || t2->height() <= 0) return white_;
    auto [it, fresh] = entries_.try_emplace(t2->instanceId());
    Entry& e = it->second;
    if (fresh) {
        e.texture = Ref<Texture>(const_cast<Texture2D*>(t2));
        glGenTextures(1, &e.id);
    }
    if (fresh || e.width != t2->width() || e.height != t2->height()) {
        upload(e, *t2);
    } else if (e.version != t2->version()) {
        // The changed block is asked for with the old version, so it must be read before the entry
        // takes the new one.
        const PixelRect changed = t2->changedSince(e.version);
        e.version = t2->version();
        if (!changed.empty()) {
            glBindTexture(GL_TEXTURE_2D, e.id);
            uploadBlock(e, *t2, changed);
        }
    }
    if (e.filter != t2->filterMode || e.wrap != t2->wrapMode) {
        e.filter = t2->filterMode;
        e.wrap = t2->wrapMode;
        glBindTexture(GL_TEXTURE_2D, e.id);
        applySampling(e);
    }
    return e.id;
}

void GlTextureCache::upload(Entry& e, const Texture2D& t) {
    e.version = t.version();
    e.width = t.width();
    e.height = t.height();
    e.filter = t.filterMode;
    e.wrap = t.wrapMode;
    glBindTexture(GL_TEXTURE_2D, e.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    applySampling(e);
    uploadBlock(e, t, {0, 0, e.width, e.height});
}

void GlTextureCache::uploadBlock(const Entry& e, const Texture2D& t, const PixelRect& r) {
    const auto& px = t.pixelData();
    // A pixel list that does not fill the grid is not sent, since the block's rows could run past
    // its end.
    if (px.size() != static_cast<size_t>(e.width) * static_cast<size_t>(e.height)) return;
    ++uploads_;
    uploadedPixels_ += r.area();
    // Row 0 of the pixels is the bottom one, as GL expects; the block is read out of the whole
    // grid in place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // With a 256 wide texture and a block from (10, 20) to (14, 23), reading starts at pixel 20 *
    // 256 + 10 = 5130, takes 4 pixels and steps 256 on to the next of 3 rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, e.width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_RGBA,
                    GL_UNSIGNED_BYTE, px.data() + static_cast<size_t>(r.y0) * e.width + r.x0);
    // Unpack state belongs to the context, so a row length left set would skew later uploads of
    // other widths.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlTextureCache::applySampling(const Entry& e) {
    GLint filter = e.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint wrap = e.wrap == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GlTextureCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.texture.empty()) {
            // The entry holds the only copy of the GL name and does not free it itself, so the
            // name is deleted before the erase.
            glDeleteTextures(1, &it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vx::gl
