#include "platform/fluid/FluidGrid.h"

#include "platform/fluid/FluidThreadPool.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <vector>

namespace vx {

namespace {
constexpr int MaxDigitBits = 11;
// Fixed block size: how work is split never depends on the thread count. Small enough that a
// 64k fluid still gives every one of 8 threads two blocks.
constexpr int SortBlock = 4096;
// The cell scans split finer: their per-block totals cost next to nothing, and with blocks of
// SortBlock a 64k fluid left one of 15 threads a second block while the rest waited.
constexpr int CellBlock = 1024;
} // namespace

size_t FluidGrid::memoryBytes() const {
    return histograms_.capacity() * 4 + blockCells_.capacity() * 4 + cellStart_.capacity() * 4 +
           chunkCells_.capacity() * 4;
}

namespace {
// The scratch arrays are float buffers the caller lends: keys and values pass through them as
// bit patterns.
inline uint32_t keyOf(const uint32_t* k, int i) {
    return k[i];
}
inline uint32_t keyOf(const float* k, int i) {
    return std::bit_cast<uint32_t>(k[i]);
}
inline void put(uint32_t* k, uint32_t slot, uint32_t v) {
    k[slot] = v;
}
inline void put(float* k, uint32_t slot, uint32_t v) {
    k[slot] = std::bit_cast<float>(v);
}
inline int32_t valueOf(const int32_t* v, int i) {
    return v[i];
}
inline int32_t valueOf(const float* v, int i) {
    return std::bit_cast<int32_t>(v[i]);
}
inline void put(int32_t* v, uint32_t slot, int32_t x) {
    v[slot] = x;
}
inline void put(float* v, uint32_t slot, int32_t x) {
    v[slot] = std::bit_cast<float>(x);
}

// Digit counts, then slots, per (block, digit): in the grid's own array or, as bit patterns,
// in a float buffer the caller lends.
template <class T> struct Counts {
    T* at;
    uint32_t get(size_t i) const {
        if constexpr (std::is_same_v<T, float>)
            return std::bit_cast<uint32_t>(at[i]);
        else
            return at[i];
    }
    void set(size_t i, uint32_t v) const {
        if constexpr (std::is_same_v<T, float>)
            at[i] = std::bit_cast<float>(v);
        else
            at[i] = v;
    }
};

// One stable counting pass over the digit at shift.
template <class SK, class SV, class DK, class DV, class C>
void sortPass(const SK* srcK, const SV* srcV, DK* dstK, DV* dstV, int n, int shift, int buckets,
              Counts<C> histograms, FluidThreadPool& pool) {
    const int blocks = (n + SortBlock - 1) / SortBlock;
    pool.run(blocks, [&](int b) {
        const Counts<C> h{histograms.at + static_cast<size_t>(b) * buckets};
        for (int d = 0; d < buckets; ++d)
            h.set(d, 0u);
        int end = std::min(n, (b + 1) * SortBlock);
        for (int k = b * SortBlock; k < end; ++k) {
            const uint32_t d = (keyOf(srcK, k) >> shift) & (buckets - 1);
            h.set(d, h.get(d) + 1);
        }
    });
    // Exclusive prefix over (digit, block): stable, so equal keys keep their order.
    uint32_t sum = 0;
    for (int d = 0; d < buckets; ++d)
        for (int b = 0; b < blocks; ++b) {
            const size_t i = static_cast<size_t>(b) * buckets + d;
            uint32_t c = histograms.get(i);
            histograms.set(i, sum);
            sum += c;
        }
    pool.run(blocks, [&](int b) {
        const Counts<C> h{histograms.at + static_cast<size_t>(b) * buckets};
        int end = std::min(n, (b + 1) * SortBlock);
        for (int k = b * SortBlock; k < end; ++k) {
            const uint32_t key = keyOf(srcK, k);
            const uint32_t d = (key >> shift) & (buckets - 1);
            const uint32_t slot = h.get(d);
            h.set(d, slot + 1);
            put(dstK, slot, key);
            put(dstV, slot, valueOf(srcV, k));
        }
    });
}

void countingSort(uint32_t* keys, int32_t* values, int n, size_t buckets, float* scratchKeys,
                  float* scratchValues, Counts<float> counts) {
    for (size_t d = 0; d < buckets; ++d)
        counts.set(d, 0u);
    for (int k = 0; k < n; ++k)
        counts.set(keys[k], counts.get(keys[k]) + 1);
    uint32_t sum = 0;
    for (size_t d = 0; d < buckets; ++d) {
        const uint32_t c = counts.get(d);
        counts.set(d, sum);
        sum += c;
    }
    for (int k = 0; k < n; ++k) {
        const uint32_t key = keys[k];
        const uint32_t slot = counts.get(key);
        counts.set(key, slot + 1);
        put(scratchKeys, slot, key);
        put(scratchValues, slot, values[k]);
    }
    for (int k = 0; k < n; ++k) {
        keys[k] = keyOf(scratchKeys, k);
        values[k] = valueOf(scratchValues, k);
    }
}

template <class C>
void sortPasses(uint32_t* keys, int32_t* values, int n, int passes, int digitBits,
                float* scratchKeys, float* scratchValues, Counts<C> histograms,
                FluidThreadPool& pool) {
    const int buckets = 1 << digitBits;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * digitBits;
        if (pass % 2 == 0)
            sortPass(keys, values, scratchKeys, scratchValues, n, shift, buckets, histograms, pool);
        else
            sortPass(scratchKeys, scratchValues, keys, values, n, shift, buckets, histograms, pool);
    }
}
// Two digits, the high one first: one stable pass splits the keys into runs by their high
// digit, then each run is sorted by the low digit on its own. The keys arrive nearly sorted
// (in the last step's order), so a block's keys fall into a few runs and the threads write
// long stretches of their own, where the low digit first spread every block's keys over the
// whole array in short stretches that all threads wrote side by side. The same result: a
// stable sort is unique.
template <class C>
void sortHighThenLow(uint32_t* keys, int32_t* values, int n, int bits, int digitBits,
                     float* scratchKeys, float* scratchValues, Counts<C> histograms,
                     FluidThreadPool& pool) {
    // The high digit takes the wider half: more, shorter runs, each with fewer low digits to
    // count.
    const int lowBits = bits - digitBits;
    const int runs = 1 << digitBits;
    sortPass(keys, values, scratchKeys, scratchValues, n, lowBits, runs, histograms, pool);
    // Each block's slots have moved on to the next block's: the last block's are the ends of
    // the runs.
    const Counts<C> ends{histograms.at + static_cast<size_t>((n - 1) / SortBlock) * runs};
    auto runBegin = [&](int run) { return run == 0 ? 0u : ends.get(run - 1); };
    const uint32_t lowMask = (uint32_t(1) << lowBits) - 1;
    // Tasks take the runs that begin in an equal share of the keys: the runs of the dense
    // fluid hold far more keys than those of the splash.
    const int tasks = (n + SortBlock / 4 - 1) / (SortBlock / 4);
    pool.run(tasks, [&](int t) {
        const uint32_t from = uint32_t(int64_t(n) * t / tasks),
                       to = uint32_t(int64_t(n) * (t + 1) / tasks);
        // The first run that begins at or after from.
        int first = 0, count = runs;
        while (count > 0) {
            const int half = count / 2;
            if (runBegin(first + half) < from) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        uint32_t slots[1 << MaxDigitBits];
        for (int run = first; run < runs && runBegin(run) < to; ++run) {
            const uint32_t begin = runBegin(run), end = ends.get(run);
            if (end - begin <= 32) {
                // Few keys: a stable insertion sort, the keys nearly in order already.
                for (uint32_t k = begin; k < end; ++k) {
                    const uint32_t key = keyOf(scratchKeys, k);
                    const int32_t value = valueOf(scratchValues, k);
                    uint32_t j = k;
                    for (; j > begin && keys[j - 1] > key; --j) {
                        keys[j] = keys[j - 1];
                        values[j] = values[j - 1];
                    }
                    keys[j] = key;
                    values[j] = value;
                }
                continue;
            }
            std::fill(slots, slots + lowMask + 1, 0u);
            for (uint32_t k = begin; k < end; ++k)
                ++slots[keyOf(scratchKeys, k) & lowMask];
            uint32_t sum = begin;
            for (uint32_t d = 0; d <= lowMask; ++d) {
                const uint32_t c = slots[d];
                slots[d] = sum;
                sum += c;
            }
            for (uint32_t k = begin; k < end; ++k) {
                const uint32_t key = keyOf(scratchKeys, k);
                const uint32_t slot = slots[key & lowMask]++;
                keys[slot] = key;
                values[slot] = valueOf(scratchValues, k);
            }
        }
    });
}
} // namespace

void FluidGrid::sort(uint32_t* keys, int32_t* values, int n, int bits, float* scratchKeys,
                     float* scratchValues, float* scratchCounts, size_t countRoom,
                     FluidThreadPool& pool) {
    if (n <= 1) return;
    // On one thread, with room for a count per key: one counting pass over whole keys. The
    // result is the same, a stable sort being unique.
    if (pool.threadCount() == 1 && bits < 31 && (size_t(1) << bits) <= countRoom) {
        countingSort(keys, values, n, size_t(1) << bits, scratchKeys, scratchValues,
                     Counts<float>{scratchCounts});
        return;
    }
    int blocks = (n + SortBlock - 1) / SortBlock;
    // As few passes as the widest digit allows, with digits as narrow as that pass count
    // permits: the serial prefix runs over buckets x blocks. No digit gets more buckets than
    // half a block's keys: for a small fluid a wider histogram outweighed the keys.
    const int widest = std::clamp(
        static_cast<int>(std::bit_width(static_cast<unsigned>(std::min(n, SortBlock)))) - 2, 4,
        MaxDigitBits);
    const int passes = std::max(1, (bits + widest - 1) / widest);
    const int digitBits = std::max(1, (bits + passes - 1) / passes);
    const size_t counts = static_cast<size_t>(blocks) << digitBits;
    // The digit counts in the caller's idle room where they fit, else in the grid's own.
    auto withCounts = [&](auto&& sortWith) {
        if (counts <= countRoom) {
            sortWith(Counts<float>{scratchCounts});
            return;
        }
        histograms_.reserve(counts);
        histograms_.resize(counts);
        sortWith(Counts<uint32_t>{histograms_.data()});
    };
    if (passes == 2) {
        withCounts([&](auto digitCounts) {
            sortHighThenLow(keys, values, n, bits, digitBits, scratchKeys, scratchValues,
                            digitCounts, pool);
        });
        return;
    }
    withCounts([&](auto digitCounts) {
        sortPasses(keys, values, n, passes, digitBits, scratchKeys, scratchValues, digitCounts,
                   pool);
    });
    if (passes % 2 == 1)
        for (int k = 0; k < n; ++k) {
            keys[k] = keyOf(scratchKeys, k);
            values[k] = valueOf(scratchValues, k);
        }
}

void FluidGrid::build(const uint32_t* keys, int n, int dimension, uint32_t strideY,
                      uint32_t strideZ, int reachX, FluidThreadPool& pool) {
    runs_ = dimension == 2 ? 3 : 9;
    keys_ = keys;
    reachX_ = reachX;
    int blocks = (n + CellBlock - 1) / CellBlock;
    blockCells_.assign(static_cast<size_t>(blocks) + 1, 0);
    pool.run(blocks, [&](int b) {
        int end = std::min(n, (b + 1) * CellBlock);
        int count = 0;
        for (int k = b * CellBlock; k < end; ++k)
            count += (k == 0 || keys[k] != keys[k - 1]);
        blockCells_[b + 1] = count;
    });
    for (int b = 0; b < blocks; ++b)
        blockCells_[b + 1] += blockCells_[b];
    cellCount_ = blockCells_[blocks];
    if (cellStart_.size() < static_cast<size_t>(cellCount_) + 1) {
        // A quarter to spare, and no more: growing by doubling held up to twice that.
        cellStart_.reserve(cellCount_ + cellCount_ / 4 + 1);
        cellStart_.resize(cellCount_ + cellCount_ / 4 + 1);
    }
    pool.run(blocks, [&](int b) {
        int end = std::min(n, (b + 1) * CellBlock);
        int c = blockCells_[b];
        for (int k = b * CellBlock; k < end; ++k)
            if (k == 0 || keys[k] != keys[k - 1]) cellStart_[c++] = k;
    });
    cellStart_[cellCount_] = n;

    // Row offsets around a cell; the border padding keeps the runs off other rows.
    int rows = 0;
    for (int dz = (dimension == 3 ? -1 : 0); dz <= (dimension == 3 ? 1 : 0); ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            rowOffsets_[rows++] =
                static_cast<int64_t>(dy) * strideY + static_cast<int64_t>(dz) * strideZ;

    // A chunk ends with the first cell that brings it to ChunkParticles. The cell starts
    // ascend, so that cell is found by a search from the chunk's first one rather than a
    // walk over every cell on the calling thread.
    const int32_t* cs = cellStart_.data();
    chunkCells_.clear();
    chunkCells_.push_back(0);
    for (int first = 0; first < cellCount_;) {
        const int32_t want = cs[first] + ChunkParticles;
        // Galloping, then halving: a chunk spans a few dozen cells.
        int lo = first + 1, step = 1;
        while (lo + step <= cellCount_ && cs[lo + step] < want) {
            lo += step;
            step *= 2;
        }
        const int hi = std::min(lo + step, cellCount_ + 1);
        const int end = static_cast<int>(std::lower_bound(cs + lo, cs + hi, want) - cs);
        first = std::min(end, cellCount_);
        chunkCells_.push_back(first);
    }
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
