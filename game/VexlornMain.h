#pragma once

#include "game/FlowerGround.h"
#include "game/Nest.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/fluid/FluidEmitter.h"

namespace vx {

class Text;
class FollowCamera;
class Bee;
class Camera;

// Runs the hive game: waits for the publisher SDK, builds the current level from its template,
// recreates the bought bees, flowers and holes, drives the level state machine, the tap speed
// boost and the win, and handles the game's buttons.
class VexlornMain : public Component {
public:
    static constexpr int BeesToWin = 150;

    Ref<Transform> world;
    Ref<Text> levelLabel;
    Ref<FollowCamera> followCamera;
    int levelCount = 1;

    static VexlornMain* getInstance();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

    void onBtnClicked(GameObject* btn);
    void OnOstrelleReady();
    void initLevel();
    void createOneBee();
    void updateUI();
    void updateButtons();
    void updateButtonsSecond();
    void setAllBeeSpeed(float speed);
    void UpdateSpeed();
    void emitOneParticle(Vector3 position, Color clr);

    int mode() const { return _mode; }
    int level() const { return _level; }
    bool isSpeed() const { return _isSpeed; }
    Nest* nest() const { return _nest.get(); }
    FlowerGround* ground() const { return _ground.get(); }
    Transform* beesParent() const { return _beesParent.get(); }
    FluidEmitter* honeyEmitter() const { return emitter.get(); }
    // The main camera, looked up once a frame for every bee that turns its bubble to it.
    Camera* mainCamera();

    Ref<FluidEmitter> emitter;

private:
    void tick();
    void buyFlower();
    void buyHole();
    void buyBee();

    int _mode = 0;
    int _level = 0;
    static inline Ref<VexlornMain> s_Instance;
    Ref<Nest> _nest;
    Ref<FlowerGround> _ground;
    Ref<Transform> _beesParent;
    float _waitTime1 = 0;
    bool _isSpeed = false;
    float _waitTime2 = 0;
    Ref<Camera> _camera;
    long _cameraFrame = -1;
};

} // namespace vx
