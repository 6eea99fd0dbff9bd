#pragma once

#include <cmath>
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
// The hardware estimate of 1 / sqrt(x) alone (about 12 bits), where a sum of many terms
// tolerates it.
inline F rsqrtEstimate(F x) {
#if defined(__AVX__)
    return _mm256_rsqrt_ps(x);
#else
    return rsqrt(x);
#endif
}
// a where the mask is set, else 0.
inline F keep(I mask, F a) {
    return reinterpret_cast<F>(mask & reinterpret_cast<I>(a));
}
inline float sum(F v) {
    return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}

inline void store(float* p, F v) {
    std::memcpy(p, &v, sizeof v);
}
// One bit per lane whose mask is set (lane 0 in bit 0).
inline unsigned bits(I mask) {
#if defined(__AVX__)
    __m256 m;
    std::memcpy(&m, &mask, sizeof m);
    return static_cast<unsigned>(_mm256_movemask_ps(m));
#else
    unsigned b = 0;
    for (int i = 0; i < Lanes; ++i)
        b |= (mask[i] ? 1u : 0u) << i;
    return b;
#endif
}

// For each 8-bit lane set, the lanes it holds packed to the front in order, a byte each.
struct PackTable {
    uint64_t lanes[256] = {};
};
constexpr PackTable makePackTable() {
    PackTable t;
    for (unsigned m = 0; m < 256; ++m) {
        int n = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (m & (1u << i)) t.lanes[m] |= uint64_t(i) << (8 * n++);
    }
    return t;
}
inline constexpr PackTable Packing = makePackTable();

// Lane indices that bring the lanes set in `set` to the front, in order.
inline I packIndices(unsigned set) {
#if defined(__AVX2__)
    __m256i v = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(Packing.lanes[set])));
    I r;
    std::memcpy(&r, &v, sizeof r);
    return r;
#else
    I r;
    for (int i = 0; i < Lanes; ++i)
        r[i] = static_cast<int32_t>((Packing.lanes[set] >> (8 * i)) & 0xff);
    return r;
#endif
}
// v's lanes taken in the order idx names them.
inline F permute(F v, I idx) {
#if defined(__AVX2__)
    __m256 a;
    __m256i b;
    std::memcpy(&a, &v, sizeof a);
    std::memcpy(&b, &idx, sizeof b);
    a = _mm256_permutevar8x32_ps(a, b);
    F r;
    std::memcpy(&r, &a, sizeof r);
    return r;
#else
    F r;
    for (int i = 0; i < Lanes; ++i)
        r[i] = v[idx[i] & 7];
    return r;
#endif
}

// base[idx] per lane.
inline F gather(const float* base, I idx) {
#if defined(__AVX2__)
    __m256i i;
    std::memcpy(&i, &idx, sizeof i);
    const __m256 g = _mm256_i32gather_ps(base, i, 4);
    F r;
    std::memcpy(&r, &g, sizeof r);
    return r;
#else
    F r;
    for (int l = 0; l < Lanes; ++l)
        r[l] = base[idx[l]];
    return r;
#endif
}

// floor(v) per lane.
inline F floorLanes(F v) {
#if defined(__AVX__)
    __m256 m;
    std::memcpy(&m, &v, sizeof m);
    m = _mm256_floor_ps(m);
    F r;
    std::memcpy(&r, &m, sizeof r);
    return r;
#else
    F r;
    for (int l = 0; l < Lanes; ++l)
        r[l] = std::floor(v[l]);
    return r;
#endif
}

} // namespace vx::fluid_simd
