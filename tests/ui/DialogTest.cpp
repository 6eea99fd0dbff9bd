/*
 * Checks dialogs that are built from a template, laid over the scene's canvas and answered by
 * tapping their buttons. Showing one runs an optional init hook first and then puts the dialog
 * under the canvas. A tap on a bound button calls the callback with the dialog and the button's
 * name. The dialog stays up until closeDialog, which detaches it at once and leaves its
 * destruction to the next frame. Without an active canvas the calls log a line and return null.
 */
#include "Finger.h"
#include "UiKitFixture.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ui/CustomDialog.h"

using namespace vx;

namespace {

// The pointer serves to compare identities and must not be followed once the dialog is destroyed.
struct Click {
    GameObject* dialog;
    std::string button;
};

class DialogTest : public test::UiKitTest {
protected:
    void SetUp() override {
        canvas = &make("Canvas", nullptr, true);
        canvas->addComponent<Canvas>();
        engine->frame();
    }
    CustomDialog::Callback recorder() {
        return [this](GameObject& d, const std::string& b) { clicks.push_back({&d, b}); };
    }
    // The path must exist below the dialog, since the result of find is dereferenced directly.
    Transform& child(GameObject* d, const char* path) { return *d->transform().find(path); }
    std::string textOf(GameObject* d, const char* path) {
        return child(d, path).gameObject().getComponent<Text>()->text();
    }
    // A dialog template of the caller's own: a button nested in a row, one inactive button.
    GameObject& customTemplate() {
        GameObject& root = make("custom", nullptr, true);
        root.addComponent<Image>();
        GameObject& row = make("row", &root.transform(), true);
        // The tuples hold name, parent, x offset and active state. The offsets spread the buttons
        // along x so that a tap can reach one alone, and btn_c is switched off before any dialog
        // is made from the template.
        for (auto [name, parent, x, active] :
             {std::tuple{"btn_a", &root, -200.0f, true}, std::tuple{"btn_b", &row, 0.0f, true},
              std::tuple{"btn_c", &root, 200.0f, false}}) {
            GameObject& b = make(name, &parent->transform(), true);
            static_cast<RectTransform&>(b.transform()).setAnchoredPosition({x, 0});
            b.addComponent<Image>();
            b.addComponent<Button>();
            b.setActive(active);
        }
        return root;
    }

    GameObject* canvas = nullptr;
    std::vector<Click> clicks;
};

TEST_F(DialogTest, MessageDialogReportsEveryClickAndStaysUntilClosed) {
    Ref<GameObject> d(
        CustomDialog::showCommDialog("Quit?", "Progress is kept.", "Yes", "No", recorder()));
    ASSERT_TRUE(d);
    EXPECT_EQ(textOf(d.get(), "title"), "Quit?");
    EXPECT_EQ(textOf(d.get(), "message"), "Progress is kept.");
    EXPECT_EQ(textOf(d.get(), "btn_ok/title"), "Yes");
    EXPECT_EQ(textOf(d.get(), "btn_cancel/title"), "No");

    test::tapOn(*engine, child(d.get(), "btn_ok"));
    test::tapOn(*engine, child(d.get(), "btn_cancel"));
    // A second tap on the same button shows that its listener survives a report.
    test::tapOn(*engine, child(d.get(), "btn_cancel"));
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0].button, "btn_ok");
    EXPECT_EQ(clicks[1].button, "btn_cancel");
    EXPECT_EQ(clicks[2].button, "btn_cancel");
    for (const Click& c : clicks)
        EXPECT_EQ(c.dialog, d.get());
    EXPECT_TRUE(d);
    EXPECT_EQ(d->transform().parent(), &canvas->transform());

    CustomDialog::closeDialog(d.get());
    // Detaching is immediate but destruction waits for the frame, so the dialog can still be read
    // here.
    EXPECT_EQ(d->transform().parent(), nullptr);
    EXPECT_EQ(canvas->transform().childCount(), 0);
    engine->frame();
    EXPECT_FALSE(d);
}

TEST_F(DialogTest, DialogCoversTheCanvasWhateverTheTemplateSaid) {
    GameObject& tmpl = customTemplate();
    auto& rt = static_cast<RectTransform&>(tmpl.transform());
    // These settings would put the dialog in a corner with no size, shifted, doubled and turned by
    // 30 degrees, so showDialog has to override them. Comparing world corners checks anchors,
    // size, position, scale and rotation together.
    rt.setAnchors({1, 1}, {1, 1});
    rt.setSizeDelta({0, 0});
    rt.setAnchoredPosition({-300, 40});
    tmpl.transform().setLocalScale({2, 2, 2});
    tmpl.transform().setLocalEulerAngles({0, 0, 30});
    GameObject* d = CustomDialog::showDialog(&tmpl, {}, {});
    ASSERT_NE(d, nullptr);
    Vector3 mine[4], theirs[4];
    static_cast<RectTransform&>(d->transform()).getWorldCorners(mine);
    static_cast<RectTransform&>(canvas->transform()).getWorldCorners(theirs);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(mine[i].x, theirs[i].x, 1e-2f) << i;
        EXPECT_NEAR(mine[i].y, theirs[i].y, 1e-2f) << i;
    }
    EXPECT_TRUE(d->transform().localScale() == Vector3::one());
}

