// The row map against a plain vector model, through random operations.
#include "tabledoc/rowmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace orvo;

namespace {

// Walks the whole map span by span, checking each span starts where the last ended, and expands
// each into one Ref per row for comparison with the vector model.
std::vector<RowMap::Ref> flatten(const RowMap &m)
{
    std::vector<RowMap::Ref> out;
    m.ForEach(0, m.Size(), [&](int64_t row, const RowMap::Span &s) {
        EXPECT_EQ(row, int64_t(out.size()));
        for (int64_t i = 0; i < s.count; ++i)
            out.push_back(s.At(i));
    });
    return out;
}

}   // namespace

// Reset(n) maps row i to packed row i; rows outside 0 to Size()-1 read NullRow, and Reset(0)
// leaves no blocks.
TEST(RowMap, FreshMapIsPackedRowsInOrder)
{
    RowMap m;
    m.Reset(10000);
    EXPECT_EQ(m.Size(), 10000);
    EXPECT_EQ(m.Get(0), 0u);
    EXPECT_EQ(m.Get(9999), 9999u);
    EXPECT_EQ(m.Get(10000), RowMap::NullRow);
    EXPECT_EQ(m.Get(-1), RowMap::NullRow);
    m.Reset(0);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.BlockCount(), 0u);
}

TEST(RowMap, RandomOperationsMatchAVector)
{
    std::mt19937_64 rng(7);
    RowMap m;
    m.Reset(20000);
    std::vector<RowMap::Ref> model(20000);
    for (size_t i = 0; i < model.size(); ++i)
        model[i] = i;
    uint32_t nextSlot = 0;
    for (int step = 0; step < 3000; ++step) {
        // Ops 0 and 1 insert, op 2 erases and the rest set a row; one count in ten is long, up to
        // a few thousand, so both short lists and big runs are exercised.
        const int op = int(rng() % 6);
        const int64_t n = int64_t(model.size());
        const int64_t at = n ? int64_t(rng() % uint64_t(n + 1)) : 0;
        if (op == 0 || op == 1) {
            const RowMap::Ref r = rng() % 2 ? RowMap::NullRow : RowMap::SlotRef(nextSlot++);
            const int64_t count = rng() % 10 == 0 ? int64_t(rng() % 5000) : 1;
            m.Insert(at, r, count);
            model.insert(model.begin() + at, size_t(count), r);
        } else if (op == 2 && n) {
            const int64_t from = at == n ? n - 1 : at;
            const int64_t count = rng() % 10 == 0 ? int64_t(rng() % 3000) : int64_t(1 + rng() % 3);
            m.Erase(from, count);
            // Erase clamps a count past the end to the rows left, which the model mirrors with
            // min.
            model.erase(model.begin() + from, model.begin() + std::min(n, from + count));
        } else if (n) {
            const int64_t row = at == n ? n - 1 : at;
            const RowMap::Ref r = RowMap::SlotRef(nextSlot++);
            m.Set(row, r);
            model[size_t(row)] = r;
        }
        ASSERT_EQ(m.Size(), int64_t(model.size())) << "step " << step;
        // The size is checked every step, but flattening is costly, so the whole map is compared
        // every hundred steps and at the last, with 50 random Gets testing lookup too.
        if (step % 100 == 0 || step == 2999) {
            ASSERT_EQ(flatten(m), model) << "step " << step;
            for (int k = 0; k < 50 && !model.empty(); ++k) {
                const size_t r = rng() % model.size();
                ASSERT_EQ(m.Get(int64_t(r)), model[r]);
            }
        }
    }
}

TEST(RowMap, ManyInsertsInOnePlaceStayInSmallBlocks)
{
    RowMap m;
    m.Reset(1000000);
    for (int i = 0; i < 20000; ++i)
        m.Insert(500000, RowMap::NullRow);
    EXPECT_EQ(m.Size(), 1020000);
    EXPECT_EQ(m.Get(499999), 499999u);
    EXPECT_EQ(m.Get(500000), RowMap::NullRow);
    EXPECT_EQ(m.Get(519999), RowMap::NullRow);
    EXPECT_EQ(m.Get(520000), 500000u);
    // Twenty thousand inserts at one row must not make a block each: the bound allows about one
    // block per 4096 rows of either kind, plus ten.
    EXPECT_LT(m.BlockCount(), 1000000u / 4096 + 20000u / 4096 + 10);
}

TEST(RowMap, ErasingInsideOneRunSplitsIt)
{
    RowMap m;
    m.Reset(100);
    // Erasing rows 10 to 14 from the one packed run leaves two pieces, so row 10 now reads packed
    // row 15; an erase far past the size then empties the map.
    m.Erase(10, 5);
    EXPECT_EQ(m.Size(), 95);
    EXPECT_EQ(m.Get(9), 9u);
    EXPECT_EQ(m.Get(10), 15u);
    m.Erase(0, 1000);
    EXPECT_EQ(m.Size(), 0);
    m.Append(RowMap::NullRow, 3);
    EXPECT_EQ(m.Size(), 3);
    EXPECT_EQ(m.Get(2), RowMap::NullRow);
}

// A table of two billion rows of no bytes (a QVD whose fields all have width
// 0) is one run; an edit cuts a short list out of it, never an array of the
// whole run.
TEST(RowMap, HugeRunsCostOneBlockAndEditsCutShortPieces)
{
    const int64_t rows = 2147483647;
    RowMap m;
    m.Reset(rows);
    EXPECT_EQ(m.BlockCount(), 1u);
    m.Append(RowMap::NullRow, rows);
    EXPECT_EQ(m.BlockCount(), 2u);
    m.Set(1000000000, RowMap::SlotRef(1));
    m.Set(rows - 1, RowMap::SlotRef(2));
    m.Insert(rows, RowMap::SlotRef(3));   // at the end of the packed run
    // The insert at rows puts one row between the packed run and the null run, so rows + 1 + rows
    // - 1 is the last null row, 2 * rows.
    m.Set(rows + 1 + rows - 1, RowMap::SlotRef(4));
    EXPECT_LE(m.BlockCount(), 10u);
    EXPECT_EQ(m.Size(), 2 * rows + 1);
    EXPECT_EQ(m.Get(999999999), 999999999u);
    EXPECT_EQ(m.Get(1000000000), RowMap::SlotRef(1));
    EXPECT_EQ(m.Get(1000000001), 1000000001u);
    EXPECT_EQ(m.Get(rows - 2), uint64_t(rows - 2));
    EXPECT_EQ(m.Get(rows - 1), RowMap::SlotRef(2));
    EXPECT_EQ(m.Get(rows), RowMap::SlotRef(3));
    EXPECT_EQ(m.Get(rows + 1), RowMap::NullRow);
    EXPECT_EQ(m.Get(2 * rows), RowMap::SlotRef(4));
    int64_t listed = 0, spans = 0;
    m.ForEach(0, m.Size(), [&](int64_t, const RowMap::Span &s) {
        ++spans;
        if (s.kind == RowMap::Span::List)
            listed += s.count;
    });
    // Each of the four edits may list at most RunLength rows, plus the inserted one, and the walk
    // must give one span per block.
    EXPECT_LE(listed, 4 * RowMap::RunLength + 1);
    EXPECT_EQ(size_t(spans), m.BlockCount());
}
