#pragma once
// Packed rows of a QVD row index: where a field lies in a row, the decoding of
// one cell to a symbol index, and the owned buffer that holds a table's rows.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orvo {

static_assert(std::endian::native == std::endian::little, "packed rows are read as little-endian words");

// How one field lies in packed rows as they were written. Kept apart from the
// field's current BitOffset/BitWidth/Bias, which editing and header building
// change: rows that are still packed always decode with the values they were
// written with.
struct QvdRowLayout {
    uint32_t StartByte = 0;   // BitOffset / 8
    uint32_t Shift = 0;       // BitOffset % 8
    uint32_t Width = 0;       // bits, at most 57
    uint64_t Mask = 0;        // Width low bits set
    int32_t Bias = 0;         // added to the stored value
    int32_t Symbols = 0;      // symbols the rows refer to; anything at or past it is null

    // bitOffset >= 0 (checked by the header reader); widths are held to 0..57.
    static QvdRowLayout Make(int64_t bitOffset, int32_t bitWidth, int32_t bias, int32_t symbols)
    {
        QvdRowLayout l;
        l.StartByte = uint32_t(bitOffset / 8);
        l.Shift = uint32_t(bitOffset % 8);
        if (bitWidth < 0)
            bitWidth = 0;
        if (bitWidth > 57)   // the most a 64-bit window holds at any bit position
            bitWidth = 57;
        l.Width = uint32_t(bitWidth);
        l.Mask = (uint64_t(1) << bitWidth) - 1;
        l.Bias = bias;
        l.Symbols = symbols;
        return l;
    }
};

// Symbol index of one field of a packed row, or -1 for null. `row` points at
// the row's first byte and `avail` is the number of bytes from there to the
// end of the buffer: bytes past it count as 0 and are never read. The field is
// read through a 64-bit window, so any width up to 57 bits decodes.
// A field of width 0 is symbol 0 when the field has a symbol, else null.
inline int32_t QvdDecodeIndex(const uint8_t *row, size_t avail, const QvdRowLayout &f) noexcept
{
    if (f.Width == 0)
        return f.Symbols > 0 ? 0 : -1;
    uint64_t w = 0;
    if (f.StartByte < avail) {
        const size_t n = avail - f.StartByte;
        std::memcpy(&w, row + f.StartByte, n >= 8 ? 8 : n);
    }
    const int64_t index = int64_t((w >> f.Shift) & f.Mask) + f.Bias;
    return (index < 0 || index >= f.Symbols) ? -1 : int32_t(index);
}

// The same for row `rowNo` of a buffer of `size` bytes holding rows of
// `recordByteSize` bytes; a row outside the buffer decodes as if all zero.
inline int32_t QvdDecodeIndex(const uint8_t *data, size_t size, int64_t recordByteSize, int64_t rowNo,
                              const QvdRowLayout &f) noexcept
{
    const uint64_t start = uint64_t(rowNo) * uint64_t(recordByteSize);
    if (rowNo < 0 || recordByteSize < 0 || (recordByteSize > 0 && start >= size))
        return QvdDecodeIndex(data, 0, f);
    return QvdDecodeIndex(data + start, size - size_t(start), f);
}

// Calls fn(i, index) for rows first .. first+count-1 (i from 0) of a buffer
// as QvdDecodeIndex(data, size, recordByteSize, first + i, f) decodes them,
// with a fixed 8-byte read for every row whose window lies in the buffer.
template <class Fn>
inline void QvdForEachIndex(const uint8_t *data, size_t size, int64_t recordByteSize, int64_t first, int64_t count,
                            const QvdRowLayout &f, Fn &&fn)
{
    if (count <= 0)
        return;
    int64_t fast = 0;
    if (f.Width > 0 && first >= 0 && recordByteSize >= 0) {
        const uint64_t start = uint64_t(first) * uint64_t(recordByteSize) + f.StartByte;
        if (start + 8 <= size)
            fast = recordByteSize == 0
                       ? count
                       : std::min<int64_t>(count, int64_t((size - 8 - start) / uint64_t(recordByteSize)) + 1);
        const uint8_t *p = data + start;
        const uint32_t shift = f.Shift;
        const uint64_t mask = f.Mask;
        const int64_t bias = f.Bias, symbols = f.Symbols;
        for (int64_t i = 0; i < fast; ++i, p += recordByteSize) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const int64_t index = int64_t((w >> shift) & mask) + bias;
            fn(i, (index < 0 || index >= symbols) ? -1 : int32_t(index));
        }
    }
    for (int64_t i = fast; i < count; ++i)
        fn(i, QvdDecodeIndex(data, size, recordByteSize, first + i, f));
}

// An owned byte array of packed rows, allocated without zero-filling.
// The row store takes it by move.
class QvdPackedRows {
public:
    QvdPackedRows() = default;
    // Allocates bytes for `rows` rows of `recordByteSize` bytes; contents undefined.
    QvdPackedRows(int64_t rows, int64_t recordByteSize);

    uint8_t *Data() { return mData.get(); }
    const uint8_t *Data() const { return mData.get(); }
    size_t Size() const { return mSize; }   // bytes
    int64_t Rows() const { return mRows; }
    int64_t RecordByteSize() const { return mRecordByteSize; }
    const uint8_t *Row(int64_t r) const { return mData.get() + size_t(r) * size_t(mRecordByteSize); }
    // Bytes from row r to the end of the buffer.
    size_t Avail(int64_t r) const { return mSize - size_t(r) * size_t(mRecordByteSize); }

    // Symbol index of field `f` in row `r` (bounds-safe).
    int32_t Index(int64_t r, const QvdRowLayout &f) const
    {
        return QvdDecodeIndex(mData.get(), mSize, mRecordByteSize, r, f);
    }

private:
    std::unique_ptr<uint8_t[]> mData;
    size_t mSize = 0;
    int64_t mRows = 0;
    int64_t mRecordByteSize = 0;
};

// Packs rows through a 64-bit accumulator. Widths are each at most 32 bits; the
// fields lie in field order without gaps from bit 0.
class QvdRowPacker {
public:
    // widths[i] of field i; the row is ceil(sum / 8) bytes.
    explicit QvdRowPacker(const int32_t *widths, size_t count);
    size_t RecordByteSize() const { return mRecordByteSize; }
    // Writes one row of stored values (already biased) to `out`, which must
    // hold RecordByteSize() bytes.
    void Pack(const uint32_t *stored, uint8_t *out) const noexcept
    {
        uint64_t acc = 0;
        uint32_t used = 0;
        uint8_t *p = out;
        for (size_t i = 0; i < mCount; ++i) {
            const uint32_t w = mWidths[i];
            if (w == 0)
                continue;
            const uint64_t v = uint64_t(stored[i]) & ((uint64_t(1) << w) - 1);
            acc |= v << used;   // used < 64 here
            used += w;
            if (used >= 64) {
                std::memcpy(p, &acc, 8);
                p += 8;
                used -= 64;
                // the bits of v that did not fit; used < 32 here, so the shift is < 64
                acc = used ? v >> (w - used) : 0;
            }
        }
        if (used)
            std::memcpy(p, &acc, (used + 7) / 8);
    }

private:
    std::unique_ptr<uint32_t[]> mWidths;
    size_t mCount = 0;
    size_t mRecordByteSize = 0;
};

}   // namespace orvo
