#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"
#include "platform/spline/SplineCurve.h"

#include <cstdint>
#include <optional>

namespace vx {

class Rigidbody;
class Spline;
class Transform;

// Turns one-finger drags into the motion of a character's rigid body, like a virtual joystick:
// a press anchors a point in the UI canvas, and while the finger stays down every physics tick
// compares the pointer with that point and sets the body's velocity and heading by the control
// mode. With a spline it also reports the body's progress along it, can run along its direction
// and can keep the body near it.
class PersonController final : public Component {
public:
    enum class CONTROL_MODE : int32_t {
        UNKNOWN = -1,
        // The drag on the screen becomes a velocity on the world's horizontal plane.
        THIRD_PERSON_MODE = 0,
        // The horizontal drag sets the heading; the body runs forward at speed.
        SLIDE_FOR_DIRECTION_MODE = 1,
        // Runs along the path: an upward drag sets the forward speed, a sideways one the side.
        SLIDE_FOR_LEFTRIGHT_MODE = 2,
        // Always runs along the spline, steered sideways, its height pulled to the spline's.
        SLIDE_FOR_LEFTRIGHT_FLY_MODE = 3,
    };

    CONTROL_MODE control_mode = CONTROL_MODE::THIRD_PERSON_MODE;
    // Input is read and movement driven only while this is on.
    bool enabledInteraction = false;
    float speed = 1;
    float leftRightSpeed = 1;
    // Canvas units of drag to speed.
    float dragSensitivity = 1;
    // Keeps the last velocity when the finger lifts; the path mode also runs without a drag.
    bool alwaysRun = false;
    // Third-person mode: the speed grows with the drag up to speed, instead of always speed.
    bool dragDistanceEnabled = false;
    bool constrainToSpline = false;
    Ref<Spline> spline;
    // Placed on the body and turned along the spline every physics tick while a spline is set.
    Ref<Transform> pathProjector;
    float moveDistanceLimit = 4;
    // The body's progress along the spline (0..1) at the last projection.
    double currentSplinePercent = 0;
    bool faceMoveDirection = false;
    // Path mode: leave the heading alone.
    bool freeFaceDirection = false;
    Ref<Rigidbody> _rigidbody;
    Vector3 _velocity;
    // Touch-down point in canvas coordinates (z = 0).
    Vector3 _downPoint;
    // Forward axis at the first frame: the path direction when there is no spline.
    Vector3 _direction;

    const char* typeName() const override { return "PersonController"; }

    void stopMove();
    // Drives r from now on (the body on this object when r is null), re-anchoring the touch.
    void changeTarget(Rigidbody* r);
    // Sets the spline and snaps the body onto it.
    void setSpline(Spline* s);

    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    void onBeginTouchDown();
    void onEndTouchDown();
    // The pointer in the canvas rectangle's local coordinates; zero without a canvas.
    Vector3 pointerInCanvas() const;
    // The body's projection on the spline, with the projector placed; none without either.
    std::optional<SplineSample> projectOnSpline();

    void thirdPerson(Rigidbody& body, bool held, Vector3 drag);
    void slideForDirection(Rigidbody& body, bool held, Vector3 drag);
    void slideForLeftRight(Rigidbody& body, bool held, Vector3 drag,
                           const std::optional<SplineSample>& sample);
    void slideForLeftRightFly(Rigidbody& body, bool held, Vector3 drag,
                              const std::optional<SplineSample>& sample);
    Vector3 pathDirection(const std::optional<SplineSample>& sample) const;
    // Pulls the body back to within moveDistanceLimit of the sample horizontally, at height y.
    void constrain(Rigidbody& body, const SplineSample& sample, float y);
};

} // namespace vx
