#pragma once

#include <cstdint>

namespace vx {

enum class HapticImpact { Light, Medium, Heavy };

// One rumble: the strength of the low- and high-frequency motors in [0, 1] and how long it lasts.
struct HapticPulse {
    float lowFrequency;
    float highFrequency;
    uint32_t durationMs;
};

// Where impact pulses go: a game controller's motors, or a recording.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual const char* name() const = 0;
    virtual void pulse(HapticImpact impact, const HapticPulse& pulse) = 0;
};

} // namespace vx
