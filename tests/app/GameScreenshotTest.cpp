#include "app/AutoPlayer.h"
#include "app/FrameCapture.h"
#include "app/GameSession.h"
#include "app/UiDriver.h"
#include "platform/core/Color.h"
#include "platform/render/Texture.h"
#include "tests/platform/render/gl/GlDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace vx::app {
namespace {

// How much of the playfield (between the top bar and the shop buttons, whose colours are
// alike) shows each thing, by the hue of its colour: the honey drops (#FFEB04, drawn unlit as a
// liquid, and as the drops the bees carry), the bees' bodies (#F2C21B under the sun) and the pink
// petals (#F07AB0 under the sun). Dim and grey pixels count for none.
struct Share {
    int honey = 0, bee = 0, flower = 0, colours = 0;
};

Share measure(const Texture2D& picture) {
    Share s;
    std::set<uint32_t> seen;
    const int w = picture.width(), h = picture.height();
    for (int i = 0; i < w * h; ++i) {
        const Color32& p = picture.pixelData()[static_cast<size_t>(i)];
        seen.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
        // Rows count from the bottom; the playfield spans 100 .. 780 pixels from the top.
        int fromTop = h - 1 - i / w;
        if (fromTop < h * 100 / 960 || fromTop > h * 780 / 960) continue;
        float h, sat, v;
        Color::RGBToHSV(Color32{p.r, p.g, p.b, 255}.toColor(), h, sat, v);
        float deg = h * 360.0f;
        if (v < 0.35f) continue;
        if (sat > 0.6f && deg >= 52 && deg <= 60 && v > 0.8f)
            ++s.honey;
        else if (sat > 0.6f && deg >= 40 && deg < 50)
            ++s.bee;
        else if (sat > 0.3f && deg >= 320 && deg <= 345)
            ++s.flower;
    }
    s.colours = static_cast<int>(seen.size());
    return s;
}

// The frame a screenshot run takes after 20 s of autoplay is a real picture of the game.
TEST(GameScreenshot, AfterTwentySecondsOfAutoplayShowsTheHive) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vexlorn-screenshot-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.dataDir = (dir / "data").string();
    o.assetsDir = std::string(VX_SOURCE_DIR) + "/assets";
    std::string error;
    test::keepGlDriverMapped();
    auto capture = FrameCapture::open(error);
    if (!capture) {
        GTEST_SKIP() << "no OpenGL context: " << error;
    }
    auto session = GameSession::start(o, error);
    ASSERT_TRUE(session) << error;
    Engine& e = session->engine();
    UiDriver driver(e);
    AutoPlayer player(e, driver);
    for (long f = 0, n = std::lround(20.0 / o.frameTime); f < n; ++f) {
        driver.beforeFrame();
        if (!driver.busy()) player.act();
        e.frame();
    }
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(capture->save(e, path, error, 540, 960)) << error;

    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto picture = Texture2D::decode(bytes.str(), &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width(), 540);
    EXPECT_EQ(picture->height(), 960);
    Share s = measure(*picture);
    const int total = 540 * 960;
    EXPECT_GT(s.colours, 200);
    // A few drops, two or three bees, a flower or more: each seen, none filling the screen.
    EXPECT_GT(s.honey, 20);
    EXPECT_LT(s.honey, total / 10);
    EXPECT_GT(s.bee, 500);
    EXPECT_LT(s.bee, total / 4);
    EXPECT_GT(s.flower, 50);
    EXPECT_LT(s.flower, total / 10);
    RecordProperty("honey", s.honey);
    RecordProperty("bee", s.bee);
    RecordProperty("flower", s.flower);
    std::printf("honey %d, bee %d, flower %d pixels, %d colours\n", s.honey, s.bee, s.flower,
                s.colours);
    session.reset();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vx::app
