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

// Largest of fn(begin, end) over the blocks (exact, so any split gives the same).
template <class Fn>
float maxOver(size_t n, FluidThreadPool& pool, std::vector<float>& partial, Fn&& fn) {
    const size_t size = blockCells(n, pool);
    const int blocks = static_cast<int>((n + size - 1) / size);
    partial.assign(blocks, 0.0f);
    pool.run(blocks,
             [&](int b) { partial[b] = fn(size_t(b) * size, std::min(n, size_t(b + 1) * size)); });
    float worst = 0;
    for (float v : partial)
        worst = std::max(worst, v);
    return worst;
}

// Sum over all cells, in blocks added in a fixed order.
template <class Fn>
double reduce(int n, FluidThreadPool& pool, std::vector<double>& partial, Fn&& fn) {
    const int blocks = (n + Block - 1) / Block;
    partial.assign(blocks, 0.0);
    pool.run(blocks, [&](int b) {
        double s = 0;
        const int end = std::min(n, (b + 1) * Block);
        for (int c = b * Block; c < end; ++c)
            s += fn(c);
        partial[b] = s;
    });
    double s = 0;
    for (double v : partial)
        s += v;
    return s;
}

} // namespace

void FluidPressureGrid::reset(int nx, int ny, int nz) {
    Level& l = levels_[0];
    l.nx = nx;
    l.ny = ny;
    l.nz = nz;
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    l.type.assign(n, Air);
    for (auto& p : p_)
        p.assign(n, 0.0f);
}

size_t FluidPressureGrid::memoryBytes() const {
    size_t b = s_.capacity() * sizeof(float);
    for (int i = 0; i < Slots; ++i)
        b += p_[i].capacity() * sizeof(float);
    for (const Level& l : levels_)
        b += l.type.capacity() + l.diag.capacity() +
             (l.x.capacity() + l.b.capacity() + l.r.capacity()) * sizeof(float);
    return b;
}

void FluidPressureGrid::prepareLevels(FluidThreadPool& pool) {
    used_ = 1;
    for (;;) {
        Level& f = levels_[used_ - 1];
        const size_t n = static_cast<size_t>(f.nx) * f.ny * f.nz;
        f.diag.assign(n, 0);
        f.x.assign(n, 0.0f);
        f.b.assign(n, 0.0f);
        // Only the finest level keeps residuals (the CG's A s): the cycle's are computed where
        // the restriction reads them.
        if (used_ == 1) f.r.assign(n, 0.0f);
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
        // A coarse cell is fluid if any of its cells is, solid only if all of them are.
        const int rows = c.ny * c.nz, perTask = std::max(1, TaskCells / c.nx);
        pool.run((rows + perTask - 1) / perTask, [&](int t) {
            for (int row = t * perTask; row < std::min(rows, (t + 1) * perTask); ++row) {
                const int j = row % c.ny, k = row / c.ny;
                for (int i = 0; i < c.nx; ++i) {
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
                    c.type[(k * c.ny + j) * c.nx + i] =
                        fluid ? Fluid : (open || !any ? Air : Solid);
                }
            }
        });
    }
}

void FluidPressureGrid::applyA(const Level& l, const float* in, float* out,
                               FluidThreadPool& pool) const {
    const int sy = l.nx, sz = l.nx * l.ny;
    const bool three = l.nz > 1;
    const uint8_t* diag = l.diag.data();
    forRows(l.nx, l.ny, l.nz, pool, [&](int c0, int, int) {
        for (int c = c0; c < c0 + l.nx - 2; ++c) {
            float nb = in[c - 1] + in[c + 1] + in[c - sy] + in[c + sy];
            if (three) nb += in[c - sz] + in[c + sz];
            out[c] = diag[c] > 0 ? float(diag[c]) * in[c] - nb : 0.0f;
        }
    });
}

void FluidPressureGrid::smooth(Level& l, int colour, FluidThreadPool& pool) const {
    const int sy = l.nx, sz = l.nx * l.ny;
    const bool three = l.nz > 1;
    const uint8_t* diag = l.diag.data();
    const float* b = l.b.data();
    float* x = l.x.data();
    forRows(l.nx, l.ny, l.nz, pool, [&](int c0, int j, int k) {
        // Cells of one colour: (i + j + k) % 2 == colour, starting from i = 1.
        const int first = ((1 + j + k) & 1) == colour ? 0 : 1;
        for (int c = c0 + first; c < c0 + l.nx - 2; c += 2) {
            if (!(diag[c] > 0)) continue;
            float nb = x[c - 1] + x[c + 1] + x[c - sy] + x[c + sy];
            if (three) nb += x[c - sz] + x[c + sz];
            x[c] = (b[c] + nb) / float(diag[c]);
        }
    });
}

