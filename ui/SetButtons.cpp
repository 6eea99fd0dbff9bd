/*
 * Opens and closes a row of option buttons behind a gear and flips two stored switches. Clicks
 * arrive in onBtnClicked, which changes the panel or the stored value first and then passes the
 * name on. The switch pictures are redrawn from GlobalData, so no copy of the settings is held
 * here.
 */
#include "ui/SetButtons.h"

#include "data/GlobalData.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "tween/Actions.h"
#include "util/Utils.h"

namespace vx {

VX_COMPONENT(SetButtons) {
    t.message("onBtnClicked", &SetButtons::onBtnClicked);
}

namespace {
constexpr const char* OptionButtons[] = {"btn_sound", "btn_shake", "btn_restart"};

void setChildActive(Transform* parent, const char* name, bool active) {
    if (Transform* t = parent ? parent->find(name) : nullptr) t->gameObject().setActive(active);
}

// 0 and 1 are the only values the panel writes; anything but 1 flips to 1.
void toggleSwitch(std::string_view key) {
    GlobalData::setInt(key, GlobalData::intByKey(key, 0) == 1 ? 0 : 1);
}
} // namespace

void SetButtons::onStart() {
    showSetButtons(false, false);
    updateSetButtons();
    showPauseButton(false);
}

// The flag changes at once, ahead of the animation, so another click on the gear while buttons
// still move asks for the opposite state.
void SetButtons::showSetButtons(bool show, bool animated) {
    _isSetButtonShown = show;
    for (int i = 0; i < 3; ++i) {
        Transform* t = transform().find(OptionButtons[i]);
        if (!t) continue;
        GameObject& btn = t->gameObject();
        if (!animated) {
            btn.setActive(show);
            continue;
        }
        Actions* tween = btn.getComponent<Actions>();
        if (tween) tween->duration = 0.1f;
        // Opening starts the buttons after 0, 0.05 and 0.1 seconds in array order; closing turns
        // the order round, so the last one leaves first.
        const int k = show ? i : 2 - i;
        Ref<GameObject> target(btn);
        Utils::runDelay(
            *this,
            [target, show] {
                GameObject* b = target.get();
                if (!b) return;
                b->setActive(true);
                Actions* a = b->getComponent<Actions>();
                if (!a) {
                    b->setActive(show);
                    return;
                }
                // The button is active while its action runs, in both directions; a closing one is
                // switched off only when the action reports its end.
                a->runAction(show, [target, show](Actions&) {
                    if (GameObject* o = target.get()) o->setActive(show);
                });
            },
            k * 0.05f, true);
    }
}

void SetButtons::updateSetButtons() {
    // A stored 0 means on and shows "yes". A key that was never written also reads as 0, so both
    // switches start on.
    updateOptionButton("btn_shake", GlobalData::intByKey(GlobalData::KEY_PHONE_VIBRATE, 0) == 0);
    updateOptionButton("btn_sound", GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 0);
}

void SetButtons::updateOptionButton(const char* btn, bool check) {
    Transform* t = transform().find(btn);
    setChildActive(t, "yes", check);
    setChildActive(t, "no", !check);
}

void SetButtons::showPauseButton(bool show) {
    Transform* gear = transform().find("btn_set");
    setChildActive(gear, "pause", show);
    setChildActive(gear, "set", !show);
    showSetButtons(false, false);
}

void SetButtons::onBtnClicked(GameObject* btn) {
    if (!btn) return;
    const std::string name = btn->name();
    if (name == "btn_restart") {
        showSetButtons(false, false);
    } else if (name == "btn_set") {
        showSetButtons(!_isSetButtonShown, true);
    } else if (name == "btn_shake") {
        toggleSwitch(GlobalData::KEY_PHONE_VIBRATE);
        updateSetButtons();
    } else if (name == "btn_sound") {
        toggleSwitch(GlobalData::KEY_PLAY_SOUND);
        updateSetButtons();
    }
    // Comes last, so the callback reads the switch value after the flip. Names not handled above
    // are passed on too.
    if (_callback) _callback(name);
}

} // namespace vx
