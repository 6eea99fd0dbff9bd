/*
 * Flies bees along arcs between flowers and hive holes and runs the state machine behind their
 * loop. A frame has a fixed order: updatePosition places the bee and may fire the arrival
 * callback, aimTurn and finishTurn turn it along the way it just covered, faceBubble turns the
 * bubble, and updateRest picks the next move. The callbacks handed to MoveToPosition link flight
 * and state machine by setting _mode, which updateRest acts on. onUpdate does this for one bee,
 * updateAll for a batch that shares one Shared snapshot.
 */
#include "game/Bee.h"

#include "game/Config.h"
#include "game/FlowerGround.h"
#include "game/Nest.h"
#include "game/VexlornMain.h"
#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/QuaternionBatch.h"
#include "platform/render/Camera.h"

#include <cmath>

namespace vx {

VX_COMPONENT(Bee) {
    t.field("isFull", &Bee::isFull);
    t.field("speed", &Bee::speed);
    t.field("sinOffset", &Bee::sinOffset);
}

namespace {
constexpr Color Honey{1.0f, 0.92156863f, 0.015686275f, 1.0f};

void setActive(const Ref<Transform>& t, bool active) {
    if (Transform* p = t.get()) p->gameObject().setActive(active);
}
} // namespace

void Bee::init() {
    if (_initialized) return;
    _initialized = true;
    _ui = transform().find("ui");
    _uiflower = transform().find("ui/flower");
    _uihive = transform().find("ui/hive");
    setActive(_ui, false);
    _bubbleShown = false;
}

void Bee::MoveToPosition(Vector3 pos, Vector3 arc, std::function<void()> cb, float duration) {
    sinOffset = arc;
    _currentTime = 0;
    _startPosition = transform().position();
    _targetPosition = pos;
    // Six units at speed 2 take 3 seconds. A duration of zero puts the bee on the target at its
    // next flight step.
    if (duration < 0) duration = (pos - _startPosition).magnitude() / speed;
    _callback = std::move(cb);
    _duration = duration;
}

void Bee::setNewSpeed(float newSpeed) {
    // The elapsed time is kept while the length changes. Halfway through 10 units at speed 1, 5
    // seconds have passed; at speed 2 the whole flight lasts 5 seconds, so the bee is at its end.
    // The speed field stays as it was and sets the pace of the next flight.
    _duration = (_targetPosition - _startPosition).magnitude() / newSpeed;
}

void Bee::setFull(bool value) {
    isFull = value;
    updateGraphic();
}

void Bee::setFlower(Flower* f) {
    if (f) {
        _flower = f;
        f->bee = this;
        return;
    }
    // Both ends of the link are cleared; if the Ref no longer yields a flower, only the bee's side
    // is left to clear.
    if (Flower* held = _flower.get()) held->bee = nullptr;
    _flower = nullptr;
}

void Bee::setHole(NestHole* h) {
    if (h) {
        _hole = h;
        h->bee = this;
        return;
    }
    if (NestHole* held = _hole.get()) held->bee = nullptr;
    _hole = nullptr;
}

void Bee::updateBubble(const std::string& value) {
    if (value.empty()) {
        setActive(_ui, false);
        _bubbleShown = false;
        return;
    }
    // The setting blocks only showing; the hiding above works either way.
    if (!Config::SHOW_BUBBEL) return;
    setActive(_ui, true);
    _bubbleShown = true;
    // Straight to the final state: a picture already showing is not switched off and on.
    setActive(_uiflower, value == "flower");
    setActive(_uihive, value == "hive");
}

std::string Bee::bubble() const {
    // Asks the scene objects and not _bubbleShown, so a bubble switched off from elsewhere counts
    // as hidden too.
    Transform* ui = _ui.get();
    if (!ui || !ui->gameObject().activeSelf()) return "";
    if (_uiflower && _uiflower->gameObject().activeSelf()) return "flower";
    if (_uihive && _uihive->gameObject().activeSelf()) return "hive";
    return "";
}

void Bee::updateGraphic() {
    if (Transform* honey = transform().find("honey")) honey->gameObject().setActive(isFull);
}

Bee::Shared Bee::shared() const {
    Shared s;
    s.deltaTime = engine().time().deltaTime();
    s.director = VexlornMain::getInstance();
    if (Camera* cam = s.director ? s.director->mainCamera() : Camera::main()) {
        s.hasCamera = true;
        s.camera = cam->transform().position();
    }
    return s;
}

void Bee::updatePosition() {
    updatePosition(transform(), shared().deltaTime);
}

void Bee::updatePosition(Transform& tr, float deltaTime) {
    // A duration of zero or less counts as arrived, which also avoids the division.
    float t = _duration > 0 ? std::min(_currentTime / _duration, 1.0f) : 1.0f;
    Vector3 p = _startPosition + (_targetPosition - _startPosition) * t;
    // A bee at rest sits at t = 1 frame after frame: the arc's sine is kept from the last frame.
    if (t != _sinT) {
        _sinT = t;
        _sinValue = std::sin(t * Mathf::PI);
    }
    // The offset is weighted by sin(pi * t): nothing at the start, all of it halfway, practically
    // nothing on arrival. With an offset of (0, 2, 0) the bee is 2 units above the straight line
    // at t = 0.5.
    p += sinOffset * _sinValue;
    tr.setPosition(p);
    if (t == 1.0f && _callback) {
        // Taken out and cleared before the call, so it runs once although t stays at 1, and a
        // callback that starts a new flight keeps the callback it installs.
        auto cb = std::move(_callback);
        _callback = nullptr;
        cb();
    }
    _currentTime += deltaTime;
}

bool Bee::aimTurn(Transform& tr) {
    Vector3 pos = tr.position();
    Vector3 d{pos.x - _prevPosition.x, 0, pos.z - _prevPosition.z};
    // Height is left out, so a bee going straight up keeps its heading. _prevPosition advances
    // only with a turn, so steps under 0.00001 units add up until they count.
    _turning = !(d.sqrMagnitude() < 1e-10f);
    if (!_turning) return false;
    Vector3 cur = tr.forward();
    // The step is not normalised, so a short one turns the bee gently. Facing (0, 0, 1) with a
    // step of (0.02, 0, 0), the aim is (0.01, 0, 0.5), a turn of about 1.1 degrees.
    _turnTo = cur + (d - cur) * 0.5f;
    _turnFrom = pos;
    return true;
}

void Bee::finishTurn(Transform& tr) {
    tr.setUnitRotation(_turnRotation);
    _prevPosition = _turnFrom;
}

void Bee::updateForward() {
    Transform& tr = transform();
    if (!aimTurn(tr)) return;
    _turnRotation = QuaternionBatch::yawLookRotation(_turnTo);
    finishTurn(tr);
}

void Bee::onUpdate() {
    const Shared s = shared();
    Transform& tr = transform();
    updatePosition(tr, s.deltaTime);
    updateForward();
    // The bubble is the bee's own: while the bee keeps it hidden it is not even looked at.
    if (_bubbleShown && s.hasCamera) faceBubble(tr, s.camera);
    updateRest(s);
}

void Bee::updateAll(Component* const* bees, size_t count) {
    auto bee = [bees](size_t k) { return static_cast<Bee*>(bees[k]); };
    if (count == 0) return;
    // Read through the first bee, hence the test for an empty batch before it.
    const Shared s = bee(0)->shared();
    // A few bees at a time, so the turns, computed together, find their bees' transforms
    // still at hand from the flight step.
    constexpr size_t Chunk = 16;
    Vector3 to[Chunk];
    Quaternion turn[Chunk];
    Bee* turning[Chunk];
    for (size_t first = 0; first < count; first += Chunk) {
        const size_t end = std::min(count, first + Chunk);
        size_t n = 0;
        for (size_t k = first; k < end; ++k) {
            // The bee is fetched two ahead because asking for its transform one ahead already
            // reads the bee. These are hints and change no result.
            if (k + 2 < count) {
                __builtin_prefetch(bees[k + 2]);
                __builtin_prefetch(reinterpret_cast<const char*>(bees[k + 2]) + 64);
            }
            if (k + 1 < count) {
                const char* t = reinterpret_cast<const char*>(&bee(k + 1)->transform());
                __builtin_prefetch(t);
                __builtin_prefetch(t + 64);
            }
            Bee* b = bee(k);
            Transform& tr = b->transform();
            b->updatePosition(tr, s.deltaTime);
            if (b->aimTurn(tr)) {
                // Only turning bees enter the arrays, without gaps, so turning[j], to[j] and
                // turn[j] belong to the same bee.
                turning[n] = b;
                to[n++] = b->_turnTo;
            } else if (b->_bubbleShown && s.hasCamera) {
                // The bee's placement is final: its bubble is faced while the bee is at hand
                // (the bubble is the bee's own, and no bee moves the camera).
                b->faceBubble(tr, s.camera);
            }
        }
        QuaternionBatch::yawLookRotations(to, turn, n);
        for (size_t j = 0; j < n; ++j) {
            Bee* b = turning[j];
            Transform& tr = b->transform();
            b->_turnRotation = turn[j];
            b->finishTurn(tr);
            // Faced only after the turn, which would otherwise carry the bubble, a child of the
            // bee, away from the camera again.
            if (b->_bubbleShown && s.hasCamera) b->faceBubble(tr, s.camera);
        }
    }
    // Here bees claim flowers and holes and draw random numbers, so this runs one bee after
    // another in batch order.
    for (size_t k = 0; k < count; ++k)
        bee(k)->updateRest(s);
}

void Bee::faceBubble(Transform& tr, Vector3 camera) {
    // The bubble sits at a fixed place on the bee: while neither the bee nor the camera moves,
    // it still faces the camera, and its own object is not even looked at.
    const Vector3 at = tr.position();
    const Quaternion turn = tr.rotation();
    auto same = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (_bubbleFaced && same(at, _bubbleAt) && same(camera, _bubbleTo) && turn.x == _bubbleTurn.x &&
        turn.y == _bubbleTurn.y && turn.z == _bubbleTurn.z && turn.w == _bubbleTurn.w)
        return;
    // Whoever else hid the bubble: a hidden one is not turned.
    Transform* ui = _ui.get();
    if (!ui || !ui->gameObject().activeSelf()) return;
    ui->lookAt(camera);
    _bubbleAt = at;
    _bubbleTo = camera;
    _bubbleTurn = turn;
    _bubbleFaced = true;
}

void Bee::updateRest(const Shared& s) {
    // Holds back the mode but not the flight. The frame that brings the wait to zero still
    // returns, so the mode acts on the next one.
    if (_waitTime > 0) {
        _waitTime = std::max(0.0f, _waitTime - s.deltaTime);
        return;
    }
    VexlornMain* director = s.director;
    Random& rnd = engine().random();
    // Modes 1 to 4 act; 0 and the negative ones match no case and idle. A mode turns negative when
    // its flight starts, and the arrival callback sets the next one.
    switch (_mode) {
    case 1: {
        // Taken away again at once when a flower is free, so the bubble stays only while the bee
        // has to wait for one.
        updateBubble("flower");
        FlowerGround* ground = director ? director->ground() : nullptr;
        if (Flower* f = ground ? ground->getEmptyFlower() : nullptr) {
            updateBubble("");
            setFlower(f);
            _mode = -1;
            Vector3 target = f->top ? f->top->position() : f->transform().position();
            MoveToPosition(
                target, {rnd.range(-2.0f, 2.0f), 3, -1},
                [this] {
                    _mode = 2;
                    _waitTime = 1;
                },
                -1);
        }
        // Without a flower this is the pause before the next try. With one it merely runs out
        // during the flight: the callback fires from a later updatePosition, so its wait of 1 is
        // not overwritten.
        _waitTime = 0.5f;
        break;
    }
    case 2: {
        _mode = -2;
        setFlower(nullptr);
        setFull(true);
        Vector3 p = transform().position();
        // Heads for half its own x, give or take 1: from x = 4 that is somewhere between 1 and 3.
        MoveToPosition(
            {0.5f * p.x + rnd.range(-1.0f, 1.0f), 2, 0}, Vector3::zero(), [this] { _mode = 3; },
            -1);
        break;
    }
    case 3: {
        updateBubble("hive");
        Nest* nest = director ? director->nest() : nullptr;
        if (NestHole* h = nest ? nest->getEmptyHole() : nullptr) {
            updateBubble("");
            setHole(h);
            _mode = -3;
            MoveToPosition(
                h->transform().position(), Vector3::zero(),
                [this] {
                    _mode = 4;
                    _waitTime = 1;
                },
                -1);
        }
        _waitTime = 0.5f;
        break;
    }
    case 4: {
        if (NestHole* h = _hole.get()) {
            if (director) director->emitOneParticle(h->transform().position(), Honey);
            setHole(nullptr);
        }
        setFull(false);
        _mode = -4;
        FlowerGround* ground = director ? director->ground() : nullptr;
        // The bee links no flower here; mode 1 asks again on the next frame. With none free it
        // first drifts to a random spot.
        if (ground && ground->getEmptyFlower()) {
            _mode = 1;
        } else {
            MoveToPosition(
                {rnd.range(-5.0f, 5.0f), 2, 0}, Vector3::zero(), [this] { _mode = 1; }, -1);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace vx
