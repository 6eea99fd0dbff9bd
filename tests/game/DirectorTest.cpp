/*
 * Plays the whole game scene through VexlornMain: start-up, purchases, winning, restarting,
 * tapping and the debug panel. Each test waits until the SDK is ready and the director reaches
 * mode 2, then clicks buttons or changes stored values and steps frames. Results are read from
 * three places: the scene objects, the values in GlobalData and the events sent to the SDK. Many
 * actions take effect on a later tick, so the number of frames between an action and its check is
 * part of what is tested.
 */
#include "../platform/prefs/PrefsTestSupport.h"
#include "GameFixture.h"

#include "data/GlobalData.h"
#include "game/Bee.h"
#include "game/VexlornMain.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

#include <sqlite3.h>

using namespace vx;

namespace {

// The game scene with the publisher SDK ready after 0.5 s.
class DirectorTest : public test::GameTest {
protected:
    // The store is in memory unless a derived fixture passes options for a file.
    explicit DirectorTest(const PrefsOptions& o = inMemory()) : GameTest(o) {}
    // The SDK service is added before the scene is loaded, because the scene's start-up waits for
    // it.
    void SetUp() override {
        sdk = &engine->addService(std::make_unique<PublisherSdk>());
        ASSERT_TRUE(Resources::of(*engine).changeScene("scenes/game"));
        main = VexlornMain::getInstance();
        ASSERT_NE(main, nullptr);
    }
    // Steps until the director reaches mode 2. At 60 frames a second the SDK's 0.5 s take 30
    // frames, and 40 leave some room. A failed assertion here ends this helper but not the test
    // that called it.
    void ready() {
        for (int i = 0; i < 40 && main->mode() != 2; ++i)
            engine->frame();
        ASSERT_EQ(main->mode(), 2);
    }
    GameObject& child(const char* path) {
        Transform* t = main->transform().find(path);
        EXPECT_NE(t, nullptr) << path;
        return t->gameObject();
    }
    bool active(const char* path) { return child(path).activeSelf(); }
    // Finds the price text of a shop button, for example buttons/btn_bee/coins/title.
    Text& label(const char* shop) {
        return *child((std::string("buttons/") + shop + "/coins/title").c_str())
                    .getComponent<Text>();
    }
    // Calls the click handler directly, so neither the pointer nor anything covering the button
    // plays a part.
    void click(const char* path) { main->onBtnClicked(&child(path)); }
    // Gives -1 when no level has been built, to tell that from a level without bees.
    int bees() { return main->beesParent() ? main->beesParent()->childCount() : -1; }
    // A hole counts as open when its object is active; closed ones are still children of "holes".
    int openHoles() {
        int n = 0;
        for (Transform* h : main->nest()->transform().find("holes")->children())
            n += h->gameObject().activeSelf();
        return n;
    }
    // Shortens each logged event to its name, followed by the level if it has one.
    std::vector<std::string> sdkEvents() {
        std::vector<std::string> out;
        for (const auto& line : sdk->events()) {
            // Skips the 9 characters of the key, its colon and the opening quote, then reads up to
            // the closing quote. The level below is found the same way, 8 characters on and up to
            // the next comma, which gives for instance "level_started 0".
            auto at = line.find("\"event\":\"") + 9;
            std::string e = line.substr(at, line.find('"', at) - at);
            if (auto l = line.find("\"level\":"); l != std::string::npos) {
                e += ' ';
                e += line.substr(l + 8, line.find(',', l) - l - 8);
            }
            out.push_back(e);
        }
        return out;
    }

