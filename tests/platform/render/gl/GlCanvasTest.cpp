/*
 * Renders UI canvases through the GL renderer into a small image and compares single pixels with
 * expected colours. The fixture puts a camera and one overlay canvas into the scene; helpers add
 * images or text to it in screen pixels, and frameAndRender() runs an engine frame before drawing,
 * so changes made by a test show in the pixels read next. Screen coordinates start at the
 * lower-left corner. The last test needs no GL and checks only how text bytes are split into code
 * points.
 */
#include "GlFixture.h"

#include "platform/core/RectTransform.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/render/gl/GlCanvasPass.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <fstream>
#include <sstream>

namespace vx::test {
namespace {

class GlCanvas : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The base SetUp may skip the test. That does not leave this function by itself, so
        // without the return the scene would be built on a fixture that is not ready.
        if (IsSkipped()) return;
        makeCamera({0, 0, 0, 1});
        GameObject& go = make("Canvas", nullptr, true);
        go.addComponent<Canvas>();
        canvas = &go.transform();
    }

    // Lower-left corner (x, y) in screen pixels, size w x h.
    RectTransform& rect(const char* name, float x, float y, float w, float h) {
        GameObject& go = make(name, canvas, true);
        // static_cast checks nothing, so this relies on the true passed to make() for an object
        // that carries a RectTransform. Passing false here would lead to undefined behaviour.
        auto& rt = static_cast<RectTransform&>(go.transform());
        // With both anchors and the pivot at the lower-left corner, the anchored position is the
        // offset of the rectangle's own corner, and the size delta is its plain size.
        rt.setAnchors({0, 0}, {0, 0});
        rt.setPivot({0, 0});
        rt.setAnchoredPosition({x, y});
        rt.setSizeDelta({w, h});
        return rt;
    }
    Image& image(const char* name, float x, float y, float w, float h, Color c) {
        Image& img = rect(name, x, y, w, h).gameObject().addComponent<Image>();
        img.setColor(c);
        return img;
    }
    std::unique_ptr<Font> loadFont() {
        // Binary mode keeps the font bytes unchanged on platforms that translate line ends.
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf",
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string error;
        auto f = Font::fromBytes(bytes.str(), &error);
        // EXPECT does not stop the test, so a font that failed to load is returned as null and
        // callers must assert it before use.
        EXPECT_TRUE(f) << error;
        return f;
    }
    // The frame has to come first; render() alone would draw without the engine having processed
    // the latest changes.
    const std::vector<uint8_t>& frameAndRender() {
        engine->frame();
        return render();
    }

    Transform* canvas = nullptr;
};

TEST_F(GlCanvas, ImagesDrawInHierarchyOrderOverTheWorld) {
    makeQuad("world", {0, 0, 0}, 10, {0, 0, 1, 1});
    image("red", 8, 8, 24, 24, {1, 0, 0, 1});
    image("green", 20, 20, 24, 24, {0, 1, 0, 1});
    image("half", 40, 40, 16, 16, {1, 1, 1, 0.5f});
    frameAndRender();
    // (12, 12) lies in red only. (24, 24) lies in both red and green, and green wins because it
    // was added later. (4, 60) is outside the images and shows the blue quad of the world.
    EXPECT_PRED2(near, pixel(12, 12), Color(1, 0, 0));
    EXPECT_PRED2(near, pixel(24, 24), Color(0, 1, 0));
    EXPECT_PRED2(near, pixel(4, 60), Color(0, 0, 1));
    // White at alpha 0.5 over blue: red and green become 0.5 and blue stays 1.
    EXPECT_PRED2(near, pixel(50, 50), Color(0.5f, 0.5f, 1));
    // With green switched off the overlap must fall back to red, so an inactive object may not
    // stay in the drawn geometry.
    scene().find("Canvas/green")->setActive(false);
    frameAndRender();
    EXPECT_PRED2(near, pixel(24, 24), Color(1, 0, 0));
}

