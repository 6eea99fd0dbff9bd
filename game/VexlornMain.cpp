/*
 * Runs a level as a state machine that tick advances: state 1 builds the level, 2 is play, 3 and 4
 * report a win or a loss and then rest at -3 and -4. Buttons ask for a rebuild by setting state 1,
 * which the next tick carries out. The preferences store holds the level number and the purchase
 * counts, so initLevel can rebuild the same hive on a restart, while a win clears the counts for
 * the next level. References to parts of the level are looked up again on each build.
 */
#include "game/VexlornMain.h"
#include "game/DebugField.h"

#include "camera/FollowCamera.h"
#include "data/GlobalData.h"
#include "game/Bee.h"
#include "game/Config.h"
#include "game/FlowerGround.h"
#include "game/Nest.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/fluid/FluidEmitter.h"
#include "platform/fluid/FluidRenderers.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/sdk/PublisherSdk.h"
#include "platform/ui/Text.h"
#include "tween/Actions.h"
#include "ui/SetButtons.h"
#include "util/Utils.h"

namespace vx {

VX_COMPONENT(VexlornMain) {
    t.field("world", &VexlornMain::world);
    t.field("levelLabel", &VexlornMain::levelLabel);
    t.field("followCamera", &VexlornMain::followCamera);
    t.field("levelCount", &VexlornMain::levelCount);
    t.message("onBtnClicked", &VexlornMain::onBtnClicked);
}

namespace {
constexpr auto Regular = PublisherSdk::LevelType::Regular;

PublisherSdk& sdkOf(Engine& e) {
    return e.getOrAddService<PublisherSdk>();
}

void setChildActive(Transform& parent, const char* name, bool active) {
    if (Transform* t = parent.find(name)) t->gameObject().setActive(active);
}

// The next level and the cleared purchases go in one commit: a kill or a refused write halfway
// would carry the won hive into the next level, or clear it without the level to show for it.
void advanceLevel() {
    // Clearing KEY_LEVEL_FIRST_RUN too makes the next initLevel hand out the starting bee, flower
    // and hole again.
    auto advance = [] {
        GlobalData::addValue(GlobalData::KEY_CURRENT_LEVEL, 1);
        for (auto key :
             {GlobalData::KEY_BEE_LEVEL, GlobalData::KEY_HIVE_LEVEL, GlobalData::KEY_FLOWER_LEVEL,
              GlobalData::KEY_COINS, GlobalData::KEY_LEVEL_FIRST_RUN})
            GlobalData::setInt(key, 0);
    };
    if (PrefsStore* store = GlobalData::store())
        store->batch(advance);
    else
        advance();
}
} // namespace

VexlornMain* VexlornMain::getInstance() {
    // A cached instance that is being destroyed counts as gone and is looked up again rather than
    // handed out.
    if (!s_Instance || s_Instance->gameObject().isDestroying()) {
        Engine* e = Engine::current();
        s_Instance = e ? e->scene().findObjectOfType<VexlornMain>() : nullptr;
    }
    return s_Instance.get();
}

Camera* VexlornMain::mainCamera() {
    const long frame = engine().time().frameCount();
    // The frame number is the cache key; a camera that went away within the frame is looked up
    // again too.
    if (frame != _cameraFrame || !_camera) {
        _camera = Camera::main();
        _cameraFrame = frame;
    }
    return _camera.get();
}

void VexlornMain::onCreate() {
    PublisherSdk& sdk = sdkOf(engine());
    Ref<VexlornMain> self(this);
    // Set before initialize, so a ready signal raised inside that call is not missed.
    sdk.setReadyListener([self] {
        if (VexlornMain* m = self.get()) m->OnOstrelleReady();
    });
    sdk.initialize();
}

void VexlornMain::onDestroy() {
    if (auto* sdk = engine().service<PublisherSdk>()) sdk->setReadyListener(nullptr);
}

void VexlornMain::onStart() {
    setChildActive(transform(), "loading", true);
    engine().time().setTargetFrameRate(60);
    if (auto* panel = gameObject().getComponentInChildren<SetButtons>(true)) {
        Ref<VexlornMain> self(this);
        panel->setCallback([self](const std::string& name) {
            if (VexlornMain* m = self.get(); m && name == "btn_restart") m->_mode = 1;
        });
    }
}

void VexlornMain::OnOstrelleReady() {
    _mode = 1;
    // Ticking here builds the level before the loading screen starts to leave, not a frame later.
    tick();
    Transform* loading = transform().find("loading");
    if (!loading) return;
    if (auto* tween = loading->gameObject().getComponent<Actions>()) {
        Ref<GameObject> obj(loading->gameObject());
        tween->runAction(false, [obj](Actions&) {
            if (GameObject* o = obj.get()) o->setActive(false);
        });
    }
}

void VexlornMain::onUpdate() {
    tick();
}

// The timers run before the state, so a tap handled below still has its full two seconds on the
// next frame.
void VexlornMain::tick() {
    UpdateSpeed();
    updateButtonsSecond();
    switch (_mode) {
    case 1:
        initLevel();
        _mode = 2;
        updateUI();
        sdkOf(engine()).levelStarted(Regular, _level);
        break;
    case 2:
        if (Utils::GetMouseButtonDown(0)) {
            // Each further tap restarts the two seconds; UpdateSpeed then brings the bees back to
            // 3.
            setAllBeeSpeed(10);
            _isSpeed = true;
            _waitTime2 = 2;
        }
        if (Transform* bees = _beesParent.get(); bees && bees->childCount() >= BeesToWin) _mode = 3;
        break;
    case 3:
        // Leaving state 3 first makes the win run once, and -3 is the value updateUI needs to show
        // "success".
        _mode = -3;
        updateUI();
        advanceLevel();
        // _level still holds the level just won, as advanceLevel changed the stored number and not
        // this copy. With _level 4, the store is at 5 and 4 is reported.
        sdkOf(engine()).levelCompleted(Regular, _level);
        Utils::playAudio("sounds/win");
        Utils::vibrate(2);
        break;
    case 4:
        _mode = -4;
        updateUI();
        sdkOf(engine()).levelFailed(Regular, _level);
        break;
    default:
        break;
    }
}

void VexlornMain::UpdateSpeed() {
    if (!_isSpeed) return;
    if (_waitTime2 > 0) {
        _waitTime2 = std::max(0.0f, _waitTime2 - engine().time().deltaTime());
        return;
    }
    setAllBeeSpeed(3);
    _isSpeed = false;
}

void VexlornMain::updateButtonsSecond() {
    if (_waitTime1 > 0) {
        _waitTime1 = std::max(0.0f, _waitTime1 - engine().time().deltaTime());
        return;
    }
    // Coins also change outside the shop, so the price colours are refreshed once a second and not
    // just after a purchase.
    updateButtons();
    _waitTime1 = 1;
}

void VexlornMain::initLevel() {
    _level = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
    Transform* w = world.get();
    Transform* levelParent = w ? w->find("level_parent") : nullptr;
    // The old level goes first, because the lookups below go by the path "level_parent/level" and
    // must find the new one.
    if (levelParent) Utils::DestroyAllChildren(levelParent, true);

    const int count = levelCount > 0 ? levelCount : 1;
    // C++ remainders keep the sign of the dividend, and the debug field can store a negative
    // level. With 3 templates, level 7 gives 1 and level -1 gives 2.
    int index = ((_level % count) + count) % count;
    if (levelParent) {
        if (GameObject* level =
                instantiate(engine(), "prefabs/level_" + std::to_string(index), levelParent))
            level->setName("level");
    }
    _nest = w ? w->gameObject().getComponentInChildren<Nest>() : nullptr;
    // The holes must be hidden before the bought ones are opened below, and the hive's own onStart
    // may come too late for that.
    if (Nest* n = _nest.get()) n->init();
    _ground = w ? w->gameObject().getComponentInChildren<FlowerGround>() : nullptr;
    _beesParent = w ? w->find("level_parent/level/bees_parent") : nullptr;
    Transform* emitterObj = w ? w->find("level_parent/level/Solver/Emitter") : nullptr;
    emitter = emitterObj ? emitterObj->gameObject().getComponent<FluidEmitter>() : nullptr;

    // Slot 0 is pointed at the new level's particles, replacing those of the level just removed.
    if (FollowCamera* cam = followCamera.get(); cam && emitterObj) {
        auto* fluidRenderer = cam->gameObject().getComponent<FluidRenderer>();
        auto* particles = emitterObj->gameObject().getComponent<ParticleRenderer>();
        if (fluidRenderer && particles) fluidRenderer->setSlot(0, particles);
    }

    // A level starts with one bee, one flower and one hole. On a restart the flag is already 1, so
    // the stored purchases stand.
    if (GlobalData::intByKey(GlobalData::KEY_LEVEL_FIRST_RUN, 0) == 0) {
        for (auto key : {GlobalData::KEY_BEE_LEVEL, GlobalData::KEY_FLOWER_LEVEL,
                         GlobalData::KEY_HIVE_LEVEL, GlobalData::KEY_LEVEL_FIRST_RUN})
            GlobalData::setInt(key, 1);
    }
    if (GlobalData::hasKey(GlobalData::KEY_BEE_LEVEL)) {
        for (int i = GlobalData::intByKey(GlobalData::KEY_BEE_LEVEL, 0); i > 0; --i)
            createOneBee();
    }
    if (GlobalData::hasKey(GlobalData::KEY_FLOWER_LEVEL)) {
        for (int i = GlobalData::intByKey(GlobalData::KEY_FLOWER_LEVEL, 0); i > 0; --i)
            if (FlowerGround* g = _ground.get()) g->addFlower();
    }
    if (GlobalData::hasKey(GlobalData::KEY_HIVE_LEVEL)) {
        for (int i = GlobalData::intByKey(GlobalData::KEY_HIVE_LEVEL, 0); i > 0; --i)
            if (Nest* n = _nest.get()) n->openNextHole();
    }
    updateUI();
    updateButtons();
}

void VexlornMain::createOneBee() {
    Transform* parent = _beesParent.get();
    if (!parent) return;
    // Even levels use bee_0 and odd ones bee_1, negative ones included: -3 gives -1, then 1.
    GameObject* obj =
        instantiate(engine(), "prefabs/bee_" + std::to_string(((_level % 2) + 2) % 2), parent);
    Bee* bee = obj ? obj->getComponent<Bee>() : nullptr;
    if (!bee) return;
    bee->init();
    bee->setMode(0);
    // A rebuild can destroy the bee before the move calls back, so the callback checks a Ref.
    Ref<Bee> self(bee);
    bee->MoveToPosition(
        {engine().random().range(-5.0f, 5.0f), 2, 0}, Vector3::zero(),
        [self] {
            if (Bee* b = self.get()) b->setMode(1);
        },
        1.0f);
}

void VexlornMain::setAllBeeSpeed(float speed) {
    Transform* parent = _beesParent.get();
    if (!parent) return;
    for (Transform* child : parent->children())
        if (Bee* b = child->gameObject().getComponent<Bee>()) b->setNewSpeed(speed);
}

void VexlornMain::updateUI() {
    if (Text* label = levelLabel.get()) label->setText("Level " + std::to_string(_level + 1));
    setChildActive(transform(), "normal", _mode == 0);
    setChildActive(transform(), "success", _mode == -3);
    setChildActive(transform(), "failed", _mode == -4);
}

void VexlornMain::onBtnClicked(GameObject* btn) {
    if (!btn) return;
    const std::string& name = btn->name();
    if (name == "btn_play" || name == "btn_restart" || name == "btn_next") {
        Utils::playAudio("sounds/click");
        // "btn_next" can share this with a restart, because the win has already advanced the
        // stored level; the rebuild itself waits for the next tick.
        _mode = 1;
    } else if (name == "btn_debug") {
        if (Transform* panel = transform().find("debug_pannel"))
            panel->gameObject().setActive(!panel->gameObject().activeSelf());
    } else if (name == "btn_go") {
        int v;
        if (readDebugField(btn, v)) {
            GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, v);
            _mode = 1;
        }
    } else if (name == "btn_set_coins") {
        int v;
        if (readDebugField(btn, v)) GlobalData::setInt(GlobalData::KEY_COINS, v);
    } else if (name == "btn_flower") {
        buyFlower();
    } else if (name == "btn_nest") {
        buyHole();
    } else if (name == "btn_bee") {
        buyBee();
    }
}

} // namespace vx
