/*
 * Predicts the arc of a launch and lets a drag reshape it. onStart fills _balls with generated
 * cubes or the object's children, and drawBalls spaces them along the parabola that
 * _currentVelocity describes under gravity. A press records the pointer, velocity and angles;
 * while it is held, applyDrag works from that record and redraws, so small changes do not pile up
 * from frame to frame. Nothing is launched here: other code can read the aim through
 * getCurrentVelocity.
 */
#include "gameplay/Projectile.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "util/Utils.h"

#include <algorithm>
#include <optional>

namespace vx {

namespace {

// Canvas units per unit of drag for the speed and the vertical component; six canvas units of
// sideways drag turn the launcher by one degree.
constexpr float DragToSpeed = 0.05f / 3;
constexpr float DragPerDegree = 6;

Vector3 withLength(Vector3 v, float length) {
    return v.normalized() * length;
}

// Changes the length and keeps the direction: with a maximum of 10, (0, 12, 16) has length 20 and
// becomes (0, 6, 8).
void limitSpeed(Vector3& v, float minSpeed, float maxSpeed) {
    const float s = v.magnitude();
    if (s > maxSpeed) v = withLength(v, maxSpeed);
    if (s < minSpeed) v = withLength(v, minSpeed);
}

// The pointer in the canvas's own rectangle; none without a canvas.
std::optional<Vector2> pointerOnCanvas(Engine& engine) {
    Canvas* canvas = Utils::getCanvas();
    RectTransform* rect = canvas ? canvas->rectTransform() : nullptr;
    if (!rect) return std::nullopt;
    return Utils::ScreenPtToRectPoint(engine.input().mousePosition(), rect, nullptr);
}

} // namespace

void Projectile::onStart() {
    Transform& self = transform();
    _eulerAnglues = self.eulerAngles();
    if (ballType == enBallType::BT_BALL) {
        for (int i = 0; i < ballCount; ++i) {
            GameObject& cube = createPrimitive(scene(), PrimitiveType::Cube);
            cube.transform().setParent(&self, true);
            if (Renderer* r = cube.getComponent<Renderer>())
                if (Material* m = r->material()) m->setColor(color);
            // Removed at once, so that the dots cannot get in the way of anything that flies along
            // the path.
            if (Collider* c = cube.getComponent<Collider>()) destroyImmediate(*c);
            _balls.emplace_back(&cube);
        }
    } else {
        // Child order becomes path order: the first child stands for the launch point, and
        // drawBalls hides it.
        for (Transform* child : self.children())
            _balls.emplace_back(&child->gameObject());
    }
    drawBalls();
}

void Projectile::onUpdate() {
    if (mode != enProjectileMode::PM_XZ_AND_SPEED && mode != enProjectileMode::PM_Y) return;
    if (interaction) {
        Input& input = engine().input();
        // A press that starts over the UI leaves _mouseDown false, so holding and moving it off
        // the UI does not begin a drag.
        if (input.getMouseButtonDown(0) && !Utils::IsPointerOverGameObject()) {
            // Without a canvas there are no canvas units to measure a drag in.
            if (std::optional<Vector2> p = pointerOnCanvas(engine())) {
                _touchDownPosition = {p->x, p->y, 0};
                _downVolocity = _currentVelocity;
                _downAngles = transform().eulerAngles();
                _mouseDown = true;
                // This switches on the dot at the launch point too; the applyDrag call further
                // down hides it again through drawBalls.
                if (touchShowReleaseHide) setBallsVisibled(true);
            }
        }
        // Handled before the drag below: drawBalls activates dots, so a drag applied in the
        // release frame would bring the hidden path back.
        if (input.getMouseButtonUp(0)) {
            _mouseDown = false;
            if (touchShowReleaseHide) setBallsVisibled(false);
        }
        if (input.getMouseButton(0) && _mouseDown)
            if (std::optional<Vector2> p = pointerOnCanvas(engine())) applyDrag(*p);
    }
    // The yaw from a drag reaches the transform through this line alone; applyDrag only stores it.
    if (angleFixedWithWorld) transform().setEulerAngles(_eulerAnglues);
}

void Projectile::applyDrag(Vector2 pointer) {
    const float dx = pointer.x - _touchDownPosition.x;
    const float dy = pointer.y - _touchDownPosition.y;
    if (mode == enProjectileMode::PM_XZ_AND_SPEED) {
        const Vector3 u = _currentVelocity.normalized();
        // Sixty canvas units make one unit of speed: from (0, 5, 5), of length 7.07, an upward
        // drag of 60 gives about 8.07 in the same direction.
        Vector3 v = _downVolocity + u * (dy * DragToSpeed);
        // A drag down past zero speed would turn the shot backward, and the next frame's
        // direction forward again: the speed stops at the lower limit along the same direction.
        if (Vector3::dot(v, u) < 0) v = u * minSpeed;
        limitSpeed(v, minSpeed, maxSpeed);
        _currentVelocity = v;
        // Added to the angles at the press, not the current ones, or a finger held still would
        // keep turning the launcher. Sixty units sideways give 10 degrees.
        _eulerAnglues = _downAngles + Vector3{0, dx / DragPerDegree, 0};
    } else {
        Vector3 v = _downVolocity + Vector3{0, dx * DragToSpeed, 0};
        // Scales the whole vector, so at a limit the horizontal part changes too: (0, 5, 5) with a
        // drag of 300 becomes (0, 10, 5), which a maximum of 10 cuts to about (0, 8.94, 4.47).
        limitSpeed(v, minSpeed, maxSpeed);
        _currentVelocity = v;
    }
    drawBalls();
}

Vector3 Projectile::getCurrentVelocity() const {
    return transform().transformVector(_currentVelocity);
}

void Projectile::drawBalls() {
    if (_balls.empty()) return;
    const float g = PhysicsWorld::of(engine()).gravity().y;
    const Vector3 v = _currentVelocity;
    const float count = static_cast<float>(_balls.size());
    bool hasPrevious = false;
    Vector3 previous;
    for (size_t i = 0; i < _balls.size(); ++i) {
        GameObject* ball = _balls[i].get();
        if (!ball) {
            // The dot after a gap has no neighbour to take a direction from and keeps its
            // rotation. Indexes do not close up, so the remaining dots keep their flight times.
            hasPrevious = false;
            continue;
        }
        // The dot at the launch point would sit inside the launcher.
        ball->setActive(i != 0);
        // For example, dot 5 at 0.1 seconds per step has t = 0.5: with velocity (0, 5, 5) and
        // gravity -9.81 it sits at about (0, 1.27, 2.5).
        const float t = timeInterval * static_cast<float>(i);
        Transform& bt = ball->transform();
        bt.setLocalPosition({v.x * t, v.y * t + 0.5f * g * t * t, v.z * t});
        if (ballType == enBallType::BT_BALL) {
            // Dots taper along the path: of ten, dot 1 gets 0.46 of ballScale and dot 9 gets 0.14.
            // Custom children keep their own scale.
            const float shrink = std::min(static_cast<float>(i) / count, 1.0f);
            bt.setLocalScale(Vector3::one() * (ballScale * (0.5f - 0.4f * shrink)));
        }
        // Read back in world space, because the forward axis set below is a world direction.
        const Vector3 here = bt.position();
        if (hasPrevious) bt.setForward((here - previous).normalized());
        previous = here;
        hasPrevious = true;
    }
}

void Projectile::setBallsVisibled(bool visibled) {
    for (const Ref<GameObject>& ball : _balls)
        if (GameObject* go = ball.get()) go->setActive(visibled);
}

VX_COMPONENT(Projectile) {
    t.field("mode", &Projectile::mode);
    t.field("ballType", &Projectile::ballType);
    t.field("minSpeed", &Projectile::minSpeed);
    t.field("maxSpeed", &Projectile::maxSpeed);
    t.field("ballCount", &Projectile::ballCount);
    t.field("timeInterval", &Projectile::timeInterval);
    t.field("color", &Projectile::color);
    t.field("ballScale", &Projectile::ballScale);
    // The starting aim; the drag record is left out, as each press fills it anew.
    t.field("_currentVelocity", &Projectile::_currentVelocity);
    t.field("touchShowReleaseHide", &Projectile::touchShowReleaseHide);
    t.field("angleFixedWithWorld", &Projectile::angleFixedWithWorld);
    t.field("interaction", &Projectile::interaction);
}

} // namespace vx
