#pragma once

#include "platform/core/Ref.h"
#include "platform/ui/Font.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vx::gl {

// Glyph coverage of every font, size and style drawn, packed in rows into one single-channel
// texture. Glyphs are rasterised by the same font the UI measures with, on first use.
class GlGlyphAtlas {
public:
    struct Glyph {
        // Placement from the pen on the baseline, in raster pixels (y up).
        int left = 0, top = 0, width = 0, height = 0;
        // Texture coordinates of the bitmap's lower-left and upper-right corners.
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    explicit GlGlyphAtlas(int size = 2048);
    ~GlGlyphAtlas();
    GlGlyphAtlas(const GlGlyphAtlas&) = delete;
    GlGlyphAtlas& operator=(const GlGlyphAtlas&) = delete;

    // Null for a character the font cannot draw. When the texture is full it starts over
    // empty; generation() then moves on so quads built before are known to be stale.
    const Glyph* get(const Font& font, char32_t c, int pixelSize, FontStyle style);
    GLuint texture() const { return texture_; }
    // A point inside a block of full coverage: a quad whose texture coordinates all sit there
    // reads as the plain white texture does, so plain quads can share a draw with text.
    float solidU() const { return solidUv_; }
    float solidV() const { return solidUv_; }
    int size() const { return size_; }
    uint32_t generation() const { return generation_; }
    size_t glyphCount() const { return glyphs_.size(); }

private:
    struct Key {
        uint64_t font;
        char32_t c;
        int16_t size;
        uint8_t style;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()(k.font * 0x9E3779B97F4A7C15ull ^
                                         (static_cast<uint64_t>(k.c) << 20) ^
                                         (static_cast<uint64_t>(k.size) << 8) ^ k.style);
        }
    };
    struct Slot {
        Glyph glyph;
        bool drawable = false;
    };
    bool place(int w, int h, int& x, int& y);
    void reset();

    int size_;
    GLuint texture_ = 0;
    std::unordered_map<Key, Slot, KeyHash> glyphs_;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    uint32_t generation_ = 0;
    float solidUv_ = 0;
    std::vector<uint8_t> flipped_;
};

} // namespace vx::gl
