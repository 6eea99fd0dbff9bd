/*
 * Drives a text field, a scroll area and an image through simulated pointer input and direct
 * calls, and checks the state a user would see. The two fixtures build their widgets in the
 * constructor and run one frame, so the tests based on them start with the scene already set up.
 * Pointer changes are followed by a frame before anything is checked. Widget callbacks write into
 * fixture members, which the tests then compare with the expected calls.
 */
#include "UiFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

#include <cmath>

using namespace vx;

namespace {

// The field covers 100..500 by 100..180 on screen, which is why a tap at (200, 120) hits it and
// one at (800, 1500) misses.
class InputFieldTest : public test::UiTest {
protected:
    InputFieldTest() {
        Canvas& c = canvas();
        Image& bg = image("edit", c.transform(), 100, 100, 400, 80);
        field = &bg.gameObject().addComponent<InputField>();
        placeholder = &image("placeholder", bg.transform(), 0, 0, 400, 80);
        field->placeholder = placeholder;
        // The label is only made a child and not assigned to the field, because the first test
        // checks that the field finds it by itself.
        label = &make("label", &bg.transform(), true).addComponent<Text>();
        field->onValueChanged.add([this](std::string s) { changes.push_back(s); });
        field->onEndEdit.add([this](std::string s) { ended.push_back(s); });
        engine->frame();
    }
    InputField* field = nullptr;
    Image* placeholder = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, TextGoesToItsTextChildAndHidesThePlaceholder) {
    EXPECT_TRUE(placeholder->gameObject().activeSelf());
    field->setText("abc");
    EXPECT_EQ(field->textComponent.get(), label) << "found among its children";
    EXPECT_EQ(label->text(), "abc");
    EXPECT_FALSE(placeholder->gameObject().activeSelf());
    field->setText("abc");
    EXPECT_EQ(changes, std::vector<std::string>{"abc"}) << "only changes are reported";
    field->setTextWithoutNotify("");
    EXPECT_TRUE(placeholder->gameObject().activeSelf());
    EXPECT_EQ(changes.size(), 1u);

    field->characterLimit = 3;
    // The string has 5 characters in 6 bytes. A limit of 3 keeps h, the two-byte accented e and l,
    // which is 4 bytes; cutting at 3 bytes would lose the l.
    field->setText("h\xC3\xA9llo"); // the limit counts characters, not bytes
    EXPECT_EQ(field->text(), "h\xC3\xA9l");
}

TEST_F(InputFieldTest, AClickFocusesATapElsewhereEndsTheEdit) {
    field->insertText("x");
    EXPECT_EQ(field->text(), "") << "no typing without focus";
    tap(200, 120);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(EventSystem::of(*engine).selectedGameObject(), &field->gameObject());
    field->insertText("h\xC3\xA9");
    field->insertText("y");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "h\xC3\xA9");
    // Both bytes of the accented letter must go at once, since removing one would leave invalid
    // UTF-8.
    field->deleteBackward();
    EXPECT_EQ(field->text(), "h") << "a whole character goes";
    tap(800, 1500);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"h"});
    EXPECT_EQ(EventSystem::of(*engine).selectedGameObject(), nullptr);

    field->interactable = false;
    tap(200, 120);
    EXPECT_FALSE(field->isFocused());
}

class ScrollRectTest : public test::UiTest {
protected:
    ScrollRectTest() {
        Canvas& c = canvas();
        Image& view = image("view", c.transform(), 100, 100, 400, 300);
        scroll = &view.gameObject().addComponent<ScrollRect>();
        scroll->horizontal = false;
        // A list 1000 high whose top starts at the view's top.
        content = &rect("content", view.transform(), 0, 300, 400, 1000);
        // With the pivot at the top left, the anchored y is the height of the content's top edge
        // above the view's bottom, so 300 lines it up with the top of the 300 high view.
        content->setPivot({0, 1});
        content->setAnchoredPosition({0, 300});
        scroll->content = content;
        Image& item = image("item", content->transform(), 0, 900, 400, 100);
        Button& b = item.gameObject().addComponent<Button>();
        b.onClick.add([this] { ++clicks; });
        engine->frame();
    }
    float contentTop() { return content->anchoredPosition().y; }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int clicks = 0;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentWithinItsBoundsAndCancelsTheClick) {
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.0f) << "at the top";
    // The item's button sits at 100..200 in the content, 300..400 on screen.
    pointer(200, 350);
    press();
    engine->frame();
    // The pointer rises 100 from the press at 350, but the content follows only from 355 on: 450 -
    // 355 = 95. The change of x from 200 to 210 adds a sideways move that must not reach the
    // content.
    for (float y : {355.0f, 370.0f, 450.0f}) {
        pointer(210, y);
        engine->frame();
    }
    release();
    engine->frame();
    EXPECT_EQ(clicks, 0) << "a drag is no click";
    EXPECT_FLOAT_EQ(contentTop(), 300 + 95) << "moved with the pointer past the threshold";
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0) << "horizontal scrolling is off";

    // It cannot go past the end: the bottom stops at the view's bottom.
    scroll->scrollBy({0, 5000});
    // The content overhangs the view by 1000 - 300 = 700, so its top ranges from 300 to 1000 and
    // the middle is 300 + 350 = 650.
    EXPECT_FLOAT_EQ(contentTop(), 1000);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 0.0f);
    scroll->setNormalizedPosition({0, 0.5f});
    EXPECT_FLOAT_EQ(contentTop(), 650);
    // Returning to the top also puts the item back at 300..400 on screen, where the tap below
    // expects it.
    scroll->scrollBy({0, -5000});
    EXPECT_FLOAT_EQ(contentTop(), 300);

    // A tap without moving still clicks the item.
    tap(200, 350);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollRectTest, ShortContentSitsAtTheTop) {
    // At 120 high the content is shorter than the view, so there is no range to scroll and the
    // position reads 1.
    content->setSizeDelta({400, 120});
    scroll->scrollBy({0, 80});
    EXPECT_FLOAT_EQ(contentTop(), 300);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.0f);
}

TEST(ImageTest, FillAmountStaysWithinZeroAndOne) {
    Engine engine;
    Image& img = engine.scene().createObject("i", nullptr, true).addComponent<Image>();
    // NaN compares false with everything and could slip through a plain clamp, so it has its own
    // row and must come out as 0.
    struct Case {
        float in, out;
    } cases[] = {{0.3f, 0.3f}, {-1, 0}, {7, 1}, {NAN, 0}, {INFINITY, 1}};
    for (const Case& c : cases) {
        img.setFillAmount(c.in);
        EXPECT_EQ(img.fillAmount(), c.out) << c.in;
    }
    Texture2D tex(64, 32);
    Sprite sprite(Ref<Texture2D>(tex), {0, 0, 64, 32}, {0.5f, 0.5f}, 50);
    img.setSprite(Ref<Sprite>(sprite));
    img.setNativeSize();
    EXPECT_TRUE(static_cast<RectTransform&>(img.transform()).rect().size() == (Vector2{128, 64}));
}

} // namespace
