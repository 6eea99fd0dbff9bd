#include "platform/fluid/FluidPressureGrid.h"
#include "platform/fluid/FluidPressureRows.h"
#include "platform/fluid/FluidTeamSync.h"
#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vx {

using namespace fluid_rows;
using Stage = FluidPressureGrid::Stage;

namespace {

// Symmetric red-black Gauss-Seidel sweeps before and after the coarse correction.
constexpr int Smoothing = 2;
constexpr int CoarsestSweeps = 12;
// A member of a team takes at least this many units (rows, planes in 3D) of a level: fewer,
// and waiting for its neighbours costs more than the sweep. Levels below SerialCells cells
// run, from there down, on the team's first member: a step of theirs costs less than a
// member's wait for its neighbours (most cores here are half a microsecond apart there and
// back).
constexpr int MemberUnits = 4;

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

int unitsOf(int ny, int nz) {
    return nz > 1 ? nz - 2 : ny - 2;
}

// The first interior cell of row `row` of unit u (a row in 2D, where row is 0; a plane in 3D).
template <class L> int rowStart(const L& l, int u, int row) {
    const bool three = l.nz > 1;
    return ((three ? u + 1 : 0) * l.ny + (three ? row + 1 : u + 1)) * l.nx + 1;
}
} // namespace

void FluidPressureGrid::stageUnit(Level& l, Stage st, int u, int mask, const Level* coarse,
                                  double* dots) const {
    const bool three = l.nz > 1;
    const int sy = l.nx, sz = l.nx * l.ny, n = l.nx - 2;
    const uint8_t* diag = l.diag.data();
    const int unitRows = three ? l.ny - 2 : 1;
    const int k = three ? u + 1 : 0;
    double sum[Slots] = {};
    for (int row = 0; row < unitRows; ++row) {
        const int j = three ? row + 1 : u + 1;
        const int c = (k * l.ny + j) * l.nx + 1;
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
            // The kernel for this level and stage, with the slots in use as its template count.
            auto sweep = [&]<int K>() {
                if (three)
                    (zero ? sweepRow<true, true, K> : sweepRow<true, false, K>)(xs, bs, diag, c, n,
                                                                                first, sy, sz);
                else
                    (zero ? sweepRow<false, true, K> : sweepRow<false, false, K>)(xs, bs, diag, c,
                                                                                  n, first, sy, sz);
            };
            static_assert(Slots == 2);
            if (m == 2)
                sweep.template operator()<2>();
            else if (m == 1)
                sweep.template operator()<1>();
        }
        if (dots)
            for (int slot = 0; slot < Slots; ++slot)
                if ((mask >> slot) & 1)
                    sum[slot] += dot(rhsOf(l, slot), l.x[slot].data(), c, c + n);
    }
    if (dots)
        for (int slot = 0; slot < Slots; ++slot)
            if ((mask >> slot) & 1) dots[u * Slots + slot] = sum[slot];
}

void FluidPressureGrid::restrictUnit(size_t level, int cu, int mask) {
    Level& l = levels_[level];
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
    const int unitRows = three ? c.ny - 2 : 1;
    for (int row = 0; row < unitRows; ++row) {
        const int j = three ? row + 1 : cu + 1, k = three ? cu + 1 : 0;
        const int c0 = (k * c.ny + j) * c.nx;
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
                    cb[c0 + i0 + i] = c.type[c0 + i0 + i] == Fluid ? scale * sum : 0.0f;
                }
            }
        }
    }
}

void FluidPressureGrid::updateUnit(float* const* s, const float* const* z, const float* beta, int u,
                                   int mask) const {
    const Level& l = levels_[0];
    const bool three = l.nz > 1;
    const int n = l.nx - 2, unitRows = three ? l.ny - 2 : 1;
    for (int row = 0; row < unitRows; ++row) {
        const int c = rowStart(l, u, row);
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            float* ss = s[slot];
            const float* zs = z[slot];
            const float bs = beta[slot];
            for (int f = c; f < c + n; ++f)
                ss[f] = zs[f] + bs * ss[f];
        }
    }
}

