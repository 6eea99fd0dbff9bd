#pragma once

#include "game/Flower.h"
#include "platform/core/Component.h"

#include <functional>
#include <string>

namespace vx {

class VexlornMain;

// A bee's endless loop: claim a free flower, fly there, stay a second, fly off full, claim a
// free hive hole, fly there, stay a second, release one honey drop, and start again.
class Bee final : public Component {
public:
    bool isFull = false;
    float speed = 1.0f;
    Vector3 sinOffset{0, 2, 0};

    // Once only: finds the bubble children and hides the bubble.
    void init();
    void onStart() override { init(); }
    void onUpdate() override;
    // The frame of many bees at once: a few bees at a time, each one's flight step, then their
    // turns (the rotations computed several at a time) and bubbles; then the rest of each bee's
    // frame in order. A bee's flight, turn and bubble touch only the bee itself, so the result
    // is the one of their onUpdate calls in a row.
    static void updateAll(Component* const* bees, size_t count);
    UpdateBatch updateBatch() const override { return &Bee::updateAll; }

    void setMode(int m) { _mode = m; }
    int mode() const { return _mode; }
    // A negative duration means the distance over `speed`.
    void MoveToPosition(Vector3 pos, Vector3 arc, std::function<void()> cb, float duration);
    // Rescales the current flight to the speed; the bee jumps to the matching fraction.
    void setNewSpeed(float newSpeed);
    void setFull(bool value);
    void setFlower(Flower* f);
    void setHole(NestHole* h);
    void updateBubble(const std::string& value);
    void updateGraphic();
    void updatePosition();
    void updateForward();

    Flower* flower() const { return _flower.get(); }
    NestHole* hole() const { return _hole.get(); }
    float waitTime() const { return _waitTime; }
    float duration() const { return _duration; }
    Vector3 targetPosition() const { return _targetPosition; }
    Vector3 flightStart() const { return _startPosition; }
    // Which bubble picture shows: "flower", "hive" or "" when the bubble is hidden.
    std::string bubble() const;

private:
    // What every bee of a frame shares, read once for all of them: nothing a bee does in its
    // frame changes the time step, the director or where the camera is.
    struct Shared {
        float deltaTime = 0;
        VexlornMain* director = nullptr;
        bool hasCamera = false;
        Vector3 camera;
    };
    Shared shared() const;
    // The flight step, the turn and the bubble take the bee's transform from the caller, who
    // has it at hand.
    void updatePosition(Transform& tr, float deltaTime);
    // Whether the bee moved in the plane since it last turned; if so, the forward it turns to.
    bool aimTurn(Transform& tr);
    void finishTurn(Transform& tr);
    // Everything of a frame after the flight step, the turn and the bubble: the next move.
    void updateRest(const Shared& s);
    // Turns a showing bubble to the camera unless neither the bee nor the camera moved since.
    void faceBubble(Transform& tr, Vector3 camera);

    // What every frame reads, first, so a bee's frame touches as few cache lines as it can.
    float _currentTime = 0;
    float _duration = 1;
    // The flight fraction of the last frame and the sine of its arc.
    float _sinT = -1;
    float _sinValue = 0;
    float _waitTime = 0;
    int _mode = 0;
    // Set by updateBubble: whether this bee last showed its bubble.
    bool _bubbleShown = false;
    bool _bubbleFaced = false;
    Vector3 _startPosition;
    Vector3 _targetPosition;
    Vector3 _prevPosition;
    bool _turning = false;
    Vector3 _turnTo;
    Vector3 _turnFrom;
    Quaternion _turnRotation;
    Ref<Transform> _ui;
    std::function<void()> _callback;
    // Where the bee and the camera were, and how the bee was turned, when the bubble last
    // turned to the camera.
    Vector3 _bubbleAt;
    Vector3 _bubbleTo;
    Quaternion _bubbleTurn;

    Ref<Flower> _flower;
    Ref<NestHole> _hole;
    Ref<Transform> _uiflower;
    Ref<Transform> _uihive;
    bool _initialized = false;
};

} // namespace vx
