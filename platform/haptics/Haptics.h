#pragma once

#include "platform/core/Engine.h"
#include "platform/haptics/HapticsBackend.h"

#include <memory>

namespace vx {

class RecordingHapticsBackend;

enum class HapticsOutput {
    // Nothing is felt; every pulse is recorded (headless runs, tests).
    Recording,
    // Rumble on a game controller; when SDL's controller support fails, a log line and the
    // recording instead.
    Controller,
};

// Light, medium and heavy impact pulses for the game to mark taps, purchases and wins.
class Haptics : public EngineService {
public:
    explicit Haptics(Engine& engine, HapticsOutput output = HapticsOutput::Recording);
    ~Haptics() override;

    // The engine's service, added with the recording when there is none yet.
    static Haptics& of(Engine& engine);

    void impact(HapticImpact impact);
    // Stronger impacts drive the motors harder and for longer.
    static HapticPulse pulseOf(HapticImpact impact);

    const char* backendName() const { return backend_->name(); }
    RecordingHapticsBackend* recording() const { return recording_; }

private:
    std::unique_ptr<HapticsBackend> backend_;
    RecordingHapticsBackend* recording_ = nullptr;
};

} // namespace vx
