#pragma once
// The row map of a table: row number -> where the row's symbol indexes live.
//
// A reference is one of: a packed row number (the row as the QVD file holds
// it), an unpacked slot of the row pool (SlotBit set), or NullRow (a row of
// nulls that has never been written). Rows are kept in blocks; a block that
// has not been changed is a run (packed rows base .. base+count-1, or count
// nulls) of any length and holds no array, and a changed block is a list of a
// few thousand entries (a run is cut around the row that changes). Inserting,
// deleting or changing a row therefore touches one block plus the block start
// table, never the whole table, and a loaded table costs a few bytes until it
// is edited, however many rows it has.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo {

using std::ptrdiff_t;
using std::size_t;

class RowMap {
public:
    using Ref = uint64_t;
    static constexpr Ref NullRow = ~Ref(0);
    static constexpr Ref SlotBit = Ref(1) << 63;

    static bool IsNull(Ref r) { return r == NullRow; }
    static bool IsSlot(Ref r) { return r != NullRow && (r & SlotBit) != 0; }
    static bool IsPacked(Ref r) { return (r & SlotBit) == 0; }
    static Ref SlotRef(uint32_t slot) { return SlotBit | slot; }
    static uint32_t SlotOf(Ref r) { return uint32_t(r & ~SlotBit); }

    // A stretch of consecutive rows inside one block.
    struct Span {
        enum Kind : uint8_t { Packed, Nulls, List };
        Kind kind = Nulls;
        Ref base = 0;   // Packed: the first row's packed row number
        int64_t count = 0;
        const Ref *refs = nullptr;   // List: count references
        Ref At(int64_t i) const { return kind == Packed ? base + Ref(i) : kind == Nulls ? NullRow : refs[i]; }
    };

    static constexpr int64_t RunLength = 4096;       // rows of a run cut out to become a list
    static constexpr int64_t MaxListLength = 8192;   // a longer block is split

    void Clear();
    // Rows 0 .. packedRows-1 are packed rows 0 .. packedRows-1.
    void Reset(int64_t packedRows);

    int64_t Size() const { return mSize; }
    size_t BlockCount() const { return mBlocks.size(); }
    // NullRow for a row outside 0 .. Size()-1.
    Ref Get(int64_t row) const;
    void Set(int64_t row, Ref ref);
    // `count` rows of `ref` before row `row` (0 .. Size()).
    void Insert(int64_t row, Ref ref, int64_t count = 1);
    void Append(Ref ref, int64_t count = 1) { Insert(mSize, ref, count); }
    // Rows of pool slots first .. first+count-1, one after another, at the end.
    void AppendSlots(uint32_t first, int64_t count);
    // Removes rows from .. from+count-1 (clamped to the map).
    void Erase(int64_t from, int64_t count);

    // Rows taken out and kept to be put back: runs stay runs, so a deleted
    // stretch of rows as loaded costs a few bytes however long it is.
    struct Run {
        Span::Kind kind = Span::Nulls;
        Ref base = 0;   // Packed
        int64_t count = 0;
        std::vector<Ref> refs;   // List
    };
    // The rows from .. from+count-1 as runs (clamped to the map).
    std::vector<Run> Copy(int64_t from, int64_t count) const;
    // Puts runs back before row `row` (0 .. Size()).
    void InsertRuns(int64_t row, const std::vector<Run> &runs);

    // Calls fn(firstRow, span) for the rows from .. from+count-1, in order.
    template <class F>
    void ForEach(int64_t from, int64_t count, F &&fn) const
    {
        if (from < 0 || count <= 0 || from >= mSize)
            return;
        if (count > mSize - from)
            count = mSize - from;
        size_t b = BlockOf(from);
        int64_t off = from - mStarts[b];
        int64_t row = from;
        while (count > 0) {
            const Block &blk = mBlocks[b];
            Span s;
            s.kind = blk.kind;
            s.count = blk.count - off < count ? blk.count - off : count;
            if (blk.kind == Span::Packed)
                s.base = blk.base + Ref(off);
            else if (blk.kind == Span::List)
                s.refs = blk.refs.data() + off;
            fn(row, s);
            row += s.count;
            count -= s.count;
            off = 0;
            ++b;
        }
    }

private:
    struct Block {
        Span::Kind kind = Span::Nulls;
        Ref base = 0;
        int64_t count = 0;
        std::vector<Ref> refs;   // List only
    };

    size_t BlockOf(int64_t row) const;
    void ToList(Block &b);
    // Cuts a run of more than RunLength rows so that its row `off` (0 ..
    // count) lies in a piece of at most RunLength rows; returns that piece's
    // block and makes `off` the row's offset in it.
    size_t Isolate(size_t b, int64_t &off);
    // Recomputes the block starts from block `from` on.
    void Restart(size_t from);
    // Splits a list block that has grown past MaxListLength.
    void SplitLong(size_t b);
    void AddRuns(std::vector<Block> &out, Span::Kind kind, Ref base, int64_t count);
    void AddRun(std::vector<Block> &out, const Run &r);

    std::vector<Block> mBlocks;
    std::vector<int64_t> mStarts;   // first row of each block
    int64_t mSize = 0;
};

}   // namespace orvo
