/*
 * Replaces the program's global new and delete to count heap allocations, then checks that drawing
 * an unchanged scene makes none. The test fills a scene with meshes, a trail, a canvas with text
 * and fluid particles, and runs the engine once. Three uncounted draws let first-use work happen,
 * then the counter is compared across five more. The replaced operators serve the whole test
 * program, so the test looks at a difference and not at the total.
 */
#include "GlFixture.h"

#include "platform/core/RectTransform.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidRenderers.h"
#include "platform/fluid/FluidSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

namespace {
// Every C++ allocation of this test program, counted.
std::atomic<long> allocations{0};
} // namespace

// Every plain form of new and delete is replaced, so each pair meets in malloc and free; the
// compiler cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Returns null when malloc fails and leaves the response to the caller: the throwing forms raise
// bad_alloc, the nothrow forms pass the null on. Direct malloc calls, such as those in C
// libraries, are not counted.
void* counted(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would take for running out of memory, so
    // a request for 0 bytes asks for 1.
    return std::malloc(n ? n : 1);
}
} // namespace
void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace vx::test {
namespace {

using GlSteadyFrame = GlTest;

TEST_F(GlSteadyFrame, RepeatedFramesAllocateNothing) {
    makeCamera();
    // Five columns and four rows, one unit apart: i = 7 lands at (0, -1) with alpha 0.64. At 0.8
    // wide the quads do not overlap.
    for (int i = 0; i < 20; ++i)
        makeQuad("quad", {static_cast<float>(i % 5) - 2, static_cast<float>(i / 5) - 2, 0}, 0.8f,
                 {1, 0, 0, 0.5f + 0.02f * static_cast<float>(i)});
    // A sphere drawn exactly, a fading one drawn as a stand-in, and a cube.
    const PrimitiveType shapes[] = {PrimitiveType::Sphere, PrimitiveType::Sphere,
                                    PrimitiveType::Cube};
    for (int i = 0; i < 3; ++i) {
        GameObject& go = Primitives::create(scene(), shapes[i]);
        go.transform().setPosition({static_cast<float>(i) - 1, -3, 0});
        if (i == 1) go.getComponent<MeshRenderer>()->material()->setShaderName("UnlitTransparent");
    }
    GameObject& t = make("trail");
    auto& trail = t.addComponent<TrailRenderer>();
    trail.setMaterial(std::make_unique<Material>("Unlit"));
    trail.addPosition({-3, 3, 0});
    trail.addPosition({3, 3, 0});

    GameObject& canvas = make("Canvas", nullptr, true);
    canvas.addComponent<Canvas>();
    GameObject& label = make("label", &canvas.transform(), true);
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto font = Font::fromBytes(bytes.str());
    ASSERT_TRUE(font);
    Text& text = label.addComponent<Text>();
    text.setFont(Ref<Font>(font.get()));
    text.setText("coins 123\nbees 45");
    GameObject& icon = make("icon", &canvas.transform(), true);
    icon.addComponent<Image>().setColor({0, 1, 0, 1});

    GameObject& fluid = make("fluid");
    fluid.addComponent<FluidSystem>();
    GameObject& source = make("emitter", &fluid.transform());
    auto& emitter = source.addComponent<FluidEmitter>();
    auto& particles = source.addComponent<ParticleRenderer>();
    for (int i = 0; i < 50; ++i)
        emitter.emitParticle(static_cast<float>(i), 0);
    Camera::main(*engine)->gameObject().addComponent<FluidRenderer>().setSlot(0, &particles);

    // Engine updates stay outside the count, since the measured loop only draws.
    engine->frame();
    for (int i = 0; i < 3; ++i)
        renderer->renderFrame(*engine, Size, Size);
    // Guards against an empty pass: zero allocations would prove little if the fluid or the text
    // were not drawn. The icon alone could not give more than ten quads; the label has 14 visible
    // characters.
    ASSERT_GT(renderer->stats().particles, 0);
    ASSERT_GT(renderer->stats().canvasQuads, 10);
    long before = allocations.load();
    // Calls renderFrame directly, because the fixture's render() also reads the image back into a
    // vector.
    for (int i = 0; i < 5; ++i)
        renderer->renderFrame(*engine, Size, Size);
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace vx::test