void FluidPressureGrid::applyUnit(float* const* s, float* const* q, int u, int mask,
                                  double* dots) const {
    const Level& l = levels_[0];
    const bool three = l.nz > 1;
    const int sy = l.nx, sz = l.nx * l.ny, n = l.nx - 2;
    const int unitRows = three ? l.ny - 2 : 1;
    const uint8_t* diag = l.diag.data();
    double sum[Slots] = {};
    for (int row = 0; row < unitRows; ++row) {
        const int c = rowStart(l, u, row);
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
}

void FluidPressureGrid::walk(Level& l, const Stage* stages, int count, int mask,
                             const Level* coarse, double* dots) {
    // Stage s of a unit needs stage s - 1 done on its neighbours and nothing later: each unit
    // sees the same values as stage-by-stage passes would give it.
    const int units = unitsOf(l.ny, l.nz);
    for (int step = 0; step < units + count - 1; ++step)
        for (int s = 0; s < count && s <= step; ++s) {
            const int u = step - s;
            if (u < units)
                stageUnit(l, stages[s], u, mask, coarse, s == count - 1 ? dots : nullptr);
        }
}

void FluidPressureGrid::smoothCoarsest(Level& l, int mask, double* dots) const {
    // A few cells a row: stage by stage over the whole level, cell by cell as the rows' scalar
    // path does it (the same sums in the same order), without a call per row and stage.
    const bool three = l.nz > 1;
    const int sy = l.nx, sz = l.nx * l.ny;
    const uint8_t* diag = l.diag.data();
    const int k0 = three ? 1 : 0, k1 = three ? l.nz - 1 : 1;
    for (const Stage st : Sweeps.coarsest) {
        const int colour = st == Stage::Black ? 1 : 0;
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            float* x = l.x[slot].data();
            const float* b = rhsOf(l, slot);
            for (int k = k0; k < k1; ++k)
                for (int j = 1; j < l.ny - 1; ++j) {
                    const int row = (k * l.ny + j) * l.nx;
                    for (int i = 1 + ((1 + j + k + colour) & 1); i < l.nx - 1; i += 2) {
                        const int c = row + i;
                        if (!(diag[c] > 0)) continue;
                        if (st == Stage::RedFromZero) {
                            x[c] = (b[c] + 0.0f) / float(diag[c]);
                            continue;
                        }
                        float nb = x[c - 1] + x[c + 1] + x[c - sy] + x[c + sy];
                        if (three) nb += x[c - sz] + x[c + sz];
                        x[c] = (b[c] + nb) / float(diag[c]);
                    }
                }
        }
    }
    if (!dots) return;
    const int units = unitsOf(l.ny, l.nz), unitRows = three ? l.ny - 2 : 1;
    for (int u = 0; u < units; ++u)
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            double sum = 0;
            for (int row = 0; row < unitRows; ++row) {
                const int c = rowStart(l, u, row);
                sum += dot(rhsOf(l, slot), l.x[slot].data(), c, c + l.nx - 2);
            }
            dots[u * Slots + slot] = sum;
        }
}

void FluidPressureGrid::serialCycle(size_t level, int mask, double* dots) {
    // Each cycle starts from x = 0. The first sweep of the first colour reads only cells of
    // the other colour, and the second sweep writes all of those before reading them, so
    // the first sweep takes its neighbours as 0 instead of clearing the level. Cells that
    // are not fluid are never written and stay 0 from prepareLevels.
    Level& l = levels_[level];
    if (level + 1 == used_) {
        smoothCoarsest(l, mask, dots);
        return;
    }
    walk(l, Sweeps.before.data(), int(Sweeps.before.size()), mask);
    const Level& c = levels_[level + 1];
    for (int cu = 0; cu < unitsOf(c.ny, c.nz); ++cu)
        restrictUnit(level, cu, mask);
    serialCycle(level + 1, mask);
    walk(l, Sweeps.after.data(), int(Sweeps.after.size()), mask, &c, dots);
}

// What a solve's members share: the vectors, and room for the sums over units and members.
struct FluidPressureGrid::Run {
    int size = 1;
    // Per level, the members its units are split among.
    std::vector<int> teams;
    float* s[Slots] = {};
    float* q[Slots] = {};
    float* res[Slots] = {};
    float* p[Slots] = {};
    float* z[Slots] = {};
    // Per unit and slot: shares of s q, and of r z (apart, so that a member that sums one
    // never races one that already writes the other).
    std::vector<double> sq, rz;
    // Per member and slot: the largest residual of its cells.
    std::vector<float> worst;
    int* iterations = nullptr;
    uint64_t endStep = 0;
};

// One member of the team. Every member takes every step in the same order, skipping those
// with no units of its own; a step's number tells its neighbours how far it got.
struct FluidPressureGrid::Member {
    using Part = FluidTeamSync::Part;

