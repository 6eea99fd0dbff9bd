/*
 * Turns level forwards into pure yaw rotations with half-angle algebra instead of trigonometry.
 * The batch call takes groups of four through SSE2 when it is compiled in, redoes the rejected
 * lanes with lookRotation, and leaves the remainder to the scalar call. A change to the arithmetic
 * of one path must be made in the other too, or equal inputs could give different bits.
 */
#include "platform/core/QuaternionBatch.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

namespace {
// Forwards the closed-form turn takes: long enough that lookRotation does not fall back to the
// identity, short enough that 2|f|(|f| + |fz|) stays finite.
constexpr float YawMinLength = 1e-5f;
constexpr float YawMaxLength = 1e18f;
} // namespace

#if defined(__SSE2__)
namespace {

// Four yawLookRotation, the same operations in the same order as the scalar one; lanes it does
// not take are marked and left to it.
int yawLookRotations4(const Vector3* in, Quaternion* out) {
    alignas(16) float ax[4], ay[4], az[4];
    for (int k = 0; k < 4; ++k) {
        ax[k] = in[k].x;
        ay[k] = in[k].y;
        az[k] = in[k].z;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 X = _mm_load_ps(ax), Y = _mm_load_ps(ay), Z = _mm_load_ps(az);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(X, X), _mm_mul_ps(Z, Z)));
    // These comparisons are false for NaN, so such lanes are rejected along with those that are
    // not level.
    __m128 ok = _mm_cmpeq_ps(Y, zero);
    ok = _mm_and_ps(ok, _mm_cmpgt_ps(len, _mm_set1_ps(YawMinLength)));
    ok = _mm_and_ps(ok, _mm_cmplt_ps(len, _mm_set1_ps(YawMaxLength)));
    const __m128 ahead = _mm_cmpgt_ps(_mm_add_ps(_mm_add_ps(Z, Z), len), zero);
    // Branch-free select: lanes facing ahead take Z, the others its negation.
    const __m128 signedZ =
        _mm_or_ps(_mm_and_ps(ahead, Z), _mm_andnot_ps(ahead, _mm_sub_ps(zero, Z)));
    const __m128 a = _mm_add_ps(len, signedZ);
    const __m128 inv =
        _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(_mm_mul_ps(_mm_add_ps(len, len), a)));
    const __m128 qy = _mm_mul_ps(_mm_or_ps(_mm_and_ps(ahead, X), _mm_andnot_ps(ahead, a)), inv);
    const __m128 qw = _mm_mul_ps(_mm_or_ps(_mm_and_ps(ahead, a), _mm_andnot_ps(ahead, X)), inv);
    alignas(16) float oy[4], ow[4];
    _mm_store_ps(oy, qy);
    _mm_store_ps(ow, qw);
    for (int k = 0; k < 4; ++k)
        out[k] = {0.0f, oy[k], 0.0f, ow[k]};
    // Bit k is set when lane k was taken. Rejected lanes were stored as well and must be
    // overwritten by the caller.
    return _mm_movemask_ps(ok);
}

} // namespace
#endif

Quaternion QuaternionBatch::yawLookRotation(Vector3 f) {
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    // Written as a negated conjunction so that a NaN also goes to lookRotation.
    if (!(f.y == 0.0f && len > YawMinLength && len < YawMaxLength))
        return Quaternion::lookRotation(f);
    // True within 120 degrees of +Z. Either way a stays at least about half of len, so the sum
    // does not cancel. For (0, 0, -1) this is false, a = 2, inv = 0.5, and the result is the half
    // turn (0, 1, 0, 0).
    const bool ahead = f.z + f.z + len > 0.0f;
    const float a = len + (ahead ? f.z : 0.0f - f.z);
    // The squares of f.x and a add up to 2 * len * a, so this one factor normalises both.
    const float inv = 1.0f / std::sqrt((len + len) * a);
    return ahead ? Quaternion{0.0f, f.x * inv, 0.0f, a * inv}
                 : Quaternion{0.0f, a * inv, 0.0f, f.x * inv};
}

void QuaternionBatch::yawLookRotations(const Vector3* forward, Quaternion* out, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        // Rejected forwards are read again after out is written, so the arrays must not overlap.
        int done = yawLookRotations4(forward + i, out + i);
        for (int k = 0; k < 4; ++k)
            if (!(done & (1 << k))) out[i + k] = Quaternion::lookRotation(forward[i + k]);
    }
#endif
    for (; i < count; ++i)
        out[i] = yawLookRotation(forward[i]);
}

} // namespace vx
