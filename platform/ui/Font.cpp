/*
 * Reads fonts through FreeType and answers with glyph metrics, line metrics and coverage bitmaps.
 * Glyph metrics are cached by character, size and style, while bitmaps are rendered on each call.
 * Both routes pick a face for the style, set its size and leave the glyph in that face's single
 * slot, so the slot must be read before the next load. The const queries also change the cache and
 * the faces' sizes, so calls on one font from several threads need a lock outside.
 */
#include "platform/ui/Font.h"

#include "platform/assets/Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <unordered_map>

namespace vx {

namespace {

struct Face {
    FT_Face face = nullptr;
    // FreeType reads the font from this buffer for the face's whole life.
    std::string bytes;
    // The pixel size last set on the face; 0 means none yet, and matches no valid request.
    int size = 0;
};

struct Cached {
    GlyphInfo info;
    // Misses are cached too, so a missing character does not go back to FreeType each time.
    bool found = false;
};

constexpr int MaxSize = 0xFFFF;

// FreeType measures in 1/64 pixel. The floor goes towards minus infinity, so -10 gives -1 where an
// integer division would give 0.
int floorPx(FT_Pos v) {
    return static_cast<int>(std::floor(static_cast<double>(v) / 64.0));
}
int ceilPx(FT_Pos v) {
    return static_cast<int>(std::ceil(static_cast<double>(v) / 64.0));
}

} // namespace

namespace {
std::unique_ptr<Asset> loadFont(const LoadRequest& r) {
    std::string error;
    auto font = Font::fromBytes(r.bytes, &error);
    if (!font) r.fail(error);
    return font;
}
// Initialized for its side effect, the registration; .otf is added only if adding .ttf succeeded.
[[maybe_unused]] const bool registered =
    Resources::addLoader<Font>(".ttf", loadFont) && Resources::addLoader<Font>(".otf", loadFont);
} // namespace

struct Font::Impl {
    FT_Library library = nullptr;
    // Indexed by the FontStyle value. Slot 0 is the face fromBytes() opens and the last fallback;
    // pick() treats slot 1 as the bold face and slot 2 as the italic one.
    Face faces[4];
    std::string family;
    std::unordered_map<uint64_t, Cached> cache;

    // Faces go before the library, because FT_Done_FreeType also destroys the faces still open in
    // it.
    ~Impl() {
        for (Face& f : faces)
            if (f.face) FT_Done_Face(f.face);
        if (library) FT_Done_FreeType(library);
    }

    bool open(Face& f, std::string bytes, std::string* error) {
        // The bytes move to their lasting place first, as FreeType is then given a pointer into
        // them.
        f.bytes = std::move(bytes);
        FT_Error e = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(f.bytes.data()),
                                        static_cast<FT_Long>(f.bytes.size()), 0, &f.face);
        if (e != 0 || !f.face) {
            f.face = nullptr;
            f.bytes.clear();
            if (error) *error = "not a font FreeType can read (error " + std::to_string(e) + ")";
            return false;
        }
        if (!FT_IS_SCALABLE(f.face)) {
            FT_Done_Face(f.face);
            f.face = nullptr;
            if (error) *error = "not a scalable font";
            return false;
        }
        return true;
    }

    // The face a style is drawn from, and what has to be made up for it.
    Face& pick(FontStyle style, bool& embolden, bool& slant) {
        int s = static_cast<int>(style);
        embolden = slant = false;
        if (faces[s].face) return faces[s];
        bool wantBold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
        bool wantItalic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
        // A real bold face slanted is preferred to a real italic one emboldened; both effects are
        // made up only when neither face is there.
        if (style == FontStyle::BoldAndItalic) {
            if (faces[1].face) {
                slant = true;
                return faces[1];
            }
            if (faces[2].face) {
                embolden = true;
                return faces[2];
            }
        }
        embolden = wantBold;
        slant = wantItalic;
        return faces[0];
    }

    bool setSize(Face& f, int size) {
        if (f.size == size) return true;
        // A width of 0 means the same as the height. The size is recorded only after success, so a
        // failed one is tried again.
        if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size)) != 0) return false;
        f.size = size;
        return true;
    }

    // Leaves the glyph in the face's slot; false for a missing character or a bad size.
    FT_GlyphSlot load(char32_t c, int size, FontStyle style) {
        if (size < 1 || size > MaxSize) return nullptr;
        bool embolden, slant;
        Face& f = pick(style, embolden, slant);
        if (!f.face || !setSize(f, size)) return nullptr;
        FT_UInt index = FT_Get_Char_Index(f.face, static_cast<FT_ULong>(c));
        // Index 0 is the font's missing-glyph box, which is reported as no glyph instead of being
        // measured or drawn.
        if (index == 0) return nullptr;
        if (FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT) != 0) return nullptr;
        FT_GlyphSlot slot = f.face->glyph;
        // Emboldening also alters the slot's advance and metrics, so it has to happen before a
        // caller reads them.
        if (embolden) FT_GlyphSlot_Embolden(slot);
        if (slant) FT_GlyphSlot_Oblique(slot);
        return slot;
    }

    const Cached& glyph(char32_t c, int size, FontStyle style) {
        // The character takes the low 21 bits, enough for 0x10FFFF, the size the next 16, and the
        // style starts at bit 40. Character 65 at size 16 with style value 0 gives 33554497.
        uint64_t key = (static_cast<uint64_t>(c) & 0x1FFFFF) |
                       (static_cast<uint64_t>(size & MaxSize) << 21) |
                       (static_cast<uint64_t>(style) << 40);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        Cached entry;
        if (FT_GlyphSlot slot = load(c, size, style)) {
            const FT_Glyph_Metrics& m = slot->metrics;
            entry.found = true;
            // Adding half a pixel rounds to the nearest: an advance of 610 becomes 642 >> 6 = 10.
            entry.info.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            entry.info.minX = floorPx(m.horiBearingX);
            entry.info.maxX = ceilPx(m.horiBearingX + m.width);
            // Y grows upwards from the baseline and the box is rounded outwards: a bearing of 300
            // and a height of 400 give maxY 5 and minY -2.
            entry.info.maxY = ceilPx(m.horiBearingY);
            entry.info.minY = floorPx(m.horiBearingY - m.height);
        }
        // References into an unordered_map survive its growth, so the result stays valid until
        // addStyleFace() clears the cache.
        return cache.emplace(key, entry).first->second;
    }

    const FT_Size_Metrics* sizeMetrics(int size, FontStyle style) {
        if (size < 1 || size > MaxSize) return nullptr;
        bool embolden, slant;
        Face& f = pick(style, embolden, slant);
        if (!f.face || !setSize(f, size)) return nullptr;
        // Points into the face, so the values change when the face is next set to another size.
        // Made-up bold or slant does not affect them.
        return &f.face->size->metrics;
    }
};