TEST_F(GlCanvas, SpritesShowTheirPartOfTheTexture) {
    // Four columns: red, green, blue, white; the sprite takes the middle two.
    auto tex = std::make_unique<Texture2D>(4, 1);
    // Point filtering keeps neighbouring columns from blending, so the expected colours are exact.
    tex->filterMode = FilterMode::Point;
    const Color32 cols[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int x = 0; x < 4; ++x)
        tex->setPixel32(x, 0, cols[x]);
    tex->apply();
    // The rectangle starts at column 1 and is 2 wide. Stretched over 64 pixels each column covers
    // 32, so x 16 shows green and x 48 shows blue; red or white would mean the rectangle was
    // ignored.
    Sprite sprite(Ref<Texture2D>(tex.get()), Rect{1, 0, 2, 1});
    Image& img = image("sprite", 0, 0, 64, 64, {1, 1, 1, 1});
    img.setSprite(Ref<Sprite>(&sprite));
    frameAndRender();
    EXPECT_PRED2(near, pixel(16, 32), Color(0, 1, 0));
    EXPECT_PRED2(near, pixel(48, 32), Color(0, 0, 1));
    // Tinted by the image colour.
    img.setColor({0.5f, 0.5f, 0.5f, 1});
    frameAndRender();
    EXPECT_PRED2(near, pixel(16, 32), Color(0, 0.5f, 0));
}

TEST_F(GlCanvas, FilledImagesShowTheirShare) {
    struct Case {
        const char* name;
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        // Points (in the 64 x 64 image) that are filled, and that are not.
        Vector2Int in, out;
    };
    // Fill amounts are shares of the method's own sweep. With Radial360 from the top, 0.25
    // clockwise covers the upper right quarter, so (44, 50) is filled, and counter-clockwise it
    // covers the upper left. At 0.75 only the upper left stays empty. Half of Radial90 is 45
    // degrees, which splits the square along its diagonal.
    const Case cases[] = {
        {"horizontal from left", Image::FillMethod::Horizontal, 0, true, 0.5f, {20, 32}, {44, 32}},
        {"horizontal from right",
         Image::FillMethod::Horizontal,
         1,
         true,
         0.25f,
         {60, 32},
         {40, 32}},
        {"vertical from top", Image::FillMethod::Vertical, 1, true, 0.5f, {32, 50}, {32, 14}},
        {"radial 360 quarter from top",
         Image::FillMethod::Radial360,
         2,
         true,
         0.25f,
         {44, 50},
         {20, 50}},
        {"radial 360 quarter, other side",
         Image::FillMethod::Radial360,
         2,
         true,
         0.25f,
         {44, 50},
         {44, 14}},
        {"radial 360 three quarters",
         Image::FillMethod::Radial360,
         2,
         true,
         0.75f,
         {20, 14},
         {20, 50}},
        {"radial 360 counter-clockwise",
         Image::FillMethod::Radial360,
         2,
         false,
         0.25f,
         {20, 50},
         {44, 50}},
        {"radial 90 half", Image::FillMethod::Radial90, 0, true, 0.5f, {20, 50}, {50, 20}},
        {"radial 180 half", Image::FillMethod::Radial180, 0, true, 0.5f, {14, 20}, {50, 20}},
    };
    Image& img = image("fill", 0, 0, 64, 64, {1, 1, 0, 1});
    img.type = Image::Type::Filled;
    // One image serves all the cases, so each pass has to set all four fill fields; one left out
    // would keep its value from the case before.
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.setFillAmount(c.amount);
        frameAndRender();
        EXPECT_PRED2(near, pixel(c.in.x, c.in.y), Color(1, 1, 0)) << c.name;
        EXPECT_PRED2(near, pixel(c.out.x, c.out.y), Color(0, 0, 0)) << c.name;
    }
}