TEST_F(DialogTest, OnlyButtonsActiveAtCreationReportAndInitRunsBeforeTheCanvas) {
    GameObject& tmpl = customTemplate();
    int inits = 0;
    GameObject* d = CustomDialog::showDialog(
        &tmpl,
        [&](GameObject& dialog) {
            ++inits;
            // The hook gets the dialog while it has no parent, so content can be filled in before
            // it reaches the canvas.
            EXPECT_EQ(dialog.transform().parent(), nullptr);
        },
        recorder());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(inits, 1);
    Transform& late = child(d, "btn_c");
    // Listeners are attached to the buttons active at creation, so switching this one on later
    // does not make it report.
    late.gameObject().setActive(true);
    test::tapOn(*engine, late);
    EXPECT_TRUE(clicks.empty());
    test::tapOn(*engine, child(d, "row/btn_b"));
    test::tapOn(*engine, child(d, "btn_a"));
    ASSERT_EQ(clicks.size(), 2u);
    // A nested button reports its own name, not the path "row/btn_b".
    EXPECT_EQ(clicks[0].button, "btn_b");
    EXPECT_EQ(clicks[1].button, "btn_a");
}

TEST_F(DialogTest, ClosingFromTheCallbackEndsTheReports) {
    GameObject* d = CustomDialog::showCommDialog("t", "m", "ok", "cancel",
                                                 [&](GameObject& dialog, const std::string& b) {
                                                     clicks.push_back({&dialog, b});
                                                     // This closes the dialog from inside its own
                                                     // button's click, so the click handling must cope
                                                     // with the dialog leaving the canvas before the
                                                     // callback returns.
                                                     CustomDialog::closeDialog(&dialog);
                                                 });
    Transform& ok = child(d, "btn_ok");
    test::tapOn(*engine, ok);
    ASSERT_EQ(clicks.size(), 1u);
    // Where the button was, nothing of the dialog is left to take the press.
    EXPECT_EQ(canvas->transform().childCount(), 0);
    engine->frame();
    EXPECT_EQ(scene().find("dialog"), nullptr);
}

TEST_F(DialogTest, WithoutAUsableCanvasOneLogLineAndNoDialog) {
    struct Case {
        const char* what;
        bool component;
        bool active;
    } cases[] = {{"no Canvas component", false, true}, {"inactive", true, false}};
    for (const auto& c : cases) {
        // The previous canvas has to go at once, or the usable one from SetUp could still be found
        // and a dialog shown.
        destroyImmediate(*canvas);
        canvas = &make("Canvas", nullptr, true);
        if (c.component) canvas->addComponent<Canvas>();
        canvas->setActive(c.active);
        // Counted after the canvas and before the template, so the growth of five expected below
        // is the root, the row and three buttons.
        const size_t before = scene().objectCount();
        LogCapture log;
        bool initRan = false;
        EXPECT_EQ(CustomDialog::showDialog(
                      &customTemplate(), [&](GameObject&) { initRan = true; }, recorder()),
                  nullptr)
            << c.what;
        EXPECT_EQ(CustomDialog::showCommDialog("t", "m", "ok", "no", recorder()), nullptr);
        // Two calls make two lines, one for the custom template and one for the message dialog.
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>(2, "Can't find Canvas node in current scene."))
            << c.what;
        // The canvas is looked for before the init hook runs, so a refused dialog has no side
        // effects from the caller's code.
        EXPECT_FALSE(initRan);
        // Only the template made above is new.
        EXPECT_EQ(scene().objectCount(), before + 5) << c.what;
    }
}

TEST_F(DialogTest, InputDialogStartsWithTheTextAndHandsBackWhatWasTyped) {
    std::string seen;
    GameObject* d = CustomDialog::showInputDialog("abc", "Name", "Your name:", "OK", "Cancel",
                                                  [&](GameObject& dialog, const std::string& b) {
                                                      // The text is read inside the callback, while the
                                                      // dialog still exists; a tap on another button would
                                                      // leave `seen` empty.
                                                      if (b == "btn_ok")
                                                          seen = dialog.transform()
                                                                     .find("edit")
                                                                     ->gameObject()
                                                                     .getComponent<InputField>()
                                                                     ->text();
                                                  });
    ASSERT_NE(d, nullptr);
    auto* field = child(d, "edit").gameObject().getComponent<InputField>();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(textOf(d, "edit/text"), "abc");
    EXPECT_EQ(textOf(d, "title"), "Name");
    test::tapOn(*engine, child(d, "edit"));
    ASSERT_TRUE(field->isFocused());
    // Editing happens at the end of the text: deleting backward turns "abc" into "ab", and
    // inserting "xyz" gives "abxyz".
    field->deleteBackward();
    field->insertText("xyz");
    test::tapOn(*engine, child(d, "btn_ok"));
    EXPECT_EQ(seen, "abxyz");
}

TEST_F(DialogTest, WithoutACallbackClicksDoNothing) {
    GameObject* d = CustomDialog::showCommDialog("t", "m", "ok", "cancel");
    ASSERT_NE(d, nullptr);
    test::tapOn(*engine, child(d, "btn_ok"));
    // An empty callback adds no listener at all, so the tap has nothing to call and the dialog
    // stays up.
    EXPECT_EQ(child(d, "btn_ok").gameObject().getComponent<Button>()->onClick.listenerCount(), 0u);
    EXPECT_FALSE(d->isDestroying());
}

} // namespace
