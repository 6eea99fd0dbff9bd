#pragma once

#include "platform/core/Component.h"

#include <functional>
#include <string>

namespace vx {

class Collider;

// Reports the trigger and collision contacts of its object: to a code callback, with the other
// collider and "enter" or "exit", and by method name to every component of the other
// collider's object, which gets this component as the argument.
class TriggerCallback final : public Component {
public:
    using Callback = std::function<void(TriggerCallback&, Collider&, const std::string&)>;

    // Free for the receiver; the component itself never reads them.
    std::string type;
    int user_tag = 0;
    // Empty sends nothing.
    std::string MessageMethodEnter;
    std::string MessageMethodExit;

    const char* typeName() const override { return "TriggerCallback"; }

    // Replaces any earlier callback.
    void setCallback(Callback callback) { _callback = std::move(callback); }

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onCollisionEnter(const Collision& collision) override;
    void onCollisionExit(const Collision& collision) override;

private:
    // The callback first, then the message.
    void report(Collider* other, const std::string& word, bool enter);

    Callback _callback;
};

} // namespace vx
