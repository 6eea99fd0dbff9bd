/*
 * Packs rasterised glyphs into one GL_R8 texture and hands out their placement and texture
 * coordinates. get() looks in the map first; on a miss the font rasterises, place() finds room on
 * the current row or a new one, and the bitmap is uploaded there. Room is not given back glyph by
 * glyph: when none is left, reset() empties texture, map and pen together and raises the
 * generation.
 */
#include "platform/render/gl/GlGlyphAtlas.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace vx::gl {

namespace {
// Empty texels between glyphs, so bilinear sampling never bleeds a neighbour in.
constexpr int Padding = 1;
// The side of the solid block in the lower-left corner; its centre is read bilinearly from
// four texels of it alone.
constexpr int SolidSide = 4;
} // namespace

GlGlyphAtlas::GlGlyphAtlas(int size) : size_(size) {
    glGenTextures(1, &texture_);
    reset();
}

GlGlyphAtlas::~GlGlyphAtlas() {
    glDeleteTextures(1, &texture_);
}

// The map has to go with the texels, or old entries would point at erased ones. Glyph pointers
// from get() end here too; a plain insertion leaves them valid, since unordered_map does not move
// its elements.
void GlGlyphAtlas::reset() {
    glBindTexture(GL_TEXTURE_2D, texture_);
    std::vector<uint8_t> zero(static_cast<size_t>(size_) * static_cast<size_t>(size_), 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size_, size_, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glyphs_.clear();
    penX_ = penY_ = rowHeight_ = 0;
    ++generation_;
    int x = 0, y = 0;
    if (place(SolidSide, SolidSide, x, y)) {
        const std::vector<uint8_t> solid(SolidSide * SolidSide, 255);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, SolidSide, SolidSide, GL_RED, GL_UNSIGNED_BYTE,
                        solid.data());
        // The block is placed first, at (0, 0), so one number serves as both U and V: for a side
        // of 2048 it is (0 + 2) / 2048.
        solidUv_ = (static_cast<float>(x) + SolidSide * 0.5f) / static_cast<float>(size_);
    }
}

// Fills a row left to right, then opens one above its tallest bitmap. With a side of 2048 and the
// pen at 2040, a width of 10 needs 2051, so it starts a new row.
bool GlGlyphAtlas::place(int w, int h, int& x, int& y) {
    if (w + Padding > size_ || h + Padding > size_) return false;
    if (penX_ + w + Padding > size_) {
        penX_ = 0;
        penY_ += rowHeight_ + Padding;
        rowHeight_ = 0;
    }
    if (penY_ + h + Padding > size_) return false;
    x = penX_;
    y = penY_;
    penX_ += w + Padding;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
}

const GlGlyphAtlas::Glyph* GlGlyphAtlas::get(const Font& font, char32_t c, int pixelSize,
                                             FontStyle style) {
    // The upper bound also keeps the size within the key's int16_t; larger requests share the
    // entry for 512.
    pixelSize = std::clamp(pixelSize, 1, 512);
    Key key{font.instanceId(), c, static_cast<int16_t>(pixelSize), static_cast<uint8_t>(style)};
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return it->second.drawable ? &it->second.glyph : nullptr;

    GlyphBitmap bm = font.rasterize(c, pixelSize, style);
    Slot slot;
    if (bm.width > 0 && bm.height > 0) {
        int x = 0, y = 0;
        if (!place(bm.width, bm.height, x, y)) {
            Log::warning("glyph atlas full: starting it over");
            reset();
            if (!place(bm.width, bm.height, x, y)) return nullptr;
        }
        // The bitmap's rows run top down; texture rows bottom up.
        flipped_.resize(bm.coverage.size());
        for (int row = 0; row < bm.height; ++row)
            std::copy_n(bm.coverage.begin() + static_cast<ptrdiff_t>(row) * bm.width, bm.width,
                        flipped_.begin() + static_cast<ptrdiff_t>(bm.height - 1 - row) * bm.width);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Rows are tightly packed bytes; GL's default alignment of 4 would misread a width such as
        // 5.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, bm.width, bm.height, GL_RED, GL_UNSIGNED_BYTE,
                        flipped_.data());
        float inv = 1.0f / static_cast<float>(size_);
        slot.glyph = {bm.left,
                      bm.top,
                      bm.width,
                      bm.height,
                      static_cast<float>(x) * inv,
                      static_cast<float>(y) * inv,
                      static_cast<float>(x + bm.width) * inv,
                      static_cast<float>(y + bm.height) * inv};
        slot.drawable = true;
    }
    // An empty bitmap is stored as not drawable, so later lookups return null without rasterising
    // again.
    auto [it, inserted] = glyphs_.emplace(key, slot);
    return it->second.drawable ? &it->second.glyph : nullptr;
}

} // namespace vx::gl
