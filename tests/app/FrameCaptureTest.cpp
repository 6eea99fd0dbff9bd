#include "app/FrameCapture.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Texture.h"
#include "tests/platform/render/gl/GlDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The window system's D-Bus connection keeps its buffers to the end of the process.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace vx::app {
namespace {

// A screenshot is the screen as a person sees it: the PNG's first row is the top of the screen.
TEST(FrameCapture, WritesTheScreenAsAnUprightPng) {
    std::string error;
    test::keepGlDriverMapped();
    auto capture = FrameCapture::open(error);
    if (!capture) {
        GTEST_SKIP() << "no OpenGL context: " << error;
    }

    Engine engine;
    engine.screen().width = 90;
    engine.screen().height = 160;
    GameObject& cam = engine.scene().createObject("camera");
    cam.transform().setPosition({0, 0, -10});
    Camera& c = cam.addComponent<Camera>();
    c.orthographic = true;
    c.backgroundColor = {0, 0, 1, 1};
    // A red bar across the upper quarter of the view (orthographic size 5: y from 2.5 to 5).
    GameObject& bar = Primitives::create(engine.scene(), PrimitiveType::Quad);
    bar.transform().setPosition({0, 3.75f, 0});
    bar.transform().setLocalScale({20, 2.5f, 1});
    auto m = std::make_unique<Material>("Unlit");
    m->setColor({1, 0, 0, 1});
    bar.getComponent<MeshRenderer>()->setMaterial(std::move(m));

    auto path = std::filesystem::temp_directory_path() /
                ("vexlorn-capture-test-" + std::to_string(::getpid()) + ".png");
    struct Case {
        int width, height;
    };
    for (Case size : {Case{0, 0}, Case{45, 80}}) {
        ASSERT_TRUE(capture->save(engine, path.string(), error, size.width, size.height)) << error;
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto picture = Texture2D::decode(bytes.str(), &error);
        ASSERT_TRUE(picture) << error;
        int w = size.width ? size.width : 90, h = size.height ? size.height : 160;
        ASSERT_EQ(picture->width(), w);
        ASSERT_EQ(picture->height(), h);
        // Decoded textures count rows from the bottom: the bar must sit at the top.
        EXPECT_EQ(picture->getPixel32(w / 2, h - 3), (Color32{255, 0, 0, 255}));
        EXPECT_EQ(picture->getPixel32(w / 2, 2), (Color32{0, 0, 255, 255}));
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(capture->rendererName().empty());
    EXPECT_FALSE(capture->save(engine, "/nonexistent-dir/x.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

} // namespace
} // namespace vx::app
