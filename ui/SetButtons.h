#pragma once

#include "platform/core/Component.h"

#include <functional>
#include <string>

namespace vx {

class GameObject;

// The settings panel: a gear ("btn_set") that fans out the sound switch ("btn_sound"), the
// vibration switch ("btn_shake") and "btn_restart". Every click is also passed on by name to
// the callback (the level director restarts the level on "btn_restart").
class SetButtons : public Component {
public:
    using Callback = std::function<void(const std::string&)>;

    void setCallback(Callback cb) { _callback = std::move(cb); }
    void onStart() override;
    void onBtnClicked(GameObject* btn);
    // The gear shows "pause" (true) or "set" (false); the option buttons go away at once.
    void showPauseButton(bool show);
    void showSetButtons(bool show, bool animated);
    void updateSetButtons();
    void updateOptionButton(const char* btn, bool check);
    bool isSetButtonShown() const { return _isSetButtonShown; }

private:
    bool _isSetButtonShown = false;
    Callback _callback;
};

} // namespace vx
