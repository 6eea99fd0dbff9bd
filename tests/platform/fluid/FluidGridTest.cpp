#include "platform/fluid/FluidGrid.h"
#include "platform/fluid/FluidThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

using namespace vx;

namespace {

// Keys as a step hands them over: the last step's order with some particles a cell or a row
// away, some far, and a tail of new ones in no order at all.
std::vector<uint32_t> nearlySorted(int n, int bits, std::mt19937& rng) {
    const uint32_t top = (uint32_t(1) << bits) - 1;
    std::vector<uint32_t> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = uint32_t(int64_t(top) * i / n);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<uint32_t> any(0, top);
    for (int i = 0; i < n; ++i) {
        const int p = pick(rng);
        if (p < 20)
            keys[i] = std::min(top, keys[i] + 1);
        else if (p < 30)
            keys[i] = std::min(top, keys[i] + 300);
        else if (p < 32)
            keys[i] = any(rng);
        if (i > n - n / 10) keys[i] = any(rng);
    }
    return keys;
}

} // namespace

// The grid's sort against a plain stable sort: every input, size, key width and thread count
// gives the same keys and the same order of equal ones, whether the digit counts fit the lent
// room or not.
TEST(FluidGrid, SortIsStableAndMatchesPlainSort) {
    std::mt19937 rng(7);
    enum class Input { Nearly, Random, Equal, Reverse };
    struct Case {
        int n, bits;
        Input input;
    };
    // Two digits mostly, as the step sorts; one and three too.
    const Case cases[] = {{64000, 17, Input::Nearly}, {64000, 17, Input::Random},
                          {20000, 20, Input::Nearly}, {5000, 14, Input::Random},
                          {1000, 12, Input::Nearly},  {9000, 13, Input::Equal},
                          {9000, 13, Input::Reverse}, {100, 9, Input::Random},
                          {5000, 10, Input::Random},  {1000, 20, Input::Random}};
    for (int threads : {1, 3, 8})
        for (const Case& c : cases)
            for (bool roomy : {true, false}) {
                FluidThreadPool pool(threads);
                std::vector<uint32_t> keys = nearlySorted(c.n, c.bits, rng);
                std::uniform_int_distribution<uint32_t> any(0, (1u << c.bits) - 1);
                for (int i = 0; i < c.n; ++i)
                    if (c.input == Input::Random)
                        keys[i] = any(rng);
                    else if (c.input == Input::Equal)
                        keys[i] = 42;
                    else if (c.input == Input::Reverse)
                        keys[i] = any.max() - uint32_t(int64_t(any.max()) * i / c.n);
                std::vector<int32_t> values(c.n);
                std::iota(values.begin(), values.end(), 0);
                std::vector<int32_t> expected = values;
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
                std::vector<float> scratchKeys(c.n), scratchValues(c.n);
                std::vector<float> counts(roomy ? c.n : 1);
                FluidGrid grid;
                std::vector<uint32_t> sorted = keys;
                grid.sort(sorted.data(), values.data(), c.n, c.bits, scratchKeys.data(),
                          scratchValues.data(), counts.data(), counts.size(), pool);
                ASSERT_EQ(values, expected) << "threads " << threads << " n " << c.n << " "
                                            << "bits " << c.bits << (roomy ? "" : " without room");
                for (int i = 0; i < c.n; ++i)
                    ASSERT_EQ(sorted[i], keys[expected[i]]);
            }
}

// Work chunks end at the first cell that brings them to ChunkParticles particles, also where
// a single cell holds more than that.
TEST(FluidGrid, ChunksEndAtTheFirstCellThatFillsThem) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> size(1, 6);
    std::vector<uint32_t> keys;
    for (uint32_t cell = 0; keys.size() < 30000; cell += 1 + cell % 3) {
        const int count = cell % 97 == 0 ? 3 * FluidGrid::ChunkParticles : size(rng);
        keys.insert(keys.end(), count, cell);
    }
    const int n = static_cast<int>(keys.size());
    for (int threads : {1, 8}) {
        FluidThreadPool pool(threads);
        FluidGrid grid;
        grid.build(keys.data(), n, 2, 1000, 1000 * 1000, 1, pool);
        std::vector<int> expected{0};
        int acc = 0;
        for (int c = 0; c < grid.cellCount(); ++c) {
            acc += grid.cellEnd(c) - grid.cellBegin(c);
            if (acc >= FluidGrid::ChunkParticles) {
                expected.push_back(c + 1);
                acc = 0;
            }
        }
        if (expected.back() != grid.cellCount()) expected.push_back(grid.cellCount());
        ASSERT_EQ(grid.chunkCount(), static_cast<int>(expected.size()) - 1);
        for (int chunk = 0; chunk < grid.chunkCount(); ++chunk) {
            ASSERT_EQ(grid.chunkCellBegin(chunk), expected[chunk]) << "chunk " << chunk;
            ASSERT_EQ(grid.chunkCellEnd(chunk), expected[chunk + 1]) << "chunk " << chunk;
        }
    }
}
