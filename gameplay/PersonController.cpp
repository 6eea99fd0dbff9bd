/*
 * Steers a rigid body by the offset of a held pointer from the point where it was pressed. Each
 * physics tick projects the body on the spline, measures the drag and hands both to the routine of
 * the current mode, which updates _velocity and gives it to the body. _velocity lives on between
 * ticks, so what a mode leaves unchanged without a finger carries over until a release or stopMove
 * clears it. The frame tick handles only press and release. onStart fetches the object's own body,
 * so a changeTarget call has to come after it to last.
 */
#include "gameplay/PersonController.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Mathf.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/spline/Spline.h"
#include "platform/ui/Canvas.h"
#include "util/Utils.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// The result is not normalized again: a unit vector on a slope, such as (0, 0.6, 0.8), comes out
// as (0, 0, 0.8).
Vector3 flat(Vector3 v) {
    return {v.x, 0, v.z};
}

// A forward axis of zero length (no motion, no path direction) leaves the heading as it is
// rather than snapping the character to the world's default rotation.
void face(Transform& t, Vector3 forward) {
    // The limit is on the squared length, so vectors up to 0.00001 long count as zero.
    if (forward.sqrMagnitude() <= 1e-10f) return;
    t.setForward(forward);
}

} // namespace

void PersonController::onStart() {
    _velocity = Vector3::zero();
    _direction = transform().forward();
    _rigidbody = gameObject().getComponent<Rigidbody>();
}

// Clears the stored velocity as well as the body's, because the modes copy _velocity back to the
// body on the next tick. A finger still held down sets the body moving again.
void PersonController::stopMove() {
    _velocity = Vector3::zero();
    if (Rigidbody* body = _rigidbody.get()) body->setVelocity(Vector3::zero());
}

void PersonController::changeTarget(Rigidbody* r) {
    _rigidbody = r ? r : gameObject().getComponent<Rigidbody>();
    // Makes the drag zero at the pointer's present position, so a finger held through the switch
    // does not steer the new body by the old offset.
    onBeginTouchDown();
}

void PersonController::setSpline(Spline* s) {
    // Stored before the projection, which reads this field. Without a body, or with a null spline,
    // nothing is moved.
    spline = s;
    Rigidbody* body = _rigidbody.get();
    if (!body) return;
    if (std::optional<SplineSample> sample = projectOnSpline())
        body->movePosition(sample->position);
}

void PersonController::onBeginTouchDown() {
    const Vector3 p = pointerInCanvas();
    _downPoint = {p.x, p.y, 0};
}

void PersonController::onEndTouchDown() {
    if (!alwaysRun) _velocity = Vector3::zero();
}

Vector3 PersonController::pointerInCanvas() const {
    Canvas* canvas = Utils::getCanvas();
    Transform* t = canvas ? &canvas->transform() : nullptr;
    // Press point and pointer both read as zero in this case, so the drag stays zero too.
    if (!t || !t->isRect()) return Vector3::zero();
    const Vector2 local = Utils::ScreenPtToRectPoint(engine().input().mousePosition(),
                                                     static_cast<RectTransform*>(t), nullptr);
    return {local.x, local.y, 0};
}

std::optional<SplineSample> PersonController::projectOnSpline() {
    Spline* s = spline.get();
    Rigidbody* body = _rigidbody.get();
    if (!s || !body) return std::nullopt;
    const Vector3 at = body->transform().position();
    std::optional<SplineSample> sample = s->project(at, 0.0, 1.0);
    if (!sample) return std::nullopt;
    // Written only when the projection succeeds; otherwise the last progress stands.
    currentSplinePercent = sample->percent;
    if (Transform* projector = pathProjector.get()) {
        projector->setPosition(at);
        face(*projector, sample->forward);
    }
    return sample;
}

void PersonController::onUpdate() {
    if (!enabledInteraction) return;
    if (Utils::GetMouseButtonDown(0)) onBeginTouchDown();
    if (Utils::GetMouseButtonUp(0)) onEndTouchDown();
}

