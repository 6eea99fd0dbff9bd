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

// Four lookRotation(f, up) for forwards with y = ±0, as the scalar code computes them: the
// same operations in the same order on every non-zero value. What is left out only ever acts
// on a signed zero that it leaves as it is (a zero over a finite positive divisor), and the
// early returns of the normalisations give what a division by their length of 1 gives. A lane
// outside the common case (not level, not finite, degenerate, or a turn beyond the trace > 0
// branch) is marked and left to the scalar code.
int levelLookRotations(const Vector3* in, Quaternion* out) {
    alignas(16) float ax[4], ay[4], az[4];
    for (int k = 0; k < 4; ++k) {
        ax[k] = in[k].x;
        ay[k] = in[k].y;
        az[k] = in[k].z;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 X = _mm_load_ps(ax), Y = _mm_load_ps(ay), Z = _mm_load_ps(az);
    __m128 ok = _mm_cmpeq_ps(Y, zero);

    // f = forward.normalized(); fy = Y stays the signed zero it is.
    __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, X), _mm_mul_ps(Y, Y)), _mm_mul_ps(Z, Z));
    __m128 m = _mm_sqrt_ps(sq);
    ok = _mm_and_ps(ok, _mm_cmpgt_ps(m, _mm_set1_ps(1e-5f)));
    ok = _mm_and_ps(ok, _mm_cmplt_ps(m, _mm_set1_ps(3.4e38f)));
    __m128 fx = _mm_div_ps(X, m), fy = Y, fz = _mm_div_ps(Z, m);
    __m128 fsq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)), _mm_mul_ps(fz, fz));
    ok = _mm_and_ps(ok, _mm_cmpneq_ps(fsq, zero));

    // r = cross(up, f), normalised; ry is a signed zero.
    __m128 rx = _mm_sub_ps(fz, _mm_mul_ps(zero, fy));
    __m128 ry = _mm_sub_ps(_mm_mul_ps(zero, fx), _mm_mul_ps(zero, fz));
    __m128 rz = _mm_sub_ps(_mm_mul_ps(zero, fy), fx);
    __m128 rsq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz));
    ok = _mm_and_ps(ok, _mm_cmpnlt_ps(rsq, _mm_set1_ps(1e-12f)));
    __m128 m2 = _mm_sqrt_ps(rsq);
    ok = _mm_and_ps(ok, _mm_cmpgt_ps(m2, _mm_set1_ps(1e-5f)));
    rx = _mm_div_ps(rx, m2);
    rz = _mm_div_ps(rz, m2);

    // u = cross(f, r)
    __m128 ux = _mm_sub_ps(_mm_mul_ps(fy, rz), _mm_mul_ps(fz, ry));
    __m128 uy = _mm_sub_ps(_mm_mul_ps(fz, rx), _mm_mul_ps(fx, rz));
    __m128 uz = _mm_sub_ps(_mm_mul_ps(fx, ry), _mm_mul_ps(fy, rx));

    __m128 trace = _mm_add_ps(_mm_add_ps(rx, uy), fz);
    ok = _mm_and_ps(ok, _mm_cmpgt_ps(trace, zero));
    __m128 s = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(trace, _mm_set1_ps(1.0f))), _mm_set1_ps(2.0f));
    __m128 qx = _mm_sub_ps(uz, fy);
    __m128 qy = _mm_div_ps(_mm_sub_ps(fx, rz), s);
    __m128 qz = _mm_sub_ps(ry, ux);
    __m128 qw = _mm_mul_ps(_mm_set1_ps(0.25f), s);

    // q.normalized()
    __m128 nsq = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)), _mm_mul_ps(qz, qz)),
        _mm_mul_ps(qw, qw));
    __m128 m3 = _mm_sqrt_ps(nsq);
    ok = _mm_and_ps(ok, _mm_cmpnlt_ps(m3, _mm_set1_ps(Mathf::Epsilon)));
    qy = _mm_div_ps(qy, m3);
    qw = _mm_div_ps(qw, m3);

    alignas(16) float ox[4], oy[4], oz[4], ow[4];
    _mm_store_ps(ox, qx);
    _mm_store_ps(oy, qy);
    _mm_store_ps(oz, qz);
    _mm_store_ps(ow, qw);
    for (int k = 0; k < 4; ++k)
        out[k] = {ox[k], oy[k], oz[k], ow[k]};
    return _mm_movemask_ps(ok);
}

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
    __m128 ok = _mm_cmpeq_ps(Y, zero);
    ok = _mm_and_ps(ok, _mm_cmpgt_ps(len, _mm_set1_ps(YawMinLength)));
    ok = _mm_and_ps(ok, _mm_cmplt_ps(len, _mm_set1_ps(YawMaxLength)));
    const __m128 ahead = _mm_cmpgt_ps(_mm_add_ps(_mm_add_ps(Z, Z), len), zero);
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
    return _mm_movemask_ps(ok);
}

} // namespace
#endif

Quaternion QuaternionBatch::yawLookRotation(Vector3 f) {
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    if (!(f.y == 0.0f && len > YawMinLength && len < YawMaxLength))
        return Quaternion::lookRotation(f);
    const bool ahead = f.z + f.z + len > 0.0f;
    const float a = len + (ahead ? f.z : 0.0f - f.z);
    const float inv = 1.0f / std::sqrt((len + len) * a);
    return ahead ? Quaternion{0.0f, f.x * inv, 0.0f, a * inv}
                 : Quaternion{0.0f, a * inv, 0.0f, f.x * inv};
}

namespace {
// Four lanes at a time where the build has them; a lane the four-lane form leaves undone, and
// the tail, take the one-at-a-time call.
template <class Four, class One>
void eachFour(const Vector3* forward, Quaternion* out, size_t count, [[maybe_unused]] Four four,
              One one) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        int done = four(forward + i, out + i);
        for (int k = 0; k < 4; ++k)
            if (!(done & (1 << k))) out[i + k] = Quaternion::lookRotation(forward[i + k]);
    }
#endif
    for (; i < count; ++i)
        out[i] = one(forward[i]);
}
} // namespace

void QuaternionBatch::yawLookRotations(const Vector3* forward, Quaternion* out, size_t count) {
#if defined(__SSE2__)
    eachFour(forward, out, count, yawLookRotations4, yawLookRotation);
#else
    eachFour(forward, out, count, nullptr, yawLookRotation);
#endif
}

void QuaternionBatch::lookRotationUp(const Vector3* forward, Quaternion* out, size_t count) {
    auto one = [](Vector3 f) { return Quaternion::lookRotation(f); };
#if defined(__SSE2__)
    eachFour(forward, out, count, levelLookRotations, one);
#else
    eachFour(forward, out, count, nullptr, one);
#endif
}

} // namespace vx
