/*
 * Runs a pared-down level loop that keeps a level number and switches panels but builds no level.
 * Play, restart and next set _mode, and tick acts on it: 1 reads the stored level and enters 2,
 * while 3 and 4 show their panel and rest at -3 and -4. The stored number reaches _level only in
 * initLevel, so a change to the store shows on the label after the next pass through state 1.
 */
#include "game/XXXMain.h"
#include "game/DebugField.h"

#include "camera/FollowCamera.h"
#include "data/GlobalData.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"
#include "ui/SetButtons.h"

namespace vx {

VX_COMPONENT(XXXMain) {
    t.field("world", &XXXMain::world);
    t.field("levelLabel", &XXXMain::levelLabel);
    t.field("followCamera", &XXXMain::followCamera);
    t.field("levelCount", &XXXMain::levelCount);
    t.message("onBtnClicked", &XXXMain::onBtnClicked);
}

namespace {
void setChildActive(Transform& parent, const char* name, bool active) {
    if (Transform* t = parent.find(name)) t->gameObject().setActive(active);
}
} // namespace

void XXXMain::onStart() {
    engine().time().setTargetFrameRate(60);
    // Each start goes back to level 0, whatever was stored before.
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 0);
    if (auto* panel = gameObject().getComponentInChildren<SetButtons>(true)) {
        Ref<XXXMain> self(this);
        panel->setCallback([self](const std::string& name) {
            if (XXXMain* m = self.get(); m && name == "btn_restart") m->_mode = 1;
        });
    }
    _mode = 1;
    // Ticking at once puts the level label up within onStart, not a frame later.
    tick();
}

void XXXMain::onUpdate() {
    tick();
}

void XXXMain::tick() {
    switch (_mode) {
    case 1:
        initLevel();
        _mode = 2;
        updateUI();
        break;
    case 3:
        // Set before updateUI, which shows "success" at -3; as no case matches -3, the level is
        // advanced once.
        _mode = -3;
        updateUI();
        GlobalData::addValue(GlobalData::KEY_CURRENT_LEVEL, 1);
        break;
    case 4:
        _mode = -4;
        updateUI();
        break;
    default:
        break;
    }
}

void XXXMain::initLevel() {
    _level = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
    updateUI();
}

void XXXMain::updateUI() {
    // _level counts from 0, so the first level reads "Level 1".
    if (Text* label = levelLabel.get()) label->setText("Level " + std::to_string(_level + 1));
    setChildActive(transform(), "normal", _mode == 0);
    setChildActive(transform(), "success", _mode == -3);
    setChildActive(transform(), "failed", _mode == -4);
}

void XXXMain::onBtnClicked(GameObject* btn) {
    if (!btn) return;
    const std::string& name = btn->name();
    int v = 0;
    if (name == "btn_play" || name == "btn_restart" || name == "btn_next") {
        _mode = 1;
    } else if (name == "btn_debug") {
        if (Transform* panel = transform().find("debug_pannel"))
            panel->gameObject().setActive(!panel->gameObject().activeSelf());
    } else if (name == "btn_go") {
        if (readDebugField(btn, v)) {
            GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, v);
            _mode = 1;
        }
    } else if (name == "btn_set_coins") {
        if (readDebugField(btn, v)) GlobalData::setInt(GlobalData::KEY_COINS, v);
    }
}

} // namespace vx
