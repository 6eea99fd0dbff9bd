#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Eight-lane float vectors for the neighbour loops (one AVX register, or two SSE halves).
// Horizontal sums add lanes in one fixed order, so results never depend on scheduling.
// These helpers are always inlined into one file, so the vector-return ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vx::fluid_simd {

constexpr int Lanes = 8;
typedef float F __attribute__((vector_size(32)));
typedef int32_t I __attribute__((vector_size(32)));

inline F load(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline F splat(float x) {
    return F{} + x;
}
// 1 / sqrt(x) from the hardware estimate refined by one Newton step (about 23 bits): the
// kernels need r and 1 / r, and this is far cheaper than a square root and a division.
inline F rsqrt(F x) {
#if defined(__AVX__)
    F y = _mm256_rsqrt_ps(x);
#elif defined(__SSE2__)
    __m128 lo, hi;
    std::memcpy(&lo, &x, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&x) + 16, 16);
    lo = _mm_rsqrt_ps(lo);
    hi = _mm_rsqrt_ps(hi);
    F y;
    std::memcpy(&y, &lo, 16);
    std::memcpy(reinterpret_cast<char*>(&y) + 16, &hi, 16);
#else
    F y;
    for (int i = 0; i < Lanes; ++i)
        y[i] = 1.0f / __builtin_sqrtf(x[i]);
    return y;
#endif
    return y * (1.5f - 0.5f * x * y * y);
}
// a where the mask is set, else 0.
inline F keep(I mask, F a) {
    return reinterpret_cast<F>(mask & reinterpret_cast<I>(a));
}
inline float sum(F v) {
    return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}

} // namespace vx::fluid_simd
