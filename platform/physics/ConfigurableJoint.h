#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector.h"

#include <memory>

namespace vx {

class Rigidbody;
namespace detail {
struct JointState;
struct WorldImpl;
} // namespace detail

enum class JointMotion { Locked, Limited, Free };

// Ties the rigid body on its own object to a connected body (or to its place in the world when
// none is set), per axis of the joint frame: each linear and angular axis is locked, limited or
// free. The frame's x axis is `axis`, its y axis `secondaryAxis`, both in the object's local
// space. The joint is live while both bodies are in the world; destroying either ends it.
class ConfigurableJoint final : public Component {
public:
    ConfigurableJoint();
    ~ConfigurableJoint() override;
    const char* typeName() const override { return "ConfigurableJoint"; }

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    const Ref<Rigidbody>& connectedBodyRef() const { return connectedBody_; }
    void setConnectedBody(Rigidbody* body);
    // Local point of this object where the joint sits. (Not "anchor()": that name is every
    // engine object's handle anchor.)
    Vector3 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vector3 a);
    // The matching point in the connected body's local space (world space without a body).
    // With automatic configuration it is recomputed, from the anchor's current world position,
    // whenever the joint is set up.
    Vector3 connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(Vector3 a);
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void setAutoConfigureConnectedAnchor(bool on);
    Vector3 axis() const { return axis_; }
    void setAxis(Vector3 a);
    Vector3 secondaryAxis() const { return secondaryAxis_; }
    void setSecondaryAxis(Vector3 a);

    JointMotion xMotion() const { return linear_[0]; }
    JointMotion yMotion() const { return linear_[1]; }
    JointMotion zMotion() const { return linear_[2]; }
    void setXMotion(JointMotion m) { setLinear(0, m); }
    void setYMotion(JointMotion m) { setLinear(1, m); }
    void setZMotion(JointMotion m) { setLinear(2, m); }
    JointMotion angularXMotion() const { return angular_[0]; }
    JointMotion angularYMotion() const { return angular_[1]; }
    JointMotion angularZMotion() const { return angular_[2]; }
    void setAngularXMotion(JointMotion m) { setAngular(0, m); }
    void setAngularYMotion(JointMotion m) { setAngular(1, m); }
    void setAngularZMotion(JointMotion m) { setAngular(2, m); }

    // Distance each limited linear axis may travel either way from the anchor.
    float linearLimit() const { return linearLimit_; }
    void setLinearLimit(float limit);
    // Degrees. X has its own low and high stop; y and z are symmetric.
    float lowAngularXLimit() const { return lowAngularX_; }
    float highAngularXLimit() const { return highAngularX_; }
    float angularYLimit() const { return angularY_; }
    float angularZLimit() const { return angularZ_; }
    void setAngularXLimits(float low, float high);
    void setAngularYLimit(float limit);
    void setAngularZLimit(float limit);
    // Whether the two bodies still collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool on);

    // A simulation constraint currently exists for this joint.
    bool isConnected() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    void setLinear(int axis, JointMotion m);
    void setAngular(int axis, JointMotion m);
    void changed();

    Ref<Rigidbody> connectedBody_;
    // A body was set: once it is gone the joint stays down instead of pinning to the world.
    bool connectedBodySet_ = false;
    Vector3 anchor_;
    Vector3 connectedAnchor_;
    bool autoConfigure_ = true;
    Vector3 axis_{1, 0, 0};
    Vector3 secondaryAxis_{0, 1, 0};
    JointMotion linear_[3] = {JointMotion::Free, JointMotion::Free, JointMotion::Free};
    JointMotion angular_[3] = {JointMotion::Free, JointMotion::Free, JointMotion::Free};
    float linearLimit_ = 0.0f;
    float lowAngularX_ = 0.0f, highAngularX_ = 0.0f, angularY_ = 0.0f, angularZ_ = 0.0f;
    bool enableCollision_ = false;
    std::unique_ptr<detail::JointState> state_;
};

} // namespace vx
