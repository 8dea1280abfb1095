/*
 * Records one undoable step of table edits and replays it: cell changes, row and column insertions
 * and deletions, column moves and field renames, in the order they happened. It also records the
 * kinds of each touched field and, when asked, the marks before and after. Consecutive cell
 * changes share one packed CellList; each other change gets its own Op, with extra data in
 * Op::More. TouchField must be called before a field's first change so that its kinds before the
 * change are kept, and Finish after the last change so that the kinds and marks after it are
 * taken. Undo and Redo detach the row store's recorder while they replay, so replaying is never
 * recorded.
 */
#include "tabledoc/tablestep.h"
#include "tabledoc/rowstore.h"
#include "tabledoc/fieldkinds.h"

#include <algorithm>

namespace orvo {

namespace {

// Cell changes in a few bytes each: per cell a varint of the row step with
// two flags (field changed, same new index as the cell before), then the
// field step when it changed, the old index and the new one unless the same
// (indexes stored plus one, 0 for null). Checkpoints every ChunkCells cells
// let Undo walk them backwards a chunk at a time.
class CellList {
public:
    // before and after are symbol indexes, with -1 for null; Add stores each as its value plus
    // one, so null is stored as 0.
    struct Cell {
        int64_t row;
        int32_t field, before, after;
    };

    // At every ChunkCells-th cell a checkpoint keeps the byte offset and the state before that
    // cell (last row, field and after index), so Decode can start at any chunk without reading the
    // ones before it.
    void Add(int64_t row, int32_t field, int32_t before, int32_t after)
    {
        if (mCount % ChunkCells == 0) {
            if (mChunks.empty())
                mBytes.reserve(16);   // one allocation for a step of a cell or a few
            mChunks.push_back({mBytes.size(), mRow, mField, mAfter});
        }
        // State starts at field 0 with after -1, so a first cell of field 0 whose new value is
        // null writes neither its field step nor its after index.
        const bool fieldChanged = field != mField;
        const bool sameAfter = after == mAfter;
        // Example: from row 10 to row 12 with the same field and a different after index,
        // Zigzag(2) = 4 and 4 << 2 = 16, with no flags, giving one byte; a step back of one row
        // gives Zigzag(-1) = 1, so 4.
        PutVarint((Zigzag(row - mRow) << 2) | (fieldChanged ? 2u : 0u) | (sameAfter ? 1u : 0u));
        if (fieldChanged)
            PutVarint(Zigzag(int64_t(field) - mField));
        // The old index is always written, since Undo needs it for every cell.
        PutVarint(uint64_t(uint32_t(before) + 1u));
        if (!sameAfter)
            PutVarint(uint64_t(uint32_t(after) + 1u));
        mRow = row;
        mField = field;
        mAfter = after;
        ++mCount;
    }

    int64_t Count() const { return mCount; }
    // Counts capacities, not sizes, so it reports the memory held.
    size_t Bytes() const { return mBytes.capacity() + mChunks.capacity() * sizeof(Chunk); }
    // Example: capacity 8192 with size 6000 is over 6000 + 1500 = 7500, so the buffer is shrunk;
    // small lists are left alone.
    void Shrink()
    {
        // a large list gives back what its growth left over
        if (mBytes.capacity() > 4096 && mBytes.capacity() > mBytes.size() + mBytes.size() / 4)
            mBytes.shrink_to_fit();
        if (mChunks.capacity() > 64)
            mChunks.shrink_to_fit();
    }

    template <class F>
    void Forward(F &&fn) const
    {
        // One buffer of at most ChunkCells cells is reused for each chunk in turn.
        std::vector<Cell> cells;
        for (size_t k = 0; k < mChunks.size(); ++k) {
            Decode(k, cells);
            for (const Cell &c : cells)
                fn(c);
        }
    }
    template <class F>
    void Backward(F &&fn) const
    {
        std::vector<Cell> cells;
        // The k-- > 0 loop runs k from the last chunk down to 0 without wrapping around.
        for (size_t k = mChunks.size(); k-- > 0;) {
            Decode(k, cells);
            for (auto it = cells.rbegin(); it != cells.rend(); ++it)
                fn(*it);
        }
    }

private:
    static constexpr int64_t ChunkCells = 1024;
    struct Chunk {
        size_t offset;
        int64_t row;
        int32_t field, after;
    };

    // Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small steps in either direction take one varint byte.
    static uint64_t Zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
    static int64_t Unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }
    void PutVarint(uint64_t v)
    {
        // Writes seven bits per byte, low bits first, with the top bit set on every byte but the
        // last; for example, 300 becomes 0xAC 0x02.
        while (v >= 0x80) {
            mBytes.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        mBytes.push_back(uint8_t(v));
    }
    uint64_t GetVarint(size_t &at) const
    {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = mBytes[at++];
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
    }
    void Decode(size_t k, std::vector<Cell> &out) const
    {
        out.clear();
        const Chunk &c = mChunks[k];
        // A chunk ends where the next one starts, and the last chunk ends at the end of the bytes.
        const size_t end = k + 1 < mChunks.size() ? mChunks[k + 1].offset : mBytes.size();
        size_t at = c.offset;
        int64_t row = c.row;
        int32_t field = c.field, after = c.after;
        while (at < end) {
            const uint64_t head = GetVarint(at);
            row += Unzigzag(head >> 2);
            if (head & 2)
                field = int32_t(field + Unzigzag(GetVarint(at)));
            // Undoes the plus-one encoding: a stored 0 becomes uint32 0xFFFFFFFF, which is -1,
            // meaning null.
            const int32_t before = int32_t(uint32_t(GetVarint(at)) - 1u);
            if (!(head & 1))
                after = int32_t(uint32_t(GetVarint(at)) - 1u);
            out.push_back({row, field, before, after});
        }
    }

    std::vector<uint8_t> mBytes;
    std::vector<Chunk> mChunks;
    int64_t mCount = 0;
    int64_t mRow = 0;
    int32_t mField = 0, mAfter = -1;
};

}   // namespace

// A field's kinds before the step's first change of it and after the step.
struct TableStep::FieldChange {
    int32_t fieldNo;
    FieldKinds before, after;
};

// The marked symbols of every field, by field number.
struct TableStep::MarkSet {
    struct Marks {
        std::vector<std::vector<int32_t>> fields;
        bool marked = false;

        // Saves the selected symbol indexes of each field; with no QvdFile the list is empty and
        // no field is read.
        void Take(const RowStore &rowStore)
        {
            const QvdFile *q = rowStore.Qvd();
            fields.assign(q ? q->Fields.size() : 0, {});
            marked = rowStore.Marked();
            for (size_t j = 0; j < fields.size(); ++j) {
                const SymbolTree &v = q->Fields[j].Values;
                for (int32_t i = 0; i < v.Count(); ++i)
                    if (v.Selected(i))
                        fields[j].push_back(i);
            }
        }
        // Every field is unmarked first, then only the saved indexes still below the field's
        // symbol count are selected again; fields that did not exist when the marks were taken end
        // up with no marks.
        void Restore(RowStore &rowStore) const
        {
            QvdFile *q = rowStore.Qvd();
            if (!q)
                return;
            for (size_t j = 0; j < q->Fields.size(); ++j) {
                SymbolTree &v = q->Fields[j].Values;
                v.UnMark();
                if (j < fields.size())
                    for (const int32_t i : fields[j])
                        if (i < v.Count())
                            v.SetSelected(i, true);
            }
            rowStore.SetMarked(marked);
        }
        size_t Bytes() const
        {
            size_t n = fields.capacity() * sizeof(fields[0]);
            for (const auto &f : fields)
                n += f.capacity() * sizeof(int32_t);
            return n;
        }
    };
    Marks before, after;
};

struct TableStep::Op {
    enum Kind { Cells, RowsIn, RowsOut, ColumnIn, ColumnsOut, Move, Rename };
    // What the rarer changes keep; a cell change, the common step, does without.
    struct More {
        std::vector<RowMap::Run> runs;
        std::vector<int32_t> fieldNos;
        // Holds the field only between an Undo that moved out the newest column and the Redo that
        // puts it back.
        std::unique_ptr<QvdField> field;   // a column inserted, while taken back
        PoolColumn pool;
        std::string before, after;
    };
    Kind kind;
    CellList cells;
    int64_t at = 0, count = 0;
    int32_t col = 0, to = 0, fieldNo = 0;
    std::unique_ptr<More> x;

    // Only non-cell kinds get More; a cell Op keeps x null, which Bytes checks for.
    explicit Op(Kind k) : kind(k)
    {
        if (k != Cells)
            x = std::make_unique<More>();
    }

