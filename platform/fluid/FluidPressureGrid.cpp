#include "platform/fluid/FluidPressureGrid.h"

#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <cmath>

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
    // At least two tasks a thread, else the pool runs them all on the calling thread.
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

// Blocks of a sum: their partial sums add in a fixed order, so this fixes the result's bits.
// Small enough that a level of 32k cells gives every one of 8 threads several blocks.
constexpr int Block = 1024;

// Cells per block for a per-cell map over n cells: about TaskCells, smaller where that leaves
// fewer than two blocks a thread (any split gives the same results).
size_t blockCells(size_t n, const FluidThreadPool& pool) {
    if (n < SerialCells) return TaskCells;
    const size_t wanted = 2 * static_cast<size_t>(pool.threadCount());
    return std::max<size_t>(64, std::min<size_t>(TaskCells, (n + wanted - 1) / wanted));
}

// Calls fn(begin, end) over all cells in blocks (a per-cell map: any split gives the same).
template <class Fn> void forBlocks(size_t n, FluidThreadPool& pool, Fn&& fn) {
    const size_t size = blockCells(n, pool);
    const int blocks = static_cast<int>((n + size - 1) / size);
    pool.run(blocks, [&](int b) { fn(size_t(b) * size, std::min(n, size_t(b + 1) * size)); });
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
        forBlocks(n, pool, [&](size_t begin, size_t end) {
            for (size_t c = begin; c < end; ++c) {
                if (f.type[c] != Fluid) continue;
                int open = (f.type[c - 1] != Solid) + (f.type[c + 1] != Solid) +
                           (f.type[c - sy] != Solid) + (f.type[c + sy] != Solid);
                if (f.nz > 1) open += (f.type[c - sz] != Solid) + (f.type[c + sz] != Solid);
                f.diag[c] = static_cast<uint8_t>(open);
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
                // The fine rows under this coarse row that exist.
                const uint8_t* under[4];
                int count = 0;
                for (int dk = (c.nz == 1 ? 0 : -1); dk <= 0; ++dk)
                    for (int dj = -1; dj <= 0; ++dj) {
                        const int fj = 2 * j + dj, fk = c.nz == 1 ? 0 : 2 * k + dk;
                        if (fj < 0 || fk < 0 || fj >= fine.ny || fk >= fine.nz) continue;
                        under[count++] =
                            &fine.type[(static_cast<size_t>(fk) * fine.ny + fj) * fine.nx];
                    }
                uint8_t* out = &c.type[(static_cast<size_t>(k) * c.ny + j) * c.nx];
                for (int i = 0; i < c.nx; ++i) {
                    bool fluid = false, open = false, any = false;
                    for (int fi = 2 * i - 1; fi <= 2 * i; ++fi) {
                        if (fi < 0 || fi >= fine.nx) continue;
                        for (int r = 0; r < count; ++r) {
                            const uint8_t cell = under[r][fi];
                            any = true;
                            fluid |= cell == Fluid;
                            open |= cell == Air;
                        }
                    }
                    out[i] = fluid ? Fluid : (open || !any ? Air : Solid);
                }
            }
        });
    }
}

void FluidPressureGrid::applyA(const float* const* in, float* const* out, int mask,
                               FluidThreadPool& pool) const {
    const Level& l = levels_[0];
    const int sy = l.nx, sz = l.nx * l.ny;
    const bool three = l.nz > 1;
    const uint8_t* diag = l.diag.data();
    forRows(l.nx, l.ny, l.nz, pool, [&](int c0, int, int) {
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            const float* v = in[slot];
            float* o = out[slot];
            for (int c = c0; c < c0 + l.nx - 2; ++c) {
                float nb = v[c - 1] + v[c + 1] + v[c - sy] + v[c + sy];
                if (three) nb += v[c - sz] + v[c + sz];
                o[c] = diag[c] > 0 ? float(diag[c]) * v[c] - nb : 0.0f;
            }
        }
    });
}

