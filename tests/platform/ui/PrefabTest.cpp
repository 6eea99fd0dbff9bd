/*
 * Takes a dialog from JSON on disk to a working copy in the scene and clicks its button. The
 * fixture writes a small assets directory with a texture, a font and the prefab, and points
 * Resources at it. The test then loads, instantiates, runs a frame and compares the copy's
 * components with the JSON. The final tap follows the listener stored in the data back to the
 * Panel component defined here.
 */
#include "UiFixture.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Registry.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vx;

namespace {

// What a dialog's buttons report to, by message.
struct Panel : Component {
    std::vector<std::string> clicked;
    // A null argument is written down as "?", so a reference that was not resolved shows up in the
    // comparison.
    void onBtnClicked(GameObject* button) { clicked.push_back(button ? button->name() : "?"); }
};

} // namespace

VX_COMPONENT(Panel) {
    // This string ties the JSON to the code: the button's onClick entry names the message, and a
    // different spelling here would leave it without a receiver.
    t.message("onBtnClicked", &Panel::onBtnClicked);
}

namespace {

// References are paths from the prefab's root: "." is the root itself, which carries the Panel,
// and "edit/label" is the label under edit. The button is 100 x 50 units with its lower left
// corner at (50, 50).
const char* dialogJson = R"({
  "type": "prefab", "name": "Canvas", "transform": {"type": "RectTransform"},
  "components": [
    {"type": "Canvas", "sortingOrder": 2},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize",
     "referenceResolution": [540, 960], "matchWidthOrHeight": 1},
    {"type": "Panel"}],
  "children": [
    {"name": "btn_ok",
     "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                   "pivot": [0, 0], "sizeDelta": [100, 50], "anchoredPosition": [50, 50]},
     "components": [
       {"type": "Image", "color": [1, 0, 0, 1], "sprite": {"asset": "textures/icon"},
        "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.5},
       {"type": "Button",
        "onClick": [{"target": {"ref": "."}, "message": "onBtnClicked", "arg": {"ref": "btn_ok"}}]}],
     "children": [
       {"name": "title", "transform": {"type": "RectTransform"},
        "components": [{"type": "Text", "text": "OK", "font": {"asset": "fonts/DejaVuSans"},
                        "fontSize": 32, "fontStyle": "Bold", "alignment": "MiddleCenter",
                        "raycastTarget": false}]}]},
    {"name": "edit", "transform": {"type": "RectTransform"},
     "components": [{"type": "InputField", "text": "abc", "characterLimit": 8,
                     "textComponent": {"ref": "edit/label"}}],
     "children": [{"name": "label", "transform": {"type": "RectTransform"},
                   "components": [{"type": "Text"}]}]}]
})";

class PrefabTest : public test::UiTest {
protected:
    PrefabTest() : res(Resources::of(*engine)) {
        // The process id keeps test runs going on at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("vx_ui_" + std::to_string(getpid()));
        for (const char* sub : {"textures", "fonts", "prefabs"})
            std::filesystem::create_directories(dir / sub);
        // Four pixels of four bytes; only the first is given, as opaque white, and the rest are 0.
        const unsigned char px[16] = {255, 255, 255, 255};
        // The last argument is the length of a row in bytes: 2 pixels x 4 = 8.
        stbi_write_png((dir / "textures/icon.png").c_str(), 2, 2, 4, px, 8);
        std::filesystem::copy_file(std::filesystem::path(VX_SOURCE_DIR) /
                                       "assets/fonts/DejaVuSans.ttf",
                                   dir / "fonts/DejaVuSans.ttf");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything loads it.
        std::ofstream(dir / "prefabs/dialog.json") << dialogJson;
        // Comes last, when the files it is to serve are in place.
        res.setRoot(dir);
    }
    // Removes the whole directory after each test, whether it passed or not.
    ~PrefabTest() override { std::filesystem::remove_all(dir); }
    Resources& res;
    std::filesystem::path dir;
};

TEST_F(PrefabTest, AUiPrefabLoadsInstantiatesAndClicks) {
    // Capturing starts before the load, so the error count at the end covers loading,
    // instantiating and clicking alike.
    LogCapture log;
    auto* prefab = res.load<Prefab>("prefabs/dialog");
    ASSERT_NE(prefab, nullptr) << (log.lines().empty() ? "" : log.lines().front());
    GameObject* ui = instantiate(*prefab);
    ASSERT_NE(ui, nullptr);
    engine->frame();

    Canvas* canvas = ui->getComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 2);
    // The scaler matches the height alone: 1920 / 960 = 2.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    Image* img = ui->transform().find("btn_ok")->gameObject().getComponent<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->color(), Color::red());
    EXPECT_EQ(img->type, Image::Type::Filled);
    EXPECT_EQ(img->fillMethod, Image::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.5f);
    // Compares pointers: loading the same path again must give the very sprite that the copy uses,
    // not a second one.
    EXPECT_EQ(img->sprite(), res.load<Sprite>("textures/icon"));
    Text* title = ui->transform().find("btn_ok/title")->gameObject().getComponent<Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "OK");
    EXPECT_EQ(title->fontStyle, FontStyle::Bold);
    EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(title->raycastTarget);
    EXPECT_EQ(title->font(), res.load<Font>("fonts/DejaVuSans"));
    InputField* edit = ui->transform().find("edit")->gameObject().getComponent<InputField>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "abc");
    // Also shows that "edit/label" was resolved to a Text, since the pointer is followed here.
    EXPECT_EQ(edit->textComponent->text(), "abc") << "the text child shows it once created";

    // The button's data listener reaches the copy's panel with the copy's button; a code
    // listener runs after it.
    std::vector<std::string> order;
    Button* ok = img->gameObject().getComponent<Button>();
    ok->onClick.add([&] { order.push_back("code"); });
    tap(150, 150); // canvas units x 2: the button spans 100..300 pixels
    Panel* panel = ui->getComponent<Panel>();
    // Exactly one entry, with the button's name, means that both the target and the argument
    // reached real objects.
    EXPECT_EQ(panel->clicked, std::vector<std::string>{"btn_ok"});
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(log.count("error"), 0);
}

} // namespace
