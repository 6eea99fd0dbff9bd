/*
 * Steps the level director through start, win, next level and loss, with empty panels and one
 * label as its screen. A test requests a mode, runs a frame to have it handled, then reads the
 * mode, the panels and the stored level.
 */
#include "GameFixture.h"

#include "data/GlobalData.h"
#include "game/XXXMain.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/ui/Text.h"

using namespace vx;

namespace {

class XXXMainTest : public test::GameTest {
protected:
    void SetUp() override {
        GameObject& d = make("director", nullptr, true);
        for (const char* p : {"normal", "success", "failed"})
            make(p, &d.transform(), true);
        GameObject& label = make("label", &d.transform(), true);
        director = &d.addComponent<XXXMain>();
        director->levelLabel = &label.addComponent<Text>();
    }
    bool on(const char* p) { return director->transform().find(p)->gameObject().activeSelf(); }
    XXXMain* director = nullptr;
};

TEST_F(XXXMainTest, EveryStartBeginsAtTheFirstLevelAndWinsAdvanceIt) {
    // A stored level is overwritten on the first frame, so 5 becomes 0, shown to the player as
    // "Level 1".
    GlobalData::setInt("current_level", 5);
    engine->frame();
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_EQ(director->mode(), 2);
    EXPECT_EQ(director->levelLabel->text(), "Level 1");
    EXPECT_FALSE(on("normal"));

    director->setMode(3);
    engine->frame();
    // A handled request is left negated, 3 becoming -3, which keeps the win from being counted
    // again on later frames.
    EXPECT_EQ(director->mode(), -3);
    EXPECT_TRUE(on("success"));
    EXPECT_EQ(GlobalData::intByKey("current_level", 0), 1);
    // No resets and no publisher notifications in this director.
    GlobalData::setInt("coins", 9);
    director->onBtnClicked(&director->transform().find("success")->gameObject());
    EXPECT_EQ(director->mode(), -3); // "success" is not a button name
    // Buttons are told apart by object name alone, so a bare object will do.
    GameObject& next = make("btn_next");
    director->onBtnClicked(&next);
    engine->frame();
    EXPECT_EQ(director->mode(), 2);
    EXPECT_EQ(director->levelLabel->text(), "Level 2");
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 9);
    EXPECT_EQ(engine->service<PublisherSdk>(), nullptr);

    director->setMode(4);
    engine->frame();
    EXPECT_TRUE(on("failed"));
    engine->runFrames(5);
    EXPECT_EQ(director->mode(), -4);
}

} // namespace
