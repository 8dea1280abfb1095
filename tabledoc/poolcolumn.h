#pragma once
// One field's symbol indexes of the row pool, a slot per pooled row. A
// column whose slots all hold one index keeps that index alone (a field of
// zero-byte values, where a file of a few bytes per record can bring
// thousands of fields, or a column added to a large table): it costs nothing
// per slot until a slot differs, when it becomes an array.
//
// The array takes as few bytes a slot as its indexes need: one while they
// are below 255, two below 65535, else four. A slot holds its index plus
// one (0 is null), and the array widens as a larger index arrives, so a
// field of few symbols costs a byte a row however many rows it has.

#include "toolkit/bigblocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvo {

class PoolColumn {
public:
    explicit PoolColumn(int32_t index = -1) : mSame(index) {}

    bool IsArray() const { return mWidth != 0; }
    // The index of every slot while the column is no array.
    int32_t Same() const { return mSame; }
    // Bytes a slot of the array (1, 2 or 4); 0 while the column is no array.
    size_t Width() const { return mWidth; }
    // Slots of the array (0 while the column is no array).
    size_t Slots() const { return arraySlots(); }
    int32_t operator[](size_t slot) const
    {
        switch (mWidth) {
        case 0: return mSame;
        case 1: return indexOf(mBytes[slot]);
        case 2: return indexOf(load<uint16_t>(slot));
        default: return indexOf(load<uint32_t>(slot));
        }
    }
    // `slotCount`: the pool's slots, this one among them. True when the column
    // has just become an array.
    bool Set(size_t slot, int32_t index, size_t slotCount)
    {
        if (!mWidth) {
            if (index == mSame)
                return false;
            if (slotCount == 1) {   // the only slot: its index is every slot's
                mSame = index;
                return false;
            }
            makeArray(slotCount, std::max(stored(mSame), stored(index)), slotCount);
            put(slot, index);
            return true;
        }
        widen(stored(index), 0);
        put(slot, index);
        return false;
    }
    // A new slot of an array, whose index the caller sets next.
    void AddSlot() { mBytes.resize(mBytes.size() + mWidth, 0); }
    // `count` new slots after the pool's `slotCount`, holding `indexes`, or
    // all `index` with Fill. True when the column has just become an array.
    // `expected`: the slots the caller expects in all, room for which is
    // taken when the array must grow.
    bool Append(const int32_t *indexes, size_t count, size_t slotCount, size_t expected = 0)
    {
        if (count == 0)
            return false;
        uint32_t most = 0;
        for (size_t k = 0; k < count; ++k)
            most = std::max(most, stored(indexes[k]));
        if (!mWidth) {
            const int32_t same = slotCount == 0 ? indexes[0] : mSame;
            if (std::all_of(indexes, indexes + count, [same](int32_t i) { return i == same; })) {
                mSame = same;
                return false;
            }
            makeArray(slotCount, slotCount == 0 ? most : std::max(most, stored(mSame)),
                      std::max(slotCount + count, expected));
            appendIndexes(indexes, count);
            return true;
        }
        widen(most, expected);
        makeRoom(arraySlots() + count, expected);
        appendIndexes(indexes, count);
        return false;
    }
    bool Fill(int32_t index, size_t count, size_t slotCount, size_t expected = 0)
    {
        if (count == 0)
            return false;
        if (!mWidth) {
            if (slotCount == 0 || index == mSame) {
                mSame = index;
                return false;
            }
            makeArray(slotCount, std::max(stored(mSame), stored(index)), std::max(slotCount + count, expected));
            fill(stored(index), count);
            return true;
        }
        widen(stored(index), expected);
        makeRoom(arraySlots() + count, expected);
        fill(stored(index), count);
        return false;
    }

private:
    // An index as a slot holds it, and back (exact for every int32_t).
    static uint32_t stored(int32_t index) { return uint32_t(index) + 1u; }
    static int32_t indexOf(uint32_t v) { return int32_t(v - 1u); }
    static size_t widthFor(uint32_t v) { return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : 4; }

