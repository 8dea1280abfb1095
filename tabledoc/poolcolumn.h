#pragma once
// One field's symbol indexes of the row pool, a slot per pooled row. A
// column whose slots all hold one index keeps that index alone (a field of
// zero-byte values, where a file of a few bytes per record can bring
// thousands of fields, or a column added to a large table): it costs nothing
// per slot until a slot differs, when it becomes an array.

#include "toolkit/bigblocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo {

class PoolColumn {
public:
    explicit PoolColumn(int32_t index = -1) : mSame(index) {}

    bool IsArray() const { return mArray; }
    // The index of every slot while the column is no array.
    int32_t Same() const { return mSame; }
    int32_t operator[](size_t slot) const { return mArray ? mIndexes[slot] : mSame; }
    // `slotCount`: the pool's slots, this one among them. True when the column
    // has just become an array.
    bool Set(size_t slot, int32_t index, size_t slotCount)
    {
        if (!mArray) {
            if (index == mSame)
                return false;
            if (slotCount == 1) {   // the only slot: its index is every slot's
                mSame = index;
                return false;
            }
            mIndexes.assign(slotCount, mSame);
            mArray = true;
            mIndexes[slot] = index;
            return true;
        }
        mIndexes[slot] = index;
        return false;
    }
    // A new slot of an array, whose index the caller sets next.
    void AddSlot() { mIndexes.push_back(-1); }
    // `count` new slots after the pool's `slotCount`, holding `indexes`, or
    // all `index` with Fill. True when the column has just become an array.
    // `expected`: the slots the caller expects in all, room for which is
    // taken when the array must grow.
    bool Append(const int32_t *indexes, size_t count, size_t slotCount, size_t expected = 0)
    {
        if (count == 0)
            return false;
        if (!mArray) {
            const int32_t same = slotCount == 0 ? indexes[0] : mSame;
            if (std::all_of(indexes, indexes + count, [same](int32_t i) { return i == same; })) {
                mSame = same;
                return false;
            }
            makeRoom(slotCount + count, expected);
            mIndexes.assign(slotCount, mSame);
            mIndexes.insert(mIndexes.end(), indexes, indexes + count);
            mArray = true;
            return true;
        }
        makeRoom(mIndexes.size() + count, expected);
        mIndexes.insert(mIndexes.end(), indexes, indexes + count);
        return false;
    }
    bool Fill(int32_t index, size_t count, size_t slotCount, size_t expected = 0)
    {
        if (count == 0)
            return false;
        if (!mArray) {
            if (slotCount == 0 || index == mSame) {
                mSame = index;
                return false;
            }
            makeRoom(slotCount + count, expected);
            mIndexes.assign(slotCount, mSame);
            mArray = true;
            mIndexes.resize(slotCount + count, index);
            return true;
        }
        makeRoom(mIndexes.size() + count, expected);
        mIndexes.resize(mIndexes.size() + count, index);
        return false;
    }

private:
    void makeRoom(size_t need, size_t expected)
    {
        if (mIndexes.capacity() < need)
            mIndexes.reserve(std::max({need, expected, mIndexes.capacity() * 2}));
    }

    int32_t mSame;
    bool mArray = false;
    std::vector<int32_t, BigBlockAllocator<int32_t>> mIndexes;   // one per slot once they differ
};

} // namespace orvo
