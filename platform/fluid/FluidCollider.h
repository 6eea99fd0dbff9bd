#pragma once

#include "platform/core/Component.h"
#include "platform/fluid/FluidShape.h"

#include <vector>

namespace vx {

class FluidSystem;

// A collider of a fluid system, following its object's transform (scale included). Without a
// system set, it joins the first one among its ancestors, else the first in the scene.
class FluidCollider : public Component {
public:
    FluidShapeType shape = FluidShapeType::Box;
    // Box: full size; sphere: diameter in x; capsule: diameter in x and total height in y.
    Vector3 size{1, 1, 1};
    Vector3 center;
    // Polygon and chain vertices in the object's local XY plane.
    std::vector<Vector2> points;
    bool loop = false;
    float radius = 0;
    float friction = 0.2f;
    float restitution = 0;
    Ref<FluidSystem> system;

    // The handle in the system's collider world; -1 while not attached.
    int handle() const { return handle_; }
    FluidSystem* attachedSystem() const { return attached_.get(); }

    void onEnable() override;
    void onDisable() override;

    // The shape in solver space scale and the pose in the solver's local space.
    FluidShape solverShape() const;
    FluidPose solverPose() const;

private:
    friend class FluidSystem;
    int handle_ = -1;
    Ref<FluidSystem> attached_;
    Vector3 lastScale_;
};

} // namespace vx