    size_t Bytes() const
    {
        size_t n = sizeof(Op) + cells.Bytes();
        if (x) {
            n += sizeof(More) + x->fieldNos.capacity() * sizeof(int32_t) + x->before.capacity() + x->after.capacity() +
                 x->runs.capacity() * sizeof(RowMap::Run);
            for (const RowMap::Run &r : x->runs)
                n += r.refs.capacity() * sizeof(RowMap::Ref);
        }
        return n;
    }
};

TableStep::TableStep() = default;
TableStep::~TableStep() = default;

TableStep::Op &TableStep::Last(int kind)
{
    // Only a cell Op is reused, and only when it is the last Op; any other change, or cells after
    // one, starts a new Op, so replay keeps the order in which the changes happened.
    if (mOps.empty() || mOps.back()->kind != kind || kind != Op::Cells)
        mOps.push_back(std::make_unique<Op>(Op::Kind(kind)));
    return *mOps.back();
}

void TableStep::KeepMarks(const RowStore &rowStore)
{
    mMarks = std::make_unique<MarkSet>();
    mMarks->before.Take(rowStore);
}

void TableStep::Finish(const RowStore &rowStore)
{
    const QvdFile *q = rowStore.Qvd();
    // Takes the after kinds of each touched field that still exists; for a field number beyond the
    // current fields, after stays equal to before.
    for (auto &k : mKinds)
        if (q && size_t(k->fieldNo) < q->Fields.size())
            k->after = FieldKinds(q->Fields[size_t(k->fieldNo)]);
    if (mMarks) {
        mMarks->after.Take(rowStore);
        // marks kept but not changed are no change: such a step stays empty
        if (mMarks->before.marked == mMarks->after.marked && mMarks->before.fields == mMarks->after.fields)
            mMarks.reset();
    }
    for (auto &op : mOps)
        op->cells.Shrink();
    // mTouched serves only while changes are being recorded and is released here.
    mTouched = {};
}

size_t TableStep::Bytes() const
{
    size_t n = sizeof(TableStep) + mKinds.size() * sizeof(FieldChange);
    for (const auto &op : mOps)
        n += op->Bytes();
    if (mMarks)
        n += mMarks->before.Bytes() + mMarks->after.Bytes();
    return n;
}

int64_t TableStep::CellsChanged() const
{
    int64_t n = 0;
    for (const auto &op : mOps)
        n += op->cells.Count();
    return n;
}

void TableStep::TouchField(int32_t fieldNo, const QvdField &f)
{
    // met once for every changed cell: a look-up, not a walk over the fields
    if (fieldNo < 0)
        return;
    // Grows zero-filled up to fieldNo, so a field's first change is found by one look-up.
    if (size_t(fieldNo) >= mTouched.size())
        mTouched.resize(size_t(fieldNo) + 1, 0);
    if (mTouched[size_t(fieldNo)])
        return;
    mTouched[size_t(fieldNo)] = 1;
    // after is set to before for now; Finish overwrites it with the kinds after the step.
    const FieldKinds now(f);
    mKinds.push_back(std::make_unique<FieldChange>(FieldChange{fieldNo, now, now}));
}

void TableStep::CellChanged(int64_t row, int32_t fieldNo, int32_t before, int32_t after)
{
    Last(Op::Cells).cells.Add(row, fieldNo, before, after);
}

void TableStep::RowsInserted(int64_t at, int64_t count)
{
    Op &op = Last(Op::RowsIn);
    op.at = at;
    op.count = count;
}

void TableStep::RowsDeleted(int64_t at, int64_t count, std::vector<RowMap::Run> runs)
{
    Op &op = Last(Op::RowsOut);
    op.at = at;
    op.count = count;
    op.x->runs = std::move(runs);
}

void TableStep::ColumnInserted(int32_t col, int32_t fieldNo)
{
    Op &op = Last(Op::ColumnIn);
    op.col = col;
    op.fieldNo = fieldNo;
}

void TableStep::ColumnsDeleted(int32_t col, std::vector<int32_t> fieldNos)
{
    Op &op = Last(Op::ColumnsOut);
    op.col = col;
    op.x->fieldNos = std::move(fieldNos);
}

void TableStep::ColumnMoved(int32_t from, int32_t to)
{
    Op &op = Last(Op::Move);
    op.col = from;
    op.to = to;
}

void TableStep::FieldRenamed(int32_t fieldNo, std::string before, std::string after)
{
    Op &op = Last(Op::Rename);
    op.fieldNo = fieldNo;
    op.x->before = std::move(before);
    op.x->after = std::move(after);
}

void TableStep::Undo(RowStore &rowStore)
{
    // Only a step that is done can be undone, and only over a table that has a QvdFile.
    if (!mDone || !rowStore.Qvd())
        return;
    QvdFile &q = *rowStore.Qvd();
    // With mStep cleared, PutIndex and the row and column calls below record nothing; the recorder
    // is put back at the end.
    TableStep *recorder = rowStore.mStep;
    rowStore.mStep = nullptr;
    // Ops are undone last first, and each cell list backwards, so a cell changed twice ends with
    // the before index of its first change.
    for (auto it = mOps.rbegin(); it != mOps.rend(); ++it) {
        Op &op = **it;
        switch (op.kind) {
        case Op::Cells:
            op.cells.Backward([&](const CellList::Cell &c) { rowStore.PutIndex(c.row, c.field, c.before); });
            break;
        case Op::RowsIn: rowStore.RemoveRows(op.at, op.count, false); break;
        case Op::RowsOut: rowStore.InsertKeptRows(op.at, op.x->runs); break;
        case Op::ColumnIn: {
            auto &order = rowStore.mFieldOrder;
            const auto at = std::find(order.begin(), order.end(), op.fieldNo);
            if (at != order.end())
                order.erase(at);
            // the newest field: moved out whole, so that a redo puts back the very same
            if (size_t(op.fieldNo) + 1 == q.Fields.size() && rowStore.mPool.size() == q.Fields.size()) {
                op.x->field = std::make_unique<QvdField>(std::move(q.Fields.back()));
                q.Fields.pop_back();
                q.Indexes.resize(q.Fields.size());
                op.x->pool = std::move(rowStore.mPool.back());
                rowStore.mPool.pop_back();
                auto &arrays = rowStore.mArrays;
                arrays.erase(std::remove(arrays.begin(), arrays.end(), uint32_t(op.fieldNo)), arrays.end());
            }
            break;
        }
        case Op::ColumnsOut:
            // The deleted field numbers go back at their display column, in their saved order.
            rowStore.mFieldOrder.insert(rowStore.mFieldOrder.begin() + op.col, op.x->fieldNos.begin(),
                                        op.x->fieldNos.end());
            break;
        // Moves the column back, with from and to swapped.
        case Op::Move: rowStore.MoveColumn(op.to, op.col); break;
        case Op::Rename:
            if (size_t(op.fieldNo) < q.Fields.size())
                q.Fields[size_t(op.fieldNo)].FieldName = op.x->before;
            break;
        }
    }
    // Field kinds are restored after all ops, once the cells hold their old indexes again.
    for (const auto &k : mKinds)
        if (size_t(k->fieldNo) < q.Fields.size())
            k->before.Restore(q.Fields[size_t(k->fieldNo)]);
    if (mMarks)
        mMarks->before.Restore(rowStore);
    rowStore.mStep = recorder;
    mDone = false;
}

void TableStep::Redo(RowStore &rowStore)
{
    if (mDone || !rowStore.Qvd())
        return;
    QvdFile &q = *rowStore.Qvd();
    TableStep *recorder = rowStore.mStep;
    rowStore.mStep = nullptr;
    for (auto &opp : mOps) {
        Op &op = *opp;
        switch (op.kind) {
        case Op::Cells:
            op.cells.Forward([&](const CellList::Cell &c) { rowStore.PutIndex(c.row, c.field, c.after); });
            break;
        case Op::RowsIn: rowStore.InsertNullRows(op.at, op.count); break;
        case Op::RowsOut: rowStore.RemoveRows(op.at, op.count, true); break;
        case Op::ColumnIn:
            if (op.x->field) {
                q.Fields.push_back(std::move(*op.x->field));
                op.x->field.reset();
                // The new entry of Indexes starts as null.
                q.Indexes.resize(q.Fields.size(), RowStore::NullIndex);
                // the pool may have grown while the field was out
                if (op.x->pool.IsArray())
                    while (op.x->pool.Slots() < rowStore.mSlots)
                        op.x->pool.AddSlot();
                rowStore.mPool.push_back(std::move(op.x->pool));
                // Leaves the Op an empty pool instead of a moved-from one.
                op.x->pool = PoolColumn();
                if (rowStore.mPool.back().IsArray())
                    rowStore.mArrays.push_back(uint32_t(op.fieldNo));
            }
            // The display column is clamped to the current order's size before inserting.
            if (size_t(op.fieldNo) < q.Fields.size())
                rowStore.mFieldOrder.insert(rowStore.mFieldOrder.begin() +
                                                std::min<size_t>(size_t(op.col), rowStore.mFieldOrder.size()),
                                            op.fieldNo);
            break;
        case Op::ColumnsOut:
            rowStore.mFieldOrder.erase(rowStore.mFieldOrder.begin() + op.col,
                                       rowStore.mFieldOrder.begin() + op.col + ptrdiff_t(op.x->fieldNos.size()));
            break;
        case Op::Move: rowStore.MoveColumn(op.col, op.to); break;
        case Op::Rename:
            if (size_t(op.fieldNo) < q.Fields.size())
                q.Fields[size_t(op.fieldNo)].FieldName = op.x->after;
            break;
        }
    }
    for (const auto &k : mKinds)
        if (size_t(k->fieldNo) < q.Fields.size())
            k->after.Restore(q.Fields[size_t(k->fieldNo)]);
    if (mMarks)
        mMarks->after.Restore(rowStore);
    rowStore.mStep = recorder;
    mDone = true;
}

void TableStep::Discard(RowStore &rowStore)
{
    // Only a step that is done frees the slots kept for its deleted rows; an undone step has those
    // rows back in the table. The runs are cleared so that nothing is freed twice.
    if (!mDone)
        return;
    for (const auto &op : mOps)
        if (op->kind == Op::RowsOut) {
            rowStore.FreeSlots(op->x->runs);
            op->x->runs.clear();
        }
}

}   // namespace orvo
