// The row pool's columns against a plain vector model: the bytes a slot
// takes follow the largest index so far, and widening keeps every value.
#include "tabledoc/poolcolumn.h"

#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace orvo;

namespace {

// One step on a column: a batch appended, a run filled, a slot set or a slot
// added and set.
struct Step {
    enum Kind { Append, Fill, Set, AddSlot } kind;
    std::vector<int32_t> indexes;   // Append: the batch; Fill: {index, count}; Set: {slot, index}; AddSlot: {index}
};

// `count` indexes from `from` on, each `step` apart, every `nullEvery`-th a null.
std::vector<int32_t> run(int32_t from, int32_t count, int32_t step = 1, int32_t nullEvery = 0)
{
    std::vector<int32_t> v;
    for (int32_t k = 0; k < count; ++k)
        v.push_back(nullEvery && k % nullEvery == 0 ? -1 : from + k * step);
    return v;
}

}   // namespace

TEST(PoolColumn, SlotsWidenWithTheirIndexesAndKeepEveryValue)
{
    constexpr int32_t Most = std::numeric_limits<int32_t>::max();
    struct Case {
        const char *what;
        std::vector<Step> steps;
        size_t width;   // bytes a slot at the end; 0 no array
    };
    const std::vector<Case> cases = {
        {"one index for all", {{Step::Append, {7, 7, 7}}, {Step::Fill, {7, 1000}}}, 0},
        {"nulls and small indexes", {{Step::Append, run(0, 1000, 1, 5)}}, 2},
        {"below 255 a byte", {{Step::Append, run(0, 254)}, {Step::Append, run(253, 1, 1)}, {Step::Append, {-1, 0}}}, 1},
        {"254 is the last of a byte", {{Step::Append, {254, -1, 0}}}, 1},
        {"255 takes two", {{Step::Append, run(0, 200)}, {Step::Append, {100, 255, -1}}}, 2},
        {"one to two to four across batches",
         {{Step::Append, run(0, 300, 1, 7)}, {Step::Append, run(200, 70000, 1, 11)}, {Step::Append, run(5, 10)}},
         4},
        {"one to four in one batch", {{Step::Append, run(0, 100)}, {Step::Append, {3, 65535, -1, 1}}}, 4},
        {"65534 is the last of two", {{Step::Append, {0, 65534, -1}}}, 2},
        {"the largest index", {{Step::Append, {0, 1}}, {Step::Append, {Most - 1, -1, Most}}}, 4},
        {"an edit widens", {{Step::Append, run(0, 500, 1, 3)}, {Step::Set, {17, 100000}}, {Step::Set, {0, -1}}}, 4},
        {"a fill widens", {{Step::Append, run(0, 50)}, {Step::Fill, {300, 20}}, {Step::Append, run(0, 10)}}, 2},
        {"a first fill's index is kept when smaller ones follow", {{Step::Fill, {300, 10}}, {Step::Append, {0, 1}}}, 2},
        {"a same column becomes an array", {{Step::Fill, {3, 100}}, {Step::Fill, {70000, 5}}}, 4},
        {"an edit makes the array", {{Step::Append, {9, 9, 9, 9}}, {Step::Set, {2, 300}}}, 2},
        {"slots added one by one",
         {{Step::Append, {1, 2}},
          {Step::AddSlot, {40}},
          {Step::AddSlot, {-1}},
          {Step::AddSlot, {1000}},
          {Step::AddSlot, {3}}},
         2},
    };
    for (const Case &c : cases) {
        PoolColumn col;
        std::vector<int32_t> model;
        for (const Step &s : c.steps) {
            switch (s.kind) {
            case Step::Append:
                col.Append(s.indexes.data(), s.indexes.size(), model.size(), 64);
                model.insert(model.end(), s.indexes.begin(), s.indexes.end());
                break;
            case Step::Fill:
                col.Fill(s.indexes[0], size_t(s.indexes[1]), model.size());
                model.insert(model.end(), size_t(s.indexes[1]), s.indexes[0]);
                break;
            case Step::Set:
                col.Set(size_t(s.indexes[0]), s.indexes[1], model.size());
                model[size_t(s.indexes[0])] = s.indexes[1];
                break;
            case Step::AddSlot:
                if (col.IsArray())
                    col.AddSlot();
                model.push_back(col.IsArray() ? -1 : col.Same());
                col.Set(model.size() - 1, s.indexes[0], model.size());
                model.back() = s.indexes[0];
                break;
            }
        }
        EXPECT_EQ(col.Width(), c.width) << c.what;
        size_t wrong = 0;
        for (size_t k = 0; k < model.size(); ++k)
            wrong += col[k] != model[k];
        EXPECT_EQ(wrong, 0u) << c.what;
    }
}

// A table of many fields of few values at a million rows: a byte a slot, not
// the whole huge pages that the columns' ends touch.
TEST(PoolColumn, ManyColumnsOfAMillionSlotsTakeAByteASlot)
{
    constexpr size_t Columns = 16, Slots = 1000000, Batch = 16384;
    std::vector<int32_t> batch(Batch);
    for (size_t k = 0; k < Batch; ++k)
        batch[k] = int32_t(k * 7 % 50);
    const long before = doctest::statusKiB("VmRSS");
    if (before == 0)
        GTEST_SKIP() << "no memory figure here";
    std::vector<PoolColumn> columns(Columns);
    for (PoolColumn &c : columns)
        for (size_t at = 0; at < Slots; at += Batch)
            c.Append(batch.data(), std::min(Batch, Slots - at), at, Slots + Slots / 16);
    const double bytesPerSlot = double(doctest::statusKiB("VmRSS") - before) * 1024.0 / double(Columns * Slots);
    EXPECT_LE(bytesPerSlot, 1.1);
    EXPECT_EQ(columns[5][Slots - 1], batch[(Slots - 1) % Batch]);
}
