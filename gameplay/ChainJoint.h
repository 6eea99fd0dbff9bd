#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Rigidbody.h"

namespace vx {

class ConfigurableJoint;

// An authoring tool that pins r1 to r2 with one joint at this object's position.
class ChainJoint final : public Component {
public:
    Ref<Rigidbody> r1;
    Ref<Rigidbody> r2;

    const char* typeName() const override { return "ChainJoint"; }

    // The "Create Joints" command: a joint on r1, connected to r2, holding together the two
    // bodies' points that lie at this object's position now. Run again, it replaces that joint.
    // Nothing happens while either body is missing.
    void onCreateJoins();

private:
    void createJoints();
    void ConfigJoint(ConfigurableJoint& j);
    ConfigurableJoint& findConfigerableJoint(Rigidbody& joint, Rigidbody& connectBody);
};

} // namespace vx
