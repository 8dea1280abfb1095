// Big blocks: whole, aligned huge pages from their threshold on, plain
// blocks below it, and containers over them that keep their values as they
// grow and move.
#include "toolkit/bigblocks.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace orvo;

TEST(BigBlocks, BlocksFromTheThresholdOnAreWholeHugePages)
{
    struct Case {
        size_t bytes, from;
        bool huge;
    };
    const Case cases[] = {
        {1, BigBlockBytes, false},
        {BigBlockBytes - 1, BigBlockBytes, false},
        {BigBlockBytes, BigBlockBytes, true},
        {BigBlockBytes + 3, BigBlockBytes, true},
        {size_t(1) << 20, size_t(1) << 20, true},
        {(size_t(1) << 20) - 8, size_t(1) << 20, false},
    };
    for (const Case &c : cases) {
        auto *p = static_cast<uint8_t *>(AllocateBigBlock(c.bytes, c.from));
        ASSERT_NE(p, nullptr);
        if (c.huge) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % HugePageBytes, 0u) << c.bytes;
        }
        p[0] = 1;
        p[c.bytes - 1] = 2;   // the whole block is there
        FreeBigBlock(p, c.bytes, c.from);
    }
}

TEST(BigBlocks, ContainersKeepTheirValuesAcrossTheThreshold)
{
    BigVector<int32_t> v;
    BigVector<int32_t, size_t(1) << 20> low;
    for (int32_t i = 0; i < 3 << 20; ++i) {   // 12 MB, through many regrowths
        v.push_back(i);
        low.push_back(-i);
    }
    BigVector<int32_t> moved = std::move(v);
    int64_t wrong = 0;
    for (int32_t i = 0; i < 3 << 20; ++i)
        wrong += moved[size_t(i)] != i || low[size_t(i)] != -i;
    EXPECT_EQ(wrong, 0);
    BigBlockPtr<char> block = MakeBigBlock<char>(BigBlockBytes + 1);
    block[BigBlockBytes] = 'x';
    EXPECT_EQ(block[BigBlockBytes], 'x');
}
