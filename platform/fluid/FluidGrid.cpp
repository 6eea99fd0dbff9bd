#include "platform/fluid/FluidGrid.h"

#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>

namespace vx {

namespace {
constexpr int MaxDigitBits = 11;
// Fixed block size: how work is split never depends on the thread count. Small enough that a
// 64k fluid still gives every one of 8 threads two blocks.
constexpr int SortBlock = 4096;
} // namespace

void FluidGrid::reserve(int capacity) {
    tmpKeys_.resize(capacity);
    tmpValues_.resize(capacity);
}

size_t FluidGrid::memoryBytes() const {
    return tmpKeys_.capacity() * 4 + tmpValues_.capacity() * 4 + histograms_.capacity() * 4 +
           blockCells_.capacity() * 4 + cellStart_.capacity() * 4 + chunkCells_.capacity() * 4;
}

void FluidGrid::sort(uint32_t* keys, int32_t* values, int n, int bits, FluidThreadPool& pool) {
    if (n <= 1) return;
    if (static_cast<int>(tmpKeys_.size()) < n) reserve(n);
    int blocks = (n + SortBlock - 1) / SortBlock;
    // As few passes as the widest digit allows, with digits as narrow as that pass count
    // permits: the serial prefix runs over buckets x blocks.
    const int passes = std::max(1, (bits + MaxDigitBits - 1) / MaxDigitBits);
    const int digitBits = std::max(1, (bits + passes - 1) / passes);
    const int Buckets = 1 << digitBits;
    histograms_.resize(static_cast<size_t>(blocks) * Buckets);
    uint32_t* srcK = keys;
    int32_t* srcV = values;
    uint32_t* dstK = tmpKeys_.data();
    int32_t* dstV = tmpValues_.data();
    for (int pass = 0; pass < passes; ++pass) {
        int shift = pass * digitBits;
        pool.run(blocks, [&](int b) {
            uint32_t* h = &histograms_[static_cast<size_t>(b) * Buckets];
            std::fill(h, h + Buckets, 0u);
            int end = std::min(n, (b + 1) * SortBlock);
            for (int k = b * SortBlock; k < end; ++k)
                ++h[(srcK[k] >> shift) & (Buckets - 1)];
        });
        // Exclusive prefix over (digit, block): stable, so equal keys keep their order.
        uint32_t sum = 0;
        for (int d = 0; d < Buckets; ++d)
            for (int b = 0; b < blocks; ++b) {
                uint32_t& h = histograms_[static_cast<size_t>(b) * Buckets + d];
                uint32_t c = h;
                h = sum;
                sum += c;
            }
        pool.run(blocks, [&](int b) {
            uint32_t* h = &histograms_[static_cast<size_t>(b) * Buckets];
            int end = std::min(n, (b + 1) * SortBlock);
            for (int k = b * SortBlock; k < end; ++k) {
                uint32_t slot = h[(srcK[k] >> shift) & (Buckets - 1)]++;
                dstK[slot] = srcK[k];
                dstV[slot] = srcV[k];
            }
        });
        std::swap(srcK, dstK);
        std::swap(srcV, dstV);
    }
    if (srcK != keys) {
        std::copy(srcK, srcK + n, keys);
        std::copy(srcV, srcV + n, values);
    }
}

void FluidGrid::build(const uint32_t* keys, int n, int dimension, uint32_t strideY,
                      uint32_t strideZ, int reachX, FluidThreadPool& pool) {
    runs_ = dimension == 2 ? 3 : 9;
    keys_ = keys;
    reachX_ = reachX;
    int blocks = (n + SortBlock - 1) / SortBlock;
    blockCells_.assign(static_cast<size_t>(blocks) + 1, 0);
    pool.run(blocks, [&](int b) {
        int end = std::min(n, (b + 1) * SortBlock);
        int count = 0;
        for (int k = b * SortBlock; k < end; ++k)
            count += (k == 0 || keys[k] != keys[k - 1]);
        blockCells_[b + 1] = count;
    });
    for (int b = 0; b < blocks; ++b)
        blockCells_[b + 1] += blockCells_[b];
    cellCount_ = blockCells_[blocks];
    if (cellStart_.size() < static_cast<size_t>(cellCount_) + 1)
        cellStart_.resize(cellCount_ + cellCount_ / 4 + 1);
    pool.run(blocks, [&](int b) {
        int end = std::min(n, (b + 1) * SortBlock);
        int c = blockCells_[b];
        for (int k = b * SortBlock; k < end; ++k)
            if (k == 0 || keys[k] != keys[k - 1]) cellStart_[c++] = k;
    });
    cellStart_[cellCount_] = n;

    // Row offsets around a cell; the border padding keeps the runs off other rows.
    int rows = 0;
    for (int dz = (dimension == 3 ? -1 : 0); dz <= (dimension == 3 ? 1 : 0); ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            rowOffsets_[rows++] =
                static_cast<int64_t>(dy) * strideY + static_cast<int64_t>(dz) * strideZ;

    const int32_t* cs = cellStart_.data();
    chunkCells_.clear();
    chunkCells_.push_back(0);
    int acc = 0;
    for (int c = 0; c < cellCount_; ++c) {
        acc += cs[c + 1] - cs[c];
        if (acc >= ChunkParticles) {
            chunkCells_.push_back(c + 1);
            acc = 0;
        }
    }
    if (chunkCells_.back() != cellCount_) chunkCells_.push_back(cellCount_);
}

int FluidGrid::firstCellFrom(int64_t key) const {
    int lo = 0, count = cellCount_;
    while (count > 0) {
        int half = count / 2;
        if (cellKey(lo + half) < key) {
            lo += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return lo;
}

} // namespace vx