    FluidPressureGrid& g;
    Run& run;
    FluidTeamSync* sync;
    int self;
    uint64_t step;

    int units(size_t level) const {
        const Level& l = g.levels_[level];
        return unitsOf(l.ny, l.nz);
    }
    int begin(size_t level, int member) const {
        const int team = run.teams[level];
        return static_cast<int>(int64_t(units(level)) * std::min(member, team) / team);
    }
    int owner(size_t level, int u) const {
        const int team = run.teams[level], count = units(level);
        int m = static_cast<int>(int64_t(u) * team / count);
        while (m > 0 && begin(level, m) > u)
            --m;
        while (m + 1 < team && begin(level, m + 1) <= u)
            ++m;
        return m;
    }
    // Waits until the members that own units first..last of the level have finished those
    // units for step done.
    void waitUnits(size_t level, int first, int last, uint64_t done) const {
        first = std::max(first, 0);
        last = std::min(last, units(level) - 1);
        if (first > last || run.size == 1) return;
        for (int m = owner(level, first); m <= owner(level, last); ++m) {
            if (m == self) continue;
            const int a = begin(level, m), b = begin(level, m + 1) - 1;
            const int lo = std::max(first, a), hi = std::min(last, b);
            const Part part = lo == hi && lo == a   ? Part::First
                              : lo == hi && hi == b ? Part::Last
                                                    : Part::All;
            sync->waitFor(m, part, done);
        }
    }
    void finished(Part part, uint64_t at) const {
        if (run.size > 1) sync->finished(self, part, at);
    }
    void finishedAll(uint64_t at) const {
        finished(Part::First, at);
        finished(Part::Last, at);
        finished(Part::All, at);
    }
    void barrier() {
        const uint64_t at = step++;
        if (run.size > 1) sync->barrier(self, run.size, at);
    }

    // One step over the member's units of a level: fn(u) for each, its first and last unit
    // first, each after the units that unit reads of its neighbours (reach either side) are
    // done with the step before, so that they wait on this one no longer than they must.
    template <class Fn> void forUnits(size_t level, int reach, Fn&& fn) {
        const uint64_t at = step++;
        if (self >= run.teams[level]) return;
        const int a = begin(level, self), b = begin(level, self + 1);
        if (reach > 0) waitUnits(level, a - reach, a - 1, at - 1);
        if (b - a == 1 && reach > 0) waitUnits(level, b, b + reach - 1, at - 1);
        fn(a);
        finished(Part::First, at);
        if (b - 1 > a) {
            if (reach > 0) waitUnits(level, b, b + reach - 1, at - 1);
            fn(b - 1);
        }
        finished(Part::Last, at);
        for (int u = a + 1; u < b - 1; ++u)
            fn(u);
        finished(Part::All, at);
    }
    // The member's cells of the finest level, border cells included: a per-cell map.
    void cells(size_t& first, size_t& end) const {
        const Level& l = g.levels_[0];
        const size_t unit = l.nz > 1 ? size_t(l.nx) * l.ny : size_t(l.nx);
        const int a = begin(0, self), b = begin(0, self + 1);
        first = self == 0 ? 0 : (a + 1) * unit;
        end = self == run.teams[0] - 1 ? l.type.size() : (b + 1) * unit;
    }