void FluidPressureGrid::smooth(Level& l, int colour, int mask, FluidThreadPool& pool,
                               bool fromZero) const {
    const int sy = l.nx, sz = l.nx * l.ny;
    const bool three = l.nz > 1;
    const uint8_t* diag = l.diag.data();
    forRows(l.nx, l.ny, l.nz, pool, [&](int c0, int j, int k) {
        // Cells of one colour: (i + j + k) % 2 == colour, starting from i = 1.
        const int first = ((1 + j + k) & 1) == colour ? 0 : 1;
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            const float* b = rhsOf(l, slot);
            float* x = l.x[slot].data();
            if (fromZero) {
                // The neighbours' sum from x = 0 is +0: the same bits as reading zeros.
                for (int c = c0 + first; c < c0 + l.nx - 2; c += 2)
                    if (diag[c] > 0) x[c] = (b[c] + 0.0f) / float(diag[c]);
                continue;
            }
            for (int c = c0 + first; c < c0 + l.nx - 2; c += 2) {
                if (!(diag[c] > 0)) continue;
                float nb = x[c - 1] + x[c + 1] + x[c - sy] + x[c + sy];
                if (three) nb += x[c - sz] + x[c + sz];
                x[c] = (b[c] + nb) / float(diag[c]);
            }
        }
    });
}