void FluidPressureGrid::vcycle(size_t level, FluidThreadPool& pool) {
    Level& l = levels_[level];
    std::fill(l.x.begin(), l.x.end(), 0.0f);
    if (level + 1 == used_) {
        // Forward then backward sweeps: the coarsest solve stays a symmetric operator.
        for (int s = 0; s < CoarsestSweeps; ++s) {
            smooth(l, 0, pool);
            smooth(l, 1, pool);
        }
        for (int s = 0; s < CoarsestSweeps; ++s) {
            smooth(l, 1, pool);
            smooth(l, 0, pool);
        }
        return;
    }
    for (int s = 0; s < Smoothing; ++s) {
        smooth(l, 0, pool);
        smooth(l, 1, pool);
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
    const float* x = l.x.data();
    const float* b = l.b.data();
    auto residual = [&](int f) {
        if (!(diag[f] > 0)) return 0.0f;
        float nb = x[f - 1] + x[f + 1] + x[f - sy] + x[f + sy];
        if (three) nb += x[f - sz] + x[f + sz];
        return b[f] - (float(diag[f]) * x[f] - nb);
    };
    forRows(c.nx, c.ny, c.nz, pool, [&](int c0, int j, int k) {
        for (int i = 1; i < c.nx - 1; ++i) {
            float sum = 0;
            if (c.type[c0 + i - 1] == Fluid)
                for (int dk = (c.nz == 1 ? 0 : -1); dk <= 0; ++dk)
                    for (int dj = -1; dj <= 0; ++dj)
                        for (int di = -1; di <= 0; ++di) {
                            const int fi = 2 * i + di, fj = 2 * j + dj;
                            const int fk = c.nz == 1 ? 0 : 2 * k + dk;
                            if (fi >= l.nx || fj >= l.ny || fk >= l.nz) continue;
                            sum += residual((fk * l.ny + fj) * l.nx + fi);
                        }
            c.b[c0 + i - 1] = scale * sum;
        }
    });
    vcycle(level + 1, pool);
    forRows(l.nx, l.ny, l.nz, pool, [&](int c0, int j, int k) {
        const int cj = (j + 1) / 2, ck = l.nz == 1 ? 0 : (k + 1) / 2;
        const float* row = &c.x[(static_cast<size_t>(ck) * c.ny + cj) * c.nx];
        for (int i = 1; i < l.nx - 1; ++i) {
            const int f = c0 + i - 1;
            if (l.diag[f] > 0) l.x[f] += row[(i + 1) / 2];
        }
    });
    for (int s = 0; s < Smoothing; ++s) {
        smooth(l, 1, pool);
        smooth(l, 0, pool);
    }
}

int FluidPressureGrid::solve(int slot, float tolerance, int maxIterations, FluidThreadPool& pool,
                             float* direction) {
    Level& l0 = levels_[0];
    const size_t n = l0.type.size();
    const int count = static_cast<int>(n);
    // The right-hand side is read into the residual, then its buffer starts the pressure at 0.
    FluidBuffer<float>& p = p_[slot];
    if (!direction) {
        s_.resize(n);
        direction = s_.data();
    }
    float* s = direction;
    // The residual is the V-cycle's right-hand side, which the cycle only reads; A s goes to
    // the finest level's residual buffer, which the cycle only needs while it runs.
    float* res = l0.b.data();
    float* q = l0.r.data();
    std::vector<float> largest;
    float worst = maxOver(n, pool, largest, [&](size_t begin, size_t end) {
        float w = 0;
        for (size_t c = begin; c < end; ++c) {
            res[c] = l0.diag[c] > 0 ? p[c] : 0.0f;
            p[c] = 0.0f;
            w = std::max(w, std::fabs(res[c]));
        }
        return w;
    });
    if (!(worst > tolerance)) return 0;
    std::vector<double> partial;
    auto precondition = [&] {
        vcycle(0, pool);
        return reduce(count, pool, partial, [&](int c) { return double(res[c]) * l0.x[c]; });
    };
    double rho = precondition();
    forBlocks(n, pool, [&](size_t begin, size_t end) {
        std::copy(l0.x.begin() + begin, l0.x.begin() + end, s + begin);
    });
    for (int it = 1; it <= maxIterations; ++it) {
        applyA(l0, s, q, pool);
        const double sq = reduce(count, pool, partial, [&](int c) { return double(s[c]) * q[c]; });
        if (!(sq > 0) || !std::isfinite(rho)) return it;
        const float a = static_cast<float>(rho / sq);
        worst = maxOver(n, pool, largest, [&](size_t begin, size_t end) {
            float w = 0;
            for (size_t c = begin; c < end; ++c) {
                p[c] += a * s[c];
                res[c] -= a * q[c];
                w = std::max(w, std::fabs(res[c]));
            }
            return w;
        });
        if (!(worst > tolerance)) return it;
        const double next = precondition();
        const float beta = static_cast<float>(next / rho);
        rho = next;
        forBlocks(n, pool, [&](size_t begin, size_t end) {
            for (size_t c = begin; c < end; ++c)
                s[c] = l0.x[c] + beta * s[c];
        });
    }
    return maxIterations;
}

} // namespace vx