Font::Font() : Asset("font"), impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::fromBytes(std::string bytes, std::string* error) {
    std::unique_ptr<Font> font(new Font());
    if (FT_Init_FreeType(&font->impl_->library) != 0) {
        if (error) *error = "FreeType could not start";
        return nullptr;
    }
    if (!font->impl_->open(font->impl_->faces[0], std::move(bytes), error)) return nullptr;
    FT_Face f = font->impl_->faces[0].face;
    // FreeType may leave the family name null, which a std::string must not be assigned from.
    font->impl_->family = f->family_name ? f->family_name : "";
    font->setName(font->impl_->family);
    return font;
}

bool Font::addStyleFace(FontStyle style, std::string bytes, std::string* error) {
    Face& slot = impl_->faces[static_cast<int>(style)];
    Face fresh;
    // The new face is opened on the side, so a bad font leaves the current face and the cache as
    // they were.
    if (!impl_->open(fresh, std::move(bytes), error)) return false;
    // The old face is closed while its buffer still exists; the move below replaces that buffer.
    if (slot.face) FT_Done_Face(slot.face);
    slot.face = fresh.face;
    // Moved, not copied: the new face reads from this buffer, and a copy would leave it pointing
    // into one that dies with fresh.
    slot.bytes = std::move(fresh.bytes);
    slot.size = 0;
    fresh.face = nullptr;
    // Cached glyphs may come from the replaced face, or from another face standing in for this
    // style.
    impl_->cache.clear();
    return true;
}

const std::string& Font::familyName() const {
    return impl_->family;
}

bool Font::hasCharacter(char32_t c) const {
    // Asks the base face only, whatever the style faces contain.
    return FT_Get_Char_Index(impl_->faces[0].face, static_cast<FT_ULong>(c)) != 0;
}

void Font::requestCharacters(std::string_view utf8, int size, FontStyle style) {
    for (char32_t c : decodeUtf8(utf8))
        impl_->glyph(c, size, style);
}

bool Font::getCharacterInfo(char32_t c, GlyphInfo& out, int size, FontStyle style) const {
    const Cached& g = impl_->glyph(c, size, style);
    // Written even when the character is missing, so callers must check the result.
    out = g.info;
    return g.found;
}

int Font::advance(char32_t c, int size, FontStyle style) const {
    return impl_->glyph(c, size, style).info.advance;
}

int Font::textWidth(std::string_view utf8, int size, FontStyle style) const {
    int sum = 0;
    for (char32_t c : decodeUtf8(utf8))
        sum += impl_->glyph(c, size, style).info.advance;
    return sum;
}

int Font::lineHeight(int size, FontStyle style) const {
    const FT_Size_Metrics* m = impl_->sizeMetrics(size, style);
    return m ? static_cast<int>((m->height + 32) >> 6) : 0;
}

int Font::ascent(int size, FontStyle style) const {
    const FT_Size_Metrics* m = impl_->sizeMetrics(size, style);
    return m ? ceilPx(m->ascender) : 0;
}

int Font::descent(int size, FontStyle style) const {
    const FT_Size_Metrics* m = impl_->sizeMetrics(size, style);
    // The descender is negative below the baseline, so rounding down moves away from it: -200
    // becomes -4.
    return m ? floorPx(m->descender) : 0;
}

GlyphBitmap Font::rasterize(char32_t c, int size, FontStyle style) const {
    GlyphBitmap out;
    FT_GlyphSlot slot = impl_->load(c, size, style);
    if (!slot) return out;
    // Set before rendering, so a glyph that fails to render still moves the pen.
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Rows are packed at width bytes each, while FreeType's may be padded to the pitch, hence the
    // copy.
    out.coverage.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch means the rows are stored bottom-up.
        const unsigned char* row =
            bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                          : bm.buffer + static_cast<ptrdiff_t>(out.height - 1 - y) * -bm.pitch;
        for (int x = 0; x < out.width; ++x)
            out.coverage[static_cast<size_t>(y) * out.width + x] = row[x];
    }
    return out;
}

std::vector<char32_t> Font::decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    // Each entry uses up at least one byte, so this is enough for any input.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b0 = static_cast<unsigned char>(s[i]);
        int len = b0 < 0x80         ? 1
                  : (b0 >> 5) == 6  ? 2
                  : (b0 >> 4) == 14 ? 3
                  : (b0 >> 3) == 30 ? 4
                                    : 0;
        // Keeps the lead byte's payload bits; each later byte adds six. C3 A9 gives 3, then 3 << 6
        // | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b >> 6) != 2) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are malformed too.
        static constexpr char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so valid text right after a broken sequence survives: E2
            // 82 41 gives two replacement characters and then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

} // namespace vx
