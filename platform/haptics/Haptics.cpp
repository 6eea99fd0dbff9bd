#include "platform/haptics/Haptics.h"

#include "platform/core/Log.h"
#include "platform/haptics/ControllerHapticsBackend.h"
#include "platform/haptics/RecordingHapticsBackend.h"

namespace vx {

Haptics::Haptics(Engine& engine, HapticsOutput output) {
    if (output == HapticsOutput::Controller) {
        std::string error;
        backend_ = ControllerHapticsBackend::open(error);
        if (!backend_)
            Log::warning("haptics: no controller support (" + error + "); pulses are recorded");
    }
    if (!backend_) {
        auto rec = std::make_unique<RecordingHapticsBackend>(
            [&engine] { return engine.time().unscaledTime(); });
        recording_ = rec.get();
        backend_ = std::move(rec);
    }
}

Haptics::~Haptics() = default;

Haptics& Haptics::of(Engine& engine) {
    return engine.getOrAddService<Haptics>(engine);
}

HapticPulse Haptics::pulseOf(HapticImpact impact) {
    // A light tap is a short buzz of the small, high-frequency motor; heavier impacts bring in
    // the large low-frequency motor and last longer.
    switch (impact) {
    case HapticImpact::Light:
        return {0.0f, 0.35f, 40};
    case HapticImpact::Medium:
        return {0.45f, 0.6f, 80};
    case HapticImpact::Heavy:
        return {1.0f, 0.8f, 150};
    }
    return {0, 0, 0};
}

void Haptics::impact(HapticImpact impact) {
    backend_->pulse(impact, pulseOf(impact));
}

} // namespace vx
