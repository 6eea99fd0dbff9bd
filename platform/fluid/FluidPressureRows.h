#pragma once

// The row kernels of the pressure grid's solve: each works on the cells of one row and reads
// the rows beside it, so the solve may split its levels by rows (planes in 3D) any way.

#include "platform/fluid/FluidSimd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vx::fluid_rows {

using fluid_simd::F;
using fluid_simd::I;
using fluid_simd::Lanes;
using fluid_simd::load;
using fluid_simd::store;
typedef uint8_t Bytes __attribute__((vector_size(Lanes)));
typedef float Quad __attribute__((vector_size(16)));

constexpr I EvenLanes = {-1, 0, -1, 0, -1, 0, -1, 0};
constexpr I OddLanes = {0, -1, 0, -1, 0, -1, 0, -1};

inline F diagLanes(const uint8_t* d) {
#if defined(__AVX2__)
    const __m256 v = _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d))));
    F r;
    std::memcpy(&r, &v, sizeof r);
    return r;
#else
    Bytes v;
    std::memcpy(&v, d, sizeof v);
    return __builtin_convertvector(v, F);
#endif
}

// One colour's cells of the n cells of a row from c: x = (b + the neighbours' sum) / diag where
// diag > 0; first (0 or 1) is the offset of the row's first cell of that colour. FromZero
// takes the neighbours as 0. The same bits as cell by cell: vectors rewrite the other colour's
// cells unchanged.
// K right-hand sides at once (x[0..K), b[0..K)) share the diagonal and colour lanes.
template <bool Three, bool FromZero, int K>
inline void sweepRow(float* const* xs, const float* const* bs, const uint8_t* diag, int c, int n,
                     int first, int sy, int sz) {
    int o = 0;
    if (n >= Lanes) {
        // The neighbours along the row come from the vectors either side, not from memory: a
        // load that straddles the last store would wait for it.
        F before[K], here[K];
        for (int k = 0; k < K; ++k) {
            before[k] = load(xs[k] + c - Lanes);
            here[k] = load(xs[k] + c);
        }
        for (; o + Lanes <= n; o += Lanes) {
            const int f = c + o;
            const I colour = ((o - first) & 1) ? OddLanes : EvenLanes;
            const F d = diagLanes(diag + f);
            const I set = colour & (d > 0.0f);
            for (int k = 0; k < K; ++k) {
                float* x = xs[k];
                const F after = load(x + f + Lanes);
                F v;
                if (FromZero) {
                    v = (load(bs[k] + f) + 0.0f) / d;
                } else {
                    F nb =
                        __builtin_shufflevector(before[k], here[k], 7, 8, 9, 10, 11, 12, 13, 14) +
                        __builtin_shufflevector(here[k], after, 1, 2, 3, 4, 5, 6, 7, 8) +
                        load(x + f - sy) + load(x + f + sy);
                    if (Three) nb += load(x + f - sz) + load(x + f + sz);
                    v = (load(bs[k] + f) + nb) / d;
                }
                store(x + f, set ? v : here[k]);
                before[k] = here[k];
                here[k] = after;
            }
        }
    }
    // The rest cell by cell: a single load from within a vector store is forwarded.
    for (int f = c + o + ((o - first) & 1); f < c + n; f += 2) {
        if (!(diag[f] > 0)) continue;
        for (int k = 0; k < K; ++k) {
            float* x = xs[k];
            if (FromZero) {
                x[f] = (bs[k][f] + 0.0f) / float(diag[f]);
                continue;
            }
            float nb = x[f - 1] + x[f + 1] + x[f - sy] + x[f + sy];
            if (Three) nb += x[f - sz] + x[f + sz];
            x[f] = (bs[k][f] + nb) / float(diag[f]);
        }
    }
}

// x += the coarse value over the fluid cells of the n cells of a fine row from c (its first
// interior cell): interior cell i takes the coarse row's (i + 1) / 2.
inline void prolongRow(float* x, const uint8_t* diag, const float* coarse, int c, int n) {
    int o = 0;
    for (; o + Lanes <= n; o += Lanes) {
        Quad q;
        std::memcpy(&q, coarse + 1 + o / 2, sizeof q);
        const F add = __builtin_shufflevector(q, q, 0, 0, 1, 1, 2, 2, 3, 3);
        const F v = load(x + c + o);
        store(x + c + o, diagLanes(diag + c + o) > 0.0f ? v + add : v);
    }
    for (; o < n; ++o)
        if (diag[c + o] > 0) x[c + o] += coarse[(o + 2) / 2];
}

// out = A v over the n cells of a row from c (0 where diag is 0); the last vector overlaps
// the one before.
template <bool Three>
inline void applyRow(const float* v, float* out, const uint8_t* diag, int c, int n, int sy,
                     int sz) {
    if (n < Lanes) {
        for (int f = c; f < c + n; ++f) {
            float nb = v[f - 1] + v[f + 1] + v[f - sy] + v[f + sy];
            if (Three) nb += v[f - sz] + v[f + sz];
            out[f] = diag[f] > 0 ? float(diag[f]) * v[f] - nb : 0.0f;
        }
        return;
    }
    for (int o = 0; o < n; o += Lanes) {
        const int f = c + std::min(o, n - Lanes);
        const F d = diagLanes(diag + f);
        F nb = load(v + f - 1) + load(v + f + 1) + load(v + f - sy) + load(v + f + sy);
        if (Three) nb += load(v + f - sz) + load(v + f + sz);
        const F r = d * load(v + f) - nb;
        store(out + f, d > 0.0f ? r : F{});
    }
}

typedef double Doubles __attribute__((vector_size(32)));

// The sum of u v over [begin, end) in double: eight running sums, one a lane, added in a fixed
// order.
inline double dot(const float* u, const float* v, int begin, int end) {
    Doubles lo{}, hi{};
    int c = begin;
    for (; c + Lanes <= end; c += Lanes) {
        const F a = load(u + c), b = load(v + c);
        lo += __builtin_convertvector(__builtin_shufflevector(a, a, 0, 1, 2, 3), Doubles) *
              __builtin_convertvector(__builtin_shufflevector(b, b, 0, 1, 2, 3), Doubles);
        hi += __builtin_convertvector(__builtin_shufflevector(a, a, 4, 5, 6, 7), Doubles) *
              __builtin_convertvector(__builtin_shufflevector(b, b, 4, 5, 6, 7), Doubles);
    }
    const Doubles s = lo + hi;
    double sum = (s[0] + s[1]) + (s[2] + s[3]);
    for (; c < end; ++c)
        sum += double(u[c]) * v[c];
    return sum;
}

// r = b - A x over the n cells of a row from c (0 where diag is 0), into out. The last vector
// overlaps the one before: reads reach one cell past either end only.
template <bool Three>
inline void residualRow(const float* x, const float* b, const uint8_t* diag, int c, int n, int sy,
                        int sz, float* out) {
    auto one = [&](int f) {
        if (!(diag[f] > 0)) return 0.0f;
        float nb = x[f - 1] + x[f + 1] + x[f - sy] + x[f + sy];
        if (Three) nb += x[f - sz] + x[f + sz];
        return b[f] - (float(diag[f]) * x[f] - nb);
    };
    if (n < Lanes) {
        for (int o = 0; o < n; ++o)
            out[o] = one(c + o);
        return;
    }
    for (int o = 0; o < n; o += Lanes) {
        const int p = std::min(o, n - Lanes), f = c + p;
        const F d = diagLanes(diag + f);
        F nb = load(x + f - 1) + load(x + f + 1) + load(x + f - sy) + load(x + f + sy);
        if (Three) nb += load(x + f - sz) + load(x + f + sz);
        const F r = load(b + f) - (d * load(x + f) - nb);
        store(out + p, d > 0.0f ? r : F{});
    }
}

} // namespace vx::fluid_rows