    PublisherSdk* sdk = nullptr;
    VexlornMain* main = nullptr;
};

TEST_F(DirectorTest, NothingIsBuiltBeforeTheSdkIsReadyButPricesRefresh) {
    // 10 frames are a sixth of a second, well before the SDK is ready.
    engine->runFrames(10);
    EXPECT_EQ(main->mode(), 0);
    EXPECT_EQ(main->beesParent(), nullptr);
    EXPECT_TRUE(active("loading"));
    EXPECT_TRUE(active("normal"));
    EXPECT_EQ(label("btn_bee").text(), "1");
    ready();
    // A new game starts with one bee, one flower and one open hole, although nothing has been
    // bought.
    EXPECT_EQ(bees(), 1);
    EXPECT_EQ(main->ground()->getFlowerCount(), 1);
    EXPECT_EQ(openHoles(), 1);
    EXPECT_FALSE(active("normal"));
    // The overlay fades out and goes.
    engine->runFrames(60);
    EXPECT_FALSE(active("loading"));
    for (const char* shop : {"btn_bee", "btn_nest", "btn_flower"}) {
        // One of each is owned, so the next costs 2; without coins the price is shown in red.
        EXPECT_EQ(label(shop).text(), "2") << shop;
        EXPECT_TRUE(label(shop).color() == Color::red()) << shop;
    }
    EXPECT_EQ(sdkEvents(), (std::vector<std::string>{"initialize", "ready", "level_started 0"}));
}

TEST_F(DirectorTest, PurchasesSpendThePriceOrChangeNothing) {
    ready();
    // Exactly the price of the second bee, so the purchase must succeed and leave 0.
    GlobalData::setInt("coins", 2);
    click("buttons/btn_bee");
    EXPECT_EQ(bees(), 2);
    EXPECT_EQ(GlobalData::intByKey("coins", -1), 0);
    EXPECT_EQ(label("btn_bee").text(), "3");
    EXPECT_TRUE(label("btn_bee").color() == Color::red());

    // One coin is less than any of the three prices, now 3, 2 and 2.
    GlobalData::setInt("coins", 1);
    for (const char* b : {"buttons/btn_bee", "buttons/btn_nest", "buttons/btn_flower"})
        click(b);
    EXPECT_EQ(GlobalData::intByKey("coins", -1), 1);
    EXPECT_EQ(bees(), 2);
    EXPECT_EQ(openHoles(), 1);

    // A full hive still takes the coins and raises the price.
    GlobalData::setInt("coins", 100000);
    const int holes = main->nest()->transform().find("holes")->childCount();
    // Goes past the last hole on purpose. The count starts at 1, so holes + 2 purchases bring it
    // to holes + 3 and the next price to holes + 4.
    for (int i = 0; i < holes + 2; ++i)
        click("buttons/btn_nest");
    EXPECT_EQ(openHoles(), holes);
    EXPECT_EQ(GlobalData::intByKey("hive_level", 0), holes + 3);
    EXPECT_EQ(label("btn_nest").text(), std::to_string(holes + 4));

    // At 100 flowers the flower button takes nothing.
    GlobalData::setInt("coins", 1000000);
    // Flowers 2 to 100 cost 2 to 100 coins, 5049 together, so the coins can't run out and leave
    // this loop spinning.
    while (main->ground()->getFlowerCount() < 100)
        click("buttons/btn_flower");
    int coins = GlobalData::intByKey("coins", 0);
    click("buttons/btn_flower");
    EXPECT_EQ(GlobalData::intByKey("coins", 0), coins);
    EXPECT_EQ(main->ground()->getFlowerCount(), 100);
}

TEST_F(DirectorTest, The150thBeeWinsOnTheNextTickAndResetsOnTheOneAfter) {
    ready();
    // Bees 2 to 150 cost 11,324 coins in all, far less than this.
    GlobalData::setInt("coins", 1000000);
    // Set to show that the win resets the counts of the level but keeps this one.
    GlobalData::setInt("item_cost_level", 4);
    while (bees() < 150)
        click("buttons/btn_bee");
    // The purchase itself does not end the level; the director notices the count on its next tick,
    // and the tick after that does the reset and shows the panel.
    EXPECT_EQ(main->mode(), 2);
    engine->frame();
    EXPECT_EQ(main->mode(), 3);
    EXPECT_FALSE(active("success"));
    engine->frame();
    EXPECT_EQ(main->mode(), -3);
    EXPECT_TRUE(active("success"));
    EXPECT_EQ(GlobalData::intByKey("current_level", 0), 1);
    for (const char* key : {"bee_level", "hive_level", "flower_level", "coins", "level_first_run"})
        EXPECT_EQ(GlobalData::intByKey(key, -1), 0) << key;
    EXPECT_EQ(GlobalData::intByKey("item_cost_level", 0), 4);
    EXPECT_EQ(sdkEvents().back(), "level_completed 0");

    click("success/btn_next");
    // The click only asks for the next level, and the following tick builds it.
    engine->frame();
    EXPECT_EQ(main->mode(), 2);
    EXPECT_EQ(main->level(), 1);
    EXPECT_EQ(bees(), 1);
    EXPECT_EQ(openHoles(), 1);
    EXPECT_EQ(main->ground()->getFlowerCount(), 1);
    // The stored index counts from 0 and the label from 1.
    EXPECT_EQ(main->levelLabel->text(), "Level 2");
    EXPECT_EQ(sdkEvents().back(), "level_started 1");
}

struct StoreFolder {
    test::TempDir dir;
    PrefsOptions options() const {
        PrefsOptions o;
        o.file = dir / "prefs.sqlite";
        return o;
    }
};

// The same game over a store file; the folder comes first, so it outlives the store.
class DirectorOnFileTest : protected StoreFolder, public DirectorTest {
protected:
    // StoreFolder is the first base, so its folder exists by the time options() is called for the
    // other one.
    DirectorOnFileTest() : DirectorTest(options()) {}
    const std::filesystem::path file = options().file;
};

TEST_F(DirectorOnFileTest, AWinTheFileRefusesHalfwayLeavesTheLevelWithItsHive) {
    ready();
    GlobalData::setInt("coins", 1000000);
    while (bees() < 150)
        click("buttons/btn_bee");
    const char* keys[] = {"current_level", "bee_level", "hive_level",
                          "flower_level",  "coins",     "level_first_run"};
    // The values just before the win, which the failed reset must leave in place.
    std::vector<int> before;
    for (const char* key : keys)
        before.push_back(GlobalData::intByKey(key, -1));

    // Another connection makes the file refuse the coins' reset, after the level's advance.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER keep_coins BEFORE UPDATE ON prefs "
                           "WHEN NEW.key = 'coins' BEGIN SELECT RAISE(ABORT, 'kept'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The trigger is part of the database file, so it stays in force after this connection closes.
    sqlite3_close(db);

    // The first tick notices the win and the second tries the reset.
    engine->frame();
    engine->frame();
    EXPECT_TRUE(active("success"));
    // A second store reads the file afresh, so the check covers what is on disk as well as what
    // the running game sees. The level's advance must be undone along with the refused coins.
    PrefsStore reopened(options());
    for (size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(GlobalData::intByKey(keys[i], -1), before[i]) << keys[i];
        EXPECT_EQ(reopened.getInt(keys[i], -1), before[i]) << keys[i];
    }
}

TEST_F(DirectorTest, LevelIndexPicksTemplatesAndTheLabel) {
    // Stored before the level is built, as the build picks its templates by this index.
    GlobalData::setInt("current_level", 7);
    ready();
    EXPECT_EQ(main->levelLabel->text(), "Level 8");
    // 7 mod 3 = 1: the single-slope level has five rows of holes.
    EXPECT_EQ(main->nest()->height, 5);
    EXPECT_EQ(main->beesParent()->getChild(0)->gameObject().name(), "bee_1");
}

TEST_F(DirectorTest, RestartRebuildsTheBoughtCountsAndKeepsTheCoins) {
    ready();
    // Changing the stored counts does not touch the scene; the restart has to build from them.
    for (auto [key, v] :
         {std::pair{"bee_level", 20}, {"flower_level", 5}, {"hive_level", 3}, {"coins", 77}})
        GlobalData::setInt(key, v);
    click("set_panel/btn_restart"); // the settings panel's restart goes through its callback
    engine->frame();
    EXPECT_EQ(bees(), 20);
    EXPECT_EQ(main->ground()->getFlowerCount(), 5);
    EXPECT_EQ(openHoles(), 3);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 77);
}

