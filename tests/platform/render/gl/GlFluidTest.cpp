#include "GlFixture.h"

#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidRenderers.h"
#include "platform/fluid/FluidSystem.h"

#include <algorithm>

namespace vx::test {
namespace {

class GlFluid : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        camera = &makeCamera({0, 0, 0.3f, 1});
        // Two units high: a particle spacing of 0.075 is 2.4 pixels.
        camera->orthographicSize = 1;
        GameObject& go = make("fluid");
        system = &go.addComponent<FluidSystem>();
    }

    // An emitter of the colour whose particles fill a block of columns x rows at (x, y).
    ParticleRenderer& block(const char* name, Color color, float x, float y, int columns,
                            int rows) {
        GameObject& go = make(name, &system->transform());
        auto& emitter = go.addComponent<FluidEmitter>();
        emitter.color = color;
        auto& renderer = go.addComponent<ParticleRenderer>();
        float d = system->solver().settings().spacing;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                int k = emitter.emitParticle(0, 0);
                int index = emitter.solverIndices()[static_cast<size_t>(k)];
                system->solver().positions()[static_cast<size_t>(index)] = {x + i * d, y + j * d, 0,
                                                                            0};
            }
        return renderer;
    }

    Camera* camera = nullptr;
    FluidSystem* system = nullptr;
};

// Drops just past the screen's edge still reach into it, as their discs do.
TEST_F(GlFluid, DropsJustOffScreenShowTheirInnerPart) {
    const Color honey{1.0f, 0.72f, 0.1f, 1};
    ParticleRenderer& a = block("honey", honey, 1.01f, -0.3f, 3, 8);
    camera->gameObject().addComponent<FluidRenderer>().setSlot(0, &a);
    render();
    EXPECT_PRED2(near3, pixel(63, 32), honey);
    EXPECT_PRED2(near, pixel(50, 32), Color(0, 0, 0.3f));
}

// The liquid is shaded only where drops lie: a block seen in perspective, off to one side and
// tilted away, shows the same whether or not a far drop widens the shaded part to the whole
// screen.
TEST_F(GlFluid, APerspectiveBlockShowsWholeWhereverTheOtherDropsLie) {
    camera->orthographic = false;
    camera->fieldOfView = 60;
    camera->transform().setPosition({0, 0, -1.5f});
    camera->transform().setRotation(Quaternion::euler(0, 10, 0));
    const Color honey{1.0f, 0.72f, 0.1f, 1};
    ParticleRenderer& a = block("honey", honey, -0.75f, -0.6f, 6, 6);
    FluidRenderer& fr = camera->gameObject().addComponent<FluidRenderer>();
    fr.setSlot(0, &a);
    const std::vector<uint8_t> alone = render();
    int inked = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            inked += near3(pixel(x, y), honey) ? 1 : 0;
    EXPECT_GT(inked, 20);

    ParticleRenderer& far = block("far", honey, 1.2f, 0.9f, 1, 1);
    fr.setSlot(1, &far);
    const std::vector<uint8_t>& both = render();
    // The lower-left half holds the block alone.
    for (int y = 0; y < Size / 2; ++y)
        for (int x = 0; x < Size / 2; ++x) {
            size_t i = (static_cast<size_t>(Size - 1 - y) * Size + static_cast<size_t>(x)) * 4;
            ASSERT_TRUE(std::equal(alone.begin() + static_cast<std::ptrdiff_t>(i),
                                   alone.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                   both.begin() + static_cast<std::ptrdiff_t>(i)))
                << x << ", " << y;
        }
}

TEST_F(GlFluid, EachEmittersParticlesShowInTheirColourAsOneSurface) {
    const Color honey{1.0f, 0.72f, 0.1f, 1}, green{0.2f, 0.8f, 0.3f, 1};
    ParticleRenderer& a = block("honey", honey, -0.9f, -0.4f, 8, 8);
    ParticleRenderer& b = block("green", green, 0.3f, -0.4f, 8, 8);
    FluidRenderer& fr = camera->gameObject().addComponent<FluidRenderer>();
    fr.setSlot(0, &a);
    fr.setSlot(1, &b);
    render();
    EXPECT_EQ(renderer->stats().particles, 128);

    // Block centres in pixels: 32 px per unit from the middle of the screen.
    auto px = [](float world) { return static_cast<int>(32 + world * 32); };
    float mid = 3.5f * 0.075f;
    EXPECT_PRED2(near3, pixel(px(-0.9f + mid), px(-0.4f + mid)), honey);
    EXPECT_PRED2(near3, pixel(px(0.3f + mid), px(-0.4f + mid)), green);
    // Between particles inside a block the surface is closed: no background shows through.
    for (int y = px(-0.35f); y <= px(-0.4f + 7 * 0.075f) - 2; ++y)
        for (int x = px(-0.85f); x <= px(-0.9f + 7 * 0.075f) - 2; ++x)
            ASSERT_GT(pixel(x, y).r, 0.6f) << x << ", " << y;
    // Far from every particle: the background.
    EXPECT_PRED2(near, pixel(32, 58), Color(0, 0, 0.3f));
    EXPECT_PRED2(near, pixel(px(-0.05f), px(-0.2f)), Color(0, 0, 0.3f));

    // An emptied slot and a camera without a fluid renderer draw none.
    fr.setSlot(1, nullptr);
    render();
    EXPECT_EQ(renderer->stats().particles, 64);
    EXPECT_PRED2(near, pixel(px(0.3f + mid), px(-0.4f + mid)), Color(0, 0, 0.3f));
    destroyImmediate(fr);
    render();
    EXPECT_EQ(renderer->stats().particles, 0);
}

TEST_F(GlFluid, KilledParticlesVanish) {
    const Color honey{1.0f, 0.72f, 0.1f, 1};
    ParticleRenderer& a = block("honey", honey, -0.2f, -0.2f, 4, 4);
    camera->gameObject().addComponent<FluidRenderer>().setSlot(0, &a);
    render();
    EXPECT_EQ(renderer->stats().particles, 16);
    FluidEmitter& emitter = *a.emitter();
    while (emitter.activeParticleCount() > 0)
        emitter.killParticle(0);
    render();
    EXPECT_EQ(renderer->stats().particles, 0);
    EXPECT_PRED2(near, pixel(32, 32), Color(0, 0, 0.3f));
}

} // namespace
} // namespace vx::test
