/*
 * Turns presses and releases reported at any moment into a state that stays fixed for a whole
 * frame. The feed collects held flags and edges, sample() copies them over and clears the edges,
 * and the getters read only the copy. It must run once per frame, since a second call would
 * replace the edges with cleared ones.
 */
#include "platform/core/Input.h"

namespace vx {

void InputFeed::pressButton(int b) {
    if (b < 0 || b >= 3) return;
    // The edge is recorded only on a change, so repeated presses of a held button give one
    // wentDown.
    if (!buttons_[b].held) buttons_[b].wentDown = true;
    buttons_[b].held = true;
}

void InputFeed::releaseButton(int b) {
    if (b < 0 || b >= 3) return;
    if (buttons_[b].held) buttons_[b].wentUp = true;
    buttons_[b].held = false;
}

void InputFeed::pressNamed(std::string_view name) {
    auto& e = named_[std::string(name)];
    if (!e.held) e.wentDown = true;
    e.held = true;
}

void InputFeed::releaseNamed(std::string_view name) {
    auto& e = named_[std::string(name)];
    if (e.held) e.wentUp = true;
    e.held = false;
}

void Input::sample() {
    pointer_ = feed_.pointer_;
    for (int i = 0; i < ButtonCount; ++i) {
        auto& src = feed_.buttons_[i];
        // A press and a release inside one frame read as down and up, not held.
        buttons_[i] = {src.held, src.wentDown, src.wentUp};
        // held stays set, so a button kept down reads as held in later frames without new events.
        src.wentDown = src.wentUp = false;
    }
    // Feed entries are never erased, so each known name is rewritten here and last frame's edges
    // disappear.
    for (auto& [name, src] : feed_.named_) {
        named_[name] = {src.held, src.wentDown, src.wentUp};
        src.wentDown = src.wentUp = false;
    }
    axes_ = feed_.axes_;
}

float Input::getAxis(std::string_view name) const {
    // A name never reported reads as zero, and the lookup adds no entry.
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::getButtonDown(std::string_view name) const {
    auto it = named_.find(name);
    return it != named_.end() && it->second.wentDown;
}

bool Input::getButton(std::string_view name) const {
    auto it = named_.find(name);
    return it != named_.end() && it->second.held;
}

bool Input::getButtonUp(std::string_view name) const {
    auto it = named_.find(name);
    return it != named_.end() && it->second.wentUp;
}

} // namespace vx
