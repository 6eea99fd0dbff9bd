/*
 * Tests the progress bar and the countdown label by stepping the engine in frames of 0.125 s, so
 * eight frames make one second. Each fixture builds its widget under the canvas and keeps pointers
 * to the parts the widget writes to. The tests then change the widget's value or count, run a
 * number of frames, and read the fill, the label and the callback count.
 */
#include "HintFixture.h"

#include "platform/ui/Text.h"
#include "ui/CountDownText.h"
#include "ui/XProgress.h"

#include <string>
#include <vector>

using namespace vx;

namespace {

class ProgressTest : public test::HintTest {
protected:
    // A bar with the children "fore" (a filled image at 0) and "title", found on the first frame.
    XProgress& bar(bool withTitle = true) {
        // Each call builds another bar and moves fore and label to it, so shown() reads the newest
        // titled bar. With withTitle false, label keeps its previous value.
        GameObject& root = rect("progress", nullptr, {400, 40});
        GameObject& f = rect("fore", &root.transform(), {400, 40});
        fore = &f.addComponent<Image>();
        fore->type = Image::Type::Filled;
        fore->setFillAmount(0);
        if (withTitle) label = &rect("title", &root.transform(), {100, 40}).addComponent<Text>();
        return root.addComponent<XProgress>();
    }
    std::string shown() const { return label ? label->text() : ""; }

    Image* fore = nullptr;
    Text* label = nullptr;
};

TEST_F(ProgressTest, AnimationIsLinearAndLastsOneSecondWhateverTheDistance) {
    XProgress& p = bar();
    frames(1);
    p.setProgress(0.5f, true);
    EXPECT_TRUE(p.isAnimating());
    EXPECT_EQ(p.getProgress(), 0) << "the change runs on the frame ticks";
    // Four frames are 0.5 s, half of the one-second run, so a change from 0 to 0.5 stands at 0.25.
    frames(4);
    EXPECT_FLOAT_EQ(p.getProgress(), 0.25f);
    EXPECT_EQ(shown(), "25%");
    frames(4);
    EXPECT_EQ(p.getProgress(), 0.5f) << "ends exactly on the target";
    EXPECT_FALSE(p.isAnimating());
    EXPECT_EQ(shown(), "50%");

    // A short way down takes the same second.
    p.setProgress(0.4f, true);
    // Half way from 0.5 down to 0.4 is 0.45. The speed follows from the distance; the duration
    // stays one second.
    frames(4);
    EXPECT_FLOAT_EQ(p.getProgress(), 0.45f);
    frames(4);
    EXPECT_EQ(p.getProgress(), 0.4f);
    EXPECT_FALSE(p.isAnimating());
    // Two further frames show that a finished animation no longer moves the fill.
    frames(2);
    EXPECT_EQ(p.getProgress(), 0.4f);
}

TEST_F(ProgressTest, LabelShowsTheTruncatedFillAsAPercentage) {
    XProgress& p = bar();
    frames(1);
    // Progress is clamped to 0..1 before the label is made: 1.5 fills to 1 and shows "100%", -0.2
    // gives "0%". The percentage is cut, not rounded, so 0.999 (99.9) shows "99%".
    struct Case {
        float progress;
        float fill;
        const char* label;
    } cases[] = {{0.73f, 0.73f, "73%"}, {0.999f, 0.999f, "99%"}, {1, 1, "100%"},
                 {0, 0, "0%"},          {1.5f, 1, "100%"},       {-0.2f, 0, "0%"}};
    for (const Case& c : cases) {
        p.setProgress(c.progress, false);
        EXPECT_FLOAT_EQ(p.getProgress(), c.fill) << c.progress;
        EXPECT_EQ(shown(), c.label) << c.progress;
    }
}

TEST_F(ProgressTest, ASetBeforeTheFirstFrameIsKept) {
    XProgress& p = bar();
    // No frame has run yet, so the set itself has to find "fore" and "title". The first frame
    // afterwards must not put the fill back to its starting 0.
    p.setProgress(0.6f, false);
    EXPECT_FLOAT_EQ(p.getProgress(), 0.6f);
    EXPECT_EQ(shown(), "60%");
    frames(1);
    EXPECT_FLOAT_EQ(fore->fillAmount(), 0.6f);
}

TEST_F(ProgressTest, AnImmediateSetEndsARunningAnimation) {
    XProgress& p = bar();
    frames(1);
    p.setProgress(1, true);
    frames(2);
    p.setProgress(0.1f, false);
    EXPECT_FALSE(p.isAnimating());
    // Eight frames cover the whole second of the earlier animation; had it kept running, the fill
    // would have ended at 1 instead of 0.1.
    frames(8);
    EXPECT_FLOAT_EQ(p.getProgress(), 0.1f);
    EXPECT_EQ(shown(), "10%");
}

TEST_F(ProgressTest, MissingPartsLeaveTheirStepUndone) {
    // No "fore": nothing to fill, nothing shown.
    GameObject& empty = rect("empty", nullptr, {400, 40});
    // The title is there but the bar is not: without a fill to show, the scene's text has to stay.
    Text& t = rect("title", &empty.transform(), {100, 40}).addComponent<Text>();
    t.setText("scene");
    XProgress& none = empty.addComponent<XProgress>();
    frames(1);
    none.setProgress(0.5f, true);
    none.setProgress(0.5f, false);
    frames(2);
    EXPECT_EQ(none.getProgress(), 0);
    EXPECT_FALSE(none.isAnimating());
    EXPECT_EQ(t.text(), "scene");

    // No title: the bar still moves.
    XProgress& untitled = bar(false);
    frames(1);
    untitled.setProgress(0.3f, false);
    EXPECT_FLOAT_EQ(untitled.getProgress(), 0.3f);

    // The bar destroyed mid-animation: the animation has nothing left to drive.
    XProgress& gone = bar();
    frames(1);
    gone.setProgress(1, true);
    frames(1);
    destroyImmediate(fore->gameObject());
    frames(2);
    // One frame took the fill to 0.125, so the label reads "12%" (12.5 cut). With the bar gone
    // progress reads 0, but the label keeps its last text.
    EXPECT_EQ(gone.getProgress(), 0);
    EXPECT_EQ(shown(), "12%");
}

TEST_F(ProgressTest, SceneSetPartsWinOverTheChildren) {
    XProgress& p = bar();
    GameObject& other = rect("other", nullptr, {10, 10});
    Image& own = other.addComponent<Image>();
    own.setFillAmount(0);
    // Set before the first frame, so the search among the children must leave this field alone.
    // The title is still unset and is found as usual.
    p.progressbar = &own;
    frames(1);
    p.setProgress(0.2f, false);
    EXPECT_FLOAT_EQ(own.fillAmount(), 0.2f);
    EXPECT_EQ(fore->fillAmount(), 0);
    EXPECT_EQ(shown(), "20%");
}

class CountDownTest : public test::HintTest {
protected:
    CountDownText& counter(int seconds, bool withText = true) {
        GameObject& go = rect("count", nullptr, {100, 100});
        if (withText) {
            text = &go.addComponent<Text>();
            text->setText("scene");
        }
        auto& c = go.addComponent<CountDownText>();
        c.seconds = seconds;
        c.setCallback([this] {
            ++calls;
            // Copies the label at the moment of the call, which shows whether the text was changed
            // before the callback ran.
            shownAtCall = text ? text->text() : "";
        });
        return c;
    }
    // Runs n frames and lists each new label, marking with "*" the one shown on the frame the
    // callback ran.
    std::vector<std::string> labelsOver(int n) {
        std::vector<std::string> out;
        std::string last = text->text();
        for (int i = 0; i < n; ++i) {
            const int before = calls;
            frames(1);
            // The label is compared before the call count, so a text change and a callback in the
            // same frame are listed in that order. A label that repeats the previous text is not
            // listed.
            if (text->text() != last) out.push_back(last = text->text());
            if (calls != before) out.push_back("*");
        }
        return out;
    }