    size_t arraySlots() const { return mWidth ? mBytes.size() / mWidth : 0; }
    template <class T>
    T load(size_t slot) const
    {
        T v;
        std::memcpy(&v, mBytes.data() + slot * sizeof(T), sizeof(T));
        return v;
    }
    template <class T>
    void store(uint8_t *at, uint32_t v) const
    {
        const T t = T(v);
        std::memcpy(at, &t, sizeof(T));
    }
    void put(size_t slot, int32_t index)
    {
        uint8_t *at = mBytes.data() + slot * mWidth;
        switch (mWidth) {
        case 1: *at = uint8_t(stored(index)); break;
        case 2: store<uint16_t>(at, stored(index)); break;
        default: store<uint32_t>(at, stored(index)); break;
        }
    }
    template <class T>
    static void convert(const int32_t *indexes, size_t count, uint8_t *out)
    {
        for (size_t k = 0; k < count; ++k) {
            const T t = T(stored(indexes[k]));
            std::memcpy(out + k * sizeof(T), &t, sizeof(T));
        }
    }
    void appendIndexes(const int32_t *indexes, size_t count)
    {
        const size_t at = mBytes.size();
        mBytes.resize(at + count * mWidth);
        uint8_t *out = mBytes.data() + at;
        switch (mWidth) {
        case 1: convert<uint8_t>(indexes, count, out); break;
        case 2: convert<uint16_t>(indexes, count, out); break;
        default: convert<uint32_t>(indexes, count, out); break;
        }
    }
    template <class T>
    static void fillAs(uint8_t *out, uint32_t v, size_t count)
    {
        const T t = T(v);
        for (size_t k = 0; k < count; ++k)
            std::memcpy(out + k * sizeof(T), &t, sizeof(T));
    }
    void fill(uint32_t v, size_t count)
    {
        const size_t at = mBytes.size();
        mBytes.resize(at + count * mWidth);
        uint8_t *out = mBytes.data() + at;
        switch (mWidth) {
        case 1: std::memset(out, int(uint8_t(v)), count); break;
        case 2: fillAs<uint16_t>(out, v, count); break;
        default: fillAs<uint32_t>(out, v, count); break;
        }
    }
    // The array of `slotCount` slots of mSame, wide enough for `most`, with
    // room for `room` slots.
    void makeArray(size_t slotCount, uint32_t most, size_t room)
    {
        mWidth = widthFor(most);
        mBytes.clear();
        mBytes.reserve(std::max(room, slotCount) * mWidth);
        fill(stored(mSame), slotCount);
    }
    // Every slot rewritten as wide as `most` needs, when it is wider.
    void widen(uint32_t most, size_t expected)
    {
        const size_t width = widthFor(most);
        if (width <= mWidth)
            return;
        const size_t n = arraySlots();
        BigVector<uint8_t, HugeFrom> wider;
        wider.reserve(std::max({n + 1, expected, n * 2}) * width);
        wider.resize(n * width);
        for (size_t k = 0; k < n; ++k) {
            const uint32_t v = mWidth == 1 ? mBytes[k] : load<uint16_t>(k);   // only 1 and 2 widen
            if (width == 2)
                store<uint16_t>(wider.data() + 2 * k, v);
            else
                store<uint32_t>(wider.data() + 4 * k, v);
        }
        mBytes.swap(wider);
        mWidth = width;
    }
    void makeRoom(size_t need, size_t expected)
    {
        if (mBytes.capacity() < need * mWidth)
            mBytes.reserve(std::max({need, expected, arraySlots() * 2}) * mWidth);
    }

    int32_t mSame;
    // The last huge page of a column is resident whole once a slot in it is
    // written: a table of many fields of a few MB each would pay up to 2 MiB
    // a column. Huge pages only where that is a sixteenth at most.
    static constexpr size_t HugeFrom = size_t(32) << 20;
    size_t mWidth = 0;                     // bytes a slot; 0: no array
    BigVector<uint8_t, HugeFrom> mBytes;   // the slots once they differ
};

}   // namespace orvo
