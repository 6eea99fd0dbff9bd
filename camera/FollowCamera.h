#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/Vector.h"

#include <vector>

namespace vx {

class Camera;
class Material;

// A third-person camera on the camera's object. Each step it derives a target point (what it
// looks at) and a camera point (behind and above the target by default), glides toward both,
// eases the field of view, can widen an orthographic view so the design width fits the screen,
// and fades the shared wall and glass materials while an object on the "debris" layer lies
// between camera and target. Either point can be pinned for cut-scene framing.
class FollowCamera final : public Component {
public:
    float distanceAway = 1.7f;
    float distanceUp = 1.3f;
    // Rates per second: a step closes dt x rate of the gap, clamped to [0, 1].
    float targetSmooth = 2;
    float cameraSmooth = 2;
    // direction, the up step and both offsets in the camera target's own frame.
    bool useCameraTargetSpace = false;
    Vector3 direction{0, 0, -1};
    Vector3 targetOffset;
    Vector3 cameraOffset;
    Ref<Transform> cameraTarget;
    // When set, the camera point is this transform's position instead of the derived one.
    Ref<Transform> cameraPoint;
    // Output: the last step found an occluder between camera and target.
    bool hasBuildingAtFront = false;
    // Rescales the orthographic size every step so the design width fits the screen.
    bool fitScreenWidth = false;

    const char* typeName() const override { return "FollowCamera"; }

    // Runs once, on the first frame or on an earlier call.
    void init();
    // Starts the smoothed target point at target's position plus targetOffset (world axes).
    void setCameraTarget(Transform* target);
    // Starts the smoothed camera position at point's position plus cameraOffset.
    void setCameraPoint(Transform* point);
    float getCurrentTargetFOV() const { return _targetFieldOfView; }
    // The applied field of view eases toward it.
    void setFieldOfView(float field) { _targetFieldOfView = field; }
    Vector3 getTargetPosition() const;
    // Built on the target point of the latest step.
    Vector3 getCameraPosition() const;
    // Straight from the camera target (the origin without one), ignoring pins and cameraPoint.
    Vector3 getCameraPositionByTarget() const;
    void resetCameraPositionByTarget();
    // immediate: the smoothed point jumps there and one step runs at once.
    void setFixedCameraPosition(Vector3 pos, bool immediate = false);
    void setFixedTargetPosition(Vector3 pos, bool immediate = false);
    void alignToPosition(Vector3 cameraPos, Vector3 targetPos, bool immediate = false);
    // Takes trans's pose, keeping the current viewing distance (1 when there is none).
    void alignToTransform(Transform* trans, bool immediate = false);
    // The stored pinned positions are kept.
    void cancelFixedCameraPosition() { _isFixedCameraPosition = false; }
    void cancelFixedTargetPosition() { _isFixedTargetPosition = false; }
    void cancelFixedPositions() {
        cancelFixedCameraPosition();
        cancelFixedTargetPosition();
    }
    void setCheckFrontBuildingEnabled(bool val) { _checkFrontBuilding = val; }
    // true: stepped on the physics tick; false: on the frame tick.
    void setUseFixedUpdate(bool val) { _fixedUpdate = val; }
    bool isUsing() const { return _use; }
    // Resuming with updateTmpPos starts the glide from where the camera is, without a jump.
    void setUse(bool use, bool updateTmpPos = true);

    void onStart() override { init(); }
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    void updateInner();
    bool hasBuildingFront(Vector3 pos1, Vector3 pos2);
    void setMaterialsFade(bool val);
    // direction and cameraOffset carried into the target's frame when that mode applies.
    bool inTargetSpace() const { return useCameraTargetSpace && cameraTarget; }
    Vector3 upStep() const;
    Vector3 directionStep() const;

    bool _fixedUpdate = true;
    Vector3 _cameraPosition;
    Vector3 _targetPosition;
    Vector3 _cameraTmpPos;
    Vector3 _targetTmpPos;
    bool _isFixedCameraPosition = false;
    bool _isFixedTargetPosition = false;
    Vector3 _fixedCameraPosition;
    Vector3 _fixedTargetPosition;
    bool _use = true;
    bool _initialized = false;
    // Shared assets of the resource cache, which may unload them.
    std::vector<Ref<Material>> _buildingMaterials;
    float _currFieldOfView = 0;
    float _targetFieldOfView = 0;
    Ref<Camera> _camera;
    float _othographicSize = 0;
    Vector2 _resolutionDesign;
    bool _checkFrontBuilding = false;
    bool _lastValue = false;
};

} // namespace vx
