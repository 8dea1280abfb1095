/*
 * Maps a table's row numbers to refs through a list of blocks. A Packed block yields base plus the
 * row's offset, a Nulls block yields NullRow, and a List block holds one ref per row. mStarts
 * holds each block's first row and mSize the row total; every edit calls Restart from the first
 * block it changed, and BlockOf searches mStarts. To edit inside a long run, Isolate cuts out the
 * RunLength piece holding the row and ToList expands only that piece. List blocks are kept short
 * by SplitLong and AddRun.
 */
#include "tabledoc/rowmap.h"

#include <algorithm>

namespace orvo {

void RowMap::Clear()
{
    mBlocks.clear();
    mStarts.clear();
    mSize = 0;
}

// A count of zero or less adds nothing, so no block ever starts out empty.
void RowMap::AddRuns(std::vector<Block> &out, Span::Kind kind, Ref base, int64_t count)
{
    // one block however long: a run is cut only where a row of it changes
    if (count <= 0)
        return;
    Block b;
    b.kind = kind;
    b.base = kind == Span::Packed ? base : 0;
    b.count = count;
    out.push_back(std::move(b));
}

size_t RowMap::Isolate(size_t b, int64_t &off)
{
    // For example, with a RunLength of 100, a run of 350 rows edited at offset 230 gives lo 200
    // and n 100. It becomes pieces of 200, 100 and 50 rows, the index of the middle one is
    // returned, and off becomes 30.
    if (mBlocks[b].kind == Span::List || mBlocks[b].count <= RunLength)
        return b;
    const Block blk = mBlocks[b];   // a run: no array to copy
    // Clamping off to count minus 1 keeps lo inside the run when Insert passes an offset equal to
    // the block's count.
    const int64_t lo = std::min(off, blk.count - 1) / RunLength * RunLength;
    const int64_t n = std::min(RunLength, blk.count - lo);
    std::vector<Block> parts;
    auto piece = [&](int64_t from, int64_t count) {
        Block p;
        p.kind = blk.kind;
        p.base = blk.kind == Span::Packed ? blk.base + Ref(from) : 0;
        p.count = count;
        parts.push_back(std::move(p));
    };
    if (lo > 0)
        piece(0, lo);
    piece(lo, n);
    if (lo + n < blk.count)
        piece(lo + n, blk.count - lo - n);
    mBlocks.erase(mBlocks.begin() + ptrdiff_t(b));
    mBlocks.insert(mBlocks.begin() + ptrdiff_t(b), std::make_move_iterator(parts.begin()),
                   std::make_move_iterator(parts.end()));
    Restart(b);
    off -= lo;
    return b + (lo > 0 ? 1 : 0);
}

void RowMap::Reset(int64_t packedRows)
{
    Clear();
    if (packedRows > 0)
        AddRuns(mBlocks, Span::Packed, 0, packedRows);
    // With no blocks, Restart sets mSize to 0.
    Restart(0);
}

void RowMap::Restart(size_t from)
{
    mStarts.resize(mBlocks.size());
    // Relies on the entries of mStarts before `from` already being correct.
    int64_t s = from == 0 ? 0 : mStarts[from - 1] + mBlocks[from - 1].count;
    for (size_t j = from; j < mBlocks.size(); ++j) {
        mStarts[j] = s;
        s += mBlocks[j].count;
    }
    mSize = s;
}

size_t RowMap::BlockOf(int64_t row) const
{
    // Returns the last block starting at or before row; callers keep row inside 0 to mSize, and
    // Erase removes empty blocks so no two starts are equal.
    const auto it = std::upper_bound(mStarts.begin(), mStarts.end(), row);
    return size_t(it - mStarts.begin()) - 1;
}

void RowMap::ToList(Block &b)
{
    if (b.kind == Span::List)
        return;
    b.refs.resize(size_t(b.count));
    // A Packed run becomes base, base+1 and so on; a Nulls run becomes NullRow repeated.
    for (int64_t i = 0; i < b.count; ++i)
        b.refs[size_t(i)] = b.kind == Span::Packed ? b.base + Ref(i) : NullRow;
    b.kind = Span::List;
}

void RowMap::SplitLong(size_t b)
{
    // Does not touch mStarts; the caller must Restart from b afterwards.
    if (mBlocks[b].count <= MaxListLength)
        return;
    std::vector<Ref> all = std::move(mBlocks[b].refs);
    std::vector<Block> pieces;
    for (size_t done = 0; done < all.size(); done += size_t(RunLength)) {
        Block p;
        p.kind = Span::List;
        const size_t n = std::min(size_t(RunLength), all.size() - done);
        p.refs.assign(all.begin() + ptrdiff_t(done), all.begin() + ptrdiff_t(done + n));
        p.count = int64_t(n);
        pieces.push_back(std::move(p));
    }
    mBlocks.erase(mBlocks.begin() + ptrdiff_t(b));
    mBlocks.insert(mBlocks.begin() + ptrdiff_t(b), std::make_move_iterator(pieces.begin()),
                   std::make_move_iterator(pieces.end()));
}

RowMap::Ref RowMap::Get(int64_t row) const
{
    // Rows outside the map read as NullRow.
    if (row < 0 || row >= mSize)
        return NullRow;
    const size_t b = BlockOf(row);
    const Block &blk = mBlocks[b];
    const int64_t off = row - mStarts[b];
    switch (blk.kind) {
    case Span::Packed: return blk.base + Ref(off);
    case Span::Nulls: return NullRow;
    default: return blk.refs[size_t(off)];
    }
}

void RowMap::Set(int64_t row, Ref ref)
{
    if (row < 0 || row >= mSize)
        return;
    size_t b = BlockOf(row);
    int64_t off = row - mStarts[b];
    {
        const Block &blk = mBlocks[b];
        // Writing the value the run already yields leaves the run whole instead of expanding a
        // piece of it into a list.
        if ((blk.kind == Span::Nulls && ref == NullRow) || (blk.kind == Span::Packed && ref == blk.base + Ref(off)))
            return;
    }
    b = Isolate(b, off);
    Block &blk = mBlocks[b];
    ToList(blk);
    blk.refs[size_t(off)] = ref;
}

void RowMap::Insert(int64_t row, Ref ref, int64_t count)
{
    if (count <= 0)
        return;
    row = std::clamp<int64_t>(row, 0, mSize);
    // A long insert of nulls is stored as a Nulls run instead of count copies of NullRow.
    if (ref == NullRow && count >= RunLength / 2) {
        // a run of nulls between the two halves of the block there
        Run nulls;
        nulls.count = count;
        InsertRuns(row, {nulls});
        return;
    }
    if (mBlocks.empty()) {
        Block b;
        b.kind = Span::List;
        b.refs.assign(size_t(count), ref);
        b.count = count;
        mBlocks.push_back(std::move(b));
        SplitLong(0);
        Restart(0);
        return;
    }
    // Inserting at row mSize appends to the last block, with off equal to its count.
    size_t b = row == mSize ? mBlocks.size() - 1 : BlockOf(row);
    int64_t off = row - mStarts[b];
    // at the start of a block, a list block before it takes the rows as cheaply
    if (off == 0 && b > 0 && mBlocks[b - 1].kind == Span::List) {
        --b;
        off = mBlocks[b].count;
    }
    b = Isolate(b, off);
    Block &blk = mBlocks[b];
    ToList(blk);
    blk.refs.insert(blk.refs.begin() + ptrdiff_t(off), size_t(count), ref);
    blk.count += count;
    // The split must come before Restart(b), because Restart computes the starts from the new
    // block counts.
    SplitLong(b);
    Restart(b);
}

// For example, first 10 and count 3 append SlotRef(10), SlotRef(11) and SlotRef(12).
void RowMap::AppendSlots(uint32_t first, int64_t count)
{
    if (count <= 0)
        return;
    // lists of RunLength refs, each written once: the last list is topped
    // up, the rest go to new ones
    const size_t from = mBlocks.empty() ? 0 : mBlocks.size() - 1;
    for (int64_t done = 0; done < count;) {
        if (mBlocks.empty() || mBlocks.back().kind != Span::List || mBlocks.back().count >= RunLength) {
            Block b;
            b.kind = Span::List;
            b.refs.reserve(size_t(std::min(RunLength, count - done)));
            mBlocks.push_back(std::move(b));
        }
        Block &blk = mBlocks.back();
        const int64_t n = std::min(RunLength - blk.count, count - done);
        for (int64_t r = 0; r < n; ++r)
            blk.refs.push_back(SlotRef(first + uint32_t(done + r)));
        blk.count += n;
        done += n;
    }
    Restart(from);
}

void RowMap::Erase(int64_t from, int64_t count)
{
    if (from < 0 || from >= mSize || count <= 0)
        return;
    // A range running past the end is cut at mSize.
    count = std::min(count, mSize - from);
    const size_t first = BlockOf(from);
    int64_t off = from - mStarts[first];
    size_t i = first;
    while (count > 0) {
        Block &blk = mBlocks[i];
        const int64_t n = std::min(blk.count - off, count);
        // A fully erased block is only emptied here, so the index i stays valid; remove_if drops
        // it after the loop.
        if (off == 0 && n == blk.count) {
            blk.count = 0;
            blk.refs = {};
        } else if (blk.kind == Span::List) {
            blk.refs.erase(blk.refs.begin() + ptrdiff_t(off), blk.refs.begin() + ptrdiff_t(off + n));
            blk.count -= n;
        } else if (off == 0) {
            // Cutting the front of a Packed run moves its base up, so the rows that remain keep
            // their refs.
            if (blk.kind == Span::Packed)
                blk.base += Ref(n);
            blk.count -= n;
        } else if (off + n == blk.count) {
            blk.count -= n;
        } else {
            // inside one run: it becomes two
            Block right;
            right.kind = blk.kind;
            right.base = blk.kind == Span::Packed ? blk.base + Ref(off + n) : 0;
            right.count = blk.count - off - n;
            blk.count = off;
            mBlocks.insert(mBlocks.begin() + ptrdiff_t(i) + 1, std::move(right));
            count = 0;
            break;
        }
        count -= n;
        off = 0;
        ++i;
    }
    mBlocks.erase(
        std::remove_if(mBlocks.begin() + ptrdiff_t(first), mBlocks.end(), [](const Block &b) { return b.count == 0; }),
        mBlocks.end());
    Restart(first);
}

// Returns the spans as runs, with the refs of list spans copied; the result is the form InsertRuns
// takes.
std::vector<RowMap::Run> RowMap::Copy(int64_t from, int64_t count) const
{
    std::vector<Run> out;
    ForEach(from, count, [&](int64_t, const Span &s) {
        Run r;
        r.kind = s.kind;
        r.base = s.kind == Span::Packed ? s.base : 0;
        r.count = s.count;
        if (s.kind == Span::List)
            r.refs.assign(s.refs, s.refs + s.count);
        out.push_back(std::move(r));
    });
    return out;
}

void RowMap::InsertRuns(int64_t row, const std::vector<Run> &runs)
{
    row = std::clamp<int64_t>(row, 0, mSize);
    std::vector<Block> parts;
    // With no blocks, or row equal to mSize, the runs go after the last block.
    size_t b = mBlocks.size();
    if (!mBlocks.empty() && row < mSize) {
        // the block at the insertion point is split in two around the runs
        b = BlockOf(row);
        const int64_t off = row - mStarts[b];
        Block &blk = mBlocks[b];
        Block left, right;
        left.kind = right.kind = blk.kind;
        left.base = blk.base;
        left.count = off;
        // Only a Packed right part needs a new base, so its rows keep their refs.
        right.base = blk.kind == Span::Packed ? blk.base + Ref(off) : 0;
        right.count = blk.count - off;
        if (blk.kind == Span::List) {
            left.refs.assign(blk.refs.begin(), blk.refs.begin() + ptrdiff_t(off));
            right.refs.assign(blk.refs.begin() + ptrdiff_t(off), blk.refs.end());
        }
        if (left.count > 0)
            parts.push_back(std::move(left));
        mBlocks.erase(mBlocks.begin() + ptrdiff_t(b));
        for (const Run &r : runs)
            AddRun(parts, r);
        if (right.count > 0)
            parts.push_back(std::move(right));
    } else {
        for (const Run &r : runs)
            AddRun(parts, r);
    }
    mBlocks.insert(mBlocks.begin() + ptrdiff_t(b), std::make_move_iterator(parts.begin()),
                   std::make_move_iterator(parts.end()));
    // b is where the first new part now sits, so the starts before it are unchanged.
    Restart(b);
}

void RowMap::AddRun(std::vector<Block> &out, const Run &r)
{
    if (r.kind != Span::List) {
        AddRuns(out, r.kind, r.base, r.count);
        return;
    }
    // lists no longer than a split leaves them
    for (size_t done = 0; done < r.refs.size(); done += size_t(RunLength)) {
        Block p;
        p.kind = Span::List;
        const size_t n = std::min(size_t(RunLength), r.refs.size() - done);
        p.refs.assign(r.refs.begin() + ptrdiff_t(done), r.refs.begin() + ptrdiff_t(done + n));
        p.count = int64_t(n);
        out.push_back(std::move(p));
    }
}

}   // namespace orvo
