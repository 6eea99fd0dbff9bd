/*
 * Reads one "hud" object from scene JSON and checks that its eight widget components got their
 * fields from the data. The JSON mixes plain values, references to components and references to
 * bare objects, each compared with the child it names. The test runs no frame between reading and
 * checking, so it compares what the reader itself leaves in the fields.
 */
#include "HintFixture.h"

#include "paths/XLinePath.h"
#include "platform/assets/Json.h"
#include "platform/assets/SceneReader.h"
#include "platform/ui/Text.h"
#include "ui/CountDownText.h"
#include "ui/HandLine.h"
#include "ui/JoystickTip.h"
#include "ui/LeftRightBar.h"
#include "ui/TapToStartTip.h"
#include "ui/TouchDot.h"
#include "ui/XProgress.h"

using namespace vx;

namespace {

using HintSceneDataTest = test::HintTest;

TEST_F(HintSceneDataTest, EveryWidgetIsConfiguredFromSceneData) {
    // The refs name children that come later in the document, so they can be resolved only once
    // the children exist. A ref with a "component" must give that component; one without it, such
    // as HandLine's "line", gives the child's transform.
    const Json doc = Json::parse(R"({
        "name": "hud", "transform": {"type": "RectTransform", "sizeDelta": [1080, 1920]},
        "components": [
            {"type": "XProgress", "progressbar": {"ref": "bar", "component": "Image"},
             "title": {"ref": "label", "component": "Text"}},
            {"type": "CountDownText", "seconds": 4, "_waitTime": 0.5,
             "_text": {"ref": "label", "component": "Text"}},
            {"type": "TapToStartTip", "hasTouched": true},
            {"type": "SlideTip"},
            {"type": "JoystickTip", "path": {"ref": "path", "component": "XLinePath"},
             "duration": 5},
            {"type": "HandLine", "line": {"ref": "bar"}},
            {"type": "TouchDot", "circle": {"ref": "bar"}, "dot": {"ref": "label"}},
            {"type": "LeftRightBar", "dot": {"ref": "label"}, "value": 0.25}
        ],
        "children": [
            {"name": "bar", "transform": {"type": "RectTransform"},
             "components": [{"type": "Image"}]},
            {"name": "label", "transform": {"type": "RectTransform"},
             "components": [{"type": "Text"}]},
            {"name": "path", "components": [{"type": "XLinePath"}]}
        ]
    })");
    GameObject& go = SceneReader(*engine, scene()).readObject(doc, &canvas->transform());
    Transform& t = go.transform();
    Image* image = t.find("bar")->gameObject().getComponent<Image>();
    Text* text = t.find("label")->gameObject().getComponent<Text>();

    EXPECT_EQ(go.getComponent<XProgress>()->progressbar.get(), image);
    EXPECT_EQ(go.getComponent<XProgress>()->title.get(), text);
    auto* count = go.getComponent<CountDownText>();
    EXPECT_EQ(count->seconds, 4);
    // 0.5 and 0.25 are exact in binary, so the float fields can be compared with plain equality.
    EXPECT_EQ(count->_waitTime, 0.5f);
    EXPECT_EQ(count->_text.get(), text);
    EXPECT_TRUE(go.getComponent<TapToStartTip>()->hasTouched);
    // The data gives SlideTip no fields, so this checks its default.
    EXPECT_FALSE(go.getComponent<SlideTip>()->hasTouched);
    auto* joy = go.getComponent<JoystickTip>();
    EXPECT_EQ(joy->path.get(), t.find("path")->gameObject().getComponent<XLinePath>());
    EXPECT_EQ(joy->duration, 5);
    EXPECT_EQ(go.getComponent<HandLine>()->line.get(), t.find("bar"));
    EXPECT_EQ(go.getComponent<TouchDot>()->circle.get(), t.find("bar"));
    EXPECT_EQ(go.getComponent<TouchDot>()->dot.get(), t.find("label"));
    EXPECT_EQ(go.getComponent<LeftRightBar>()->value, 0.25f);
    EXPECT_EQ(go.getComponent<LeftRightBar>()->dot.get(), t.find("label"));
}

} // namespace
