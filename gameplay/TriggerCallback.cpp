#include "gameplay/TriggerCallback.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace vx {

void TriggerCallback::onTriggerEnter(Collider& other) {
    report(&other, "enter", true);
}

void TriggerCallback::onTriggerExit(Collider& other) {
    report(&other, "exit", false);
}

void TriggerCallback::onCollisionEnter(const Collision& collision) {
    report(collision.collider.get(), "enter", true);
}

void TriggerCallback::onCollisionExit(const Collision& collision) {
    report(collision.collider.get(), "exit", false);
}

void TriggerCallback::report(Collider* other, const std::string& word, bool enter) {
    if (!other) return;
    // The callback may destroy either side or change the names: take what the message needs
    // first, and handles that tell whether both sides are still there afterwards.
    const std::string method = enter ? MessageMethodEnter : MessageMethodExit;
    Ref<Component> self(this);
    Ref<Collider> otherRef(other);
    if (_callback) {
        Callback callback = _callback;
        callback(*this, *other, word);
    }
    if (method.empty() || !self || !otherRef) return;
    // An exit also comes while the other object is being destroyed: its components have had
    // their disable hooks and get no more messages.
    GameObject& receiver = otherRef->gameObject();
    if (!receiver.isDestroying()) receiver.sendMessage(method, MessageArg(self));
}

// "type" names the component type in scene data, so the free tag is stored as "user_type".
VX_COMPONENT(TriggerCallback) {
    t.field("user_type", &TriggerCallback::type);
    t.field("user_tag", &TriggerCallback::user_tag);
    t.field("MessageMethodEnter", &TriggerCallback::MessageMethodEnter);
    t.field("MessageMethodExit", &TriggerCallback::MessageMethodExit);
}

} // namespace vx