    // Whether every member of the level has room for a walk of count stages.
    bool pipelines(size_t level, int count) const {
        return run.teams[level] > 1 && units(level) / run.teams[level] >= 2 * count + 1;
    }
    // A walk's stages as walk()'s pipeline, where every member has room for it: each runs
    // the pipeline over what it can finish alone, then closes the gap up to the next one
    // (the next member's first units included). Two waits a walk instead of one or two a
    // stage, and the units stay in cache from stage to stage.
    void walkStages(size_t level, const Stage* list, int count, int mask, double* dots) {
        const int team = run.teams[level], total = units(level);
        if (!pipelines(level, count)) {
            stages(level, list, count, mask, dots);
            return;
        }
        const uint64_t own = step++, seam = step++;
        if (self >= team) return;
        Level& l = g.levels_[level];
        const Level* coarse = level + 1 < g.used_ ? &g.levels_[level + 1] : nullptr;
        const int a = begin(level, self), b = begin(level, self + 1);
        const bool first = self == 0, last = self == team - 1;
        if (list[0] == Stage::Prolong)
            waitCoarse(level + 1, a / 2, (last ? b - 1 : b) / 2, own - 1);
        // The first stage of the own part reads the rows beside it as the step before left
        // them, unless it reads no neighbours at all.
        if (list[0] != Stage::Prolong && list[0] != Stage::RedFromZero) {
            waitUnits(level, a - 1, a - 1, own - 1);
            waitUnits(level, b, b, own - 1);
        }
        auto stage = [&](int s, int u) {
            g.stageUnit(l, list[s], u, mask, coarse, s == count - 1 ? dots : nullptr);
        };
        // Stage s of the own part stops s units short of the next member and starts s + 1
        // into this one: what is left needs the neighbours' parts done.
        auto lo = [&](int s) { return first ? 0 : a + s + 1; };
        auto hi = [&](int s) { return last ? total : b - s; };
        for (int k = lo(0); k < hi(0) + count - 1; ++k)
            for (int s = 0; s < count && s <= k; ++s) {
                const int u = k - s;
                if (u >= lo(s) && u < hi(s)) stage(s, u);
            }
        finished(Part::All, own);
        if (!last) {
            sync->waitFor(self + 1, Part::All, own);
            for (int s = 0; s < count; ++s)
                for (int u = b - s; u < b + s + 1; ++u)
                    stage(s, u);
        }
        // The last units are final now, the first ones once the member before has closed
        // its gap (no member waits for more than its neighbour's own part).
        finished(Part::Last, seam);
        if (!first) sync->waitFor(self - 1, Part::Last, seam);
        finished(Part::First, seam);
        finished(Part::All, seam);
    }

    void stages(size_t level, const Stage* list, int count, int mask, double* dots) {
        Level& l = g.levels_[level];
        const Level* coarse = level + 1 < g.used_ ? &g.levels_[level + 1] : nullptr;
        for (int s = 0; s < count; ++s) {
            double* d = s == count - 1 ? dots : nullptr;
            const Stage st = list[s];
            if (st == Stage::Prolong) {
                // Reads the coarse level, finished the step before.
                const uint64_t at = step;
                if (self < run.teams[level]) {
                    const int a = begin(level, self), b = begin(level, self + 1);
                    waitCoarse(level + 1, a / 2, (b - 1) / 2, at - 1);
                }
                forUnits(level, 0, [&](int u) { g.stageUnit(l, st, u, mask, coarse, d); });
            } else {
                forUnits(level, st == Stage::RedFromZero ? 0 : 1,
                         [&](int u) { g.stageUnit(l, st, u, mask, coarse, d); });
            }
        }
    }
    // Waits for coarse units first..last, or for the first member, which runs the levels
    // from one with a single member down.
    void waitCoarse(size_t level, int first, int last, uint64_t done) const {
        if (run.teams[level] > 1)
            waitUnits(level, first, last, done);
        else if (self != 0)
            sync->waitFor(0, Part::All, done);
    }

    void cycle(size_t level, int mask, double* dots) {
        if (run.teams[level] == 1) {
            // Only the finest level of a one-member team comes here.
            g.serialCycle(level, mask, dots);
            ++step;
            return;
        }
        walkStages(level, Sweeps.before.data(), int(Sweeps.before.size()), mask, nullptr);
        const size_t next = level + 1;
        if (run.teams[next] == 1) {
            // From here down on the first member. This level's members restrict to it first,
            // each the coarse units over its own (coarse unit cu over unit 2 cu), while its
            // residual is in their caches: the one thread then reads only the small level.
            const uint64_t restricted = step++;
            if (self < run.teams[level]) {
                const int a = begin(level, self), b = begin(level, self + 1);
                const int lo = (a + 1) / 2,
                          hi = self == run.teams[level] - 1 ? units(next) : (b + 1) / 2;
                waitUnits(level, 2 * lo - 1, 2 * hi, restricted - 1);
                for (int cu = lo; cu < hi; ++cu)
                    g.restrictUnit(level, cu, mask);
                finishedAll(restricted);
            }
            const uint64_t at = step++;
            if (self == 0) {
                for (int m = 1; m < run.teams[level]; ++m)
                    sync->waitFor(m, Part::All, restricted);
                g.serialCycle(next, mask);
                finishedAll(at);
            }
        } else {
            const uint64_t at = step;
            if (self < run.teams[next]) {
                const int a = begin(next, self), b = begin(next, self + 1);
                waitUnits(level, 2 * a - 1, 2 * b, at - 1);
            }
            forUnits(next, 0, [&](int cu) { g.restrictUnit(level, cu, mask); });
            cycle(next, mask, nullptr);
        }
        // The prolongation on its own, where that leaves room for the sweeps' pipeline.
        const int after = int(Sweeps.after.size());
        if (!pipelines(level, after) && pipelines(level, after - 1)) {
            stages(level, Sweeps.after.data(), 1, mask, nullptr);
            walkStages(level, Sweeps.after.data() + 1, after - 1, mask, dots);
        } else {
            walkStages(level, Sweeps.after.data(), after, mask, dots);
        }
    }

