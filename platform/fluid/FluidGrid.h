#pragma once

#include "platform/fluid/FluidBuffer.h"

#include <cstdint>

namespace vx {

class FluidThreadPool;

// Uniform grid over particles sorted by cell key. Cells are as tall (and deep) as the kernel
// radius and 1 / reachX of it wide, so a cell's neighbourhood is three rows (nine in 3D) of
// 2 reachX + 1 cells. Keys are dense row-major cell numbers (x fastest) with an empty border
// reachX cells wide, so the cells of one row around a cell form one contiguous run of
// particles. The runs are found while a chunk's cells are walked, not stored.
class FluidGrid {
public:
    static constexpr int ChunkParticles = 192;

    // Stable ascending sort of keys, carrying values along; bits = significant key bits. The
    // two scratch arrays of n floats are the caller's (buffers idle while the grid is built),
    // and so is the third of countRoom floats, where the digit counts go when they fit.
    void sort(uint32_t* keys, int32_t* values, int n, int bits, float* scratchKeys,
              float* scratchValues, float* scratchCounts, size_t countRoom, FluidThreadPool& pool);
    // Cells and work chunks from sorted keys, which must stay unchanged while the grid is
    // used. strideY / strideZ are the key distances of one row / one layer; dimension is 2 or
    // 3; reachX is how many cells either side along x a neighbourhood spans.
    void build(const uint32_t* keys, int n, int dimension, uint32_t strideY, uint32_t strideZ,
               int reachX, FluidThreadPool& pool);

    int cellCount() const { return cellCount_; }
    // Runs per cell: 3 in 2D, 9 in 3D.
    int runsPerCell() const { return runs_; }
    int cellBegin(int cell) const { return cellStart_[cell]; }
    int cellEnd(int cell) const { return cellStart_[cell + 1]; }
    // Calls fn(cell, runs) for the chunk's cells in order; runs holds runsPerCell() pairs
    // [begin, end) of particle positions. The run bounds only move forward as the cell key
    // grows: one search per row and chunk, then a walk.
    template <class Fn> void forEachCell(int chunk, Fn&& fn) const {
        const int begin = chunkCells_[chunk], end = chunkCells_[chunk + 1];
        if (begin == end) return;
        int lo[9], hi[9];
        int32_t run[18];
        for (int r = 0; r < runs_; ++r)
            lo[r] = hi[r] = firstCellFrom(cellKey(begin) + rowOffsets_[r] - reachX_);
        for (int c = begin; c < end; ++c) {
            const int64_t key = cellKey(c);
            for (int r = 0; r < runs_; ++r) {
                const int64_t base = key + rowOffsets_[r];
                while (lo[r] < cellCount_ && cellKey(lo[r]) < base - reachX_)
                    ++lo[r];
                if (hi[r] < lo[r]) hi[r] = lo[r];
                while (hi[r] < cellCount_ && cellKey(hi[r]) <= base + reachX_)
                    ++hi[r];
                run[2 * r] = cellStart_[lo[r]];
                run[2 * r + 1] = cellStart_[hi[r]];
            }
            fn(c, static_cast<const int32_t*>(run));
        }
    }
    // Work chunks: consecutive cells holding about ChunkParticles particles, fixed by the data.
    int chunkCount() const { return static_cast<int>(chunkCells_.size()) - 1; }
    int chunkCellBegin(int chunk) const { return chunkCells_[chunk]; }
    int chunkCellEnd(int chunk) const { return chunkCells_[chunk + 1]; }
    size_t memoryBytes() const;

private:
    // A cell's key is the key of its first particle.
    int64_t cellKey(int cell) const { return keys_[cellStart_[cell]]; }
    int firstCellFrom(int64_t key) const;

    std::vector<uint32_t> histograms_;
    std::vector<int32_t> blockCells_;
    FluidBuffer<int32_t> cellStart_;
    std::vector<int32_t> chunkCells_;
    int cellCount_ = 0;
    int runs_ = 3;
    int reachX_ = 1;
    int64_t rowOffsets_[9] = {};
    const uint32_t* keys_ = nullptr;
};

} // namespace vx
