/*
 * Loads a font through Resources by a path relative to the assets directory and without its
 * extension, and checks that a file which is no font gives null instead.
 */
#include "EngineFixture.h"

#include "platform/assets/Resources.h"
#include "platform/ui/Font.h"

using namespace vx;

namespace {

class FontLoaderTest : public test::EngineTest {};

TEST_F(FontLoaderTest, TheShippedFontLoadsByPath) {
    Resources& res = Resources::of(*engine);
    res.setRoot(std::filesystem::path(VX_SOURCE_DIR) / "assets");
    Font* font = res.load<Font>("fonts/DejaVuSans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_GT(font->textWidth("Hello", 32), 0);
    EXPECT_EQ(res.load<Font>("fonts/DejaVuSans-LICENSE"), nullptr) << "a text file is no font";
}

} // namespace