void FluidPressureGrid::vcycle(size_t level, int mask, FluidThreadPool& pool) {
    Level& l = levels_[level];
    const size_t cells = static_cast<size_t>(l.nx) * l.ny * l.nz;
    if (cells < SerialCells && mask == (1 << Slots) - 1 && pool.threadCount() > 1) {
        // The levels from here down are too small to split by rows, and run on one thread
        // each: the two solves' on two threads at once.
        pool.runEach(Slots, [&](int slot) { vcycle(level, 1 << slot, pool); });
        return;
    }
    // Each cycle starts from x = 0. The first sweep of the first colour reads only cells of
    // the other colour, and the second sweep writes all of those before reading them, so
    // the first sweep takes its neighbours as 0 instead of clearing the level. Cells that
    // are not fluid are never written and stay 0 from prepareLevels.
    if (level + 1 == used_) {
        // Forward then backward sweeps: the coarsest solve stays a symmetric operator.
        for (int s = 0; s < CoarsestSweeps; ++s) {
            smooth(l, 0, mask, pool, s == 0);
            smooth(l, 1, mask, pool);
        }
        for (int s = 0; s < CoarsestSweeps; ++s) {
            smooth(l, 1, mask, pool);
            smooth(l, 0, mask, pool);
        }
        return;
    }
    for (int s = 0; s < Smoothing; ++s) {
        smooth(l, 0, mask, pool, s == 0);
        smooth(l, 1, mask, pool);
    }
    Level& c = levels_[level + 1];
    // The coarse Laplacian spans cells twice as wide: residuals summed over the 2^d children
    // and scaled by 4 / 2^d. Prolongation copies the coarse value back, the transpose up to
    // that scale, so the cycle is symmetric and CG may use it.
    const float scale = c.nz == 1 ? 1.0f : 0.5f;
    // r = b - A x of a fine cell, computed where the restriction needs it: no pass of its own.
    // Fluid cells are never on the border, so their neighbours exist; other cells give 0.
    const int sy = l.nx, sz = l.nx * l.ny;
    const bool three = l.nz > 1;
    const uint8_t* diag = l.diag.data();
    auto residual = [&](const float* x, const float* b, int f) {
        if (!(diag[f] > 0)) return 0.0f;
        float nb = x[f - 1] + x[f + 1] + x[f - sy] + x[f + sy];
        if (three) nb += x[f - sz] + x[f + sz];
        return b[f] - (float(diag[f]) * x[f] - nb);
    };
    forRows(c.nx, c.ny, c.nz, pool, [&](int c0, int j, int k) {
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            const float* x = l.x[slot].data();
            const float* b = rhsOf(l, slot);
            float* cb = c.b[slot].data();
            for (int i = 1; i < c.nx - 1; ++i) {
                float sum = 0;
                if (c.type[c0 + i - 1] == Fluid)
                    for (int dk = (c.nz == 1 ? 0 : -1); dk <= 0; ++dk)
                        for (int dj = -1; dj <= 0; ++dj)
                            for (int di = -1; di <= 0; ++di) {
                                const int fi = 2 * i + di, fj = 2 * j + dj;
                                const int fk = c.nz == 1 ? 0 : 2 * k + dk;
                                if (fi >= l.nx || fj >= l.ny || fk >= l.nz) continue;
                                sum += residual(x, b, (fk * l.ny + fj) * l.nx + fi);
                            }
                cb[c0 + i - 1] = scale * sum;
            }
        }
    });
    vcycle(level + 1, mask, pool);
    forRows(l.nx, l.ny, l.nz, pool, [&](int c0, int j, int k) {
        const int cj = (j + 1) / 2, ck = l.nz == 1 ? 0 : (k + 1) / 2;
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            const float* row = &c.x[slot][(static_cast<size_t>(ck) * c.ny + cj) * c.nx];
            float* x = l.x[slot].data();
            for (int i = 1; i < l.nx - 1; ++i) {
                const int f = c0 + i - 1;
                if (l.diag[f] > 0) x[f] += row[(i + 1) / 2];
            }
        }
    });
    for (int s = 0; s < Smoothing; ++s) {
        smooth(l, 1, mask, pool);
        smooth(l, 0, mask, pool);
    }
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
    const int count = static_cast<int>(n);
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
    // Per-slot sums over blocks added in a fixed order.
    std::vector<double> partial;
    auto dots = [&](int m, double* out, const float* const* u, const float* const* v) {
        const int blocks = (count + Block - 1) / Block;
        partial.assign(static_cast<size_t>(blocks) * Slots, 0.0);
        pool.run(blocks, [&](int b) {
            const int end = std::min(count, (b + 1) * Block);
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((m >> slot) & 1)) continue;
                double sum = 0;
                for (int c = b * Block; c < end; ++c)
                    sum += double(u[slot][c]) * v[slot][c];
                partial[b * Slots + slot] = sum;
            }
        });
        for (int slot = 0; slot < Slots; ++slot) {
            double sum = 0;
            for (int b = 0; b < blocks; ++b)
                sum += partial[b * Slots + slot];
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
    vcycle(0, mask, pool);
    dots(mask, rho, res, z);
    forBlocks(n, pool, [&](size_t begin, size_t end) {
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            std::copy(z[slot] + begin, z[slot] + end, s[slot] + begin);
            // applyA writes the interior only: a lent q starts at 0 like the grid's own.
            if (slot > 0) std::fill(q[slot] + begin, q[slot] + end, 0.0f);
        }
    });
    for (int it = 1; it <= maxIterations; ++it) {
        applyA(s, q, mask, pool);
        dots(mask, sq, s, q);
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
            for (size_t c = begin; c < end; ++c) {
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
        vcycle(0, mask, pool);
        dots(mask, rhoNext, res, z);
        float beta[Slots] = {};
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            beta[slot] = static_cast<float>(rhoNext[slot] / rho[slot]);
            rho[slot] = rhoNext[slot];
        }
        forBlocks(n, pool, [&](size_t begin, size_t end) {
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((mask >> slot) & 1)) continue;
                float* ss = s[slot];
                const float* zs = z[slot];
                const float bs = beta[slot];
                for (size_t c = begin; c < end; ++c)
                    ss[c] = zs[c] + bs * ss[c];
            }
        });
    }
    for (int slot = 0; slot < Slots; ++slot)
        if ((mask >> slot) & 1) iterations[slot] = maxIterations;
}

} // namespace vx
