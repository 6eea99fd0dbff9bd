#pragma once

#include "platform/assets/Codec.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <cstdint>
#include <vector>

namespace vx {

class GameObject;

// Aims a launched object: keeps a launch velocity in its object's local frame and shows the
// ballistic flight path as a row of dots at equal flight-time steps. A drag that starts off the
// UI changes the velocity (and in one mode the yaw), always measured from where it began.
class Projectile final : public Component {
public:
    enum class enProjectileMode : int32_t {
        // Vertical drag: speed along the current direction; horizontal drag: yaw.
        PM_XZ_AND_SPEED = 0,
        // Horizontal drag: vertical component of the velocity.
        PM_Y = 1,
    };
    enum class enBallType : int32_t {
        // Generated cubes.
        BT_BALL = 0,
        // The launcher's own children.
        BT_CUSTOM = 1,
    };

    enProjectileMode mode = enProjectileMode::PM_XZ_AND_SPEED;
    enBallType ballType = enBallType::BT_BALL;
    float minSpeed = 5;
    float maxSpeed = 10;
    int ballCount = 10;
    // Flight seconds between two dots.
    float timeInterval = 0.1f;
    Color color{0, 0, 0, 0};
    float ballScale = 1;
    // Local frame of the launcher.
    Vector3 _currentVelocity{0, 5, 5};
    bool touchShowReleaseHide = false;
    // Hold the launcher's world rotation at the stored angles every frame tick.
    bool angleFixedWithWorld = true;
    bool interaction = true;

    const char* typeName() const override { return "Projectile"; }
    void onStart() override;
    void onUpdate() override;

    // The launch velocity in world space (rotation and scale of the launcher).
    Vector3 getCurrentVelocity() const;

    // The dots in path order; an entry is empty once its object is gone.
    const std::vector<Ref<GameObject>>& balls() const { return _balls; }
    bool isDragging() const { return _mouseDown; }

private:
    void drawBalls();
    void setBallsVisibled(bool visibled);
    void applyDrag(Vector2 pointer);

    Vector3 _touchDownPosition;
    Vector3 _downVolocity;
    Vector3 _downAngles;
    Vector3 _eulerAnglues;
    std::vector<Ref<GameObject>> _balls;
    bool _mouseDown = false;
};

VX_ENUM(Projectile::enProjectileMode,
        {{"PM_XZ_AND_SPEED", Projectile::enProjectileMode::PM_XZ_AND_SPEED},
         {"PM_Y", Projectile::enProjectileMode::PM_Y}})
VX_ENUM(Projectile::enBallType, {{"BT_BALL", Projectile::enBallType::BT_BALL},
                                 {"BT_CUSTOM", Projectile::enBallType::BT_CUSTOM}})

} // namespace vx
