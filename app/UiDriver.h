#pragma once

#include "platform/core/Engine.h"

#include <map>
#include <string>
#include <vector>

namespace vx {
class Button;
class InputField;
} // namespace vx

namespace vx::app {

// Acts on the game like a finger: presses and releases at screen points, over frames.
class UiDriver {
public:
    explicit UiDriver(Engine& engine) : engine_(engine) {}

    // The active button whose object has this name, or that sits at this path.
    Button* findButton(const std::string& nameOrPath, bool isPath) const;
    InputField* findField(const std::string& buttonOrPath, bool isPath) const;
    // The centre of a UI element in screen pixels (origin bottom-left).
    Vector2 screenCentre(const Transform& element) const;

    // Press now; the release follows on the next frame (call beforeFrame every frame).
    void tap(Vector2 screen);
    bool click(const std::string& nameOrPath, bool isPath);
    void beforeFrame();
    bool busy() const { return releasePending_; }

private:
    Engine& engine_;
    bool releasePending_ = false;
    // Buttons by object name, active or not, found again once one of them is gone.
    mutable std::map<std::string, std::vector<Ref<Button>>, std::less<>> byName_;
};

} // namespace vx::app
