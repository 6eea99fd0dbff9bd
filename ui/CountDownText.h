#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>

namespace vx {

class Text;

// Counts seconds down on a label: keeps the scene text for the first wait, then shows seconds,
// seconds - 1, ..., 1 at one-second steps and calls back as "1" is shown. 0 is never shown.
// Restart it by setting seconds and _waitTime again.
class CountDownText final : public Component {
public:
    int seconds = 10;
    // Scene, else the text on the same object; without one the count runs unseen.
    Ref<Text> _text;
    // Seconds to the next step.
    float _waitTime = 1;

    const char* typeName() const override { return "CountDownText"; }
    void onStart() override;
    void onUpdate() override;

    void setCallback(std::function<void()> cb) { _callback = std::move(cb); }

private:
    std::function<void()> _callback;
};

} // namespace vx