void PersonController::onFixedUpdate() {
    Rigidbody* body = _rigidbody.get();
    if (!body) return;
    // The projection runs while interaction is off too, so the progress stays current.
    const std::optional<SplineSample> sample = projectOnSpline();
    if (!enabledInteraction) return;
    // Physics ticks run before the frame tick that takes a new press: anchored here too, the
    // press's own ticks measure from where the finger came down, not from the last anchor.
    if (Utils::GetMouseButtonDown(0)) onBeginTouchDown();
    const bool held = Utils::GetMouseButton(0);
    const Vector3 p = pointerInCanvas();
    // Also computed with no finger down, when it means nothing: the modes read it only while held
    // is true.
    const Vector3 drag{p.x - _downPoint.x, p.y - _downPoint.y, 0};
    switch (control_mode) {
    case CONTROL_MODE::THIRD_PERSON_MODE:
        thirdPerson(*body, held, drag);
        break;
    case CONTROL_MODE::SLIDE_FOR_DIRECTION_MODE:
        slideForDirection(*body, held, drag);
        break;
    case CONTROL_MODE::SLIDE_FOR_LEFTRIGHT_MODE:
        slideForLeftRight(*body, held, drag, sample);
        break;
    case CONTROL_MODE::SLIDE_FOR_LEFTRIGHT_FLY_MODE:
        slideForLeftRightFly(*body, held, drag, sample);
        break;
    // UNKNOWN drives nothing, and the body keeps the velocity it has.
    default:
        break;
    }
}

void PersonController::thirdPerson(Rigidbody& body, bool held, Vector3 drag) {
    Transform& t = body.transform();
    if (held) {
        const float k = dragSensitivity * 0.025f;
        // Screen right is world +x, screen up world +z.
        const Vector3 v{drag.x * k, 0, drag.y * k};
        // With dragSensitivity 1 and speed 1, a drag of 20 canvas units gives a length of 0.5.
        // With dragDistanceEnabled that is the speed; without it the vector is stretched to 1.
        // Past 40 units both give 1. The test for a tiny length keeps the division away from zero.
        const float len = v.magnitude();
        if (dragDistanceEnabled && len <= speed)
            _velocity = v;
        else
            _velocity = len <= 0.00001f ? Vector3::zero() : v / len * speed;
    }
    const Vector3 h = flat(_velocity).normalized();
    const Vector3 forward = t.forward();
    // Turns by a blend of one quarter per physics tick, so the heading eases in. Facing (0, 0, 1)
    // and moving along (1, 0, 0), the first tick gives (0.25, 0, 0.75), a turn of about 18
    // degrees.
    face(t, forward + (h - forward) * 0.25f);
    // Only the horizontal motion is driven; the body's own vertical speed is passed through, so
    // falling goes on undisturbed. It also stays in _velocity, which is why headings are taken
    // from flat(_velocity).
    _velocity.y = body.velocity().y;
    body.setVelocity(_velocity);
}

void PersonController::slideForDirection(Rigidbody& body, bool held, Vector3 drag) {
    Transform& t = body.transform();
    if (held) {
        // One canvas unit is one degree and dragSensitivity plays no part: 25 units right give a
        // yaw of 25, 200 units give 60. The yaw is set from the world's axes, not added to the
        // present heading, so a zero drag faces world +z.
        const float yaw = std::clamp(drag.x, -60.0f, 60.0f);
        t.setEulerAngles({0, yaw, 0});
        // Read after the rotation above, since the new forward axis is the running direction.
        _velocity = t.forward() * speed;
    }
    t.lookAt(t.position() + flat(_velocity));
    _velocity.y = body.velocity().y;
    body.setVelocity(_velocity);
}

Vector3 PersonController::pathDirection(const std::optional<SplineSample>& sample) const {
    // The fallback is the starting forward axis of this component's own object, even when
    // changeTarget has chosen another body.
    return sample ? sample->forward.normalized() : _direction;
}

void PersonController::slideForLeftRight(Rigidbody& body, bool held, Vector3 drag,
                                         const std::optional<SplineSample>& sample) {
    Transform& t = body.transform();
    const Vector3 f = pathDirection(sample);
    // A held drag replaces this below, so a finger resting on its touch-down point halts the
    // horizontal motion even with alwaysRun on.
    if (alwaysRun) _velocity = f * speed;
    if (held) {
        // The horizontal right-hand side of f: f x down.
        const Vector3 s = Vector3::cross(flat(f), Vector3::down()).normalized();
        // A downward drag counts as zero, so the body is not driven backward. With sensitivity 1
        // and both speeds 1, a drag of (-50, 20) gives a = 0.6, and b = 1.5 capped to 1 and then
        // negated to -1.
        const float a = std::min(std::max(drag.y, 0.0f) * dragSensitivity * 0.03f, speed);
        float b = std::min(std::fabs(drag.x) * dragSensitivity * 0.03f, leftRightSpeed);
        if (drag.x < 0) b = -b;
        _velocity = {f.x * a + s.x * b, 0, f.z * a + s.z * b};
        if (!freeFaceDirection) {
            // The path heading is set first, so that a finger at rest, which yields no movement
            // direction, still leaves the body facing along the path.
            face(t, flat(f));
            if (faceMoveDirection) face(t, flat(_velocity).normalized());
        }
    } else if (!freeFaceDirection) {
        const Vector3 forward = t.forward();
        // The velocity is not normalized here, so faster bodies turn sooner: per tick the old
        // heading weighs 0.99, against 0.01 for the movement direction at speed 1 and 0.1 at speed
        // 10.
        face(t, faceMoveDirection ? forward + (flat(_velocity) - forward) * 0.01f : flat(f));
    }
    _velocity.y = body.velocity().y;
    body.setVelocity(_velocity);
    // Passes the body's own height, so only its horizontal position is corrected.
    if (sample && constrainToSpline) constrain(body, *sample, t.position().y);
}

