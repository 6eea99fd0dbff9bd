/*
 * Drives the pointer through the UI event system and checks which graphics it hits and which
 * button clicks follow. The raycast tests ask for the names under a screen position, topmost
 * first. The click tests set the pointer, press and release, and let an engine frame turn that
 * input into clicks, which listeners record by name. Input is handled inside a frame, so a test
 * has to run one, directly or through the fixture's tap, before it reads a result.
 */
#include "UiFixture.h"

#include "platform/ui/Button.h"

using namespace vx;

namespace {

using Names = std::vector<std::string>;

class RaycastTest : public test::UiTest {};

TEST_F(RaycastTest, TopmostFirstLaterSiblingsAndChildrenOnTop) {
    Canvas& c = canvas();
    Transform& root = c.transform();
    Image& back = image("back", root, 0, 0, 500, 500);
    image("child", back.transform(), 0, 0, 100, 100);
    image("front", root, 50, 50, 100, 100);
    rect("plain", root, 0, 0, 500, 500); // no graphic: never hit
    // The point lies in front (50 to 150), child (0 to 100) and back (0 to 500). The later sibling
    // front comes before back's child, and child comes before its own parent.
    EXPECT_EQ(hitNames(60, 60), (Names{"front", "child", "back"}));
    EXPECT_EQ(hitNames(300, 300), (Names{"back"}));
    EXPECT_EQ(hitNames(700, 700), Names{});
    EXPECT_EQ(hitNames(500, 500), (Names{"back"})) << "edges count";

    // What is not a target, inactive, disabled or being destroyed is not hit.
    struct Case {
        const char* what;
        std::function<void(Image&)> off, on;
    } cases[] = {
        {"raycast target", [](Image& i) { i.raycastTarget = false; },
         [](Image& i) { i.raycastTarget = true; }},
        {"inactive", [](Image& i) { i.gameObject().setActive(false); },
         [](Image& i) { i.gameObject().setActive(true); }},
        {"disabled", [](Image& i) { i.setEnabled(false); }, [](Image& i) { i.setEnabled(true); }},
    };
    Image& front = *root.find("front")->gameObject().getComponent<Image>();
    // The graphic is asked directly here, without the event system: x = 60 is inside its 50 to 150
    // and x = 40 is not.
    EXPECT_TRUE(front.raycast({60, 60}, nullptr));
    EXPECT_FALSE(front.raycast({40, 60}, nullptr));
    // Each case is undone after its check, so the next one starts with front hittable again and
    // only one switch is tested at a time.
    for (const Case& k : cases) {
        k.off(front);
        EXPECT_EQ(hitNames(60, 60), (Names{"child", "back"})) << k.what;
        k.on(front);
    }
    back.gameObject().setActive(false);
    EXPECT_EQ(hitNames(60, 60), (Names{"front"})) << "an inactive parent hides its children";
    back.gameObject().setActive(true);
    // Once its destruction is asked for, it takes no more input (a closing dialog's button).
    destroy(front.gameObject());
    // No frame has run since the request, so the hit test itself must leave the object out.
    EXPECT_EQ(hitNames(60, 60), (Names{"child", "back"}));
}

TEST_F(RaycastTest, CanvasesStackByKindSortingOrderAndHierarchy) {
    Camera& cam = make("cam").addComponent<Camera>();
    Canvas& a = canvas("a");
    Canvas& b = canvas("b");
    Canvas& camCanvas = canvas("c", RenderMode::ScreenSpaceCamera);
    camCanvas.worldCamera = &cam;
    // A high order that must not help: the camera canvas stays below a and b in each check,
    // because the kind of canvas is compared before the sorting order.
    camCanvas.sortingOrder = 100;
    image("inA", a.transform(), 0, 0, 1080, 1920);
    image("inB", b.transform(), 0, 0, 1080, 1920);
    // The camera canvas's own pixels are a scaled copy of the screen: cover all of it.
    image("inC", camCanvas.transform(), 0, 0, 1080, 1920);
    EXPECT_EQ(hitNames(10, 10), (Names{"inB", "inA", "inC"})) << "later canvas on top";
    a.sortingOrder = 1;
    EXPECT_EQ(hitNames(10, 10), (Names{"inA", "inB", "inC"}));
    a.sortingOrder = 0;
    // With equal orders again, moving b to the front of the hierarchy makes a the later canvas, so
    // a is on top.
    b.transform().setAsFirstSibling();
    EXPECT_EQ(hitNames(10, 10), (Names{"inA", "inB", "inC"}));
    a.setEnabled(false);
    EXPECT_EQ(hitNames(10, 10), (Names{"inB", "inC"}));

    // A nested canvas belongs to its root canvas's order.
    GameObject& nested = make("nested", &b.transform(), true);
    nested.addComponent<Canvas>().sortingOrder = 50;
    // The image is larger than the nested rectangle, which ends at x = 590 on a 1080 wide screen.
    // The point (600, 1000) is therefore a hit on the image although it lies outside the
    // rectangle.
    image("inNested", nested.transform(), 0, 0, 1080, 1920);
    // Its rectangle is 100 x 100 around the screen centre.
    EXPECT_EQ(hitNames(600, 1000), (Names{"inNested", "inB", "inC"}));
}

TEST_F(RaycastTest, PointerOverUiIsAnsweredForTheFrame) {
    Canvas& c = canvas();
    image("panel", c.transform(), 100, 100, 200, 200);
    EventSystem& es = EventSystem::of(*engine);
    pointer(150, 150);
    // The answer belongs to the last frame, so each pointer move is followed by a frame before it
    // is read.
    engine->frame();
    EXPECT_TRUE(es.isPointerOverGameObject());
    ASSERT_EQ(es.pointerHits().size(), 1u);
    EXPECT_EQ(es.pointerHits()[0].gameObject->name(), "panel");
    pointer(500, 150);
    engine->frame();
    EXPECT_FALSE(es.isPointerOverGameObject());
    EXPECT_EQ(EventSystem::current(), &es);
}

// Gives each test one button named ok, covering x 100 to 300 and y 100 to 200, whose clicks are
// written down by name.
class ClickTest : public test::UiTest {
protected:
    ClickTest() {
        Canvas& c = canvas();
        // Must be set before makeButton runs, which parents its image to *root.
        root = &c.transform();
        button = &makeButton("ok", 100, 100);
    }
    Button& makeButton(const char* name, float x, float y) {
        Image& img = image(name, *root, x, y, 200, 100);
        Button& b = img.gameObject().addComponent<Button>();
        b.targetGraphic = &img;
        // The name is copied into the listener, which may run long after the argument is gone.
        // Being added here, this listener also comes before those that a test adds.
        b.onClick.add([this, n = std::string(name)] { clicks.push_back(n); });
        return b;
    }
    Transform* root = nullptr;
    Button* button = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(ClickTest, PressAndReleaseOnTheButtonIsOneClick) {
    pointer(150, 150);
    press();
    engine->frame();
    EXPECT_TRUE(button->isPressed());
    EXPECT_TRUE(clicks.empty()) << "no click on the press alone";
    engine->runFrames(3);
    release();
    engine->frame();
    EXPECT_EQ(clicks, Names{"ok"});
    EXPECT_FALSE(button->isPressed());
    // Idle frames after the release must not repeat the click.
    engine->runFrames(3);
    EXPECT_EQ(clicks.size(), 1u);

    // Both edges between two frames still make one click.
    press();
    release();
    engine->frame();
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(ClickTest, ReleaseElsewhereIsNoClickButComingBackIs) {
    makeButton("other", 100, 400);
    struct Case {
        const char* what;
        // The pointer stays for one frame at each point, so the event system sees it leave and
        // return.
        std::vector<Vector2> path; // press at the first point, release at the last
        Names clicked;
    } cases[] = {
        {"release on another button", {{150, 150}, {150, 450}}, {}},
        {"release on nothing", {{150, 150}, {800, 800}}, {}},
        {"press on nothing", {{800, 800}, {150, 150}}, {}},
        {"out and back", {{150, 150}, {800, 800}, {160, 140}}, {"ok"}},
    };
    for (const Case& k : cases) {
        clicks.clear();
        pointer(k.path.front().x, k.path.front().y);
        press();
        engine->frame();
        // Starts at 1 because the press has already happened at point 0.
        for (size_t i = 1; i < k.path.size(); ++i) {
            pointer(k.path[i].x, k.path[i].y);
            engine->frame();
        }
        // Releases where the path ended. A click needs the press and the release on the same
        // button, whatever lay between them.
        release();
        engine->frame();
        EXPECT_EQ(clicks, k.clicked) << k.what;
    }
}

TEST_F(ClickTest, WhatCoversOrDisablesAButtonStopsItsClicks) {
    Image& img = *button->gameObject().getComponent<Image>();
    // The first case changes nothing and must click, which shows that the empty results after it
    // come from the switch and not from a bad tap.
    struct Case {
        const char* what;
        std::function<void()> apply, undo;
        Names clicked;
    } cases[] = {
        {"plain", [] {}, [] {}, {"ok"}},
        {"not interactable",
         [&] { button->interactable = false; },
         [&] { button->interactable = true; },
         {}},
        {"raycast target off",
         [&] { img.raycastTarget = false; },
         [&] { img.raycastTarget = true; },
         {}},
        {"inactive",
         [&] { button->gameObject().setActive(false); },
         [&] { button->gameObject().setActive(true); },
         {}},
        {"button disabled",
         [&] { button->setEnabled(false); },
         [&] { button->setEnabled(true); },
         {}},
    };
    for (const Case& k : cases) {
        clicks.clear();
        k.apply();
        tap(150, 150);
        // Undone before the check, so that each case leaves the button working for the next.
        k.undo();
        EXPECT_EQ(clicks, k.clicked) << k.what;
    }

    // An image above the button hides it, whatever lies under the image.
    Image& cover = image("cover", *root, 120, 120, 50, 50);
    clicks.clear();
    tap(130, 130);
    EXPECT_TRUE(clicks.empty());
    // The button is still in the hit list, but only second. The click goes by the topmost hit, so
    // it does not fall through to the button.
    EXPECT_EQ(hitNames(130, 130), (Names{"cover", "ok"}));
    tap(250, 150);
    EXPECT_EQ(clicks, Names{"ok"}) << "beside the cover the button still works";
    // A label inside the button is part of it.
    cover.transform().setParent(&button->transform(), true);
    clicks.clear();
    // The cover is still what the pointer meets first, so the click has to reach the button by way
    // of the cover's parent.
    tap(130, 130);
    EXPECT_EQ(clicks, Names{"ok"});
}

TEST_F(ClickTest, ListenersRunInOrderAndMaySelfRemoveOrDestroyTheButton) {
    std::vector<int> order;
    // Declared before the listener that captures it by reference. It receives its real value when
    // add returns, which is before any tap can run the listener.
    EventList<>::Id second = 0;
    button->onClick.add([&] { order.push_back(1); });
    second = button->onClick.add([&] {
        order.push_back(2);
        button->onClick.remove(second);
    });
    button->onClick.add([&] { order.push_back(3); });
    tap(150, 150);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clicks, Names{"ok"}) << "the first listener, added first, ran first";
    tap(150, 150);
    // The second listener ran once and then removed itself. Its removal during the first tap did
    // not make that tap skip the third.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));

    // Refers to the object without keeping it alive, so it can report afterwards that the object
    // is gone.
    Ref<GameObject> gone(button->gameObject());
    button->onClick.add([&] { destroyImmediate(*gone); });
    button->onClick.add([&] { order.push_back(4); });
    tap(150, 150);
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(order.back(), 4) << "listeners after the destroying one still run";
    // Taps where the button used to be; nothing may still reach for the destroyed object.
    tap(150, 150);
}

// Clicks arrive before the frame's ticks, so a component sees them in the same frame.
struct ClickWatcher : Component {
    // Starts at -1 so that an update that never ran can be told from one that saw 0 clicks.
    int seenInUpdate = -1;
    // Points at a counter owned by the test, and must be set before the first frame because
    // onUpdate reads through it.
    int* clicks = nullptr;
    void onUpdate() override { seenInUpdate = *clicks; }
};

TEST_F(ClickTest, ClicksArriveBeforeTheFrameTicks) {
    int count = 0;
    button->onClick.add([&] { ++count; });
    auto& w = make("watcher").addComponent<ClickWatcher>();
    w.clicks = &count;
    pointer(150, 150);
    press();
    engine->frame();
    release();
    engine->frame();
    EXPECT_EQ(count, 1);
    // The last update ran in the frame of the release. Had ticks come before clicks, it would have
    // seen 0.
    EXPECT_EQ(w.seenInUpdate, 1);
    EXPECT_TRUE(button->click()) << "a click from code";
    button->interactable = false;
    EXPECT_FALSE(button->click());
    // One click from the pointer and one from code; the refused call adds nothing.
    EXPECT_EQ(count, 2);
}

TEST_F(ClickTest, ASceneChangeInsideAClickDropsThePress) {
    // The listener replaces the scene while the click is still being delivered, so the event
    // system must let go of the button and of its hits.
    button->onClick.add([&] { engine->changeScene("next"); });
    tap(150, 150);
    EXPECT_EQ(clicks, Names{"ok"});
    EXPECT_EQ(engine->scene().name(), "next");
    EXPECT_FALSE(EventSystem::of(*engine).isPointerOverGameObject());
    // Further frames show that nothing left from the old scene is used later.
    engine->runFrames(2);
}

} // namespace
