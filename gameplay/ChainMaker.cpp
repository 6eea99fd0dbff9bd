#include "gameplay/ChainMaker.h"

#include "gameplay/JointPinning.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/ConfigurableJoint.h"

#include <climits>
#include <cmath>
#include <string>

namespace vx {

namespace {

// Whole links of length linkLength in distance; none when the quotient is not a usable count
// (a link of no length).
int linkCount(float distance, float linkLength) {
    const float q = distance / linkLength;
    if (!std::isfinite(q) || q < 0 || q >= static_cast<float>(INT_MAX)) return 0;
    return static_cast<int>(q);
}

// Scene data refers to objects by their path of names, so links named alike could not be told
// apart once saved: each link is "item_" and the first number no child of parent carries yet.
std::string linkName(const Transform& parent, int& next) {
    for (;; ++next) {
        std::string name = "item_" + std::to_string(next);
        if (!parent.find(name)) return name;
    }
}

} // namespace

void ChainMaker::onCreateJoins() {
    createChains();
}

void ChainMaker::createChains() {
    Transform* linkTemplate = transform().find("template");
    if (!linkTemplate) return;
    linkTemplate->gameObject().setActive(false);
    Rigidbody* from = start.get();
    Rigidbody* to = end.get();
    Transform* point1 = linkTemplate->find("1");
    Transform* point2 = linkTemplate->find("2");
    if (!from || !to || !point1 || !point2) return;

    const Vector3 origin = from->transform().position();
    const Vector3 delta = to->transform().position() - origin;
    const float linkLength = Vector3::distance(point1->position(), point2->position());
    const int n = linkCount(delta.magnitude(), linkLength);
    const Vector3 u = delta.magnitude() > 0.00001f ? delta / delta.magnitude() : Vector3::zero();

    Ref<Rigidbody> previous(from);
    int number = 0;
    for (int i = 0; i < n; ++i) {
        GameObject* link = instantiateIn(scene(), linkTemplate->gameObject(), &transform(), true);
        if (!link) return;
        link->setName(linkName(transform(), number));
        link->transform().setPosition(origin + u * (static_cast<float>(i) * linkLength));
        link->setActive(true);
        Rigidbody* body = link->getComponent<Rigidbody>();
        createJoints(body, previous.get());
        previous = body;
    }
    if (n > 0) createJoints(to, previous.get());
}

void ChainMaker::createJoints(Rigidbody* a, Rigidbody* b) {
    if (!a || !b) return;
    Transform* anchor = a->transform().find("1");
    Transform* connected = b->transform().find("2");
    // The scene author provides the points; without them there is nothing to hold together.
    if (!anchor || !connected) return;
    ConfigurableJoint& j = findConfigerableJoint(*a, *b);
    joint_pinning::pin(j, *b, anchor->localPosition(), connected->localPosition());
}

ConfigurableJoint& ChainMaker::findConfigerableJoint(Rigidbody& joint, Rigidbody& connectBody) {
    return joint_pinning::replaceJoint(joint, connectBody);
}

VX_COMPONENT(ChainMaker) {
    t.field("start", &ChainMaker::start);
    t.field("end", &ChainMaker::end);
}

} // namespace vx
