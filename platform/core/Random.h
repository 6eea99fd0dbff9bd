#pragma once

#include "platform/core/Quaternion.h"
#include "platform/core/Vector.h"

#include <cstdint>

namespace vx {

// The shared generator: xorshift128, the same sequence for the same seed on every machine.
class Random {
public:
    struct State {
        uint32_t s0, s1, s2, s3;
        bool operator==(const State&) const = default;
    };

    Random() { initState(0); }
    explicit Random(uint32_t start) { initState(start); }

    void initState(uint32_t start);
    State state() const { return state_; }
    void setState(State s) { state_ = s; }

    uint32_t nextUInt();
    // Uniform in [min, max); returns min when max <= min.
    int range(int min, int max);
    // Uniform in [min, max], both ends reachable.
    float range(float min, float max);
    // Uniform in [0, 1], both ends reachable.
    float value();
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    Quaternion rotationUniform();

private:
    State state_{};
};

} // namespace vx
