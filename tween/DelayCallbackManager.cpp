#include "tween/DelayCallbackManager.h"

#include "platform/assets/Registry.h"

#include "platform/core/Engine.h"

namespace vx {

void DelayCallbackManager::addCallback(float duration, std::function<void()> callback,
                                       bool unscaledTime) {
    _datas.emplace_back(duration, std::move(callback), unscaledTime);
}

void DelayCallbackManager::onUpdate() {
    const Time& clock = engine().time();
    Ref<DelayCallbackManager> self(this);
    // The length is read at every step: callbacks may append records to this same walk.
    for (size_t i = 0; i < _datas.size();) {
        DelayCbData& d = _datas[i];
        d.time += d.unscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime();
        if (d.time < d.duration) {
            ++i;
            continue;
        }
        if (d.callback) {
            // Moved out first: an append during the call may reallocate the list.
            auto callback = std::move(d.callback);
            callback();
            if (!self) return;
        }
        _datas.erase(_datas.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

VX_COMPONENT(DelayCallbackManager) {}

} // namespace vx
