/*
 * Drives a DrawableImage by pointer and button input, or calls its painting methods directly, and
 * then reads the texture to see which pixels changed. image() builds the texture, the sprite and
 * the object and runs a first frame; after that over() turns a pixel into the screen point above
 * it and frameAt() feeds the pointer and runs one frame. The button state carries over from frame
 * to frame, so a stroke is a press, some plain moves and a release. The fixture owns the texture
 * and sprite, so the tests destroy one image before they build the next.
 */
#include "EngineFixture.h"

#include "paths/DrawableImage.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Scene.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <memory>

using namespace vx;
using XXLib::DrawableImage;

namespace {

// The 8-bit form of the Color::red() that image() sets as pen colour; countPen() and painted()
// compare for exact equality.
const Color32 pen{255, 0, 0, 255};
const Color32 blank{0, 0, 0, 0};

// A 64 x 64 canvas texture shown at native size in the middle of an overlay canvas, so one
// rectangle unit is one pixel and pixel (32, 32) lies under the image's centre.
class DrawableImageTest : public test::EngineTest {
protected:
    void SetUp() override {
        GameObject& root = make("Canvas", nullptr, true);
        root.addComponent<Canvas>().renderMode = RenderMode::ScreenSpaceOverlay;
    }

    DrawableImage& image(int size = 64, bool withSprite = true, Rect spriteRect = {},
                         bool resetOnPlay = true) {
        // Replaces the texture of an earlier image, which must be gone by now because the fixture
        // holds the owning pointer.
        tex = std::make_unique<Texture2D>(size, size);
        // A pattern that is neither blank nor the pen colour, so a reset on creation can be told
        // from none.
        tex->fill({1, 2, 3, 4});
        // A width of zero, the default argument, stands for the whole texture.
        if (spriteRect.width == 0) spriteRect = {0, 0, float(size), float(size)};
        sprite = std::make_unique<Sprite>(Ref<Texture2D>(*tex), spriteRect);
        GameObject& go = make("paint", &scene().find("Canvas")->transform(), true);
        // The object stays inactive while its parts are added and set, so that the component comes
        // to life with its sprite, pen and reset switch already in place.
        go.setActive(false);
        auto& rt = static_cast<RectTransform&>(go.transform());
        rt.setSizeDelta({float(size), float(size)});
        rt.setAnchoredPosition({0, 0});
        Image& img = go.addComponent<Image>();
        if (withSprite) img.setSprite(Ref<Sprite>(*sprite));
        DrawableImage& d = go.addComponent<DrawableImage>();
        d.Pen_Colour = Color::red();
        d.Pen_Width = 2;
        d.Reset_Canvas_On_Play = resetOnPlay;
        d.setCallback([this](int v) { calls.push_back(v); });
        go.setActive(true);
        // The first frame has to run before the corners are read and before a test feeds input.
        engine->frame();
        Vector3 c[4];
        rt.getWorldCorners(c);
        // Corners 0 and 2 are opposite, so their average is the middle of the rectangle on the
        // screen.
        centre = {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        half = size / 2.0f;
        return d;
    }

    // The screen point over pixel (x, y).
    Vector2 over(float x, float y) const { return centre + Vector2{x - half, y - half}; }
    void frameAt(Vector2 screen, int press = 0) {
        auto& feed = engine->input().feed();
        feed.setPointer(screen);
        // A press of 0 leaves the button as it was, so a held button stays held in the following
        // frames.
        if (press > 0) feed.pressButton(0);
        if (press < 0) feed.releaseButton(0);
        engine->frame();
    }
    int countPen() const {
        int n = 0;
        for (Color32 p : tex->pixelData())
            n += p == pen;
        // The comparison gives 0 or 1, which is added to the count.
        return n;
    }
    bool painted(int x, int y) const { return tex->getPixel32(x, y) == pen; }

    std::unique_ptr<Texture2D> tex;
    std::unique_ptr<Sprite> sprite;
    std::vector<int> calls;
    Vector2 centre;
    float half = 0;
    const Vector2 outside{5, 5};
};

TEST_F(DrawableImageTest, CreationResetsTheCanvasAndBecomesTheCurrentInstance) {
    DrawableImage& d = image();
    // The static reference must follow the newest image, here and again after the first one is
    // destroyed.
    EXPECT_EQ(DrawableImage::drawable.get(), &d);
    for (Color32 p : tex->pixelData())
        ASSERT_TRUE(p == blank);
    EXPECT_TRUE(d.canPaint());
    destroyImmediate(d.gameObject());
    DrawableImage& kept = image(64, true, {}, false);
    EXPECT_EQ(DrawableImage::drawable.get(), &kept);
    EXPECT_TRUE(tex->getPixel32(10, 10) == (Color32{1, 2, 3, 4})) << "no reset on creation";
}

TEST_F(DrawableImageTest, AStrokePaintsDabsJoinedFrameToFrameWithOneUploadEach) {
    DrawableImage& d = image();
    // Uploads are counted as the growth of the texture's version from this point.
    const uint64_t v0 = tex->version();
    frameAt(over(20, 30), 1);
    EXPECT_EQ(calls, std::vector<int>{0});
    // A pen width of 2 reaches two pixels to each side, so the dab covers columns 18 to 22 and
    // rows 28 to 32: 5 * 5 = 25.
    EXPECT_EQ(countPen(), 25) << "one square dab of side 2 * 2 + 1";
    for (int x = 18; x <= 22; ++x)
        for (int y = 28; y <= 32; ++y)
            EXPECT_TRUE(painted(x, y)) << x << "," << y;
    EXPECT_EQ(tex->version(), v0 + 1);
    ASSERT_EQ(d.getPoints().size(), 1u);
    // The point is kept in world space: pixel (20, 30) lies at (-12, -2) from the image's centre
    // before the transform is applied.
    EXPECT_TRUE(d.getPoints()[0] == d.transform().transformPoint({20 - half, 30 - half, 0}));

    frameAt(over(40, 30));
    EXPECT_EQ(tex->version(), v0 + 2);
    // About one dab per pixel of distance: the steps add up in single precision, so the last
    // one may fall just short of the end, which the next frame's first dab covers.
    for (int x = 18; x <= 41; ++x)
        EXPECT_TRUE(painted(x, 30)) << x;
    // The dab at x = 20 begins at column 18 and one at x = 40 ends at column 42, so columns 17 and
    // 43 must stay clean in either case.
    EXPECT_FALSE(painted(17, 30) || painted(43, 30));
    EXPECT_EQ(countPen() % 5, 0) << "whole columns of rows 28..32";
    // Held still: painted again, one upload, nothing new.
    frameAt(over(40, 30));
    EXPECT_EQ(tex->version(), v0 + 3);
    // Each frame of the stroke adds a point, even the one in which the pointer stood still.
    EXPECT_EQ(d.getPoints().size(), 3u);
    // Released away from the image: the callback still hears of it; idle frames upload nothing.
    frameAt(outside, -1);
    frameAt(outside);
    // The callback gets 0 for the press and 1 for the release; the held frames in between add
    // nothing.
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(tex->version(), v0 + 3);
    EXPECT_FALSE(d.isTouchDown());
}

TEST_F(DrawableImageTest, APressBeganOutsidePaintsNothingUntilPressedAgainOverTheImage) {
    DrawableImage& d = image();
    frameAt(outside, 1);
    frameAt(over(32, 32));
    frameAt(over(40, 40));
    // Where the press began decides: moving onto the image with the button held does not lift the
    // block. The release ends it, and the next press over the image paints.
    EXPECT_TRUE(d.isDrawingBlocked());
    EXPECT_EQ(countPen(), 0);
    frameAt(over(40, 40), -1);
    EXPECT_TRUE(calls.empty()) << "a press that began elsewhere calls nothing";
    frameAt(over(40, 40), 1);
    EXPECT_EQ(countPen(), 25);
    EXPECT_EQ(calls, std::vector<int>{0});
}

TEST_F(DrawableImageTest, LeavingTheImageBreaksTheStroke) {
    image();
    frameAt(over(10, 10), 1);
    frameAt(outside);
    frameAt(over(50, 10));
    // Two separate dabs of 25 pixels, at columns 8 to 12 and 48 to 52. Coming back with the button
    // held paints again but is not a new press, so the callback hears one 0.
    EXPECT_EQ(countPen(), 50);
    EXPECT_FALSE(painted(30, 10)) << "no line across the gap";
    EXPECT_TRUE(calls == std::vector<int>{0});
}

TEST_F(DrawableImageTest, ADabOnPixelZeroStartsNoSegment) {
    DrawableImage& d = image();
    d.Pen_Width = 1;
    frameAt(over(0, 0), 1);
    // A previous position of zero also means that there is none. A dab on pixel (0, 0) therefore
    // leaves nothing to join, and the next frame paints a lone dab on columns 5 to 7.
    EXPECT_TRUE(d.previousDragPosition() == Vector2{});
    frameAt(over(6, 0));
    EXPECT_TRUE(painted(0, 0) && painted(5, 0) && painted(7, 0));
    EXPECT_FALSE(painted(3, 0));
}

TEST_F(DrawableImageTest, DabsAreClippedToTheImageWithoutWrappingRows) {
    DrawableImage& d = image();
    d.Pen_Width = 3;
    struct Case {
        Vector2 at;
        int pixels;
    } cases[] = {{{1, 62}, 5 * 5}, {{0, 0}, 4 * 4}, {{63, 20}, 4 * 7}, {{-3, 20}, 1 * 7},
                 {{-4, 20}, 0},    {{20, 70}, 0},   {{1e30f, 5}, 0},   {{NAN, 5}, 0}};
    for (const Case& c : cases) {
        d.ResetCanvas();
        d.MarkPixelsToColour(c.at, d.Pen_Width, Color::red());
        d.ApplyMarkedPixelChanges();
        EXPECT_EQ(countPen(), c.pixels) << c.at.x << "," << c.at.y;
    }
    // A column just outside must not land at the other edge one row down.
    d.ResetCanvas();
    // In an array of rows 64 wide, (-1, 5) would fall on index 5 * 64 - 1 = 319, which is pixel
    // (63, 4). Each coordinate has to be checked by itself, not just the final index.
    d.MarkPixelToChange(-1, 5, Color::red());
    d.MarkPixelToChange(64, 5, Color::red());
    d.MarkPixelToChange(3, -1, Color::red());
    d.MarkPixelToChange(3, 64, Color::red());
    d.ColourPixels({-10, -10}, 2, Color::red());
    EXPECT_EQ(countPen(), 0);
}

// A segment paints exactly the union of its dabs, about one per pixel of distance, steps
// accumulated in single precision.
TEST_F(DrawableImageTest, ASegmentPaintsTheUnionOfItsDabs) {
    DrawableImage& d = image();
    // A fixed seed makes a failing segment come up again under the same number.
    Random rng(11);
    for (int i = 0; i < 200; ++i) {
        const Vector2 s{rng.range(-8.0f, 72.0f), rng.range(-8.0f, 72.0f)};
        // Every fourth segment is short, at most 3 along each axis. The others run between points
        // up to 8 pixels outside the image, so clipping is covered too.
        const Vector2 e = i % 4 == 0 ? s + Vector2{rng.range(-3.0f, 3.0f), rng.range(-3.0f, 3.0f)}
                                     : Vector2{rng.range(-8.0f, 72.0f), rng.range(-8.0f, 72.0f)};
        const int w = i % 5;
        d.ResetCanvas();
        d.ColourBetween(s, e, w, Color::red());
        const std::vector<Color32> got = tex->pixelData();
        d.ResetCanvas();
        // Below a distance of 1 the step is greater than 1, so only the starting dab is painted:
        // at distance 0.5 the step is 2, and f goes from 0 straight past the end.
        const float step = 1.0f / Vector2::distance(s, e);
        // The running sum must stay a float that grows by repeated addition. Computing f as a
        // multiple of step would round differently and could change which dab comes last.
        for (float f = 0; f <= 1; f += step)
            d.MarkPixelsToColour(s + (e - s) * std::clamp(f, 0.0f, 1.0f), w, Color::red());
        ASSERT_TRUE(got == tex->pixelData()) << "segment " << i << " (" << s.x << "," << s.y
                                             << ") to (" << e.x << "," << e.y << ") width " << w;
    }
}

TEST_F(DrawableImageTest, SegmentsReachingFarOutsideStillEnd) {
    DrawableImage& d = image();
    // The length is 2e9 and the step 5e-10. Adding that in single precision changes nothing once f
    // reaches 1/64, so a plain loop would never arrive at 1.
    d.ColourBetween({-1e9f, 10}, {1e9f, 10}, 1, Color::red());
    d.ColourBetween({5, 5}, {5, 5}, 0, Color::red());
    d.ApplyMarkedPixelChanges();
    // Width 1 fills rows 9 to 11 over all 64 columns, and the segment of no length adds one pixel
    // at (5, 5).
    EXPECT_EQ(countPen(), 64 * 3 + 1);
    EXPECT_TRUE(painted(0, 10) && painted(63, 11) && painted(5, 5));
}

TEST_F(DrawableImageTest, ResetRestoresEveryPixelAndEmptiesThePoints) {
    DrawableImage& d = image();
    // Set after creation, so it must not affect the reset below, which brings back blank pixels
    // and not white ones.
    d.Reset_Colour = Color::white();
    frameAt(over(32, 32), 1);
    frameAt(over(50, 40));
    ASSERT_GT(countPen(), 0);
    // The clean pixels were made at creation, from the colour then.
    d.ResetCanvas();
    for (Color32 p : tex->pixelData())
        ASSERT_TRUE(p == blank);
    EXPECT_TRUE(d.getPoints().empty());
    EXPECT_FALSE(d.previousDragPosition() == Vector2{}) << "the stroke position stays";
}

TEST_F(DrawableImageTest, WorldToPixelOfTheImageCentreIsTheCentrePixel) {
    for (int size : {64, 5, 7}) {
        DrawableImage& d = image(size);
        const Vector3 w = d.transform().position();
        const Vector2 px = d.WorldToPixelCoordinates({w.x, w.y});
        // 2.5 rounds to 2 and 3.5 to 4: halves go to the even neighbour.
        const float want = size == 64 ? 32 : (size == 5 ? 2 : 4);
        EXPECT_TRUE(px == (Vector2{want, want})) << size << ": " << px.x << "," << px.y;
        // For the 64-pixel image this point is near column 132, far past the edge, so the
        // conversion must not clamp to the texture.
        const Vector2 right = d.WorldToPixelCoordinates({w.x + 1, w.y});
        EXPECT_NEAR(right.x - px.x, 100.0f, 1.0f) << "one world unit is 100 sprite pixels";
        destroyImmediate(d.gameObject());
    }
}

TEST_F(DrawableImageTest, ImagesThatCannotBePaintedSayWhyAndIgnoreStrokes) {
    LogCapture log;
    DrawableImage& none = image(64, false);
    // The reason is logged when the image is created, before any stroke.
    EXPECT_EQ(log.count("no UI image with a textured sprite"), 1);
    frameAt(over(32, 32), 1);
    frameAt(over(32, 32), -1);
    EXPECT_FALSE(none.canPaint());
    EXPECT_EQ(calls, (std::vector<int>{0, 1})) << "touches are still reported";
    destroyImmediate(none.gameObject());

    // The sprite shows a quarter of a 64 x 64 texture, which is refused although the image does
    // have a texture.
    DrawableImage& part = image(64, true, Rect{0, 0, 32, 32});
    EXPECT_EQ(log.count("painting needs the whole texture"), 1);
    frameAt(over(32, 32), 1);
    EXPECT_EQ(countPen(), 0);
    frameAt(over(32, 32), -1);
    destroyImmediate(part.gameObject());

    DrawableImage& locked = image();
    tex->apply(true);
    // Drops the lines logged so far, so that the count below covers just the strokes and the
    // reset.
    log.clear();
    frameAt(over(32, 32), 1);
    frameAt(over(40, 32));
    locked.ResetCanvas();
    EXPECT_EQ(log.lines().size(), 0u) << "no line per pixel";
}

TEST_F(DrawableImageTest, SettingsComeFromSceneData) {
    LogCapture log;
    const Json doc = Json::parse(R"({
        "name": "pad", "components": [{"type": "DrawableImage", "Pen_Width": 4,
            "Pen_Colour": [0, 1, 0, 1], "Reset_Canvas_On_Play": false,
            "Reset_Colour": [1, 1, 1, 0.5]}]
    })");
    GameObject& go = SceneReader(*engine, scene()).readObject(doc);
    const DrawableImage* d = go.getComponent<DrawableImage>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Pen_Width, 4);
    EXPECT_TRUE(d->Pen_Colour == Color::green());
    EXPECT_FALSE(d->Reset_Canvas_On_Play);
    EXPECT_TRUE(d->Reset_Colour == Color(1, 1, 1, 0.5f));
    // The data names no brush and no frame has run, yet the component must already have one.
    EXPECT_TRUE(static_cast<bool>(d->current_brush));
}

TEST_F(DrawableImageTest, ACallbackMayDestroyTheImage) {
    DrawableImage& d = image();
    // The press calls this before anything is painted, so the pixel count stays 0. The fixture's
    // texture outlives the image and can still be read, and the second frame runs with the button
    // held and no image left.
    d.setCallback([&](int) { destroyImmediate(d.gameObject()); });
    frameAt(over(32, 32), 1);
    frameAt(over(40, 32));
    EXPECT_EQ(countPen(), 0);
    EXPECT_TRUE(DrawableImage::drawable.empty());
}

} // namespace