TEST_F(DirectorTest, TapsOnThePlayfieldBoostAndTapsOnButtonsDoNot) {
    ready();
    // Gives the loading overlay time to fade out and go before the taps.
    engine->runFrames(60);
    auto& feed = engine->input().feed();
    // Press and release each get a frame of their own, so the game sees both. The release frame is
    // also the first tick after the tap, which is why the count below starts at 1.
    auto tap = [&](Vector2 p) {
        feed.setPointer(p);
        feed.pressButton(0);
        engine->frame();
        feed.releaseButton(0);
        engine->frame();
    };
    tap({540, 190}); // the hole button, bottom centre
    EXPECT_FALSE(main->isSpeed());
    tap({540, 1100});
    EXPECT_TRUE(main->isSpeed());
    // The 2 s timer counts down from the tick after the tap; the tick that finds it at 0 ends
    // the boost (float steps of 1/60 may leave a sliver for one more tick).
    int ticks = 1;
    // The limit of 200 only keeps a boost that never ends from hanging the test.
    while (main->isSpeed() && ticks < 200) {
        engine->frame();
        ++ticks;
    }
    // 2 s are 120 steps of 1/60, so tick 121 finds the timer at 0, or tick 122 if rounding left a
    // remainder.
    EXPECT_GE(ticks, 121);
    EXPECT_LE(ticks, 122);
    // Every bee's current flight is rescaled to speed 3.
    Bee* bee = main->beesParent()->getChild(0)->gameObject().getComponent<Bee>();
    // A flight lasts its whole distance divided by the speed, measured from where it started and
    // not from where the bee is now.
    EXPECT_NEAR(bee->duration(), (bee->targetPosition() - bee->flightStart()).magnitude() / 3,
                1e-4f);
}

