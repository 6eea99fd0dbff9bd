/*
 * Checks how the Utils helpers treat mouse buttons over UI, children of a transform and two-image
 * buttons. Input is fed to the engine and becomes visible after engine->frame(), which also
 * carries out deferred destruction. The child tests build small named hierarchies and look at what
 * is left or visited.
 */
#include "EngineFixture.h"

#include "platform/core/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "util/Utils.h"

using namespace vx;

namespace {

class UtilsPointerTest : public test::EngineTest {
protected:
    Transform& parentWith(std::initializer_list<const char*> names) {
        Transform& p = make("parent").transform();
        for (const char* n : names)
            make(n, &p);
        return p;
    }
};

TEST_F(UtilsPointerTest, ButtonFunctionsIgnorePressesOverUi) {
    GameObject& canvas = make("Canvas", nullptr, true);
    canvas.addComponent<Canvas>();
    GameObject& b = make("btn", &canvas.transform(), true);
    // The button was made with true as its third argument, which gives it a RectTransform; the
    // cast relies on that.
    auto& rt = static_cast<RectTransform&>(b.transform());
    rt.setSizeDelta({200, 100});
    rt.setAnchoredPosition({0, 0});
    b.addComponent<Image>();
    b.addComponent<Button>();
    engine->frame();
    Vector3 corners[4];
    rt.getWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their average is the middle of the button.
    Vector2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};

    auto& feed = engine->input().feed();
    feed.setPointer(centre);
    feed.pressButton(0);
    engine->frame();
    EXPECT_TRUE(engine->input().getMouseButtonDown(0));
    EXPECT_TRUE(Utils::IsPointerOverGameObject());
    // The engine does report this press, as checked above, but the helper hides it while the
    // pointer is over UI.
    EXPECT_FALSE(Utils::GetMouseButtonDown(0));
    EXPECT_FALSE(Utils::GetMouseButton(0));
    // Off the UI the engine's state comes through.
    feed.setPointer({5, 5});
    feed.releaseButton(0);
    engine->frame();
    EXPECT_TRUE(Utils::GetMouseButtonUp(0));
    feed.pressButton(0);
    engine->frame();
    EXPECT_TRUE(Utils::GetMouseButtonDown(0));
    EXPECT_TRUE(Utils::GetMouseButton(0));
}

TEST_F(UtilsPointerTest, DestroyAllChildrenImmediateDeferredAndFiltered) {
    Transform& empty = make("empty").transform();
    Utils::DestroyAllChildren(&empty);
    EXPECT_EQ(empty.childCount(), 0);

    Transform& a = parentWith({"x", "y", "z"});
    Utils::DestroyAllChildren(&a, true);
    EXPECT_EQ(a.childCount(), 0);

    Transform& b = parentWith({"x", "y", "z"});
    Utils::DestroyAllChildren(&b, false);
    // The children stay attached until the frame has run, so code that counts them straight after
    // the call still sees all three.
    EXPECT_EQ(b.childCount(), 3);
    engine->frame();
    EXPECT_EQ(b.childCount(), 0);

    Transform& c = parentWith({"coin", "coin_big", "coin", "gem"});
    const std::string filter = "coin";
    // The filter must equal the whole name: coin_big survives although it begins with coin.
    Utils::DestroyAllChildren(&c, true, &filter);
    ASSERT_EQ(c.childCount(), 2);
    EXPECT_EQ(c.getChild(0)->gameObject().name(), "coin_big");
    EXPECT_EQ(c.getChild(1)->gameObject().name(), "gem");
}

TEST_F(UtilsPointerTest, LoopsPassTheIndexAmongAllChildren) {
    Transform& p = parentWith({"item_a", "other", "item_b"});
    std::vector<int> seen;
    Utils::loopObjectChildren(&p, "item", [&](Transform*, int i) { seen.push_back(i); });
    // item_b gets 2, its place among all children, and not 1, its place among the matches.
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    seen.clear();
    Utils::loopChildren(&p, [&](Transform*, int i) { seen.push_back(i); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // An empty callback is accepted and nothing is called.
    Utils::loopChildren(&p, nullptr);
}

TEST_F(UtilsPointerTest, SelectableButtonLooks) {
    Transform& btn = parentWith({"image_sel", "image"});
    Utils::setButtonSel(&btn, true);
    EXPECT_TRUE(Utils::isButtonSelected(&btn));
    EXPECT_FALSE(btn.find("image")->gameObject().activeSelf());
    Utils::setButtonSel(&btn, false);
    EXPECT_FALSE(Utils::isButtonSelected(&btn));
    Utils::setButtonSel(&btn, true);
    // image_sel is still switched on here, but a button whose own object is inactive does not
    // count as selected.
    btn.gameObject().setActive(false);
    EXPECT_FALSE(Utils::isButtonSelected(&btn));
    Transform& bare = make("bare").transform();
    // Without the two image children there is nothing to switch, and the button reads as not
    // selected.
    Utils::setButtonSel(&bare, true);
    EXPECT_FALSE(Utils::isButtonSelected(&bare));
}

} // namespace
