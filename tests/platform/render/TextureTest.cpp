/*
 * Checks textures and sprites on the CPU side, with no engine or graphics context. Pixels are
 * stored row by row from the bottom, writes change that store, and apply() raises a version number
 * from which a backend works out the area it has to upload. The tests cover decoding, access
 * outside the grid, refused lists, the record of changed areas and filtering. The sprite test then
 * derives world bounds from a texture rectangle.
 */
#include "platform/render/Texture.h"
#include "platform/core/Log.h"
#include "platform/render/Sprite.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>

using namespace vx;

namespace {

// A PNG of the given rows, top row first as image files store them.
std::string png(int w, int h, const std::vector<Color32>& topFirst) {
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // The bytes are appended, so the result is right whether the writer hands over the
            // file in one piece or several.
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
        },
        &out, w, h, 4, topFirst.data(), w * 4);
    return out;
}

const Color32 R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 128};

TEST(TextureTest, PngDecodesWithTheBottomRowFirst) {
    // Top row: R G; bottom row: B W.
    auto tex = Texture2D::decode(png(2, 2, {R, G, B, W}));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 2);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_TRUE(tex->isReadable());
    // (0, 0) is the lower-left pixel, so B, the first pixel of the last row in the file, must be
    // found there. Without the flip on decoding it would be R.
    EXPECT_EQ(tex->getPixel32(0, 0), B);
    EXPECT_EQ(tex->getPixel32(1, 0), W);
    EXPECT_EQ(tex->getPixel32(0, 1), R);
    EXPECT_EQ(tex->getPixel32(1, 1), G);
    EXPECT_NEAR(tex->getPixel(1, 0).a, 128 / 255.0f, 1e-6f);
}

TEST(TextureTest, BytesThatAreNoImageGiveNothingAndAReason) {
    std::string why;
    EXPECT_FALSE(Texture2D::decode("definitely not a png", &why));
    EXPECT_FALSE(why.empty());
    // A PNG starts with 8 signature bytes and a 25 byte header chunk, so 40 bytes keep a valid
    // header with the size and cut off the image data. The reason argument is left out here, which
    // decode must accept.
    std::string truncated = png(4, 4, std::vector<Color32>(16, R)).substr(0, 40);
    EXPECT_FALSE(Texture2D::decode(truncated));
}

TEST(TextureTest, WritesStayInsideTheGridAndReadsFollowTheWrapMode) {
    Texture2D tex(3, 2);
    EXPECT_EQ(tex.getPixel32(1, 1), (Color32{0, 0, 0, 0}));
    tex.setPixel(2, 1, Color::red());
    // For a 3 x 2 grid these points lie just past each edge, plus one far outside. Writes do not
    // wrap, although reads do.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {1000000, 1000000}})
        tex.setPixel(x, y, Color::white());
    int whites = 0;
    for (Color32 p : tex.getPixels32())
        whites += p == Color32{255, 255, 255, 255};
    EXPECT_EQ(whites, 0);

    // In repeat mode -1 wraps to 2 in x (width 3) and to 1 in y (height 2), which is the red
    // pixel.
    EXPECT_EQ(tex.getPixel32(-1, -1), R) << "repeat wraps to the far corner";
    tex.wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(tex.getPixel32(7, 9), R) << "clamp sticks to the edge";
    // Clamping gives (0, 1), the upper-left pixel, which was never written and is still
    // transparent black.
    EXPECT_EQ(tex.getPixel32(-5, 9), (Color32{0, 0, 0, 0}));
}

TEST(TextureTest, WholeListsMustMatchThePixelCount) {
    Texture2D tex(2, 2);
    LogCapture log;
    // Four pixels are needed; three are too few and five too many. Neither list may be written in
    // part.
    EXPECT_FALSE(tex.setPixels(std::vector<Color>(3, Color::red())));
    EXPECT_FALSE(tex.setPixels32(std::vector<Color32>(5, R)));
    EXPECT_EQ(log.count("nothing written"), 2);
    EXPECT_EQ(tex.getPixel32(0, 0), (Color32{0, 0, 0, 0}));
    EXPECT_TRUE(tex.setPixels({Color::red(), Color::green(), Color::blue(), Color::white()}));
    EXPECT_EQ(tex.getPixel32(1, 1), (Color32{255, 255, 255, 255}));
    // Index 2 is x 0, y 1, because the list runs along the bottom row first.
    EXPECT_EQ(tex.getPixels()[2], Color::blue());
}

TEST(TextureTest, ApplyHandsChangesOnAndCanEndScriptAccess) {
    Texture2D tex(2, 2);
    uint64_t v = tex.version();
    tex.setPixel(0, 0, Color::red());
    tex.apply();
    EXPECT_GT(tex.version(), v);

    // Passing true ends access for scripts: reads then return an empty list and writes are
    // dropped, both with a log entry.
    tex.apply(true);
    EXPECT_FALSE(tex.isReadable());
    LogCapture log;
    EXPECT_TRUE(tex.getPixels32().empty());
    tex.setPixel(1, 1, Color::white());
    EXPECT_EQ(log.count("not readable"), 2);
    // The backend still has what it must upload.
    EXPECT_EQ(tex.pixelData()[0], R);
    // Index 3 is pixel (1, 1), so this shows that the refused white write did not reach the data.
    EXPECT_EQ(tex.pixelData()[3], (Color32{0, 0, 0, 0}));
}

