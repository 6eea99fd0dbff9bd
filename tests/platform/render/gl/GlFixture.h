#pragma once

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/GlWindow.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include "tests/platform/render/gl/GlDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// A hidden window's context, a renderer and a small square screen. Skips the test when this
// machine cannot give an OpenGL 3.3 core context; every test ends with no GL error pending.
class GlTest : public EngineTest {
protected:
    static constexpr int Size = 64;

    void SetUp() override {
        std::string error;
        keepGlDriverMapped();
        window = gl::GlWindow::open({.title = "test",
                                     .width = Size,
                                     .height = Size,
                                     .resizable = false,
                                     .highDpi = false,
                                     .hidden = true},
                                    error);
        if (!window) {
            GTEST_SKIP() << "no OpenGL context: " << error;
        }
        renderer = gl::GlRenderer::create(error);
        ASSERT_TRUE(renderer) << error;
        engine->screen().width = Size;
        engine->screen().height = Size;
    }

    void TearDown() override {
        if (renderer) {
            EXPECT_EQ(gl::GlRenderer::takeErrors(), "");
        }
        renderer.reset();
        EngineTest::TearDown();
        window.reset();
    }

    // An orthographic camera at z = -10 looking along +Z, 10 units high, on a blue ground.
    Camera& makeCamera(Color background = {0, 0, 1, 1}) {
        GameObject& go = make("camera");
        go.setTag("MainCamera");
        go.transform().setPosition({0, 0, -10});
        Camera& c = go.addComponent<Camera>();
        c.orthographic = true;
        c.orthographicSize = 5;
        c.backgroundColor = background;
        return c;
    }

    // A quad of the given size facing the camera, drawn with its own material.
    Material& makeQuad(const char* name, Vector3 position, float size, Color color,
                       const char* shader = "Unlit") {
        GameObject& go = Primitives::create(scene(), PrimitiveType::Quad);
        go.setName(name);
        go.transform().setPosition(position);
        go.transform().setLocalScale({size, size, 1});
        auto m = std::make_unique<Material>(shader);
        m->setColor(color);
        Material& ref = *m;
        go.getComponent<MeshRenderer>()->setMaterial(std::move(m));
        return ref;
    }

    // Renders one frame and returns its pixels, top row first.
    const std::vector<uint8_t>& render() {
        EXPECT_TRUE(renderer->renderToImage(*engine, Size, Size, pixels));
        return pixels;
    }

    // Pixel at (x, y) from the bottom-left, as a colour.
    Color pixel(int x, int y) const {
        size_t i = (static_cast<size_t>(Size - 1 - y) * Size + static_cast<size_t>(x)) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1};
    }

    // Within two steps of eight bits per channel.
    static bool near(Color a, Color b) {
        constexpr float tolerance = 0.02f;
        return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
               std::fabs(a.b - b.b) <= tolerance;
    }

    // Within a tenth per channel: shaded surfaces (the liquid) vary a little around their colour.
    static bool near3(Color a, Color b) {
        constexpr float tolerance = 0.1f;
        return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
               std::fabs(a.b - b.b) <= tolerance;
    }

    std::unique_ptr<gl::GlWindow> window;
    std::unique_ptr<gl::GlRenderer> renderer;
    std::vector<uint8_t> pixels;
};

} // namespace vx::test

// Prints colours in failure messages.
namespace vx {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace vx
