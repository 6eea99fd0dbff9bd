/*
 * Writes a small tree of real and damaged asset files to a temporary directory, points the
 * engine's Resources at it and checks what comes back from load by path and type. The fixture
 * builds the tree before each test and deletes it afterwards, so the tests share only file
 * contents and no state. Good files must yield the same object on repeated loads, while bad ones
 * must yield null and one log entry naming the file.
 */
#include "EngineFixture.h"

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"

#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vx;

namespace {

class LoaderTest : public test::EngineTest {
protected:
    // The reference can be bound here because the EngineTest base, which holds the engine, is
    // constructed before the members.
    LoaderTest() : res(Resources::of(*engine)) {
        // The process id keeps test processes that run at the same time from deleting each other's
        // files.
        dir = std::filesystem::temp_directory_path() / ("vx_render_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "textures");
        std::filesystem::create_directories(dir / "materials");
        // 2 x 1: red, then green.
        const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 255};
        stbi_write_png((dir / "textures/wall.png").c_str(), 2, 1, 4, px, 8);
        write("textures/broken.png", "not an image");
        write("materials/wall.json", R"({"type": "material", "shader": "Standard",
            "color": [1, 0.5, 0], "textures": {"_MainTex": "textures/wall"}})");
        write("materials/bad.json", R"({"type": "material", "color": "blue"})");
        res.setRoot(dir);
    }
    ~LoaderTest() override { std::filesystem::remove_all(dir); }
    void write(const char* rel, const char* text) { std::ofstream(dir / rel) << text; }

    Resources& res;
    std::filesystem::path dir;
};

TEST_F(LoaderTest, PngsAreTexturesOrSpritesOverTheSameTexture) {
    auto* tex = res.load<Texture2D>("textures/wall");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getPixel32(1, 0), (Color32{0, 255, 0, 255}));
    // Pointer equality shows that asking through a base type finds the loaded object instead of
    // decoding a second one.
    EXPECT_EQ(res.load<Texture>("textures/wall"), tex);
    EXPECT_EQ(res.load<Asset>("textures/wall"), tex);
    auto* sprite = res.load<Sprite>("textures/wall");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture(), tex);
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 2, 1}));

    LogCapture log;
    EXPECT_EQ(res.load<Texture2D>("textures/broken"), nullptr);
    EXPECT_EQ(log.count("textures/broken.png"), 1);
}

TEST_F(LoaderTest, MaterialFilesNameTheirTextures) {
    auto* m = res.load<Material>("materials/wall");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color(), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(m->mainTexture(), res.load<Texture2D>("textures/wall"));
    LogCapture log;
    EXPECT_EQ(res.load<Material>("materials/bad"), nullptr);
    EXPECT_EQ(log.count("materials/bad.json"), 1);
    EXPECT_TRUE(log.contains("'color'"));
}

} // namespace