TEST(TextureTest, ABackendLearnsWhichPixelsChangedSinceItsVersion) {
    Texture2D tex(16, 8);
    tex.apply();
    // Versions are compared and never assumed to start at a fixed number, so the test takes its
    // baseline after a first apply.
    const uint64_t start = tex.version();
    tex.setPixel32(3, 4, R);
    tex.setPixel32(5, 2, R);
    // Outside the grid: nothing written, nothing to upload.
    tex.setPixel32(40, 1, R);
    tex.apply();
    const uint64_t first = tex.version();
    tex.setPixel32(9, 7, G);
    tex.apply();
    const uint64_t second = tex.version();
    tex.apply();
    struct Case {
        const char* what;
        uint64_t since;
        PixelRect expected;
    };
    // The rectangles are half open: minimum x and y, then one past the maximum. Since start,
    // pixels (3, 4), (5, 2) and (9, 7) were written across two applies, which join into x 3 to 9
    // and y 2 to 7, hence {3, 2, 10, 8}.
    const Case cases[] = {
        {"one apply's writes", start, {3, 2, 10, 8}},
        {"the later apply only", first, {9, 7, 10, 8}},
        {"an apply with no writes", second, {}},
        {"already current", tex.version(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tex.changedSince(c.since), c.expected) << c.what;
    // A version further back than the texture keeps a record of gets everything.
    for (int i = 0; i < 8; ++i)
        tex.apply();
    // start now lies eleven applies back. Only three pixels changed since then, but with the
    // record gone the whole grid is the only correct answer.
    EXPECT_EQ(tex.changedSince(start), (PixelRect{0, 0, 16, 8}));

    // The unary plus turns each lambda into a plain function pointer; lambdas have distinct types
    // and could not share one braced list otherwise.
    for (auto write : {+[](Texture2D& t) { t.fill(B); },
                       +[](Texture2D& t) { t.setPixels32(std::vector<Color32>(16 * 8, G)); },
                       +[](Texture2D& t) { t.reinitialize(16, 8); }}) {
        const uint64_t before = tex.version();
        write(tex);
        tex.apply();
        EXPECT_EQ(tex.changedSince(before), (PixelRect{0, 0, 16, 8}));
    }
}

TEST(TextureTest, BilinearReadsBlendNeighbours) {
    Texture2D tex(2, 1);
    tex.wrapMode = TextureWrapMode::Clamp;
    tex.setPixels32({{0, 0, 0, 255}, {255, 255, 255, 255}});
    // Pixel centres of a 2 wide texture lie at u 0.25 and 0.75, so those read one pixel unmixed,
    // while 0.5 is halfway between them and gives an even blend.
    EXPECT_NEAR(tex.getPixelBilinear(0.5f, 0.5f).r, 0.5f, 1e-3f);
    EXPECT_NEAR(tex.getPixelBilinear(0.25f, 0.5f).r, 0.0f, 1e-3f);
    EXPECT_NEAR(tex.getPixelBilinear(0.75f, 0.5f).r, 1.0f, 1e-3f);
}

TEST(TextureTest, NonsenseSizesGiveAnEmptyTexture) {
    LogCapture log;
    // A negative width must not reach the allocation. The texture ends up with size 0 and can
    // still be given a proper size later.
    Texture2D tex(-4, 3);
    EXPECT_EQ(tex.width(), 0);
    EXPECT_TRUE(tex.getPixels32().empty());
    EXPECT_EQ(log.count("is not a size"), 1);
    EXPECT_FALSE(tex.reinitialize(0, 5));
    EXPECT_TRUE(tex.reinitialize(4, 5));
    EXPECT_EQ(tex.getPixels32().size(), 20u);
}

TEST(SpriteTest, BoundsFollowRectPivotAndPixelsPerUnit) {
    Texture2D tex(256, 128);
    struct Case {
        Rect rect;
        Vector2 pivot;
        float ppu;
        Vector3 center, size;
    } cases[] = {
        {{0, 0, 256, 128}, {0.5f, 0.5f}, 100, {0, 0, 0}, {2.56f, 1.28f, 0}},
        {{0, 0, 200, 100}, {0, 0}, 100, {1, 0.5f, 0}, {2, 1, 0}},
        {{10, 20, 64, 32}, {1, 1}, 32, {-1, -0.5f, 0}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        Sprite s(Ref<Texture2D>(tex), c.rect, c.pivot, c.ppu);
        // The centre is (0.5 - pivot) times the size in units. In the last case 64 x 32 pixels at
        // 32 per unit make 2 x 1, and a pivot of (1, 1) puts the centre at (-1, -0.5). The
        // rectangle's own offset (10, 20) plays no part.
        Bounds b = s.bounds();
        EXPECT_TRUE(b.center == c.center) << c.rect.width;
        EXPECT_TRUE(b.size == c.size) << c.rect.width;
    }
    auto whole = Sprite::fromTexture(tex);
    EXPECT_EQ(whole->rect(), (Rect{0, 0, 256, 128}));
    EXPECT_EQ(whole->texture(), &tex);
    EXPECT_TRUE(whole->pivotPixels() == (Vector2{128, 64}));
}

} // namespace