TEST_F(GlCanvas, TextInkSitsWhereTheFontsMetricsPutIt) {
    auto font = loadFont();
    ASSERT_TRUE(font);
    Text& text = rect("label", 0, 0, 64, 64).gameObject().addComponent<Text>();
    text.setFont(Ref<Font>(font.get()));
    text.setText("H");
    text.fontSize = 40;
    text.alignment = TextAnchor::MiddleCenter;
    text.setColor({1, 0.5f, 0, 1});
    frameAndRender();

    // The limits start the wrong way round so that the first inked pixel replaces them all. If
    // nothing is drawn, they keep these values and the checks below fail.
    int minX = Size, maxX = -1, minY = Size, maxY = -1, inked = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            if (pixel(x, y).r > 0.5f) {
                ++inked;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    GlyphInfo g;
    ASSERT_TRUE(font->getCharacterInfo(U'H', g, 40));
    // Centred text starts half its width left of the middle, which is x 32 in a 64 pixel
    // rectangle. Glyph metrics are measured from this pen position.
    float pen = 32.0f - static_cast<float>(font->textWidth("H", 40)) * 0.5f;
    EXPECT_NEAR(minX, pen + static_cast<float>(g.minX), 1.5f);
    // maxX is the last inked pixel, while the font gives the outer edge of the glyph, hence the +
    // 1. The tolerance of 1.5 pixels allows for rounding and soft edges.
    EXPECT_NEAR(maxX + 1, pen + static_cast<float>(g.maxX), 1.5f);
    // Only the height of the ink is compared, so this test does not fix where the line sits
    // vertically.
    EXPECT_NEAR(maxY + 1 - minY, g.maxY - g.minY, 1.5f);
    EXPECT_GT(inked, 100);
    // The middle of the left stem is fully inked in the text's colour.
    EXPECT_PRED2(near, pixel(minX + 2, (minY + maxY) / 2), Color(1, 0.5f, 0));
    // The hole between the stems above the bar is not.
    EXPECT_PRED2(near, pixel((minX + maxX) / 2, maxY - 3), Color(0, 0, 0));

    // Drawing the same text again must find its glyphs in the atlas. A count that grows every
    // frame would mean that they are rasterised anew each time.
    size_t glyphs = renderer->glyphAtlas().glyphCount();
    frameAndRender();
    EXPECT_EQ(renderer->glyphAtlas().glyphCount(), glyphs);
}

TEST_F(GlCanvas, PlainImagesAndTheirLabelsShareOneDrawInHierarchyOrder) {
    auto font = loadFont();
    ASSERT_TRUE(font);
    for (int i = 0; i < 2; ++i) {
        // The buttons start at x 4 and x 34 and are 26 wide, so there is a gap of 4 between them
        // and neither label can reach the other button.
        float x = 4.0f + 30.0f * static_cast<float>(i);
        image("button", x, 4, 26, 56, {0.2f, 0.4f, 0.6f, 1});
        Text& t = rect("label", x, 4, 26, 56).gameObject().addComponent<Text>();
        t.setFont(Ref<Font>(font.get()));
        t.setText("I");
        t.fontSize = 40;
        t.alignment = TextAnchor::MiddleCenter;
        t.setColor({1, 1, 0, 1});
    }
    frameAndRender();
    // The order is button, label, button, label. A single batch is possible only if plain images
    // and glyphs can be drawn with the same state; the pixel checks below show that the order
    // survives the merging.
    EXPECT_EQ(renderer->stats().canvasBatches, 1);
    for (int i = 0; i < 2; ++i) {
        int x = 4 + 30 * i;
        // Each label shows over its own button, the button's colour on either side of it.
        bool inked = false;
        // The exact column of the stem depends on the font, so the test scans ten columns around
        // the middle of the button, at offset 13, and accepts ink in any of them.
        for (int dx = 8; dx < 18; ++dx)
            inked = inked || near(pixel(x + dx, 32), Color(1, 1, 0));
        EXPECT_TRUE(inked) << i;
        EXPECT_PRED2(near, pixel(x + 2, 32), Color(0.2f, 0.4f, 0.6f)) << i;
        EXPECT_PRED2(near, pixel(x + 23, 32), Color(0.2f, 0.4f, 0.6f)) << i;
    }
}

TEST_F(GlCanvas, TextLinesFollowTheAlignment) {
    auto font = loadFont();
    ASSERT_TRUE(font);
    Text& text = rect("label", 0, 0, 64, 64).gameObject().addComponent<Text>();
    text.setFont(Ref<Font>(font.get()));
    text.setText("I\nI");
    text.fontSize = 16;
    text.setColor({1, 1, 1, 1});
    // Returns the lowest and highest inked row in one half of the screen. A half without ink gives
    // {Size, -1}, so a second value of -1 is the test for empty.
    auto inkRows = [&](bool left) {
        int lo = Size, hi = -1;
        for (int y = 0; y < Size; ++y)
            for (int x = left ? 0 : 32; x < (left ? 32 : Size); ++x)
                if (pixel(x, y).r > 0.5f) {
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                }
        return std::pair{lo, hi};
    };
    text.alignment = TextAnchor::UpperLeft;
    frameAndRender();
    auto [lo, hi] = inkRows(true);
    // Two lines of ink from just below the top, on the left.
    EXPECT_GT(hi, 52);
    // From the foot of the second line to the top of the first is one line height plus the height
    // of a letter, so a single line of text could not pass.
    EXPECT_GT(hi - lo, font->lineHeight(16));
    EXPECT_EQ(inkRows(false).second, -1);
    text.alignment = TextAnchor::LowerRight;
    frameAndRender();
    EXPECT_EQ(inkRows(true).second, -1);
    EXPECT_LT(inkRows(false).first, 8);
}

TEST_F(GlCanvas, CameraCanvasSitsInTheWorldAndOverlaysDoNot) {
    // The camera-mode canvas faces the camera 5 units in front of it; a quad 2 units in front
    // hides its middle. The overlay image is drawn over everything.
    GameObject& go = make("CameraCanvas", nullptr, true);
    Canvas& c = go.addComponent<Canvas>();
    c.renderMode = RenderMode::ScreenSpaceCamera;
    // This canvas is drawn at a distance from a camera and takes part in depth testing, unlike the
    // overlay canvas of the fixture, so it needs to be told which camera.
    c.worldCamera = Ref<Camera>(Camera::main(*engine));
    c.planeDistance = 5;
    auto& full = static_cast<RectTransform&>(make("back", &go.transform(), true).transform());
    // Anchors at opposite corners with a zero size delta make the image as large as its canvas,
    // whatever size the camera gives it.
    full.setAnchors({0, 0}, {1, 1});
    full.setSizeDelta({0, 0});
    full.gameObject().addComponent<Image>().setColor({1, 1, 0, 1});
    makeQuad("near", {0, 0, -8}, 2, {0, 1, 0, 1});
    image("overlay", 0, 0, 8, 8, {1, 0, 1, 1});
    frameAndRender();
    EXPECT_PRED2(near, pixel(32, 32), Color(0, 1, 0));
    // This pixel lies outside the green quad, so the yellow canvas shows and proves that it was
    // hidden in the middle only, not missing.
    EXPECT_PRED2(near, pixel(20, 50), Color(1, 1, 0));
    EXPECT_PRED2(near, pixel(4, 4), Color(1, 0, 1));
}

// Uses plain TEST without the fixture, because nextCodePoint is called without a renderer and can
// run where no GL context is available.
TEST(GlCanvasText, CodePointsOfUtf8) {
    struct Case {
        std::string_view text;
        std::u32string expected;
    };
    // C3 A9 holds the bits of U+00E9, as (3 << 6) + 0x29. Broken input gives U+FFFD and must not
    // swallow what follows: in E2 82 z the lead byte is replaced alone, then the continuation
    // byte, and z survives.
    const Case cases[] = {
        {"Hi", U"Hi"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x90\x9D", U"\U0001F41D"},
        {"a\xC3", U"a\uFFFD"},           // cut short at the end
        {"\xE2\x82z", U"\uFFFD\uFFFDz"}, // a lead byte, a lone continuation, then z
        {"\xFF!", U"\uFFFD!"},
    };
    for (const Case& c : cases) {
        std::u32string got;
        // The loop has no step of its own: nextCodePoint moves i forward. It must consume at least
        // one byte even on broken input, or the loop would never end.
        for (size_t i = 0; i < c.text.size();)
            got += gl::GlCanvasPass::nextCodePoint(c.text, i);
        EXPECT_TRUE(got == c.expected) << c.text;
    }
}

} // namespace
} // namespace vx::test