void PersonController::slideForLeftRightFly(Rigidbody& body, bool held, Vector3 drag,
                                            const std::optional<SplineSample>& sample) {
    Transform& t = body.transform();
    const Vector3 f = pathDirection(sample);
    _velocity = f * speed;
    if (held) {
        // Must come before right() is read: the sideways axis below is that of the path heading,
        // not of last tick's movement heading.
        face(t, flat(f));
        const Vector3 r = t.right();
        // leftRightSpeed is a factor here, not a cap as in the other path mode: at 1, a drag of
        // -50 units gives 1.5 to the left.
        _velocity = f * speed + r * (drag.x * leftRightSpeed * 0.03f);
        if (faceMoveDirection) face(t, flat(_velocity).normalized());
    } else {
        const Vector3 forward = t.forward();
        face(t, faceMoveDirection ? forward + (flat(_velocity) - forward) * 0.01f : flat(f));
    }
    // The height is held against the driven body's own height: measured on this object, a
    // body driven through changeTarget would get the same lift every tick and never settle.
    if (sample) _velocity.y += (sample->position.y - t.position().y) * 10.0f;
    // The body's vertical speed is not carried over in this mode. A body 0.2 below the spline gets
    // 2 units per second upward on top of the path's own slope, and the correction shrinks with
    // the gap. It does not add up over ticks, because _velocity is rebuilt from f each time.
    body.setVelocity(_velocity);
    if (sample && constrainToSpline) constrain(body, *sample, sample->position.y);
}

void PersonController::constrain(Rigidbody& body, const SplineSample& sample, float y) {
    const Vector3 at = body.transform().position();
    const Vector3 offset = flat(at - sample.position);
    const float d = offset.magnitude();
    // With a limit of zero or more, this also keeps a zero distance out of the division.
    if (d <= moveDistanceLimit) return;
    // Keeps the direction of the offset and cuts its length: with a limit of 4, an offset of (6,
    // 0, 8) has length 10 and becomes (2.4, 0, 3.2).
    const Vector3 limited = offset / d * moveDistanceLimit;
    body.movePosition({sample.position.x + limited.x, y, sample.position.z + limited.z});
}

VX_ENUM(PersonController::CONTROL_MODE,
        {{"UNKNOWN", PersonController::CONTROL_MODE::UNKNOWN},
         {"THIRD_PERSON_MODE", PersonController::CONTROL_MODE::THIRD_PERSON_MODE},
         {"SLIDE_FOR_DIRECTION_MODE", PersonController::CONTROL_MODE::SLIDE_FOR_DIRECTION_MODE},
         {"SLIDE_FOR_LEFTRIGHT_MODE", PersonController::CONTROL_MODE::SLIDE_FOR_LEFTRIGHT_MODE},
         {"SLIDE_FOR_LEFTRIGHT_FLY_MODE",
          PersonController::CONTROL_MODE::SLIDE_FOR_LEFTRIGHT_FLY_MODE}})

VX_COMPONENT(PersonController) {
    t.field("control_mode", &PersonController::control_mode);
    t.field("enabledInteraction", &PersonController::enabledInteraction);
    t.field("speed", &PersonController::speed);
    t.field("leftRightSpeed", &PersonController::leftRightSpeed);
    t.field("dragSensitivity", &PersonController::dragSensitivity);
    t.field("alwaysRun", &PersonController::alwaysRun);
    t.field("dragDistanceEnabled", &PersonController::dragDistanceEnabled);
    t.field("constrainToSpline", &PersonController::constrainToSpline);
    t.field("spline", &PersonController::spline);
    t.field("pathProjector", &PersonController::pathProjector);
    t.field("moveDistanceLimit", &PersonController::moveDistanceLimit);
    t.field("currentSplinePercent", &PersonController::currentSplinePercent);
    t.field("faceMoveDirection", &PersonController::faceMoveDirection);
    t.field("freeFaceDirection", &PersonController::freeFaceDirection);
    // onStart overwrites _rigidbody, _velocity and _direction, so values put in through these
    // names last only until it runs.
    t.field("_rigidbody", &PersonController::_rigidbody);
    t.field("_velocity", &PersonController::_velocity);
    t.field("_downPoint", &PersonController::_downPoint);
    t.field("_direction", &PersonController::_direction);
}

} // namespace vx
