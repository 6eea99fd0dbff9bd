#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Rigidbody.h"

namespace vx {

class ConfigurableJoint;

// An authoring tool that lays a chain of links from start to end. Expected layout: a child
// "template" (one link: a rigid body with joint points "1" and "2" as children, whose distance
// is the link length), a child "2" on start and a child "1" on end. The links it builds are
// children named "item_0", "item_1", ... (numbers not yet taken); it does nothing at play time.
class ChainMaker final : public Component {
public:
    Ref<Rigidbody> start;
    Ref<Rigidbody> end;

    const char* typeName() const override { return "ChainMaker"; }

    // The "Create Chain" command. As many whole links as fit between start and end go along
    // the straight line from start, each pinned to the one before (the first to start); end
    // hangs on the last one. Without start, end, template or its joint points nothing is
    // built; a second run adds a second chain.
    void onCreateJoins();

private:
    void createChains();
    // a's point "1" held to b's point "2"; nothing when either is missing.
    void createJoints(Rigidbody* a, Rigidbody* b);
    ConfigurableJoint& findConfigerableJoint(Rigidbody& joint, Rigidbody& connectBody);
};

} // namespace vx
