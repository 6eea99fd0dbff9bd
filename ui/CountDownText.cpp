#include "ui/CountDownText.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <string>

namespace vx {

VX_COMPONENT(CountDownText) {
    t.field("seconds", &CountDownText::seconds);
    t.field("_text", &CountDownText::_text);
    t.field("_waitTime", &CountDownText::_waitTime);
}

void CountDownText::onStart() {
    if (!_text) _text = gameObject().getComponent<Text>();
}

void CountDownText::onUpdate() {
    // A negative count would otherwise run on forever without reaching its callback.
    if (seconds <= 0) return;
    if (_waitTime > 0) {
        _waitTime = std::max(_waitTime - engine().time().deltaTime(), 0.0f);
        return;
    }
    const int shown = seconds;
    if (Text* label = _text.get()) label->setText(std::to_string(shown));
    _waitTime = 1;
    --seconds;
    // A copy: the callback may replace itself or destroy this component.
    if (shown == 1)
        if (std::function<void()> cb = _callback) cb();
}

} // namespace vx
