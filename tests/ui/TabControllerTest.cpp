/*
 * Tests a tab bar that pairs children named "tab_N" with "view_N", counting from 0 to the first
 * incomplete pair. The first frame, or a direct init(), collects the pairs; a tap then goes
 * through the event system to the tab's button and on to the controller. Selecting updates
 * pictures, colours and views, and runs the update callback before the click callback. The fixture
 * leaves a gap at 2, so pair 3 shows what the controller must leave alone.
 */
#include "Finger.h"
#include "UiKitFixture.h"

#include "platform/assets/Instantiate.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/TabController.h"

#include <memory>

using namespace vx;

namespace {

class TabControllerTest : public test::UiKitTest {
protected:
    // Tabs and views 0, 1 and 3 side by side along the bottom; no pair 2.
    void SetUp() override {
        GameObject& canvas = make("Canvas", nullptr, true);
        canvas.addComponent<Canvas>();
        bar = &make("bar", &canvas.transform(), true);
        for (int i : {0, 1, 3}) {
            const std::string n = std::to_string(i);
            GameObject& tab = make(("tab_" + n).c_str(), &bar->transform(), true);
            // The tabs sit at x = -300, -100 and 300, so a tap at one tab's centre is meant for
            // that tab alone.
            static_cast<RectTransform&>(tab.transform())
                .setAnchoredPosition({-300.0f + 200 * i, -800});
            tab.addComponent<Image>().setSprite(Ref<Sprite>(&original));
            tab.addComponent<Button>();
            // Red is neither of the controller's default colours, so a title or icon that is still
            // red has not been touched.
            make("title", &tab.transform(), true).addComponent<Text>().setColor(Color::red());
            make("icon", &tab.transform(), true).addComponent<Image>().setColor(Color::red());
            make(("view_" + n).c_str(), &bar->transform(), true);
        }
        tabs = &bar->addComponent<TabController>();
    }
    Transform& at(const char* path) { return *bar->transform().find(path); }
    bool viewOn(int i) {
        return at(("view_" + std::to_string(i)).c_str()).gameObject().activeSelf();
    }
    Sprite* picture(int i) {
        return at(("tab_" + std::to_string(i)).c_str())
            .gameObject()
            .getComponent<Image>()
            ->spriteRef()
            .get();
    }
    Color titleColour(int i) {
        return at(("tab_" + std::to_string(i) + "/title").c_str())
            .gameObject()
            .getComponent<Text>()
            ->color();
    }
    Color iconColour(int i) {
        return at(("tab_" + std::to_string(i) + "/icon").c_str())
            .gameObject()
            .getComponent<Image>()
            ->color();
    }

