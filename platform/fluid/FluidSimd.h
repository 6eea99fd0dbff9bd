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
inline F sqrt(F x) {
#if defined(__AVX__)
    return _mm256_sqrt_ps(x);
#elif defined(__SSE2__)
    __m128 lo, hi;
    std::memcpy(&lo, &x, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&x) + 16, 16);
    lo = _mm_sqrt_ps(lo);
    hi = _mm_sqrt_ps(hi);
    F r;
    std::memcpy(&r, &lo, 16);
    std::memcpy(reinterpret_cast<char*>(&r) + 16, &hi, 16);
    return r;
#else
    F r;
    for (int i = 0; i < Lanes; ++i)
        r[i] = __builtin_sqrtf(x[i]);
    return r;
#endif
}
// a where the mask is set, else 0.
inline F keep(I mask, F a) {
    return reinterpret_cast<F>(mask & reinterpret_cast<I>(a));
}
inline float sum(F v) {
    return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}

} // namespace vx::fluid_simd
