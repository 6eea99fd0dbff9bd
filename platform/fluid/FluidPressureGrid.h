#pragma once

#include "platform/fluid/FluidBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class FluidTeamSync;
class FluidThreadPool;

// Cell-centred pressure on a dense box of cells: solves A p = b, with A the five (seven) point
// Laplacian scaled by minus the squared cell size, p = 0 in air cells and no flow through solid
// cells, by conjugate gradients preconditioned with one multigrid V-cycle. The V-cycle's cost
// is linear in the cells and its convergence does not degrade with the depth of the fluid, so
// a deep column costs no more iterations than a shallow one.
class FluidPressureGrid {
public:
    enum Cell : uint8_t { Air = 0, Fluid = 1, Solid = 2 };

    // Clears to air. The right-hand sides keep what they held: set them on the fluid cells,
    // the only ones a solve reads. The outermost layer of cells must not be fluid; nz = 1
    // makes the grid two-dimensional.
    void reset(int nx, int ny, int nz);
    int nx() const { return levels_[0].nx; }
    int ny() const { return levels_[0].ny; }
    int nz() const { return levels_[0].nz; }
    uint8_t* cells() { return levels_[0].type.data(); }
    const uint8_t* cells() const { return levels_[0].type.data(); }
    // Two independent right-hand sides share the cells and the multigrid levels. A slot's
    // solve overwrites its right-hand side with the pressure.
    static constexpr int Slots = 2;
    float* rhs(int slot) { return p_[slot].data(); }
    const float* pressure(int slot) const { return p_[slot].data(); }
    // One cell-sized buffer free for the caller's use until prepare().
    float* scratch() { return residual(); }
    // Room of the caller's, idle until the solve returns, for that buffer (which the solve uses
    // as well): taken when it holds a float a cell, and then the grid keeps no buffer of its
    // own for it. Until the next reset().
    void lendScratch(float* room, size_t floats) {
        lentScratch_ = room;
        lentScratchFloats_ = floats;
    }
    // Call once the cells are set, before solving.
    void prepare(FluidThreadPool& pool) { prepareLevels(pool); }
    // Iterates until every fluid cell's residual is below tolerance, or maxIterations; returns
    // the iterations used. Results do not depend on the pool's thread count. lent, if given, is
    // room for four floats per cell the caller lends for the solve (else the grid's).
    int solve(int slot, float tolerance, int maxIterations, FluidThreadPool& pool,
              float* lent = nullptr);
    // Both slots at once, each to its own tolerance, with the same results as one solve()
    // each; their sweeps share the passes over the cells. lent as for solve(); iterations
    // receives each slot's count.
    void solveBoth(const float* tolerance, int maxIterations, FluidThreadPool& pool, float* lent,
                   int* iterations);
    FluidPressureGrid();
    ~FluidPressureGrid();
    FluidPressureGrid(FluidPressureGrid&&) noexcept;
    FluidPressureGrid& operator=(FluidPressureGrid&&) noexcept;
    size_t memoryBytes() const;

    // What one walk over a level does to a row: a sweep of one colour (red: i + j + k even),
    // the first one from x = 0, or the coarse correction added.
    enum class Stage : uint8_t { Red, Black, RedFromZero, Prolong };

private:
    struct Level {
        int nx = 0, ny = 0, nz = 1;
        std::vector<uint8_t> type;
        // Non-solid neighbours of a fluid cell; 0 elsewhere.
        FluidScratchBuffer<uint8_t> diag;
        // Per slot; r (the finest level only, see prepareLevels) is shared. x and diag are
        // rewritten on every cell by each prepare, on all threads.
        FluidScratchBuffer<float> x[Slots];
        FluidBuffer<float> b[Slots];
        FluidBuffer<float> r;
    };

    // Levels of fewer cells are set up, and grids of fewer cells solved, on the calling
    // thread alone: waking the workers would cost more than the work.
    static constexpr size_t SerialCells = 4096;

    // One member's share of a solve split among a team (FluidPressureSolve.cpp).
    struct Member;
    struct Run;

    void prepareLevels(FluidThreadPool& pool);
    // The finest level's cell-sized buffer: the scratch, then the first slot's A s.
    float* residual();
    // The right-hand side (the residual, on the finest level) of a slot on a level.
    float* rhsOf(Level& l, int slot) const {
        return &l == &levels_[0] && slot == 1 ? lentRhs_ : l.b[slot].data();
    }
    const float* rhsOf(const Level& l, int slot) const {
        return &l == &levels_[0] && slot == 1 ? lentRhs_ : l.b[slot].data();
    }

    // The solve's work on one unit of a level: a row, a plane in 3D. All of it reads the units
    // either side at most, and of the slots in mask only.
    // A stage; on the finest level's last stage, the unit's share of b x into dots (per unit
    // and slot).
    void stageUnit(Level& l, Stage st, int u, int mask, const Level* coarse, double* dots) const;
    // The right-hand side of the coarse level's unit cu: the level's residual, restricted.
    void restrictUnit(size_t level, int cu, int mask);
    // On the finest level: s = z + beta s, over the unit's interior rows.
    void updateUnit(float* const* s, const float* const* z, const float* beta, int u,
                    int mask) const;
    // On the finest level: q = A s, and the unit's share of s q into dots.
    void applyUnit(float* const* s, float* const* q, int u, int mask, double* dots) const;
    // The stages in order over every unit of a level on one thread: a pipeline, stage s one
    // unit behind stage s - 1, so the units' cells stay in cache from stage to stage.
    void walk(Level& l, const Stage* stages, int count, int mask, const Level* coarse = nullptr,
              double* dots = nullptr);
    // The coarsest level's sweeps, all stages over all of its few cells.
    void smoothCoarsest(Level& l, int mask, double* dots) const;
    // The V-cycle from a level down, on one thread; dots as for stageUnit on the finest level.
    void serialCycle(size_t level, int mask, double* dots = nullptr);
    // The members each level of a solve is split among, for a team of up to threads.
    void planTeams(Run& run, int threads) const;
    void solveSlots(int mask, const float* tolerance, int maxIterations, FluidThreadPool& pool,
                    float* lent, int* iterations);

    std::vector<Level> levels_{1};
    size_t used_ = 1;
    FluidBuffer<float> p_[Slots];
    FluidBuffer<float> s_;
    // Room of the current solve's lender, not owned.
    float* lentRhs_ = nullptr;
    float* lentScratch_ = nullptr;
    size_t lentScratchFloats_ = 0;
    // Per team of a solve split among threads (one a slot when both are solved), sized to
    // the last pool's threads.
    std::unique_ptr<FluidTeamSync> sync_[Slots];
};

} // namespace vx