    // The largest |f(slot, cell)| per slot over the member's cells, then over all members.
    template <class Fn> void largest(int mask, float* out, Fn&& fn) {
        size_t first, end;
        cells(first, end);
        for (int slot = 0; slot < Slots; ++slot)
            if ((mask >> slot) & 1) run.worst[self * Slots + slot] = fn(slot, first, end);
        barrier();
        for (int slot = 0; slot < Slots; ++slot) {
            out[slot] = 0;
            if (!((mask >> slot) & 1)) continue;
            for (int m = 0; m < run.size; ++m)
                out[slot] = std::max(out[slot], run.worst[m * Slots + slot]);
        }
    }
    // Per-slot sums of shares per unit, added in unit order whatever the split.
    void total(const std::vector<double>& shares, int mask, double* out) const {
        const int count = units(0);
        for (int slot = 0; slot < Slots; ++slot) {
            if (!((mask >> slot) & 1)) continue;
            double sum = 0;
            for (int u = 0; u < count; ++u)
                sum += shares[u * Slots + slot];
            out[slot] = sum;
        }
    }

    void solve(int mask, const float* tolerance, int maxIterations) {
        const uint8_t* diag = g.levels_[0].diag.data();
        float worst[Slots];
        // The right-hand side is read into the residual, then its buffer starts the pressure
        // at 0.
        largest(mask, worst, [&](int slot, size_t first, size_t end) {
            float w = 0;
            float* r = run.res[slot];
            float* p = run.p[slot];
            for (size_t c = first; c < end; ++c) {
                r[c] = diag[c] > 0 ? p[c] : 0.0f;
                p[c] = 0.0f;
                w = std::max(w, std::fabs(r[c]));
            }
            return w;
        });
        for (int slot = 0; slot < Slots; ++slot)
            if (!(worst[slot] > tolerance[slot])) mask &= ~(1 << slot);
        if (mask == 0) return;
        double rho[Slots] = {}, sq[Slots] = {}, rhoNext[Slots] = {};
        // The search direction's step, applied with the next A s.
        float beta[Slots] = {};
        cycle(0, mask, run.rz.data());
        barrier();
        total(run.rz, mask, rho);
        {
            // A s is written on the interior only: q starts at 0 (its room was the caller's).
            const uint64_t at = step++;
            size_t first, end;
            cells(first, end);
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((mask >> slot) & 1)) continue;
                std::copy(run.z[slot] + first, run.z[slot] + end, run.s[slot] + first);
                std::fill(run.q[slot] + first, run.q[slot] + end, 0.0f);
            }
            finishedAll(at);
        }
        for (int it = 1; it <= maxIterations; ++it) {
            if (run.teams[0] == 1) {
                // One member: s is updated a unit ahead of A s, while its rows are in cache.
                const int count = units(0);
                for (int u = 0; u <= count; ++u) {
                    if (it > 1 && u < count) g.updateUnit(run.s, run.z, beta, u, mask);
                    if (u > 0) g.applyUnit(run.s, run.q, u - 1, mask, run.sq.data());
                }
                step += 2;
            } else {
                // The first A s reads the copy of z, the step before.
                if (it > 1)
                    forUnits(0, 0, [&](int u) { g.updateUnit(run.s, run.z, beta, u, mask); });
                forUnits(0, 1, [&](int u) { g.applyUnit(run.s, run.q, u, mask, run.sq.data()); });
            }
            barrier();
            total(run.sq, mask, sq);
            float a[Slots] = {};
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((mask >> slot) & 1)) continue;
                if (!(sq[slot] > 0) || !std::isfinite(rho[slot])) {
                    if (self == 0) run.iterations[slot] = it;
                    mask &= ~(1 << slot);
                    continue;
                }
                a[slot] = static_cast<float>(rho[slot] / sq[slot]);
            }
            if (mask == 0) return;
            largest(mask, worst, [&](int slot, size_t first, size_t end) {
                float w = 0;
                const float as = a[slot];
                float* ps = run.p[slot];
                float* rs = run.res[slot];
                const float* ss = run.s[slot];
                const float* qs = run.q[slot];
                size_t c = first;
                if (end - first >= size_t(Lanes)) {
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
                    if (self == 0) run.iterations[slot] = it;
                    mask &= ~(1 << slot);
                }
            if (mask == 0) return;
            cycle(0, mask, run.rz.data());
            barrier();
            total(run.rz, mask, rhoNext);
            for (int slot = 0; slot < Slots; ++slot) {
                if (!((mask >> slot) & 1)) continue;
                beta[slot] = static_cast<float>(rhoNext[slot] / rho[slot]);
                rho[slot] = rhoNext[slot];
            }
        }
        for (int slot = 0; slot < Slots; ++slot)
            if (self == 0 && ((mask >> slot) & 1)) run.iterations[slot] = maxIterations;
    }
};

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
    Run run;
    for (int slot = 0; slot < Slots; ++slot) {
        iterations[slot] = 0;
        run.s[slot] = lent + n * slot;
        run.q[slot] = slot == 0 ? residual() : lent + 2 * n;
        // The residual is the V-cycle's right-hand side, which the cycle only reads.
        run.res[slot] = rhsOf(l0, slot);
        run.p[slot] = p_[slot].data();
        run.z[slot] = l0.x[slot].data();
    }
    run.iterations = iterations;
    // The team: as many members as the finest level has room for and the process has cores
    // (members wait on each other: one without a core holds up the rest). Small grids stay
    // on the calling thread. Two slots take a team each, side by side, the first (which
    // usually needs more iterations) the larger: a member then sweeps twice the rows of one
    // slot instead of its rows of both, so a wait for its neighbours buys twice the work and
    // more levels have room for the sweeps' pipeline.
    const int threads =
        n < SerialCells ? 1 : std::min(pool.threadCount(), FluidThreadPool::usableCores());
    const bool apart = mask == (1 << Slots) - 1 && threads >= Slots;
    Run runs[Slots] = {run, run};
    const int count = apart ? Slots : 1;
    int size = 0;
    for (int t = 0; t < count; ++t) {
        planTeams(runs[t], apart ? (threads + 1 - t) / 2 : threads);
        if (runs[t].size > 1 && (!sync_[t] || sync_[t]->members() < runs[t].size))
            sync_[t] = std::make_unique<FluidTeamSync>(pool.threadCount());
        size += runs[t].size;
    }
    pool.runTeam(size, [&](int self) {
        const int t = apart && self >= runs[0].size ? 1 : 0;
        FluidTeamSync* sync = sync_[t].get();
        Member member{*this, runs[t], sync, self - t * runs[0].size, sync ? sync->nextStep : 1};
        member.solve(apart ? 1 << t : mask, tolerance, maxIterations);
        if (member.self == 0) runs[t].endStep = member.step;
    });
    // Every member of a team took the same steps (they decide alike when to stop); the next
    // solve numbers its own past them.
    for (int t = 0; t < count; ++t)
        if (sync_[t]) sync_[t]->nextStep = runs[t].endStep + 1;
}

