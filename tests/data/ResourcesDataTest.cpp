/*
 * Checks the lookups of ResourcesData, whose static caches hold textures and templates by name and
 * colours by index. The tests fill the caches directly, and a failed lookup must give null or
 * opaque black.
 */
#include "EngineFixture.h"

#include "data/ResourcesData.h"
#include "platform/assets/Resources.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

class ResourcesDataTest : public test::EngineTest {
protected:
    // The caches are static and would otherwise carry entries, and the initialised flag, into the
    // next test.
    ~ResourcesDataTest() override {
        ResourcesData::textures.clear();
        ResourcesData::templates.clear();
        ResourcesData::colors.clear();
        ResourcesData::bInitizlized = false;
    }
};

TEST_F(ResourcesDataTest, EmptyCachesGiveNoneAndBlack) {
    ResourcesData::loadData();
    EXPECT_TRUE(ResourcesData::bInitizlized);
    EXPECT_TRUE(ResourcesData::textures.empty());
    EXPECT_EQ(ResourcesData::getTexture2DByName("wall"), nullptr);
    EXPECT_EQ(ResourcesData::getTemplateByName("bee"), nullptr);
    EXPECT_EQ(ResourcesData::getColorByIndex(0), (Color{0, 0, 0, 1}));
}

TEST_F(ResourcesDataTest, PaletteIndicesOutsideItAreBlack) {
    ResourcesData::colors = {Color{1, 0, 0, 1}, Color{0, 1, 0, 0.5f}};
    EXPECT_EQ(ResourcesData::getColorByIndex(1), (Color{0, 1, 0, 0.5f}));
    // The palette has indices 0 and 1, so -1 and 2 are the nearest misses on either side.
    for (int outside : {-1, 2, 1000, INT32_MIN})
        EXPECT_EQ(ResourcesData::getColorByIndex(outside), (Color{0, 0, 0, 1})) << outside;
}

// The caches outlive the resources they name; an unloaded texture reads as none, never as freed
// memory.
TEST_F(ResourcesDataTest, UnloadedAssetsReadAsNone) {
    // Resources owns the texture from here on; the cache only refers to it.
    Texture2D& tex = Resources::of(*engine).adopt(std::make_unique<Texture2D>(2, 2));
    ResourcesData::textures["wall"] = &tex;
    EXPECT_EQ(ResourcesData::getTexture2DByName("wall"), &tex);
    Resources::of(*engine).unloadAll();
    EXPECT_EQ(ResourcesData::getTexture2DByName("wall"), nullptr);
}

} // namespace
