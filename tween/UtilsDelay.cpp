/*
 * Runs callbacks after a wait. A one-shot delay is handed to the engine together with its owning
 * component, while WaitObject counts scaled time itself and fires again after each full wait.
 */
#include "util/Utils.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace vx {

Utils::DelayRoutine::DelayRoutine(std::function<void()> action, float delaySeconds, bool realtime)
    : _action(std::move(action)), _delay(delaySeconds), _realtime(realtime) {}

bool Utils::DelayRoutine::start(Component& owner) {
    // The action is moved out below, so a routine can start once.
    if (_started || !_action) return false;
    _started = true;
    owner.engine().delays().start(owner, _delay, _realtime, std::move(_action));
    return true;
}

void Utils::runDelay(Component& mono, std::function<void()> action, float delay, bool realtime) {
    DelayFuc(std::move(action), delay, realtime).start(mono);
}

Utils::DelayRoutine Utils::DelayFuc(std::function<void()> action, float delaySeconds,
                                    bool realtime) {
    return DelayRoutine(std::move(action), delaySeconds, realtime);
}

void Utils::WaitObject::update() {
    Engine* engine = Engine::current();
    if (!engine) return;
    _time += engine->time().deltaTime();
    if (_time < waitTime) return;
    // The surplus is dropped: steps of 0.4 against a wait of 1 fire at 1.2, then count from 0.
    _time = 0;
    if (callback) callback();
}

} // namespace vx
