#include "platform/fluid/FluidPressureGrid.h"

#include "platform/fluid/FluidTeamSync.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <type_traits>

namespace vx {

namespace {

// Coarsening stops once no side of the grid is longer than this.
constexpr int CoarsestSide = 6;
// The levels' set-up writes each cell from values no other task writes: tasks of about this
// many cells.
constexpr int TaskCells = 1024;

// Cells per block for a per-cell map over n cells: about TaskCells, smaller where that leaves
// fewer than two blocks a thread (any split gives the same results).
size_t blockCells(size_t n, size_t serialCells, const FluidThreadPool& pool) {
    if (n < serialCells) return TaskCells;
    const size_t wanted = 2 * static_cast<size_t>(pool.threadCount());
    return std::max<size_t>(64, std::min<size_t>(TaskCells, (n + wanted - 1) / wanted));
}

// Calls fn(begin, end) over all cells in blocks (a per-cell map: any split gives the same).
template <class Fn> void forBlocks(size_t n, size_t serialCells, FluidThreadPool& pool, Fn&& fn) {
    const size_t size = blockCells(n, serialCells, pool);
    const int blocks = static_cast<int>((n + size - 1) / size);
    pool.run(blocks, [&](int b) { fn(size_t(b) * size, std::min(n, size_t(b + 1) * size)); });
}

} // namespace

FluidPressureGrid::FluidPressureGrid() = default;
FluidPressureGrid::~FluidPressureGrid() = default;
FluidPressureGrid::FluidPressureGrid(FluidPressureGrid&&) noexcept = default;
FluidPressureGrid& FluidPressureGrid::operator=(FluidPressureGrid&&) noexcept = default;

void FluidPressureGrid::reset(int nx, int ny, int nz) {
    Level& l = levels_[0];
    l.nx = nx;
    l.ny = ny;
    l.nz = nz;
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    l.type.assign(n, Air);
    lentScratch_ = nullptr;
    lentScratchFloats_ = 0;
    // Not cleared: a solve reads the right-hand sides on fluid cells only and starts the
    // pressure at 0 everywhere.
    for (auto& p : p_) {
        if (n > p.capacity()) FluidBuffer<float>().swap(p);
        p.reserve(n);
        p.resize(n);
    }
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
        b += p_[i].capacity() * sizeof(float) + (sync_[i] ? sync_[i]->memoryBytes() : 0);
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
        // No pass on one thread clears the level: the blocks below rewrite x and diag on
        // every cell, and the solve writes the right-hand sides on every cell it reads. So
        // growing copies and fills nothing (and the sizes are exact).
        auto fit = [n](auto& v) {
            if (n > v.capacity()) std::decay_t<decltype(v)>().swap(v);
            v.reserve(n);
            v.resize(n);
        };
        fit(f.diag);
        for (int slot = 0; slot < Slots; ++slot) {
            fit(f.x[slot]);
            // The finest level's second right-hand side may be lent by the caller (solveSlots).
            if (used_ > 1 || slot == 0) fit(f.b[slot]);
        }
        const int sy = f.nx, sz = f.nx * f.ny;
        // Without branches, so in vector lanes: every cell that has all its neighbours (the
        // fluid ones among them) gets its count, 0 unless fluid.
        const size_t reach = f.nz > 1 ? size_t(sz) : size_t(sy);
        const uint8_t* t = f.type.data();
        uint8_t* diag = f.diag.data();
        forBlocks(n, SerialCells, pool, [&](size_t begin, size_t end) {
            // The cycle writes fluid cells only: every other cell reads as 0.
            for (int slot = 0; slot < Slots; ++slot)
                std::fill(f.x[slot].data() + begin, f.x[slot].data() + end, 0.0f);
            for (size_t c = begin; c < std::min(end, reach); ++c)
                diag[c] = 0;
            for (size_t c = std::max(begin, n - reach); c < end; ++c)
                diag[c] = 0;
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

} // namespace vx
