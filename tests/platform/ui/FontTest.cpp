/*
 * Measures text with Font and compares the results with the same font file read directly through
 * FreeType. Other tests cover made-up styles, refused sizes and bytes, UTF-8 decoding, the Text
 * component's preferred size and the pixels of a glyph. Each test gets its own Font built from
 * bytes in memory, so one may add faces to it or destroy it without touching the others.
 */
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

#include "EngineFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

using namespace vx;

namespace {

// Opened as binary so that no byte is translated. If the file cannot be read the result is an
// empty string, and the tests then stop at their checks for a font or face.
std::string shippedFontBytes() {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The font's own advances, read straight from FreeType: hinted (whole pixels) and unhinted.
struct Reference {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // FreeType does not copy a memory font, so these bytes must live as long as the face. The
    // destructor's body closes the face before the members are destroyed.
    std::string bytes = shippedFontBytes();
    Reference() {
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face);
    }
    ~Reference() {
        // The face belongs to the library and is released first.
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    void sum(const char* text, int size, long& hinted, double& linear) {
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, size);
        hinted = 0;
        linear = 0;
        for (const char* p = text; *p; ++p) {
            FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_DEFAULT);
            // Advances come in 1/64 pixel, so 1216 means 19 pixels. The linear advance is in
            // 1/65536 pixel and keeps its fraction.
            hinted += face->glyph->advance.x / 64;
            linear += face->glyph->linearHoriAdvance / 65536.0;
        }
    }
};

class FontTest : public test::EngineTest {
protected:
    std::unique_ptr<Font> font = Font::fromBytes(shippedFontBytes());
};

TEST_F(FontTest, HelloIsAsWideAsTheFontsOwnAdvances) {
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    Reference ref;
    ASSERT_TRUE(ref.face);
    // The 5.0 allowed against the unhinted width is one pixel for each of the five letters.
    for (int size : {12, 32, 57}) {
        long hinted;
        double linear;
        ref.sum("Hello", size, hinted, linear);
        EXPECT_EQ(font->textWidth("Hello", size), hinted) << size;
        // Hinting moves each advance by less than a pixel.
        EXPECT_NEAR(font->textWidth("Hello", size), linear, 5.0) << size;
    }
    Text& text = make("label", nullptr, true).addComponent<Text>();
    text.setFont(Ref<Font>(*font));
    text.setText("Hello");
    text.fontSize = 32;
    long hinted;
    double linear;
    ref.sum("Hello", 32, hinted, linear);
    EXPECT_EQ(text.preferredWidth(), static_cast<float>(hinted));
    GlyphInfo h, l;
    ASSERT_TRUE(font->getCharacterInfo('H', h, 32));
    ASSERT_TRUE(font->getCharacterInfo('l', l, 32));
    EXPECT_GT(h.advance, l.advance);
    EXPECT_GT(h.maxY, 20) << "a capital stands most of the size above the baseline";
    EXPECT_EQ(h.minY, 0);
}

TEST_F(FontTest, StylesWithoutTheirOwnFaceAreMadeFromTheRegularOne) {
    int normal = font->textWidth("Hello", 32);
    EXPECT_GT(font->textWidth("Hello", 32, FontStyle::Bold), normal) << "thicker strokes";
    EXPECT_EQ(font->textWidth("Hello", 32, FontStyle::Italic), normal) << "slanting keeps advances";
    // Only the bold half of the combined style changes the width.
    EXPECT_EQ(font->textWidth("Hello", 32, FontStyle::BoldAndItalic),
              font->textWidth("Hello", 32, FontStyle::Bold));
    // A style face of its own takes over (here the same file, so plain advances).
    ASSERT_TRUE(font->addStyleFace(FontStyle::Bold, shippedFontBytes()));
    // With a real bold face nothing is thickened any more, so the width falls back to the normal
    // one.
    EXPECT_EQ(font->textWidth("Hello", 32, FontStyle::Bold), normal);
    std::string why;
    EXPECT_FALSE(font->addStyleFace(FontStyle::Italic, "not a font", &why));
    EXPECT_FALSE(why.empty());
}

TEST_F(FontTest, MissingCharactersAndSizesGiveNothing) {
    GlyphInfo g;
    // U+4E00 is a Chinese character that this font does not contain.
    EXPECT_FALSE(font->hasCharacter(0x4E00));
    EXPECT_FALSE(font->getCharacterInfo(0x4E00, g, 32));
    EXPECT_EQ(g.advance, 0);
    EXPECT_EQ(font->textWidth("", 32), 0);
    for (int size : {0, -3, 70000})
        EXPECT_EQ(font->textWidth("Hello", size), 0) << size;
    std::string why;
    EXPECT_FALSE(Font::fromBytes("", &why));
    EXPECT_FALSE(Font::fromBytes(std::string(4096, 'x'), &why));
    EXPECT_FALSE(why.empty());
    // Non-ASCII text is measured by code point.
    EXPECT_EQ(font->textWidth("\xC3\xA9", 20), font->advance(U'\u00E9', 20));
    // Rules out that the equality above holds merely because both sides are 0.
    EXPECT_GT(font->advance(U'\u00E9', 20), 0);
}

TEST_F(FontTest, Utf8DecodingReplacesWhatIsMalformed) {
    // Each byte that cannot be used gives its own U+FFFD, so a three-byte surrogate gives three. A
    // good sequence joins its payload bits: E2 82 AC is 2, 02 and 2C, which makes 20AC.
    struct Case {
        std::string text;
        std::vector<char32_t> cps;
    } cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},                         // cut short
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},             // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // a surrogate
        {"a\x80z", {'a', 0xFFFD, 'z'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Font::decodeUtf8(c.text), c.cps) << c.text;
}

TEST_F(FontTest, TextMeasuresItsWidestLineAndItsLines) {
    Text& text = make("label", nullptr, true).addComponent<Text>();
    text.fontSize = 20;
    text.setText("Hi\nHello there\nok");
    EXPECT_EQ(text.preferredWidth(), 0.0f) << "no font, no width";
    text.setFont(Ref<Font>(*font));
    EXPECT_EQ(text.preferredWidth(), static_cast<float>(font->textWidth("Hello there", 20)));
    // Two line breaks make three lines, each one line height tall.
    EXPECT_EQ(text.preferredHeight(), 3.0f * font->lineHeight(20));
    EXPECT_GT(font->lineHeight(20), 20);
    EXPECT_GT(font->ascent(20), 0);
    EXPECT_LT(font->descent(20), 0);
    // The text only refers to the font, so destroying it here must be noticed at the next
    // measurement.
    font.reset();
    EXPECT_EQ(text.preferredWidth(), 0.0f) << "a destroyed font reads as none";
}

TEST_F(FontTest, GlyphsRasteriseToCoverage) {
    GlyphBitmap g = font->rasterize('H', 32);
    GlyphInfo info;
    font->getCharacterInfo('H', info, 32);
    EXPECT_EQ(g.advance, info.advance);
    EXPECT_GT(g.width, 10);
    EXPECT_EQ(g.top, info.maxY);
    // One byte for each pixel, with no padding between rows.
    ASSERT_EQ(g.coverage.size(), static_cast<size_t>(g.width * g.height));
    int full = 0;
    for (uint8_t c : g.coverage)
        full += c == 255;
    // More than two full pixels per row on average.
    EXPECT_GT(full, g.height * 2) << "the two stems are solid";
    EXPECT_TRUE(font->rasterize(0x4E00, 32).coverage.empty());
}

} // namespace
