/*
 * Plays haptic pulses as rumble on the first game controller SDL can open, holding SDL's
 * controller subsystem from open() until destruction and searching again at a pulse when the held
 * device is gone.
 */
#include "platform/haptics/ControllerHapticsBackend.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace vx {

std::unique_ptr<ControllerHapticsBackend> ControllerHapticsBackend::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<ControllerHapticsBackend>(new ControllerHapticsBackend());
}

ControllerHapticsBackend::~ControllerHapticsBackend() {
    // The controller has to close before its subsystem quits.
    controller_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SDL_GameController* ControllerHapticsBackend::controller() {
    if (controller_ && SDL_GameControllerGetAttached(controller_.get())) return controller_.get();
    controller_.reset();
    // Picks up devices attached since the last look, even when no one pumps events.
    SDL_JoystickUpdate();
    // A device that fails to open leaves controller_ empty, so the search goes on.
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_.reset(SDL_GameControllerOpen(i));
    return controller_.get();
}

void ControllerHapticsBackend::pulse(HapticImpact, const HapticPulse& p) {
    SDL_GameController* c = controller();
    if (!c) {
        if (!loggedMissing_)
            Log::info("haptics: no game controller attached; impact pulses are not felt");
        loggedMissing_ = true;
        return;
    }
    // Rearms the message for the next time no controller is found.
    loggedMissing_ = false;
    // Scales 0..1 to 16 bits: 0.5 gives 32768, and 1.5 is clamped to 65535 instead of wrapping.
    const auto motor = [](float v) {
        return static_cast<Uint16>(std::lround(std::clamp(v, 0.0f, 1.0f) * 0xFFFF));
    };
    SDL_GameControllerRumble(c, motor(p.lowFrequency), motor(p.highFrequency), p.durationMs);
}

} // namespace vx
