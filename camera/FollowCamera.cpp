/*
 * Steps a camera in two stages: updateInner derives a goal for the target point and one for the
 * camera point from references, offsets and pins, then moves the smoothed points _targetTmpPos and
 * _cameraTmpPos toward them and poses the object from that pair. The setters change goals or
 * restart the smoothed points, and the immediate variants also run a step themselves. init has to
 * run before the steps, since it captures the camera, its authored lens values and the materials
 * to fade. _fixedUpdate decides which of the two ticks drives the step.
 */
#include "camera/FollowCamera.h"

#include "platform/assets/Registry.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "util/Utils.h"

namespace vx {

void FollowCamera::init() {
    if (_initialized) return;
    // A second run would take an already rescaled orthographic size for the authored one and list
    // the materials twice.
    _initialized = true;
    _camera = gameObject().getComponent<Camera>();
    if (Camera* cam = _camera.get()) {
        _currFieldOfView = _targetFieldOfView = cam->fieldOfView;
        _othographicSize = cam->orthographicSize;
    }
    if (Canvas* canvas = Utils::getCanvas())
        if (auto* scaler = canvas->gameObject().getComponent<CanvasScaler>())
            _resolutionDesign = scaler->referenceResolution;
    _cameraTmpPos = transform().position();
    if (Transform* t = cameraTarget.get()) setCameraTarget(t);
    Resources& res = Resources::of(engine());
    for (const char* path : {"materials/wall", "materials/glass"})
        if (Material* m = res.load<Material>(path)) _buildingMaterials.emplace_back(m);
}

void FollowCamera::setCameraTarget(Transform* target) {
    cameraTarget = target;
    if (target) _targetTmpPos = target->position() + targetOffset;
}

void FollowCamera::setCameraPoint(Transform* point) {
    cameraPoint = point;
    if (point) _cameraTmpPos = point->position() + cameraOffset;
}

// A pin replaces only the base position and targetOffset still applies: on world axes, a pin at
// (0, 0, 5) with offset (0, 1, 0) gives (0, 1, 5).
Vector3 FollowCamera::getTargetPosition() const {
    Transform* target = cameraTarget.get();
    Vector3 p = target ? target->position() : Vector3::zero();
    if (_isFixedTargetPosition) p = _fixedTargetPosition;
    return p + (inTargetSpace() ? target->transformVector(targetOffset) : targetOffset);
}

Vector3 FollowCamera::upStep() const {
    return (inTargetSpace() ? cameraTarget->up() : Vector3::up()) * distanceUp;
}

Vector3 FollowCamera::directionStep() const {
    return (inTargetSpace() ? cameraTarget->transformVector(direction) : direction) * distanceAway;
}

// The base is the derived point unless a later assignment replaces it, and cameraOffset is added
// whichever base wins. With the default distances and direction, world axes, no offset and the
// target point at the origin, the result is (0, 1.3, -1.7).
Vector3 FollowCamera::getCameraPosition() const {
    Vector3 base = _targetPosition + upStep() + directionStep();
    Vector3 offset = inTargetSpace() ? cameraTarget->transformVector(cameraOffset) : cameraOffset;
    if (Transform* point = cameraPoint.get()) base = point->position();
    // A pin wins over cameraPoint.
    if (_isFixedCameraPosition) base = _fixedCameraPosition;
    return base + offset;
}

Vector3 FollowCamera::getCameraPositionByTarget() const {
    Transform* target = cameraTarget.get();
    Vector3 origin = target ? target->position() : Vector3::zero();
    return origin + targetOffset + upStep() + directionStep() + cameraOffset;
}

// The pin lasts for a single step, and clearing it afterwards also ends a camera pin set before
// the call.
void FollowCamera::resetCameraPositionByTarget() {
    Vector3 p = getCameraPositionByTarget();
    _isFixedCameraPosition = true;
    _fixedCameraPosition = p;
    _cameraTmpPos = p;
    updateInner();
    _isFixedCameraPosition = false;
}

void FollowCamera::setFixedCameraPosition(Vector3 pos, bool immediate) {
    _isFixedCameraPosition = true;
    _fixedCameraPosition = pos;
    if (!immediate) return;
    // While the camera is not in use, updateInner returns at once, so the smoothed point jumps but
    // the object stays where it is.
    _cameraTmpPos = pos;
    updateInner();
}

void FollowCamera::setFixedTargetPosition(Vector3 pos, bool immediate) {
    _isFixedTargetPosition = true;
    _fixedTargetPosition = pos;
    if (!immediate) return;
    _targetTmpPos = pos;
    updateInner();
}

// With immediate set this runs two steps, the first of them still using the earlier target goal.
void FollowCamera::alignToPosition(Vector3 cameraPos, Vector3 targetPos, bool immediate) {
    setFixedCameraPosition(cameraPos, immediate);
    setFixedTargetPosition(targetPos, immediate);
}

void FollowCamera::alignToTransform(Transform* trans, bool immediate) {
    if (!trans) return;
    // Measured between the goals of the latest step, not the smoothed points. A distance of 0
    // would pin the target point onto the camera and leave no direction to look in, hence the 1.
    float d = Vector3::distance(_targetPosition, _cameraPosition);
    if (d == 0) d = 1;
    // Both read before the first pin's step moves anything.
    Vector3 pos = trans->position();
    Vector3 forward = trans->forward();
    setFixedCameraPosition(pos, immediate);
    setFixedTargetPosition(pos + forward * d, immediate);
}

void FollowCamera::setUse(bool use, bool updateTmpPos) {
    _use = use;
    if (!use || !updateTmpPos) return;
    // Without this the glide would continue from the points held when the camera was switched off,
    // whatever has moved since.
    _cameraTmpPos = transform().position();
    _targetTmpPos = getTargetPosition();
}

void FollowCamera::onUpdate() {
    if (!_fixedUpdate) updateInner();
}

void FollowCamera::onFixedUpdate() {
    if (_fixedUpdate) updateInner();
}

void FollowCamera::updateInner() {
    if (!_use) return;
    const float dt = engine().time().deltaTime();
    Camera* cam = _camera.get();
    if (cam && fitScreenWidth) {
        const Screen& screen = engine().screen();
        // Scales from the authored size, so repeated steps do not compound. Size 5 with a 1080 x
        // 1920 design on a 1080 x 2400 screen gives 5 * 1080 * 2400 / (1920 * 1080) = 6.25.
        const float denominator = _resolutionDesign.y * static_cast<float>(screen.width);
        // Without a design size there is nothing to fit; the authored size stays.
        if (denominator > 0 && _resolutionDesign.x > 0)
            cam->orthographicSize = _othographicSize * _resolutionDesign.x *
                                    static_cast<float>(screen.height) / denominator;
    }
    // A fixed fraction per step, whatever the frame rate.
    _currFieldOfView += (_targetFieldOfView - _currFieldOfView) * 0.05f;
    // Going from 60 to 40, the first step applies 59 and the second 58.05.
    if (cam) cam->fieldOfView = _currFieldOfView;

    // The camera point is built on the new target point.
    _targetPosition = getTargetPosition();
    _cameraPosition = getCameraPosition();

    Transform& self = transform();
    // The clamp keeps a long step from overshooting: at rate 2, 0.1 s closes a fifth of the gap,
    // and 0.5 s or more lands on the goal.
    _cameraTmpPos += (_cameraPosition - _cameraTmpPos) * Mathf::clamp01(dt * cameraSmooth);
    self.setPosition(_cameraTmpPos);
    _targetTmpPos += (_targetPosition - _targetTmpPos) * Mathf::clamp01(dt * targetSmooth);
    Transform* target = cameraTarget.get();
    // Aimed after the move, so the rotation fits the new position; the target's own up axis makes
    // the camera roll with it.
    self.lookAt(_targetTmpPos, target ? target->up() : Vector3::up());

    // Tests the smoothed pose just applied rather than the goals. With the check switched off the
    // result is false, so the next step also restores materials that were faded.
    const bool occluded = _checkFrontBuilding && hasBuildingFront(self.position(), _targetTmpPos);
    hasBuildingAtFront = occluded;
    setMaterialsFade(occluded);
}

bool FollowCamera::hasBuildingFront(Vector3 pos1, Vector3 pos2) {
    // The ray is limited to the gap between the points, so debris beyond the target does not
    // count.
    const uint32_t mask = engine().layers().getMask({"debris"});
    return PhysicsWorld::of(engine()).raycast(pos1, pos2 - pos1, Vector3::distance(pos1, pos2),
                                              mask);
}

void FollowCamera::setMaterialsFade(bool val) {
    // The materials are shared assets: touch them only when the answer changes.
    if (val == _lastValue) return;
    // The flag starts false, so the materials stay untouched until the first occlusion.
    _lastValue = val;
    for (const Ref<Material>& ref : _buildingMaterials) {
        Material* m = ref.get();
        if (!m) continue;
        Utils::SetMaterialRenderingMode(m, val ? Utils::RenderingMode::Fade
                                               : Utils::RenderingMode::Opaque);
        // Only alpha changes, and clearing writes 1 whatever alpha the material had before the
        // fade.
        m->setColor(m->color().withAlpha(val ? 0.5f : 1.0f));
    }
}

// Pins, smoothed points and the tick choice are not registered, so they start from the defaults in
// the class.
VX_COMPONENT(FollowCamera) {
    t.field("distanceAway", &FollowCamera::distanceAway);
    t.field("distanceUp", &FollowCamera::distanceUp);
    t.field("targetSmooth", &FollowCamera::targetSmooth);
    t.field("cameraSmooth", &FollowCamera::cameraSmooth);
    t.field("useCameraTargetSpace", &FollowCamera::useCameraTargetSpace);
    t.field("direction", &FollowCamera::direction);
    t.field("targetOffset", &FollowCamera::targetOffset);
    t.field("cameraOffset", &FollowCamera::cameraOffset);
    t.field("cameraTarget", &FollowCamera::cameraTarget);
    t.field("cameraPoint", &FollowCamera::cameraPoint);
    t.field("hasBuildingAtFront", &FollowCamera::hasBuildingAtFront);
    t.field("fitScreenWidth", &FollowCamera::fitScreenWidth);
}

} // namespace vx
