/*
 * Moves a value smoothly towards a target, with the speed carried between calls in the caller's
 * velocity variable.
 */
#include "platform/core/Mathf.h"

namespace vx {

float Mathf::smoothDamp(float current, float target, float& velocity, float smoothTime,
                        float deltaTime, float maxSpeed) {
    // Critically damped spring, integrated with a rational approximation of exp.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // With smoothTime 0.5 and deltaTime 0.1, omega is 4, x is 0.4 and e is about 0.670, close to
    // exp(-0.4).
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = clamp(change, -maxChange, maxChange);
    // Limiting the speed means chasing a nearer target; the real one stays in original.
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Having passed the real target, the result snaps to it instead of oscillating.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = (out - original) / deltaTime;
    }
    return out;
}

} // namespace vx