void FluidPressureGrid::planTeams(Run& run, int threads) const {
    // Each level's units are split among as many as have MemberUnits each.
    run.teams.resize(used_);
    for (size_t level = 0; level < used_; ++level) {
        const Level& l = levels_[level];
        const int units = unitsOf(l.ny, l.nz);
        const size_t cells = static_cast<size_t>(l.nx) * l.ny * l.nz;
        const bool split = level + 1 < used_ && (level == 0 || cells >= SerialCells);
        // No level has more members than the finest: the team is that many.
        run.teams[level] =
            split ? std::clamp(units / MemberUnits, 1, level == 0 ? threads : run.teams[0]) : 1;
        // One member fewer on the finest level, where that gives each room for the sweeps'
        // pipeline: it saves more waits than the member's share costs.
        const int piped = units / (2 * int(Sweeps.before.size()) + 1);
        if (level == 0 && piped == run.teams[0] - 1 && piped > 1) run.teams[0] = piped;
    }
    run.size = run.teams[0];
    const int units = unitsOf(levels_[0].ny, levels_[0].nz);
    run.sq.assign(static_cast<size_t>(units) * Slots, 0.0);
    run.rz.assign(static_cast<size_t>(units) * Slots, 0.0);
    run.worst.assign(static_cast<size_t>(run.size) * Slots, 0.0f);
}

} // namespace vx
