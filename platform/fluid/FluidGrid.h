#pragma once

#include "platform/fluid/FluidBuffer.h"

#include <cstdint>

namespace vx {

class FluidThreadPool;

// Uniform grid over particles sorted by cell key, with cells as wide as the kernel radius.
// Keys are dense row-major cell numbers (x fastest) with an empty border, so the three cells
// of one row around a cell form one contiguous run of particles.
class FluidGrid {
public:
    static constexpr int ChunkParticles = 192;

    void reserve(int capacity);
    // Stable ascending sort of keys, carrying values along; bits = significant key bits.
    void sort(uint32_t* keys, int32_t* values, int n, int bits, FluidThreadPool& pool);
    // Cells, neighbour runs and work chunks from sorted keys. strideY / strideZ are the key
    // distances of one row / one layer; dimension is 2 or 3.
    void build(const uint32_t* keys, int n, int dimension, uint32_t strideY, uint32_t strideZ,
               FluidThreadPool& pool);

    int cellCount() const { return cellCount_; }
    // Runs per cell: 3 in 2D, 9 in 3D.
    int runsPerCell() const { return runs_; }
    int cellBegin(int cell) const { return cellStart_[cell]; }
    int cellEnd(int cell) const { return cellStart_[cell + 1]; }
    // Pairs [begin, end) of particle positions, runsPerCell() of them for the cell.
    const int32_t* runs(int cell) const {
        return &runBounds_[static_cast<size_t>(cell) * runs_ * 2];
    }
    // Work chunks: consecutive cells holding about ChunkParticles particles, fixed by the data.
    int chunkCount() const { return static_cast<int>(chunkCells_.size()) - 1; }
    int chunkCellBegin(int chunk) const { return chunkCells_[chunk]; }
    int chunkCellEnd(int chunk) const { return chunkCells_[chunk + 1]; }
    size_t memoryBytes() const;

private:
    FluidBuffer<uint32_t> tmpKeys_;
    FluidBuffer<int32_t> tmpValues_;
    std::vector<uint32_t> histograms_;
    std::vector<int32_t> blockCells_;
    FluidBuffer<int32_t> cellStart_;
    FluidBuffer<int32_t> runBounds_;
    std::vector<int32_t> chunkCells_;
    int cellCount_ = 0;
    int runs_ = 3;
};

} // namespace vx
