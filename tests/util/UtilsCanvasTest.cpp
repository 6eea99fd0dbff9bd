/*
 * Tests the Utils functions that depend on a running engine: finding and caching the canvas, its
 * scale and rectangles, root lookup, random positions, text width, and conversion of world and
 * screen points into canvas coordinates. The fixture builds canvases and cameras by hand and lays
 * the canvas out at once, so no frame has to run before measuring. The conversion tests mostly
 * share one probe, the world point (1, 2, 10) with its screen position worked out from the
 * camera's geometry, and expect the same canvas point by different routes.
 */
#include "EngineFixture.h"

#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "util/Utils.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace vx;

namespace {

class UtilsCanvasTest : public test::EngineTest {
protected:
    // The default name matters, because Utils looks a canvas up by the name "Canvas". The layout
    // is updated here since the tests read rectangles without running a frame.
    Canvas& canvas(RenderMode mode = RenderMode::ScreenSpaceOverlay, const char* name = "Canvas") {
        Canvas& c = make(name, nullptr, true).addComponent<Canvas>();
        c.renderMode = mode;
        c.updateLayout();
        return c;
    }
    // 540 x 960 reference on the 1080 x 1920 screen: two pixels per canvas unit.
    CanvasScaler& scaleTwice(Canvas& c) {
        auto& s = c.gameObject().addComponent<CanvasScaler>();
        s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        s.referenceResolution = {540, 960};
        // canvas() already laid it out without a scaler, so the new settings need a second pass
        // before the rectangles are right.
        c.updateLayout();
        return s;
    }
    Camera& camera(const char* name, Vector3 at, Vector3 euler, bool main) {
        GameObject& go = make(name);
        // The tag alone makes a camera the main one, so a camera created without it is used only
        // where it is passed or assigned.
        if (main) go.setTag(std::string(Camera::MainTag));
        go.transform().setPosition(at);
        go.transform().setEulerAngles(euler);
        return go.addComponent<Camera>();
    }
    static RectTransform& rectOf(Component& c) {
        return static_cast<RectTransform&>(c.transform());
    }
};

// Seen by a camera at the origin looking along +Z (60 degrees, 1080 x 1920), the world point
// (1, 2, 10) lands 1 / (10 tan 30 * 0.5625) * 540 right and 2 / (10 tan 30) * 960 above the
// screen centre.
const float tan30 = std::tan(30.0f * Mathf::Deg2Rad);
// 0.5625 is 1080 / 1920, which narrows the horizontal view. The offset comes to about (166.3,
// 332.6) pixels, or (83.1, 166.3) units on a canvas scaled by two. tan30 has to stay above this
// line, as globals in one file are initialised in the order they are written.
const Vector2 probeOffset{540.0f / (10 * tan30 * 0.5625f), 2 * 960.0f / (10 * tan30)};
const Vector2 probeScreen = Vector2{540, 960} + probeOffset;

void expectNear(Vector2 a, Vector2 b, float tol = 0.05f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

TEST(UtilsRect, MakeRectCentresTheRectangle) {
    // The first two arguments are the centre, whereas a Rect begins at its lower corner: for the
    // second case 10 - 3 / 2 = 8.5 and -4 - 8 / 2 = -8.
    EXPECT_TRUE(Utils::makeRect(0, 0, 100, 50) == (Rect{-50, -25, 100, 50}));
    EXPECT_TRUE(Utils::makeRect(10, -4, 3, 8) == (Rect{8.5f, -8, 3, 8}));
}

TEST_F(UtilsCanvasTest, CanvasScaleIsScreenHeightOverReferenceHeight) {
    Canvas& c = canvas();
    EXPECT_EQ(Utils::getCanvasScale(), 1.0f) << "no scaler";
    auto& s = c.gameObject().addComponent<CanvasScaler>();
    s.referenceResolution = {720, 1280};
    EXPECT_FLOAT_EQ(Utils::getCanvasScale(), 1.5f);
    // Only the height changes: 2560 / 1280 = 2, while the width would still give 1080 / 720 = 1.5.
    // At the first size both ratios are 1.5 and could not be told apart.
    engine->screen().height = 2560;
    EXPECT_FLOAT_EQ(Utils::getCanvasScale(), 2.0f);
}

TEST_F(UtilsCanvasTest, CanvasIsCachedAndFoundAgainInTheNextScene) {
    Canvas& first = canvas();
    // This first call fills the cache that the following steps rely on.
    EXPECT_EQ(Utils::getCanvas(), &first);
    // Cached: renaming the object does not lose it, and a newcomer named "Canvas" is not seen.
    first.gameObject().setName("renamed");
    Canvas& second = canvas();
    EXPECT_EQ(Utils::getCanvas(), &first);

    destroyImmediate(first.gameObject());
    EXPECT_EQ(Utils::getCanvas(), &second) << "the cache emptied with its object";

    engine->changeScene(
        "next", [](Scene& s) { s.createObject("Canvas", nullptr, true).addComponent<Canvas>(); });
    // Looked at before getCanvas is called again, so it is the scene change that must have emptied
    // the cache, not a later lookup.
    EXPECT_TRUE(Utils::s_canvas.empty()) << "the old scene's canvas must not linger";
    Canvas* fresh = Utils::getCanvas();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(&fresh->scene(), &engine->scene());

    // With no canvas in the scene the lookup gives null, and the functions built on it fall back
    // to an empty rectangle and a scale of 1.
    engine->changeScene("bare");
    EXPECT_EQ(Utils::getCanvas(), nullptr);
    EXPECT_TRUE(Utils::getCanvasRect() == Rect{});
    EXPECT_EQ(Utils::getCanvasScale(), 1.0f);
}

TEST_F(UtilsCanvasTest, CanvasOfAnEngineNoLongerCurrentIsNotReturned) {
    canvas();
    ASSERT_NE(Utils::getCanvas(), nullptr);
    Engine other;
    // The canvas found above still exists, but it belongs to an engine that is no longer current,
    // so the cached pointer must not be handed out.
    other.makeCurrent();
    EXPECT_EQ(Utils::getCanvas(), nullptr);
    // Restored before the local engine is destroyed at the end of the scope.
    engine->makeCurrent();
}

TEST_F(UtilsCanvasTest, RectanglesOfTheCanvasAndOfControls) {
    Canvas& c = canvas();
    scaleTwice(c);
    // 1080 x 1920 pixels at two per unit are 540 x 960 units around the centre, hence the corner
    // at (-270, -480).
    EXPECT_TRUE(Utils::getCanvasRect() == (Rect{-270, -480, 540, 960}));
    EXPECT_TRUE(Utils::getScreenRect() == (Rect{-270, -480, 540, 960}));
    GameObject& button = make("button", &c.transform(), true);
    rectOf(button.transform()).setSizeDelta({80, 30});
    EXPECT_TRUE(Utils::getControlRect(&button.transform()) == (Rect{-40, -15, 80, 30}));
    // An object without a rectangle of its own yields an empty one rather than failing.
    EXPECT_TRUE(Utils::getControlRect(&make("plain").transform()) == Rect{});
}

TEST_F(UtilsCanvasTest, FindTopObjectSearchesRootsOnly) {
    GameObject& a = make("a");
    make("deep", &a.transform());
    GameObject& hidden = make("hidden");
    hidden.setActive(false);
    GameObject& twinA = make("twin");
    make("twin");
    // A child is not found by its name, while an inactive root is. Of two roots with the same name
    // the one created first wins, and upper and lower case are distinct.
    EXPECT_EQ(Utils::FindTopObject("deep"), nullptr);
    EXPECT_EQ(Utils::FindTopObject("hidden"), &hidden);
    EXPECT_EQ(Utils::FindTopObject("twin"), &twinA);
    EXPECT_EQ(Utils::FindTopObject("Twin"), nullptr);
}

TEST_F(UtilsCanvasTest, RandomPositionDrawsXThenYFromTheSharedGenerator) {
    engine->random().initState(42);
    // A second generator with the same seed repeats the engine's draws, so the expected point can
    // be worked out without touching the shared one.
    Random same(42);
    const Rect r{10, 20, 100, 50};
    Vector3 p = Utils::randomPositionInRect(r);
    // Declarators are evaluated from left to right, so r1 is the draw for x and r2 the one for y.
    float r1 = same.value(), r2 = same.value();
    EXPECT_FLOAT_EQ(p.x, 10 + 100 * r1);
    EXPECT_FLOAT_EQ(p.y, 20 + 50 * r2);
    EXPECT_EQ(p.z, 0);
}

TEST_F(UtilsCanvasTest, WorldPointsOnAnOverlayCanvasGoThroughTheCameraThenTheScreen) {
    camera("main", Vector3::zero(), Vector3::zero(), true);
    Canvas& c = canvas();
    scaleTwice(c);
    Vector3 p = Utils::worldPositionToRectTransformPosition({1, 2, 10});
    expectNear({p.x, p.y}, probeOffset / 2);
    EXPECT_EQ(p.z, 0);
    // An overlay canvas lies in pixels: the pointer converts without the main camera's ray.
    expectNear(Utils::ScreenPtToRectPoint(probeScreen, c.rectTransform()), probeOffset / 2);
}

TEST_F(UtilsCanvasTest, CameraCanvasConvertsThroughItsOwnCamera) {
    // The main camera looks elsewhere; only the canvas camera gives canvas coordinates.
    Camera& main = camera("main", {0, 0, 0}, {0, 0, 0}, true);
    Camera& ui = camera("ui", {50, -20, 7}, {0, 90, 0}, false);
    Canvas& c = canvas(RenderMode::ScreenSpaceCamera);
    c.worldCamera = &ui;
    c.planeDistance = 30;
    scaleTwice(c);
    expectNear(Utils::ScreenPtToRectPoint(probeScreen, c.rectTransform()), probeOffset / 2);
    // The camera passed in makes no difference: a canvas with its own camera converts through that
    // one, so the result matches the line above.
    expectNear(Utils::ScreenPtToRectPoint(probeScreen, c.rectTransform(), &main), probeOffset / 2);
    // Two cameras take part. The main one at the origin turns the world point into probeScreen,
    // and the canvas camera places that pixel on the canvas, although it stands elsewhere and is
    // turned by 90 degrees.
    Vector3 p = Utils::worldPositionToRectTransformPosition({1, 2, 10}, c.rectTransform());
    expectNear({p.x, p.y}, probeOffset / 2);
}

TEST_F(UtilsCanvasTest, WorldCanvasConvertsWithTheGivenCameraIntoARotatedScaledRect) {
    Camera& main = camera("main", Vector3::zero(), Vector3::zero(), true);
    Canvas& c = canvas(RenderMode::WorldSpace);
    RectTransform& board = rectOf(c);
    board.setSizeDelta({400, 200});
    board.setPosition({0, 0, 10});
    board.setLocalScale({0.01f, 0.02f, 1});
    // A quarter turn about Z: the board's +x runs along world +y, its +y along world -x.
    board.setLocalEulerAngles({0, 0, 90});
    // World (1, 2, 10) is 2 along the board's x (2 / 0.01) and -1 along its y (-1 / 0.02).
    Vector3 p = Utils::worldPositionToRectTransformPosition({1, 2, 10}, &board, &main);
    expectNear({p.x, p.y}, {200, -50});
    // No camera is passed, so the main one casts the ray; the probe's pixel meets the board at the
    // same world point.
    expectNear(Utils::ScreenPtToRectPoint(probeScreen, &board), {200, -50});

    // Off the board's plane the camera's ray decides where the point lands.
    Camera& side = camera("side", {1, 2, 0}, Vector3::zero(), false);
    // From the origin, the ray to (1, 2, 20) crosses the board's plane z = 10 at (0.5, 1, 10).
    // That is 1 / 0.01 = 100 along x and -0.5 / 0.02 = -25 along y.
    Vector3 far = Utils::worldPositionToRectTransformPosition({1, 2, 20}, &board, &main);
    expectNear({far.x, far.y}, {100, -25});
    // This camera stands at (1, 2, 0) and looks straight along +Z, so the ray meets the plane at
    // (1, 2, 10), the probe itself.
    Vector3 along = Utils::worldPositionToRectTransformPosition({1, 2, 20}, &board, &side);
    expectNear({along.x, along.y}, {200, -50});
}

class UtilsTextTest : public UtilsCanvasTest {
protected:
    void SetUp() override {
        std::ifstream in(VX_SOURCE_DIR "/assets/fonts/DejaVuSans.ttf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string error;
        font = Font::fromBytes(bytes.str(), &error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the font
        // without checking it.
        ASSERT_NE(font, nullptr) << error;
    }
    // The fixture owns the font. The label only gets a Ref to it, so the font has to live as long
    // as the label is measured.
    std::unique_ptr<Font> font;
};

TEST_F(UtilsTextTest, TextLengthIsTheSumOfAdvancesInTheLabelsSizeAndStyle) {
    Canvas& c = canvas();
    Text& label = make("label", &c.transform(), true).addComponent<Text>();
    label.setFont(Ref<Font>(font.get()));
    label.fontSize = 32;
    label.setText("Hello");
    int normal = 0;
    for (char ch : std::string("Hello"))
        normal += font->advance(static_cast<char32_t>(ch), 32);
    EXPECT_EQ(Utils::CalculateLengthOfText("Hello", &label), normal);

    label.fontStyle = FontStyle::Bold;
    int bold = 0;
    for (char ch : std::string("Hello"))
        bold += font->advance(static_cast<char32_t>(ch), 32, FontStyle::Bold);
    ASSERT_GT(bold, normal) << "a bold label is wider, so the style must be measured";
    EXPECT_EQ(Utils::CalculateLengthOfText("Hello", &label), bold);

    // The width follows the string; the anchors stay.
    RectTransform& rt = rectOf(label);
    // Equal anchors leave the width to the label itself, and 0.2 is off centre so that a reset to
    // the middle would be noticed.
    rt.setAnchors({0.2f, 0.5f}, {0.2f, 0.5f});
    Utils::FitLableWith(&label);
    EXPECT_FLOAT_EQ(rt.rect().width, static_cast<float>(bold));
    EXPECT_TRUE(rt.anchorMin() == (Vector2{0.2f, 0.5f}));
    EXPECT_TRUE(rt.anchorMax() == (Vector2{0.2f, 0.5f}));
    EXPECT_EQ(Utils::CalculateLengthOfText("Hello", nullptr), 0);
}

} // namespace
