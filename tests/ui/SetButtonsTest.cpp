/*
 * Tests the settings panel, whose gear button folds three other buttons in and out, and the stored
 * switches behind its sound and vibration buttons. The fixture builds the button tree by name and
 * records the names the panel reports. The first frame starts the panel and puts the stored values
 * on the "yes" and "no" marks; after that the tests call the click handler directly. The last test
 * checks that Utils obeys the same switches when playing sounds and vibrating.
 */
#include "UiKitFixture.h"

#include "data/GlobalData.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/RecordingHapticsBackend.h"
#include "platform/ui/Canvas.h"
#include "tween/Actions.h"
#include "ui/SetButtons.h"
#include "util/Utils.h"

using namespace vx;

namespace {

class SetButtonsTest : public test::UiKitTest {
protected:
    void SetUp() override {
        GameObject& canvas = make("Canvas", nullptr, true);
        canvas.addComponent<Canvas>();
        canvas.addComponent<AudioSource>().playOnAwake = false;
        GameObject& p = make("panel", &canvas.transform(), true);
        // The names are part of the contract: clicks are told apart by them, and the tests look up
        // "yes" and "no" by path beneath them.
        for (const char* name : {"btn_sound", "btn_shake", "btn_restart"}) {
            GameObject& b = make(name, &p.transform(), true);
            auto& a = b.addComponent<Actions>();
            a.type = Actions::enType::ScaleTo;
            a.scaleFrom = Vector3::one();
            // As set up, the tween shrinks the button to nothing in x and y. An opened button must
            // end at the other end, at full scale.
            a.scaleTo = {0, 0, 1};
            make("yes", &b.transform(), true);
            make("no", &b.transform(), true);
        }
        GameObject& gear = make("btn_set", &p.transform(), true);
        make("pause", &gear.transform(), true);
        make("set", &gear.transform(), true);
        panel = &p.addComponent<SetButtons>();
        panel->setCallback([this](const std::string& n) { names.push_back(n); });
    }
    GameObject& btn(const char* name) { return panel->transform().find(name)->gameObject(); }
    bool on(const char* path) { return panel->transform().find(path)->gameObject().activeSelf(); }

    SetButtons* panel = nullptr;
    std::vector<std::string> names;
};

TEST_F(SetButtonsTest, StartsFoldedWithTheStoredSwitches) {
    // Stored before the first frame, because that frame sets the marks. A value of 2 shows "no"
    // for vibration, while the unset sound switch shows "yes".
    GlobalData::setInt("phone_vibrate", 2);
    engine->frame();
    EXPECT_FALSE(on("btn_sound"));
    EXPECT_TRUE(on("btn_sound/yes"));
    EXPECT_FALSE(on("btn_shake/yes"));
    EXPECT_TRUE(on("btn_shake/no"));
    EXPECT_TRUE(on("btn_set/set"));
    EXPECT_FALSE(on("btn_set/pause"));
}

TEST_F(SetButtonsTest, SwitchesToggleBetweenZeroAndOne) {
    engine->frame();
    struct Case {
        const char* button;
        const char* key;
        int start;
        int first;
        int second;
    } cases[] = {{"btn_sound", "play_sound", -1, 1, 0}, {"btn_shake", "phone_vibrate", 2, 1, 0}};
    for (const auto& c : cases) {
        // A start of -1 leaves the key unset. Both an unset key and a 2 become 1 on the first
        // click, and a 1 becomes 0 on the second.
        if (c.start >= 0) GlobalData::setInt(c.key, c.start);
        panel->onBtnClicked(&btn(c.button));
        EXPECT_EQ(GlobalData::intByKey(c.key, -1), c.first) << c.button;
        panel->onBtnClicked(&btn(c.button));
        EXPECT_EQ(GlobalData::intByKey(c.key, -1), c.second) << c.button;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"btn_sound", "btn_sound", "btn_shake", "btn_shake"}));
}

TEST_F(SetButtonsTest, GearFansOutInOrderAndBack) {
    engine->frame();
    panel->onBtnClicked(&btn("btn_set"));
    EXPECT_TRUE(panel->isSetButtonShown());
    std::vector<std::string> order;
    // Notes each button when it is first seen active and stops once three are found, or after 30
    // frames. Buttons appearing in the same frame would be noted in the order of the inner list.
    for (int f = 0; f < 30 && order.size() < 3; ++f) {
        engine->frame();
        for (const char* n : {"btn_sound", "btn_shake", "btn_restart"})
            if (on(n) && std::find(order.begin(), order.end(), n) == order.end())
                order.push_back(n);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"btn_sound", "btn_shake", "btn_restart"}));
    // Gives the last button time to finish growing before its scale is compared.
    engine->runSeconds(0.3);
    EXPECT_TRUE(btn("btn_restart").transform().localScale() == Vector3::one());
    panel->onBtnClicked(&btn("btn_set"));
    engine->runSeconds(0.5);
    for (const char* n : {"btn_sound", "btn_shake", "btn_restart"})
        EXPECT_FALSE(on(n)) << n;
}

TEST_F(SetButtonsTest, RestartClosesAtOnceAndIsPassedOn) {
    engine->frame();
    panel->showSetButtons(true, false);
    panel->onBtnClicked(&btn("btn_restart"));
    // No frame runs after the click, so the closing must take effect within the click handler
    // instead of waiting for a tween.
    EXPECT_FALSE(on("btn_sound"));
    EXPECT_EQ(names, std::vector<std::string>{"btn_restart"});
}

TEST_F(SetButtonsTest, SoundAndVibrationObeyTheSwitches) {
    engine->frame();
    auto* rec = AudioService::of(*engine).recording();
    ASSERT_NE(rec, nullptr);
    Utils::playAudio("sounds/click");
    Utils::playAudio("sounds/none");
    // One play for two requests: "sounds/none" records nothing. Once play_sound is 1 the count
    // stays at one, so 1 means off and an unset key means on.
    EXPECT_EQ(rec->plays().size(), 1u);
    GlobalData::setInt("play_sound", 1);
    Utils::playAudio("sounds/click");
    EXPECT_EQ(rec->plays().size(), 1u);

    auto* haptics = Haptics::of(*engine).recording();
    ASSERT_NE(haptics, nullptr);
    Utils::vibrate(0);
    Utils::vibrate(2);
    Utils::vibrate(3);
    GlobalData::setInt("phone_vibrate", 1);
    Utils::vibrate(1);
    // Strength 0 records a light impact and 2 a heavy one, while 3 records nothing. The later call
    // with 1 is silenced by the switch.
    ASSERT_EQ(haptics->records().size(), 2u);
    EXPECT_EQ(haptics->records()[0].impact, HapticImpact::Light);
    EXPECT_EQ(haptics->records()[1].impact, HapticImpact::Heavy);
}

} // namespace