TEST_F(DirectorTest, DebugFieldsTakeOnlyWholeNumbers) {
    ready();
    click("btn_debug");
    EXPECT_TRUE(active("debug_pannel"));
    auto& field = *child("debug_pannel/row_coins/edtbox").getComponent<InputField>();
    // These include a number with trailing letters, one too large for a 32-bit int and a fraction;
    // none may be taken in part.
    for (const char* bad : {"abc", "", "12abc", "99999999999", "1.5"}) {
        field.setText(bad);
        click("debug_pannel/row_coins/btn_set_coins");
        // No coins have been stored so far, so a missing key proves that nothing was written.
        EXPECT_FALSE(GlobalData::hasKey("coins")) << bad;
    }
    field.setText("500");
    click("debug_pannel/row_coins/btn_set_coins");
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 500);
    auto& level = *child("debug_pannel/row_level/edtbox").getComponent<InputField>();
    level.setText("abc");
    click("debug_pannel/row_level/btn_go");
    // Text that is no number leaves the running level alone, while a valid one asks for a rebuild
    // through mode 1, done on the next frame.
    EXPECT_EQ(main->mode(), 2);
    level.setText("4");
    click("debug_pannel/row_level/btn_go");
    EXPECT_EQ(main->mode(), 1);
    engine->frame();
    EXPECT_EQ(main->levelLabel->text(), "Level 5");
}

TEST_F(DirectorTest, AMissingTemplateLeavesTheBuildUndone) {
    // With five levels, 4 mod 5 picks template 4; with three it would have wrapped round to 1.
    main->levelCount = 5; // level 4 has no template
    GlobalData::setInt("current_level", 4);
    ready();
    EXPECT_EQ(main->beesParent(), nullptr);
    EXPECT_EQ(main->nest(), nullptr);
    engine->runFrames(10);
    // The flow still reaches mode 2 and stays there, although there is no level to play.
    EXPECT_EQ(main->mode(), 2);
}

TEST_F(DirectorTest, AMissingChildOrComponentLeavesThatStepUndone) {
    // No "level_parent" under the world: nothing is built, the flow goes on.
    destroyImmediate(main->world->find("level_parent")->gameObject());
    ready();
    EXPECT_EQ(main->beesParent(), nullptr);
    // Enough coins that the purchases go ahead with no level to put anything into.
    GlobalData::setInt("coins", 10);
    click("buttons/btn_bee");
    click("buttons/btn_nest");
    click("buttons/btn_flower");
    engine->runFrames(5);
    EXPECT_EQ(main->mode(), 2);

    // A level whose hive lost its component: buying a hole opens nothing and breaks nothing.
    scene().createObject("level_parent", main->world.get());
    // The parent object is back, so this restart can build a level.
    click("failed/btn_restart");
    engine->frame();
    ASSERT_NE(main->nest(), nullptr);
    // Removes just the component; the hive's object stays in the scene.
    destroyImmediate(*main->nest());
    GlobalData::setInt("coins", 10);
    click("buttons/btn_nest");
    // The purchase is still booked: the third hole costs 3, which leaves 7 of the 10 coins.
    EXPECT_EQ(GlobalData::intByKey("hive_level", 0), 3);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 7);
    engine->runFrames(5);
    EXPECT_EQ(main->mode(), 2);
}

} // namespace