    Text* text = nullptr;
    int calls = 0;
    std::string shownAtCall;
};

TEST_F(CountDownTest, ThreeSecondsShowThreeTwoOneAndCallBackOnOne) {
    CountDownText& c = counter(3);
    // Seven frames are 0.875 s, just short of the first second.
    frames(7);
    EXPECT_EQ(text->text(), "scene") << "the scene text stays for the first second";
    // 60 frames are 7.5 s, well past a count of three, so a further label or a second callback
    // would appear in the list.
    EXPECT_EQ(labelsOver(60), (std::vector<std::string>{"3", "2", "1", "*"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shownAtCall, "1");
    EXPECT_EQ(c.seconds, 0);

    // Restarting is setting the count and the wait again.
    c.seconds = 2;
    c._waitTime = 1;
    EXPECT_EQ(labelsOver(60), (std::vector<std::string>{"2", "1", "*"}));
    EXPECT_EQ(calls, 2);
}

TEST_F(CountDownTest, EdgeCountsAndMissingParts) {
    // Without a label the count still runs out and calls back.
    CountDownText& unseen = counter(2, false);
    frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(unseen.seconds, 0);

    // A negative count stays idle instead of counting away from its callback.
    calls = 0;
    CountDownText& negative = counter(-2);
    // The first counter, now at 0, is still in the scene during these frames, so the zero calls
    // also show that a finished count does not call back again.
    frames(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(negative.seconds, -2);
    EXPECT_EQ(text->text(), "scene");
}

TEST_F(CountDownTest, TheCallbackMayDestroyTheCounter) {
    CountDownText& c = counter(1);
    // The Ref turns empty when the object dies, so the lambda can test it. The counter is
    // destroyed while its own callback is still running, and must not touch its members after the
    // call returns.
    Ref<GameObject> go(&c.gameObject());
    c.setCallback([this, go] {
        ++calls;
        if (go) destroyImmediate(*go.get());
    });
    frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(go);
}

} // namespace