    // The sprites serve as identities: the tests compare their addresses to see which picture a
    // tab shows.
    Sprite original, normal, selected, extra;
    GameObject* bar = nullptr;
    TabController* tabs = nullptr;
};

TEST_F(TabControllerTest, CollectsNumberedPairsUpToTheFirstGapWithoutSelecting) {
    engine->frame();
    EXPECT_EQ(tabs->tabCount(), 2);
    EXPECT_EQ(tabs->getButton(1), at("tab_1").gameObject().getComponent<Button>());
    EXPECT_EQ(tabs->getView(0), &at("view_0"));
    // Index 3 is refused although "tab_3" exists, since collecting stopped at the missing pair 2.
    // Indexes out of range give null.
    for (int bad : {-1, 2, 3})
        EXPECT_EQ(tabs->getButton(bad), nullptr) << bad;
    EXPECT_EQ(tabs->getView(2), nullptr);
    // Collecting again changes nothing, and no view was hidden.
    tabs->init();
    EXPECT_EQ(tabs->tabCount(), 2);
    EXPECT_TRUE(viewOn(0) && viewOn(1) && viewOn(3));
    EXPECT_TRUE(titleColour(0) == Color::red());
    // The pair after the gap is not a tab.
    test::tapOn(*engine, at("tab_3"));
    EXPECT_TRUE(viewOn(0) && viewOn(1));
}

TEST_F(TabControllerTest, AClickSelectsItsTabThenReports) {
    // The first picture is for unselected tabs, the second for the selected one.
    tabs->tab_sprites = {Ref<Sprite>(&normal), Ref<Sprite>(&selected)};
    std::vector<std::string> calls;
    tabs->setItemUpdateCallback([&](TabController& t, Button& b, Transform& v, int i, bool on) {
        EXPECT_EQ(&t, tabs);
        EXPECT_EQ(&b, t.getButton(i));
        EXPECT_EQ(&v, t.getView(i));
        calls.push_back("update " + std::to_string(i) + (on ? " on" : " off"));
    });
    tabs->setCallback(
        [&](TabController&, int i) { calls.push_back("clicked " + std::to_string(i)); });
    engine->frame();
    test::tapOn(*engine, at("tab_1"));
    // The tabs are first switched off, the clicked one included, and then the clicked one is
    // switched on. An update callback therefore sees "off" and "on" for the same tab in one click,
    // and the click is reported last.
    EXPECT_EQ(calls, (std::vector<std::string>{"update 0 off", "update 1 off", "update 1 on",
                                               "clicked 1"}));
    EXPECT_EQ(tabs->currentSelected(), 1);
    EXPECT_FALSE(viewOn(0));
    EXPECT_TRUE(viewOn(1));
    // View 3 was not collected, so selecting another tab does not hide it.
    EXPECT_TRUE(viewOn(3));
    EXPECT_EQ(picture(0), &normal);
    EXPECT_EQ(picture(1), &selected);
    EXPECT_TRUE(titleColour(1) == tabs->selected_color);
    EXPECT_TRUE(iconColour(1) == tabs->selected_color);
    EXPECT_TRUE(titleColour(0) == Color::white());
    EXPECT_TRUE(iconColour(0) == Color::white());

    calls.clear();
    test::tapOn(*engine, at("tab_0"));
    EXPECT_EQ(calls.back(), "clicked 0");
    EXPECT_TRUE(viewOn(0));
    EXPECT_FALSE(viewOn(1));
    EXPECT_EQ(picture(0), &selected);
    EXPECT_EQ(picture(1), &normal);
}

TEST_F(TabControllerTest, OnlyExactlyTwoPicturesSwitchTheTabPictures) {
    struct Case {
        std::vector<Sprite*> sprites;
        bool switches;
    } cases[] = {{{}, false},
                 {{&normal}, false},
                 {{&normal, &selected}, true},
                 {{&normal, &selected, &extra}, false}};
    engine->frame();
    for (const auto& c : cases) {
        tabs->tab_sprites.clear();
        for (Sprite* s : c.sprites)
            tabs->tab_sprites.emplace_back(s);
        // Puts the starting picture back, so that a switch made by the previous case cannot be
        // mistaken for one made by this case.
        for (int i : {0, 1})
            at(("tab_" + std::to_string(i)).c_str())
                .gameObject()
                .getComponent<Image>()
                ->setSprite(Ref<Sprite>(&original));
        // From the second case on, tab 1 is already selected. The case with two pictures therefore
        // also needs a click on the selected tab to apply its look again.
        test::tapOn(*engine, at("tab_1"));
        EXPECT_EQ(picture(1), c.switches ? &selected : &original) << c.sprites.size();
        EXPECT_EQ(picture(0), c.switches ? &normal : &original) << c.sprites.size();
        // The colours change whatever the number of pictures.
        EXPECT_TRUE(titleColour(1) == tabs->selected_color) << c.sprites.size();
    }
}

TEST_F(TabControllerTest, ColoursDefaultToWhiteAndDarkBlueAndTheSceneFieldsCopy) {
    EXPECT_TRUE(tabs->normal_color == Color(1, 1, 1, 1));
    EXPECT_TRUE(tabs->selected_color == Color(31 / 255.0f, 51 / 255.0f, 75 / 255.0f, 1));
    tabs->normal_color = Color::green();
    tabs->selected_color = Color::blue();
    tabs->tab_sprites = {Ref<Sprite>(&normal), Ref<Sprite>(&selected)};
    GameObject* copy = instantiate(*bar);
    ASSERT_NE(copy, nullptr);
    auto* c = copy->getComponent<TabController>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->normal_color == Color::green());
    EXPECT_TRUE(c->selected_color == Color::blue());
    ASSERT_EQ(c->tab_sprites.size(), 2u);
    // The copied list refers to the same sprite object; the picture itself is not duplicated.
    EXPECT_EQ(c->tab_sprites[1].get(), &selected);
}

TEST_F(TabControllerTest, ATabWithoutAButtonEndsTheBar) {
    // Removed at once, before the first frame collects the tabs. The object "tab_1" and its view
    // remain, but without a button the pair counts as a gap.
    destroyImmediate(*at("tab_1").gameObject().getComponent<Button>());
    engine->frame();
    EXPECT_EQ(tabs->tabCount(), 1);
}

TEST_F(TabControllerTest, TabsOutliveTheirControllerSafely) {
    int clicked = 0;
    tabs->setCallback([&](TabController&, int) { ++clicked; });
    engine->frame();
    // Only the controller goes; the buttons stay and can still be tapped. A tap must then reach
    // nothing of the controller, so no callback runs and view 0 stays visible.
    destroyImmediate(*tabs);
    test::tapOn(*engine, at("tab_1"));
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(viewOn(0));
}

TEST_F(TabControllerTest, ACallbackMayReplaceItselfWhileItRuns) {
    int first = 0, second = 0;
    tabs->setCallback([&](TabController& t, int) {
        ++first;
        // The new callback takes the place of the one now running, so the controller has to keep
        // the running one and its captures alive until it returns. The second tap reaches the
        // replacement, giving one call each.
        t.setCallback([&](TabController&, int) { ++second; });
    });
    engine->frame();
    test::tapOn(*engine, at("tab_1"));
    test::tapOn(*engine, at("tab_0"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace
