#include "platform/fluid/FluidPressureGrid.h"

#include "platform/fluid/FluidSimd.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vx {

namespace {

// Symmetric red-black Gauss-Seidel sweeps before and after the coarse correction.
constexpr int Smoothing = 2;
constexpr int CoarsestSweeps = 12;
// Coarsening stops once no side of the grid is longer than this.
constexpr int CoarsestSide = 6;
// Smoothing, residuals and transfers write each cell from values no other task of the same
// dispatch writes, so how their rows are split changes the timing only, never the results:
// tasks of about this many cells, and levels below SerialCells on the calling thread alone,
// where waking the workers costs more than the sweep.
constexpr int TaskCells = 1024;
constexpr size_t SerialCells = 4096;

int interiorRows(int ny, int nz) {
    return (ny - 2) * (nz == 1 ? 1 : nz - 2);
}

// Calls fn(first cell of the row's interior, j, k) for every interior row.
template <class Fn> void forRows(int nx, int ny, int nz, FluidThreadPool& pool, Fn&& fn) {
    const int rows = interiorRows(ny, nz);
    // At least two tasks a thread, so that a thread that finishes early has one to take.
    const int wanted = std::max((rows * nx + TaskCells - 1) / TaskCells, 2 * pool.threadCount());
    const int perTask = std::max(1, rows / wanted);
    const int tasks = (rows + perTask - 1) / perTask;
    auto task = [&](int t) {
        const int end = std::min(rows, (t + 1) * perTask);
        for (int row = t * perTask; row < end; ++row) {
            const int j = 1 + row % (ny - 2);
            const int k = nz == 1 ? 0 : 1 + row / (ny - 2);
            fn((k * ny + j) * nx + 1, j, k);
        }
    };
    if (static_cast<size_t>(nx) * ny * nz < SerialCells) {
        for (int t = 0; t < tasks; ++t)
            task(t);
    } else {
        pool.run(tasks, task);
    }
}

// Cells per block for a per-cell map over n cells: about TaskCells, smaller where that leaves
// fewer than two blocks a thread (any split gives the same results).
size_t blockCells(size_t n, const FluidThreadPool& pool) {
    if (n < SerialCells) return TaskCells;
    const size_t wanted = 2 * static_cast<size_t>(pool.threadCount());
    return std::max<size_t>(64, std::min<size_t>(TaskCells, (n + wanted - 1) / wanted));
}

// Runs own(t) for the tasks side by side, then seam(t) for each of the tasks - 1 gaps between
// them (work a task cannot finish before its neighbours have done theirs); one task alone.
template <class Own, class Seam>
void runWithSeams(int tasks, FluidThreadPool& pool, Own&& own, Seam&& seam) {
    if (tasks == 1) {
        own(0);
        return;
    }
    pool.runEach(tasks, own);
    pool.runEach(tasks - 1, seam);
}

// Calls fn(begin, end) over all cells in blocks (a per-cell map: any split gives the same).
template <class Fn> void forBlocks(size_t n, FluidThreadPool& pool, Fn&& fn) {
    const size_t size = blockCells(n, pool);
    const int blocks = static_cast<int>((n + size - 1) / size);
    pool.run(blocks, [&](int b) { fn(size_t(b) * size, std::min(n, size_t(b + 1) * size)); });
}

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
void sweepRow(float* const* xs, const float* const* bs, const uint8_t* diag, int c, int n,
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
void prolongRow(float* x, const uint8_t* diag, const float* coarse, int c, int n) {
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
void applyRow(const float* v, float* out, const uint8_t* diag, int c, int n, int sy, int sz) {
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
double dot(const float* u, const float* v, int begin, int end) {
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
void residualRow(const float* x, const float* b, const uint8_t* diag, int c, int n, int sy, int sz,
                 float* out) {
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

} // namespace

void FluidPressureGrid::reset(int nx, int ny, int nz) {
    Level& l = levels_[0];
    l.nx = nx;
    l.ny = ny;
    l.nz = nz;
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    l.type.assign(n, Air);
    lentScratch_ = nullptr;
    lentScratchFloats_ = 0;
    for (auto& p : p_)
        p.assign(n, 0.0f);
}

float* FluidPressureGrid::residual() {
    const size_t n = levels_[0].type.size();
    FluidBuffer<float>& r = levels_[0].r;
    if (lentScratch_ && lentScratchFloats_ >= n) {
        if (r.capacity() > 0) FluidBuffer<float>().swap(r);
        return lentScratch_;
    }
    // Grown to fit exactly, as the other cell buffers: growing by doubling held up to twice
    // the cells.
    r.reserve(n);
    r.resize(n);
    return r.data();
}

size_t FluidPressureGrid::memoryBytes() const {
    size_t b = s_.capacity() * sizeof(float) + levels_.capacity() * sizeof(Level);
    for (int i = 0; i < Slots; ++i)
        b += p_[i].capacity() * sizeof(float);
    for (const Level& l : levels_) {
        b += l.type.capacity() + l.diag.capacity() + l.r.capacity() * sizeof(float);
        for (int slot = 0; slot < Slots; ++slot)
            b += (l.x[slot].capacity() + l.b[slot].capacity()) * sizeof(float);
    }
    return b;
}

void FluidPressureGrid::prepareLevels(FluidThreadPool& pool) {
    // As many levels as the coarsening below makes, and no spare ones.
    size_t depth = 1;
    for (int x = nx(), y = ny(), z = nz(); std::max({x, y, z}) > CoarsestSide; ++depth) {
        x = (x - 1) / 2 + 2;
        y = (y - 1) / 2 + 2;
        z = z == 1 ? 1 : (z - 1) / 2 + 2;
    }
    levels_.reserve(depth);
    used_ = 1;
    for (;;) {
        Level& f = levels_[used_ - 1];
        const size_t n = static_cast<size_t>(f.nx) * f.ny * f.nz;
        f.diag.assign(n, 0);
        for (int slot = 0; slot < Slots; ++slot) {
            f.x[slot].assign(n, 0.0f);
            // The finest level's second right-hand side may be lent by the caller (solveSlots).
            if (used_ > 1 || slot == 0) f.b[slot].assign(n, 0.0f);
        }
        // Only the finest level keeps residuals (the CG's A s): the cycle's are computed where
        // the restriction reads them.
        if (used_ == 1) std::fill_n(residual(), n, 0.0f);
        const int sy = f.nx, sz = f.nx * f.ny;
        // Without branches, so in vector lanes: every cell that has all its neighbours (the
        // fluid ones among them) gets its count, 0 unless fluid.
        const size_t reach = f.nz > 1 ? size_t(sz) : size_t(sy);
        const uint8_t* t = f.type.data();
        uint8_t* diag = f.diag.data();
        forBlocks(n, pool, [&](size_t begin, size_t end) {
            begin = std::max(begin, reach);
            end = std::min(end, n - reach);
            if (f.nz > 1) {
                for (size_t c = begin; c < end; ++c)
                    diag[c] =
                        uint8_t(t[c] == Fluid) *
                        uint8_t((t[c - 1] != Solid) + (t[c + 1] != Solid) + (t[c - sy] != Solid) +
                                (t[c + sy] != Solid) + (t[c - sz] != Solid) + (t[c + sz] != Solid));
            } else {
                for (size_t c = begin; c < end; ++c)
                    diag[c] = uint8_t(t[c] == Fluid) *
                              uint8_t((t[c - 1] != Solid) + (t[c + 1] != Solid) +
                                      (t[c - sy] != Solid) + (t[c + sy] != Solid));
            }
        });
        if (std::max({f.nx, f.ny, f.nz}) <= CoarsestSide) break;
        if (used_ == levels_.size()) levels_.emplace_back();
        Level& fine = levels_[used_ - 1];
        Level& c = levels_[used_];
        ++used_;
        c.nx = (fine.nx - 1) / 2 + 2;
        c.ny = (fine.ny - 1) / 2 + 2;
        c.nz = fine.nz == 1 ? 1 : (fine.nz - 1) / 2 + 2;
        c.type.assign(static_cast<size_t>(c.nx) * c.ny * c.nz, Air);
        // A coarse cell is fluid if any of its cells is, solid only if all of them are. Rows
        // as the sweeps split them, at least two tasks a thread.
        const int rows = c.ny * c.nz;
        const int wanted =
            std::max((rows * c.nx + TaskCells - 1) / TaskCells, 2 * pool.threadCount());
        const int perTask = std::max(1, rows / wanted);
        pool.run((rows + perTask - 1) / perTask, [&](int t) {
            for (int row = t * perTask; row < std::min(rows, (t + 1) * perTask); ++row) {
                const int j = row % c.ny, k = row / c.ny;
                uint8_t* out = &c.type[(k * c.ny + j) * c.nx];
                // Away from the border every child exists: no checks, so in vector lanes.
                const bool inner = j > 0 && j < c.ny - 1 && (c.nz == 1 || (k > 0 && k < c.nz - 1));
                if (inner && c.nx > 2) {
                    const int layers = c.nz == 1 ? 1 : 2;
                    const uint8_t* rows4[4] = {};
                    for (int q = 0; q < 2 * layers; ++q) {
                        const int fj = 2 * j - 1 + (q & 1),
                                  fk = c.nz == 1 ? 0 : 2 * k - 1 + (q >> 1);
                        rows4[q] = &fine.type[(fk * fine.ny + fj) * fine.nx];
                    }
                    for (int i = 1; i < c.nx - 1; ++i) {
                        uint8_t fluid = 0, air = 0;
                        for (int q = 0; q < 2 * layers; ++q) {
                            const uint8_t a = rows4[q][2 * i - 1], b = rows4[q][2 * i];
                            fluid |= uint8_t(a == Fluid) | uint8_t(b == Fluid);
                            air |= uint8_t(a == Air) | uint8_t(b == Air);
                        }
                        out[i] = fluid ? uint8_t(Fluid) : air ? uint8_t(Air) : uint8_t(Solid);
                    }
                }
                for (int i = 0; i < c.nx; ++i) {
                    if (inner && c.nx > 2 && i == 1) i = c.nx - 1;
                    bool fluid = false, open = false, any = false;
                    for (int dk = (c.nz == 1 ? 0 : -1); dk <= 0; ++dk)
                        for (int dj = -1; dj <= 0; ++dj)
                            for (int di = -1; di <= 0; ++di) {
                                const int fi = 2 * i + di, fj = 2 * j + dj;
                                const int fk = c.nz == 1 ? 0 : 2 * k + dk;
                                if (fi < 0 || fj < 0 || fk < 0 || fi >= fine.nx || fj >= fine.ny ||
                                    fk >= fine.nz)
                                    continue;
                                const uint8_t t = fine.type[(fk * fine.ny + fj) * fine.nx + fi];
                                any = true;
                                fluid |= t == Fluid;
                                open |= t == Air;
                            }
                    out[i] = fluid ? Fluid : (open || !any ? Air : Solid);
                }
            }
        });
    }
}

void FluidPressureGrid::applyA(float* const* s, float* const* q, const float* const* z,
                               const float* beta, int mask, FluidThreadPool& pool,
                               double* dots) const {
    const Level& l = levels_[0];
    const bool three = l.nz > 1;
    const int sy = l.nx, sz = l.nx * l.ny, n = l.nx - 2;
    const uint8_t* diag = l.diag.data();
    const int units = three ? l.nz - 2 : l.ny - 2;
    const int unitRows = three ? l.ny - 2 : 1;
    auto rowStart = [&](int u, int row) {
        return ((three ? u + 1 : 0) * l.ny + (three ? row + 1 : u + 1)) * l.nx + 1;
    };
    // s = z + beta s over a unit's rows (the same sum as cell by cell).
    auto update = [&](int u) {
        for (int row = 0; row < unitRows; ++row) {
            const int c = rowStart(u, row);
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((mask >> slot) & 1)) continue;
                float* ss = s[slot];
                const float* zs = z[slot];
                const float bs = beta[slot];
                for (int f = c; f < c + n; ++f)
                    ss[f] = zs[f] + bs * ss[f];
            }
        }
    };
    // q = A s over a unit's rows, and the unit's share of s q.
    auto apply = [&](int u) {
        double sum[Slots] = {};
        for (int row = 0; row < unitRows; ++row) {
            const int c = rowStart(u, row);
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((mask >> slot) & 1)) continue;
                if (three)
                    applyRow<true>(s[slot], q[slot], diag, c, n, sy, sz);
                else
                    applyRow<false>(s[slot], q[slot], diag, c, n, sy, sz);
                sum[slot] += dot(s[slot], q[slot], c, c + n);
            }
        }
        for (int slot = 0; slot < Slots; ++slot)
            dots[u * Slots + slot] = sum[slot];
    };
    // A unit's A s needs the updated s of the units either side: each task updates its own
    // units and applies A to all but its first and last, a second dispatch those.
    const int threads = pool.threadCount();
    int tasks = 1;
    if (static_cast<size_t>(l.nx) * l.ny * l.nz >= SerialCells && threads > 1)
        tasks = std::clamp(units / 3, 1, 2 * threads);
    auto own = [&](int t) {
        const int a = units * t / tasks, b = units * (t + 1) / tasks;
        const int lo = t == 0 ? 0 : a + 1, hi = t == tasks - 1 ? units : b - 1;
        for (int u = a; u <= b; ++u) {
            if (beta && u < b) update(u);
            if (u - 1 >= lo && u - 1 < hi) apply(u - 1);
        }
    };
    runWithSeams(tasks, pool, own, [&](int t) {
        const int b = units * (t + 1) / tasks;
        apply(b - 1);
        apply(b);
    });
}

namespace {
using Stage = FluidPressureGrid::Stage;
// The stages of the walks over a level: the sweeps before the coarse correction, the
// prolongation and the sweeps after it, and the coarsest level's forward then backward
// sweeps (the coarsest solve stays a symmetric operator).
struct SweepTables {
    std::array<Stage, 2 * Smoothing> before{};
    std::array<Stage, 2 * Smoothing + 1> after{};
    std::array<Stage, 4 * CoarsestSweeps> coarsest{};
};
constexpr SweepTables makeSweeps() {
    SweepTables t;
    for (int s = 0; s < Smoothing; ++s) {
        t.before[2 * s] = s == 0 ? Stage::RedFromZero : Stage::Red;
        t.before[2 * s + 1] = Stage::Black;
        t.after[2 * s + 1] = Stage::Black;
        t.after[2 * s + 2] = Stage::Red;
    }
    t.after[0] = Stage::Prolong;
    for (int s = 0; s < CoarsestSweeps; ++s) {
        t.coarsest[2 * s] = s == 0 ? Stage::RedFromZero : Stage::Red;
        t.coarsest[2 * s + 1] = Stage::Black;
        t.coarsest[2 * (CoarsestSweeps + s)] = Stage::Black;
        t.coarsest[2 * (CoarsestSweeps + s) + 1] = Stage::Red;
    }
    return t;
}
constexpr SweepTables Sweeps = makeSweeps();
} // namespace

void FluidPressureGrid::walk(Level& l, const Stage* stages, int count, int mask,
                             FluidThreadPool& pool, const Level* coarse, double* dots) const {
    const bool three = l.nz > 1;
    const int sy = l.nx, sz = l.nx * l.ny, n = l.nx - 2;
    const uint8_t* diag = l.diag.data();
    const int units = three ? l.nz - 2 : l.ny - 2;
    const int unitRows = three ? l.ny - 2 : 1;
    auto stage = [&](int s, int u) {
        const int k = three ? u + 1 : 0;
        // After the last stage a unit is final: its share of b x.
        double sum[Slots] = {};
        for (int row = 0; row < unitRows; ++row) {
            const int j = three ? row + 1 : u + 1;
            const int c = (k * l.ny + j) * l.nx + 1;
            const Stage st = stages[s];
            const int first = ((1 + j + k) & 1) == (st == Stage::Black ? 1 : 0) ? 0 : 1;
            if (st == Stage::Prolong) {
                const int cj = (j + 1) / 2, ck = three ? (k + 1) / 2 : 0;
                for (int slot = 0; slot < Slots; ++slot) {
                    if (!((mask >> slot) & 1)) continue;
                    const float* cx = coarse->x[slot].data() +
                                      (static_cast<size_t>(ck) * coarse->ny + cj) * coarse->nx;
                    prolongRow(l.x[slot].data(), diag, cx, c, n);
                }
            } else {
                float* xs[Slots];
                const float* bs[Slots];
                int m = 0;
                for (int slot = 0; slot < Slots; ++slot)
                    if ((mask >> slot) & 1) {
                        xs[m] = l.x[slot].data();
                        bs[m++] = rhsOf(l, slot);
                    }
                const bool zero = st == Stage::RedFromZero;
                static_assert(Slots == 2);
                if (m == 2) {
                    if (three)
                        (zero ? sweepRow<true, true, 2>
                              : sweepRow<true, false, 2>)(xs, bs, diag, c, n, first, sy, sz);
                    else
                        (zero ? sweepRow<false, true, 2>
                              : sweepRow<false, false, 2>)(xs, bs, diag, c, n, first, sy, sz);
                } else if (m == 1) {
                    if (three)
                        (zero ? sweepRow<true, true, 1>
                              : sweepRow<true, false, 1>)(xs, bs, diag, c, n, first, sy, sz);
                    else
                        (zero ? sweepRow<false, true, 1>
                              : sweepRow<false, false, 1>)(xs, bs, diag, c, n, first, sy, sz);
                }
            }
            if (dots && s == count - 1)
                for (int slot = 0; slot < Slots; ++slot)
                    if ((mask >> slot) & 1)
                        sum[slot] += dot(rhsOf(l, slot), l.x[slot].data(), c, c + n);
        }
        if (dots && s == count - 1)
            for (int slot = 0; slot < Slots; ++slot)
                if ((mask >> slot) & 1) dots[u * Slots + slot] = sum[slot];
    };
    // Stage s of a unit needs stage s - 1 done on its neighbours and nothing later, so one
    // walk runs the stages as a pipeline, stage s a unit behind stage s - 1. Split over
    // tasks, each task first walks the units it can finish alone (stage s stops s units
    // short of the next task's and starts s + 1 into its own), then the gaps between tasks
    // are closed. Either way every unit sees the same values as stage-by-stage passes would.
    const int threads = pool.threadCount();
    int tasks = 1;
    if (static_cast<size_t>(l.nx) * l.ny * l.nz >= SerialCells && threads > 1) {
        tasks = units / (2 * count + 1);
        // Whole rounds of the threads where that leaves several tasks each.
        if (tasks > 2 * threads)
            tasks = 2 * threads;
        else if (tasks > threads)
            tasks -= tasks % threads;
        tasks = std::max(tasks, 1);
    }
    auto own = [&](int t) {
        const int a = units * t / tasks, b = units * (t + 1) / tasks;
        auto lo = [&](int s) { return t == 0 ? 0 : a + s + 1; };
        auto hi = [&](int s) { return t == tasks - 1 ? units : b - s; };
        const int last = hi(0) + count - 1;
        for (int step = lo(0); step < last; ++step)
            for (int s = 0; s < count && s <= step; ++s) {
                const int u = step - s;
                if (u >= lo(s) && u < hi(s)) stage(s, u);
            }
    };
    runWithSeams(tasks, pool, own, [&](int t) {
        const int b = units * (t + 1) / tasks;
        for (int s = 0; s < count; ++s)
            for (int u = b - s; u < b + s + 1; ++u)
                stage(s, u);
    });
}

void FluidPressureGrid::vcycle(size_t level, int mask, FluidThreadPool& pool, double* dots) {
    Level& l = levels_[level];
    const size_t cells = static_cast<size_t>(l.nx) * l.ny * l.nz;
    if (cells < SerialCells && mask == (1 << Slots) - 1 && pool.threadCount() > 1) {
        // The levels from here down are too small to split by rows, and run on one thread
        // each: the two solves' on two threads at once.
        pool.runEach(Slots, [&](int slot) { vcycle(level, 1 << slot, pool, dots); });
        return;
    }
    // Each cycle starts from x = 0. The first sweep of the first colour reads only cells of
    // the other colour, and the second sweep writes all of those before reading them, so
    // the first sweep takes its neighbours as 0 instead of clearing the level. Cells that
    // are not fluid are never written and stay 0 from prepareLevels.
    if (level + 1 == used_) {
        walk(l, Sweeps.coarsest.data(), int(Sweeps.coarsest.size()), mask, pool, nullptr, dots);
        return;
    }
    walk(l, Sweeps.before.data(), int(Sweeps.before.size()), mask, pool);
    Level& c = levels_[level + 1];
    // The coarse Laplacian spans cells twice as wide: residuals summed over the 2^d children
    // and scaled by 4 / 2^d. Prolongation copies the coarse value back, the transpose up to
    // that scale, so the cycle is symmetric and CG may use it.
    const float scale = c.nz == 1 ? 1.0f : 0.5f;
    // r = b - A x of the fine rows, computed where the restriction needs them: no pass of
    // their own. Fluid cells are never on the border, so their neighbours exist; rows on the
    // border are all 0.
    const int sy = l.nx, sz = l.nx * l.ny;
    const bool three = l.nz > 1;
    const uint8_t* diag = l.diag.data();
    // Coarse cells a chunk, so the fine residual rows stay in a small buffer.
    constexpr int Chunk = 64;
    forRows(c.nx, c.ny, c.nz, pool, [&](int c0, int j, int k) {
        float fine[4][2 * Chunk];
        const int children = three ? 4 : 2;
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            const float* x = l.x[slot].data();
            const float* b = rhsOf(l, slot);
            float* cb = c.b[slot].data();
            for (int i0 = 1; i0 < c.nx - 1; i0 += Chunk) {
                const int m = std::min(Chunk, c.nx - 1 - i0);
                for (int q = 0; q < children; ++q) {
                    const int fj = 2 * j - 1 + (q & 1), fk = three ? 2 * k - 1 + (q >> 1) : 0;
                    if (fj >= l.ny - 1 || (three && fk >= l.nz - 1)) {
                        std::fill(fine[q], fine[q] + 2 * m, 0.0f);
                        continue;
                    }
                    const int f = (fk * l.ny + fj) * l.nx + 2 * i0 - 1;
                    if (three)
                        residualRow<true>(x, b, diag, f, 2 * m, sy, sz, fine[q]);
                    else
                        residualRow<false>(x, b, diag, f, 2 * m, sy, sz, fine[q]);
                }
                for (int i = 0; i < m; ++i) {
                    float sum = 0;
                    for (int q = 0; q < children; ++q)
                        sum = sum + fine[q][2 * i] + fine[q][2 * i + 1];
                    cb[c0 + i0 + i - 1] = c.type[c0 + i0 + i - 1] == Fluid ? scale * sum : 0.0f;
                }
            }
        }
    });
    vcycle(level + 1, mask, pool);
    walk(l, Sweeps.after.data(), int(Sweeps.after.size()), mask, pool, &c, dots);
}

int FluidPressureGrid::solve(int slot, float tolerance, int maxIterations, FluidThreadPool& pool,
                             float* lent) {
    float tolerances[Slots] = {};
    tolerances[slot] = tolerance;
    int iterations[Slots] = {};
    solveSlots(1 << slot, tolerances, maxIterations, pool, lent, iterations);
    return iterations[slot];
}

void FluidPressureGrid::solveBoth(const float* tolerance, int maxIterations, FluidThreadPool& pool,
                                  float* lent, int* iterations) {
    solveSlots((1 << Slots) - 1, tolerance, maxIterations, pool, lent, iterations);
}

void FluidPressureGrid::solveSlots(int mask, const float* tolerance, int maxIterations,
                                   FluidThreadPool& pool, float* lent, int* iterations) {
    Level& l0 = levels_[0];
    const size_t n = l0.type.size();
    // Per slot: the search direction s and A s (q). The finest level's residual buffer holds
    // the first slot's q, which the cycle does not touch; the lent room (or the grid's own)
    // holds both directions, the second q and the second slot's finest residual.
    if (!lent) {
        s_.resize(n * 4);
        lent = s_.data();
    }
    // The second slot's finest residual lives in the lent room as well.
    lentRhs_ = lent + 3 * n;
    float* s[Slots] = {};
    float* q[Slots] = {};
    float* res[Slots] = {};
    float* p[Slots] = {};
    float* z[Slots] = {};
    for (int slot = 0; slot < Slots; ++slot) {
        iterations[slot] = 0;
        s[slot] = lent + n * slot;
        q[slot] = slot == 0 ? residual() : lent + 2 * n;
        // The residual is the V-cycle's right-hand side, which the cycle only reads.
        res[slot] = rhsOf(l0, slot);
        p[slot] = p_[slot].data();
        z[slot] = l0.x[slot].data();
    }
    // Largest |res| per slot over fixed blocks (exact, so any split gives the same).
    std::vector<float> largest;
    auto worstPerSlot = [&](int m, float* worst, auto&& update) {
        const size_t size = blockCells(n, pool);
        const int blocks = static_cast<int>((n + size - 1) / size);
        largest.assign(static_cast<size_t>(blocks) * Slots, 0.0f);
        pool.run(blocks, [&](int b) {
            const size_t begin = size_t(b) * size, end = std::min(n, size_t(b + 1) * size);
            for (int slot = 0; slot < Slots; ++slot)
                if ((m >> slot) & 1) largest[b * Slots + slot] = update(slot, begin, end);
        });
        for (int slot = 0; slot < Slots; ++slot) {
            worst[slot] = 0;
            for (int b = 0; b < blocks; ++b)
                worst[slot] = std::max(worst[slot], largest[b * Slots + slot]);
        }
    };
    // Per-slot sums: each unit's share (a row, a plane in 3D) added in unit order, so the
    // split among threads does not change them.
    const int units = l0.nz > 1 ? l0.nz - 2 : l0.ny - 2;
    std::vector<double> partial(static_cast<size_t>(units) * Slots);
    auto total = [&](int m, double* out) {
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((m >> slot) & 1)) continue;
            double sum = 0;
            for (int u = 0; u < units; ++u)
                sum += partial[u * Slots + slot];
            out[slot] = sum;
        }
    };
    float worst[Slots];
    // The right-hand side is read into the residual, then its buffer starts the pressure at 0.
    worstPerSlot(mask, worst, [&](int slot, size_t begin, size_t end) {
        float w = 0;
        for (size_t c = begin; c < end; ++c) {
            res[slot][c] = l0.diag[c] > 0 ? p[slot][c] : 0.0f;
            p[slot][c] = 0.0f;
            w = std::max(w, std::fabs(res[slot][c]));
        }
        return w;
    });
    for (int slot = 0; slot < Slots; ++slot)
        if (!(worst[slot] > tolerance[slot])) mask &= ~(1 << slot);
    if (mask == 0) return;
    double rho[Slots] = {}, sq[Slots] = {}, rhoNext[Slots] = {};
    // The search direction's step, applied with the next A s.
    float beta[Slots] = {};
    vcycle(0, mask, pool, partial.data());
    total(mask, rho);
    forBlocks(n, pool, [&](size_t begin, size_t end) {
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            std::copy(z[slot] + begin, z[slot] + end, s[slot] + begin);
            // applyA writes the interior only: a lent q starts at 0 like the grid's own.
            if (slot > 0) std::fill(q[slot] + begin, q[slot] + end, 0.0f);
        }
    });
    for (int it = 1; it <= maxIterations; ++it) {
        applyA(s, q, z, it == 1 ? nullptr : beta, mask, pool, partial.data());
        total(mask, sq);
        float a[Slots] = {};
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            if (!(sq[slot] > 0) || !std::isfinite(rho[slot])) {
                iterations[slot] = it;
                mask &= ~(1 << slot);
                continue;
            }
            a[slot] = static_cast<float>(rho[slot] / sq[slot]);
        }
        if (mask == 0) return;
        worstPerSlot(mask, worst, [&](int slot, size_t begin, size_t end) {
            float w = 0;
            const float as = a[slot];
            float* ps = p[slot];
            float* rs = res[slot];
            const float* ss = s[slot];
            const float* qs = q[slot];
            size_t c = begin;
            if (end - begin >= size_t(Lanes)) {
                // Lane by lane as below; the largest of the lanes is exact in any order.
                const F va = fluid_simd::splat(as);
                F vw{};
                for (; c + Lanes <= end; c += Lanes) {
                    store(ps + c, load(ps + c) + va * load(ss + c));
                    const F r = load(rs + c) - va * load(qs + c);
                    store(rs + c, r);
                    const F m = r < 0.0f ? -r : r;
                    vw = vw < m ? m : vw;
                }
                for (int i = 0; i < Lanes; ++i)
                    w = std::max(w, vw[i]);
            }
            for (; c < end; ++c) {
                ps[c] += as * ss[c];
                rs[c] -= as * qs[c];
                w = std::max(w, std::fabs(rs[c]));
            }
            return w;
        });
        for (int slot = 0; slot < Slots; ++slot)
            if (((mask >> slot) & 1) && !(worst[slot] > tolerance[slot])) {
                iterations[slot] = it;
                mask &= ~(1 << slot);
            }
        if (mask == 0) return;
        vcycle(0, mask, pool, partial.data());
        total(mask, rhoNext);
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            beta[slot] = static_cast<float>(rhoNext[slot] / rho[slot]);
            rho[slot] = rhoNext[slot];
        }
    }
    for (int slot = 0; slot < Slots; ++slot)
        if ((mask >> slot) & 1) iterations[slot] = maxIterations;
}

} // namespace vx
