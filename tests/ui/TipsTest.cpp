/*
 * Drives the tips and the seal made by Utils through the engine's clock: a test creates one, steps
 * time with runSeconds and checks where it is, what it says and whether it still exists. SetUp
 * adds the canvas first; the screen tips and the seal land under it, while the world tip has no
 * parent. Tips timed to their end are held in a Ref, which reads false once the object is
 * destroyed.
 */
#include "UiKitFixture.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "util/Utils.h"

using namespace vx;

namespace {

class TipsTest : public test::UiKitTest {
protected:
    void SetUp() override {
        canvas = &make("Canvas", nullptr, true);
        canvas->addComponent<Canvas>();
    }
    Text* title(GameObject* tip) {
        return tip->transform().find("title")->gameObject().getComponent<Text>();
    }
    GameObject* canvas = nullptr;
};

TEST_F(TipsTest, DefaultTipWaitsRisesAndGoes) {
    Ref<GameObject> tip(Utils::tipText("hello"));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->transform().parent(), &canvas->transform());
    EXPECT_TRUE(tip->transform().localPosition() == Vector3(0, 200, 0));
    EXPECT_TRUE(tip->transform().localScale() == Vector3(1.5f, 1.5f, 1));
    // With the default times the tip still rests at 200 after 1 s, is 50 higher at 1.5 s and is
    // gone by 2.1 s.
    engine->runSeconds(1.0);
    EXPECT_NEAR(tip->transform().localPosition().y, 200, 2);
    engine->runSeconds(0.5);
    EXPECT_NEAR(tip->transform().localPosition().y, 250, 3);
    engine->runSeconds(0.6);
    EXPECT_FALSE(tip);
    EXPECT_EQ(canvas->transform().childCount(), 0);
}

TEST_F(TipsTest, DownTipSinksAndTheCallbackRunsAtTheEnd) {
    int done = 0;
    Ref<GameObject> tip(Utils::tipText("x", 1, 0, "", 0, 0, true, [&] { ++done; }));
    engine->runSeconds(0.9);
    EXPECT_LT(tip->transform().localPosition().y, 200);
    engine->runSeconds(0.3);
    EXPECT_FALSE(tip);
    EXPECT_EQ(done, 1);
}

TEST_F(TipsTest, OnlySixDigitColoursRecolourTheTitle) {
    struct Case {
        const char* hex;
        bool red;
    } cases[] = {{"FF0000", true}, {"#FF0000", false}, {"FF0000FF", false}, {"", false}};
    for (const auto& c : cases) {
        GameObject* tip = Utils::tipText("c", 1, 0, c.hex);
        EXPECT_EQ(title(tip)->color() == Color::red(), c.red) << c.hex;
    }
}

TEST_F(TipsTest, WorldTipRisesOneUnitInTheWorld) {
    Ref<GameObject> tip(Utils::tipTextInWorldSpace({1, 2, 3}, "w", 1, 0));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->transform().parent(), nullptr);
    // Halfway through its 1 s the tip has covered half of its one unit: 2 + 0.5 = 2.5.
    engine->runSeconds(0.5);
    Vector3 p = tip->transform().position();
    EXPECT_NEAR(p.y, 2.5f, 0.05f);
    EXPECT_NEAR(p.x, 1, 1e-4f);
    EXPECT_NEAR(p.z, 3, 1e-4f);
    engine->runSeconds(0.6);
    EXPECT_FALSE(tip);
}

TEST_F(TipsTest, ANumberKeyFreesItselfWhenItsTipGoesAnotherWay) {
    GameObject* tip = Utils::showTipNumber("k", 5, 1, 0, false, "", 0, 0);
    // Ends the first tip before its time is up. The key must be free afterwards: the second call
    // yields a tip reading "+1", with nothing carried over from the 5.
    destroyImmediate(*tip);
    GameObject* again = Utils::showTipNumber("k", 1, 1, 0, false, "", 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(title(again)->text(), "+1");
}

TEST_F(TipsTest, SealStaysThenGoes) {
    // 0.25 and 0.5 add up to 0.75 s, so the seal is still there at 0.5 s and gone at 0.9 s.
    Utils::showSealText("WOW", 0.25f, 0.5f, 12, -100);
    ASSERT_EQ(canvas->transform().childCount(), 1);
    Transform* seal = canvas->transform().getChild(0);
    EXPECT_NEAR(seal->localEulerAngles().z, 12, 1e-3f);
    EXPECT_EQ(seal->gameObject().getComponent<Text>()->text(), "WOW");
    engine->runSeconds(0.5);
    EXPECT_EQ(canvas->transform().childCount(), 1);
    engine->runSeconds(0.4);
    EXPECT_EQ(canvas->transform().childCount(), 0);
}

} // namespace
