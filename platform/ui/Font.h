#pragma once

#include "platform/assets/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// One glyph at one pixel size and style. Metrics in whole pixels; y up from the baseline.
struct GlyphInfo {
    int advance = 0;
    int minX = 0, maxX = 0;
    int minY = 0, maxY = 0;
};

// 8-bit coverage, top row first; left/top place it from the pen position on the baseline.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// A TrueType/OpenType font read with FreeType. Each style may have a face of its own (a bold
// file); a style without one is made from the regular face: bold by thickening the outlines
// (which widens the advances), italic by slanting them. Metrics are the hinted ones the
// rasteriser draws with, cached per character, size and style.
class Font final : public Asset {
public:
    ~Font() override;

    // Null, with the reason in error, for bytes FreeType cannot read as a font.
    static std::unique_ptr<Font> fromBytes(std::string bytes, std::string* error = nullptr);
    bool addStyleFace(FontStyle style, std::string bytes, std::string* error = nullptr);

    const std::string& familyName() const;
    bool hasCharacter(char32_t c) const;

    // Loads the glyphs of the text at the size and style, so later queries hit the cache.
    void requestCharacters(std::string_view utf8, int size, FontStyle style = FontStyle::Normal);
    // False (and out left zero) for a character the font lacks or a size below 1.
    bool getCharacterInfo(char32_t c, GlyphInfo& out, int size,
                          FontStyle style = FontStyle::Normal) const;
    // Pixels the pen moves after the character; 0 for a missing one.
    int advance(char32_t c, int size, FontStyle style = FontStyle::Normal) const;
    // The sum of the advances of the text's characters (no kerning).
    int textWidth(std::string_view utf8, int size, FontStyle style = FontStyle::Normal) const;
    // Distance between baselines, and the extent above and below one (descent is negative).
    int lineHeight(int size, FontStyle style = FontStyle::Normal) const;
    int ascent(int size, FontStyle style = FontStyle::Normal) const;
    int descent(int size, FontStyle style = FontStyle::Normal) const;

    // The glyph drawn as coverage, for the backend's glyph atlas.
    GlyphBitmap rasterize(char32_t c, int size, FontStyle style = FontStyle::Normal) const;

    // Code points of UTF-8 text; each byte of a malformed sequence gives U+FFFD.
    static std::vector<char32_t> decodeUtf8(std::string_view utf8);

private:
    struct Impl;
    Font();
    std::unique_ptr<Impl> impl_;
};

} // namespace vx
