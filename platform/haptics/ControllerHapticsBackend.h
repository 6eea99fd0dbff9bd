#pragma once

#include "platform/haptics/HapticsBackend.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace vx {

// Pulses as rumble on the first attached game controller, opened when a pulse finds none open
// (so one plugged in later is picked up). With no controller, a pulse is dropped; the first
// drop of each stretch without one is logged.
class ControllerHapticsBackend : public HapticsBackend {
public:
    // Null when SDL's controller support cannot start; error then says why.
    static std::unique_ptr<ControllerHapticsBackend> open(std::string& error);
    ~ControllerHapticsBackend() override;
    ControllerHapticsBackend(const ControllerHapticsBackend&) = delete;
    ControllerHapticsBackend& operator=(const ControllerHapticsBackend&) = delete;

    const char* name() const override { return "controller"; }
    void pulse(HapticImpact impact, const HapticPulse& pulse) override;

private:
    struct CloseController {
        void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
    };
    ControllerHapticsBackend() = default;
    SDL_GameController* controller();

    std::unique_ptr<SDL_GameController, CloseController> controller_;
    bool loggedMissing_ = false;
};

} // namespace vx
