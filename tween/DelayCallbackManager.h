#pragma once

#include "platform/core/Component.h"

#include <functional>
#include <vector>

namespace vx {

// A list of timed callbacks, counted while the component is active in the scene.
class DelayCallbackManager : public Component {
public:
    struct DelayCbData {
        DelayCbData(float duration, std::function<void()> callback, bool unscaledTime)
            : duration(duration), callback(std::move(callback)), unscaledTime(unscaledTime) {}

        float duration;
        // Gathered so far.
        float time = 0;
        std::function<void()> callback;
        bool unscaledTime;
    };

    const char* typeName() const override { return "DelayCallbackManager"; }

    // Appended after every pending record. Called from a callback, the record is visited in
    // the same walk and so already gathers that tick's time.
    void addCallback(float duration, std::function<void()> callback, bool unscaledTime);
    const std::vector<DelayCbData>& pending() const { return _datas; }

    void onUpdate() override;

private:
    std::vector<DelayCbData> _datas;
};

} // namespace vx
