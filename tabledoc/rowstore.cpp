// Rows, cells and the display order of a table.
#include "tabledoc/rowstore.h"
#include "tabledoc/parallel.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace orvo {

namespace {

// n when the name is FieldNameF(n) for an n of 1 or more, else -1.
int64_t numberOfFieldNameF(std::string_view name)
{
    // exactly the texts FieldNameF gives for n >= 1: no sign, no leading zero
    if (name.size() < 2 || name.size() > 19 || name[0] != 'F' || name[1] == '0')
        return -1;
    // Only names FieldNameF could give for n ≥ 1 get through: "F12" gives 12, while "F", "F012"
    // and "F1x" give -1. At most 18 digits follow the "F", so n stays below 10^18 and cannot
    // overflow int64_t.
    int64_t n = 0;
    for (const char c : name.substr(1)) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}   // namespace

std::string FieldNameF(int64_t n)
{
    // formatted, not "F" + to_string: GCC 12 warns wrongly about that at -O3
    char buf[24];
    // 24 bytes hold "F", the sign and all 19 digits of any int64_t, plus the terminator.
    std::snprintf(buf, sizeof buf, "F%lld", static_cast<long long>(n));
    return buf;
}

// ---------------------------------------------------------------------------
// Table

void RowStore::SetQvd(QvdFile *qvd)
{
    mQvd = qvd;
    // Resetting the order also renumbers each field's ID, so both follow the new table's fields.
    ResetFieldOrder();
}

void RowStore::Clear()
{
    mMap.Clear();
    mPool.clear();
    mArrays.clear();
    mSlots = 0;
    mFreeSlots.clear();
    // An empty QvdPackedRows, with mStride at 0, lets RecordByteSize report 0. Clear leaves the
    // display order and the fields' counts as they are.
    mPacked = QvdPackedRows();
    mStride = 0;
    mLayouts.clear();
}

void RowStore::SetPackedRows(QvdPackedRows rows)
{
    Clear();
    mPacked = std::move(rows);
    // The layouts are copied now, as the rows were written, so a later change to a field's
    // RowLayout or Bias does not change how these bytes decode.
    mStride = mPacked.RecordByteSize();
    if (mQvd) {
        mLayouts.reserve(mQvd->Fields.size());
        for (const QvdField &f : mQvd->Fields) {
            QvdRowLayout l = f.RowLayout;
            // a damaged file may state more symbols than it holds
            l.Symbols = std::min(l.Symbols, f.Values.Count());
            mLayouts.push_back(l);
        }
    }
    // The whole map becomes one packed run, row r to packed row r, with no per-row storage.
    mMap.Reset(mPacked.Rows());
    SyncPoolFields();
}

bool RowStore::RowsAsStored() const
{
    if (!mQvd || RowCount() != mPacked.Rows() || mLayouts.size() != mQvd->Fields.size() ||
        mFieldOrder.size() != mQvd->Fields.size())
        return false;
    for (size_t p = 0; p < mFieldOrder.size(); ++p)
        if (mFieldOrder[p] != int32_t(p))
            return false;
    bool inOrder = true;
    // Spans come in row order, and a packed span numbers its rows base, base+1 and so on. A base
    // equal to its first row at every span therefore proves row r is packed row r everywhere.
    mMap.ForEach(0, RowCount(), [&](int64_t row, const RowMap::Span &s) {
        inOrder = inOrder && s.kind == RowMap::Span::Packed && s.base == RowMap::Ref(row);
    });
    return inOrder;
}

std::vector<QvdRowLayout> RowStore::RowLayouts() const
{
    std::vector<QvdRowLayout> out;
    for (int32_t fieldNo : mFieldOrder)
        out.push_back(size_t(fieldNo) < mLayouts.size() ? mLayouts[size_t(fieldNo)] : QvdRowLayout());
    return out;
}

void RowStore::SyncPoolFields()
{
    const size_t nf = mQvd ? mQvd->Fields.size() : 0;
    // The pool only grows, one column per field number, each built from -1, the null index.
    // Columns of fields a later SetQvd drops stay, and PoolFields bounds use to the current
    // fields.
    while (mPool.size() < nf)
        mPool.emplace_back(-1);
}

void RowStore::SetPooled(size_t fieldNo, uint32_t slot, int32_t index)
{
    // When Set reports true the field is recorded in mArrays; NewSlot then grows exactly these
    // columns by a slot each.
    if (mPool[fieldNo].Set(slot, index, mSlots))
        mArrays.push_back(uint32_t(fieldNo));
}

void RowStore::AppendRow(const uint32_t *fieldIndexes)
{
    const uint32_t slot = NewSlot();
    for (size_t j = 0; j < PoolFields(); ++j)
        SetPooled(j, slot, ValidIndex(mQvd->Fields[j], int64_t(fieldIndexes[j])));
    mMap.Append(RowMap::SlotRef(slot));
}

void RowStore::AppendColumns(int64_t count, const std::vector<const int32_t *> &columns, const int32_t *same,
                             int64_t expectedRows)
{
    if (count <= 0)
        return;
    SyncPoolFields();
    const uint32_t first = mSlots;
    // Slots are numbered in uint32_t. Batches take new slots from mSlots and never reuse freed
    // ones, so the total must fit.
    if (uint64_t(first) + uint64_t(count) > UINT32_MAX)
        throw std::length_error("Too many rows");
    const size_t expected = size_t(std::clamp<int64_t>(expectedRows, 0, UINT32_MAX));
    // the columns are independent: a large batch is copied on several cores
    std::vector<char> madeArray(mPool.size(), 0);
    const size_t fields = PoolFields();
    // Several workers are used only from 2^18 cells on: for example 10 fields × 30000 rows =
    // 300000 are split across WorkerCount() workers, while 10 × 1000 run on one.
    ParallelFor(
        mPool.size(),
        [&](size_t j) {
            PoolColumn &c = mPool[j];
            const bool given = j < columns.size() && j < fields;
            madeArray[j] = given && columns[j] ? c.Append(columns[j], size_t(count), first, expected)
                                               : c.Fill(given && same ? same[j] : -1, size_t(count), first, expected);
        },
        uint64_t(count) * mPool.size() >= (uint64_t(1) << 18) ? WorkerCount() : 1);
    // mArrays is filled after the parallel loop, in field order, since pushing from several
    // workers at once would race.
    for (size_t j = 0; j < mPool.size(); ++j)
        if (madeArray[j])
            mArrays.push_back(uint32_t(j));
    // mSlots moves only after every column has taken `first` as its starting slot.
    mSlots += uint32_t(count);
    mMap.AppendSlots(first, count);
}

void RowStore::AppendNullRows(int64_t count)
{
    mMap.Append(RowMap::NullRow, count);
}

void RowStore::Grow(int64_t row)
{
    // For row 9 in a store of 7 rows, n = 3 and rows 7, 8 and 9 are added, each counted as a null
    // in every shown field. Hidden fields are not counted.
    const int64_t n = row + 1 - RowCount();
    if (n <= 0)
        return;
    NoteRowsInserted(RowCount(), n);
    mMap.Append(RowMap::NullRow, n);
    for (QvdField *f : ShownFields())
        f->NumberOfNulls += int32_t(n);
}

void RowStore::SetRowCount(int64_t rows)
{
    rows = std::max<int64_t>(rows, 0);
    if (rows > RowCount()) {
        // Growing to row rows-1 leaves exactly `rows` rows.
        Grow(rows - 1);
    } else if (rows < RowCount()) {
        DeleteRows(rows, RowCount() - rows);
    }
}

uint32_t RowStore::NewSlot()
{
    SyncPoolFields();
    // A reused slot still holds the indexes of the row that had it, so every caller must overwrite
    // each pool field, as AppendRow and Unpack do.
    if (!mFreeSlots.empty()) {
        const uint32_t slot = mFreeSlots.back();
        mFreeSlots.pop_back();
        return slot;
    }
    // Only array columns need room for a new slot; a column holding one index for all covers it
    // already.
    for (const uint32_t j : mArrays)
        mPool[j].AddSlot();
    return mSlots++;
}

uint32_t RowStore::Unpack(int64_t row)
{
    const Ref ref = mMap.Get(row);
    if (RowMap::IsSlot(ref))
        return RowMap::SlotOf(ref);
    const uint32_t slot = NewSlot();
    // The new slot gets the row's current indexes (null for a null row), so unpacking changes no
    // cell; the map is repointed only afterwards.
    for (size_t j = 0; j < PoolFields(); ++j)
        SetPooled(j, slot, ValidIndex(mQvd->Fields[j], IndexAt(ref, int32_t(j))));
    mMap.Set(row, RowMap::SlotRef(slot));
    return slot;
}

int32_t RowStore::IndexAt(Ref ref, int32_t fieldNo) const
{
    if (ref == RowMap::NullRow)
        return -1;
    // NullRow has every bit set, SlotBit included, so it has to be ruled out before the slot test.
    if (ref & RowMap::SlotBit)
        return size_t(fieldNo) < mPool.size() ? mPool[size_t(fieldNo)][RowMap::SlotOf(ref)] : -1;
    if (size_t(fieldNo) >= mLayouts.size())
        return -1;   // a field added after the rows were loaded
    // Decoding uses the layout the rows were written with, not the field's current one.
    return QvdDecodeIndex(mPacked.Data(), mPacked.Size(), mStride, int64_t(ref), mLayouts[size_t(fieldNo)]);
}

// ---------------------------------------------------------------------------
// Display order

void RowStore::ResetFieldOrder()
{
    mFieldOrder.clear();
    if (mQvd) {
        for (size_t i = 0; i < mQvd->Fields.size(); ++i) {
            mQvd->Fields[i].ID = int32_t(i);
            mFieldOrder.push_back(int32_t(i));
        }
    }
}

std::vector<QvdField *> RowStore::ShownFields() const
{
    std::vector<QvdField *> out(mFieldOrder.size());
    for (size_t p = 0; p < mFieldOrder.size(); ++p)
        out[p] = &mQvd->Fields[size_t(mFieldOrder[p])];
    return out;
}

bool RowStore::SetFieldOrder(const std::vector<int32_t> &order)
{
    // The order may leave fields out but may not repeat one, name one that does not exist, or be
    // empty; any failure returns before mFieldOrder changes.
    if (!mQvd || order.empty())
        return false;
    std::vector<char> seen(mQvd->Fields.size(), 0);
    for (int32_t f : order) {
        if (f < 0 || size_t(f) >= seen.size() || seen[size_t(f)])
            return false;
        seen[size_t(f)] = 1;
    }
    mFieldOrder = order;
    return true;
}

void RowStore::MoveColumn(int32_t from, int32_t to)
{
    const int32_t n = FieldsCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // With order [a,b,c,d], moving 1 to 3 rotates [b,c,d] into [c,d,b], giving [a,c,d,b]; moving 3
    // to 1 rotates [b,c,d] into [d,b,c], giving [a,d,b,c].
    if (from < to)
        std::rotate(mFieldOrder.begin() + from, mFieldOrder.begin() + from + 1, mFieldOrder.begin() + to + 1);
    else
        std::rotate(mFieldOrder.begin() + to, mFieldOrder.begin() + from, mFieldOrder.begin() + from + 1);
    if (mStep)
        mStep->ColumnMoved(from, to);
}

void RowStore::RenameField(int32_t col, const std::string &name)
{
    QvdField *f = Shown(col);
    if (!f || f->FieldName == name)
        return;
    // The step gets the old name before it is overwritten, while both are still at hand.
    if (mStep)
        mStep->FieldRenamed(mFieldOrder[size_t(col)], f->FieldName, name);
    f->FieldName = name;
}

// ---------------------------------------------------------------------------
// Reading cells

int32_t RowStore::CellIndex(int64_t row, int32_t col) const
{
    const QvdField *f = Shown(col);
    // Reads never grow the store; ValidIndex also nulls an index past the field's symbols.
    if (ReadingData || !f || row < 0 || row >= RowCount())
        return -1;
    return ValidIndex(*f, IndexAt(mMap.Get(row), mFieldOrder[size_t(col)]));
}

std::string RowStore::CellText(int64_t row, int32_t col) const
{
    const int32_t i = CellIndex(row, col);
    // A non-negative index means CellIndex found the field, so Shown cannot be null here.
    return i < 0 ? std::string() : Shown(int32_t(col))->Values.TextOf(i);
}

std::string_view RowStore::CellText(int64_t row, int32_t col, std::string &scratch) const
{
    const int32_t i = CellIndex(row, col);
    return i < 0 ? std::string_view() : Shown(int32_t(col))->Values.Text(i, scratch);
}

void RowStore::ReadRow(int64_t row, int32_t *out) const
{
    // Get returns NullRow outside the map, so an out-of-range row reads all null. `out` must hold
    // FieldsCount() indexes.
    const Ref ref = ReadingData ? RowMap::NullRow : mMap.Get(row);
    for (size_t p = 0; p < mFieldOrder.size(); ++p)
        out[p] = ValidIndex(*Shown(int32_t(p)), IndexAt(ref, mFieldOrder[p]));
}

void RowStore::ReadRows(int64_t first, int64_t count, int32_t *out) const
{
    ReadBlock(first, count, 0, FieldsCount() - 1, out);
}

void RowStore::ReadBlock(int64_t first, int64_t count, int32_t left, int32_t right, int32_t *out) const
{
    left = std::max(left, 0);
    right = std::min(right, FieldsCount() - 1);
    // A range with right < left gives nf = 0, and nothing is written.
    const size_t nf = size_t(std::max(right - left + 1, 0));
    std::vector<int32_t> symbolCounts(nf), fieldNos(nf);
    for (size_t p = 0; p < nf; ++p) {
        symbolCounts[p] = Shown(int32_t(size_t(left) + p))->Values.Count();
        fieldNos[p] = mFieldOrder[size_t(left) + p];
    }
    int64_t done = 0;
    // ForEach visits only rows inside the map, and `done` counts them, so the tail past the end
    // can be filled afterwards.
    mMap.ForEach(first, count, [&](int64_t, const RowMap::Span &s) {
        if (s.kind == RowMap::Span::Packed && !ReadingData) {
            // a run of packed rows: field by field, straight from the bytes
            for (size_t p = 0; p < nf; ++p) {
                // Output is row by row, but the packed path fills a column at a time: with nf = 3,
                // field p of span row i goes to o[i*3], that is out[i*3 + p].
                int32_t *o = out + p;
                const size_t fieldNo = size_t(fieldNos[p]);
                if (fieldNo >= mLayouts.size()) {
                    for (int64_t i = 0; i < s.count; ++i)
                        o[size_t(i) * nf] = -1;
                    continue;
                }
                const int32_t symbols = symbolCounts[p];
                QvdForEachIndex(mPacked.Data(), mPacked.Size(), mStride, int64_t(s.base), s.count, mLayouts[fieldNo],
                                [&](int64_t i, int32_t v) { o[size_t(i) * nf] = v < symbols ? v : -1; });
            }
            out += size_t(s.count) * nf;
            done += s.count;
            return;
        }
        // Null runs and lists go row by row through IndexAt; while ReadingData is set every row
        // reads as null.
        for (int64_t i = 0; i < s.count; ++i) {
            const Ref ref = ReadingData ? RowMap::NullRow : s.At(i);
            for (size_t p = 0; p < nf; ++p) {
                const int32_t v = IndexAt(ref, fieldNos[p]);
                *out++ = v < symbolCounts[p] ? v : -1;
            }
        }
        done += s.count;
    });
    // rows past the end read null
    std::fill(out, out + size_t(std::max<int64_t>(count - done, 0)) * nf, -1);
}

QvdRowSource RowStore::RowSource() const
{
    // The source keeps `this`, so the store must outlive every call made through it.
    return [this](int64_t first, int64_t count, int32_t *out) { ReadRows(first, count, out); };
}

uint32_t RowStore::GetCellID(int64_t row, int64_t col)
{
    if (ReadingData || row < 0 || !Shown(int32_t(col)))
        return NullIndex;
    // Even a read grows the store, adding null rows and telling the step of them.
    Grow(row);
    const int32_t i = CellIndex(row, int32_t(col));
    return i < 0 ? NullIndex : uint32_t(i);
}

int32_t RowStore::CellSymbol(int64_t row, int64_t col, const QvdField *&field)
{
    field = Shown(int32_t(col));
    // A field without symbols answers -1 before GetCellID, so that case never grows the store.
    if (!field || field->Values.Count() == 0)
        return -1;
    const uint32_t i = GetCellID(row, col);
    return i == NullIndex ? -1 : int32_t(i);
}

std::string RowStore::GetCellValue(int64_t row, int64_t col)
{
    const QvdField *f;
    const int32_t i = CellSymbol(row, col, f);
    return i < 0 ? std::string() : f->Values.TextOf(i);
}

std::string RowStore::GetCellValueD(const DataRecord &d, int32_t col) const
{
    const QvdField *f = Shown(col);
    if (!f || size_t(col) >= d.size() || d[size_t(col)] == NullIndex)
        return {};
    const int32_t i = ValidIndex(*f, int64_t(d[size_t(col)]));
    return i < 0 ? std::string() : f->Values.TextOf(i);
}

int32_t RowStore::GetCellValuesCount(int64_t row, int64_t col)
{
    const QvdField *f;
    const int32_t i = CellSymbol(row, col, f);
    // A null cell reports the field's NumberOfNulls, but only for a field with symbols; otherwise
    // 0.
    return i >= 0 ? f->Values.UseCount(i) : f && f->Values.Count() > 0 ? f->NumberOfNulls : 0;
}

bool RowStore::GetCellValueMarked(int64_t row, int64_t col)
{
    const QvdField *f;
    const int32_t i = CellSymbol(row, col, f);
    return i >= 0 && f->Values.Selected(i);
}

void RowStore::SetCellValueMarked(int64_t row, int64_t col, bool value)
{
    const QvdField *f;
    const int32_t i = CellSymbol(row, col, f);
    if (i < 0)
        return;
    Shown(int32_t(col))->Values.SetSelected(i, value);
    // a mark set here is cleared by UnMarkAll like any other
    mMarked = mMarked || value;
}

bool RowStore::GetRowMarked(int64_t row)
{
    // Each column goes through CellSymbol, so asking about a row past the end grows the store.
    for (int32_t p = 0; p < FieldsCount(); ++p)
        if (GetCellValueMarked(row, p))
            return true;
    return false;
}

void RowStore::UnMarkAll()
{
    // mMarked only ever turns on outside SetMarked and UnMarkAll, so this skip is taken only when
    // no mark was set. Hidden fields are unmarked as well.
    if (!mMarked || !mQvd)
        return;
    for (QvdField &f : mQvd->Fields)
        f.Values.UnMark();
    mMarked = false;
}

DataRecord RowStore::GetData(int64_t row)
{
    DataRecord d(mFieldOrder.size(), NullIndex);
    if (ReadingData || row < 0)
        return d;
    // Only a negative row or ReadingData skips the growth and leaves the record all null.
    Grow(row);
    const Ref ref = mMap.Get(row);
    for (size_t p = 0; p < d.size(); ++p) {
        const int32_t i = ValidIndex(*Shown(int32_t(p)), IndexAt(ref, mFieldOrder[p]));
        d[p] = i < 0 ? NullIndex : uint32_t(i);
    }
    return d;
}

void RowStore::SetData(int64_t row, const DataRecord &value)
{
    if (row < 0 || !mQvd)
        return;
    Grow(row);
    // The row gets a slot first. Only shown fields are overwritten, so hidden fields keep the
    // values the row had; a value beyond `value`'s end becomes null.
    const uint32_t slot = Unpack(row);
    for (size_t p = 0; p < mFieldOrder.size(); ++p) {
        const int64_t v = p < value.size() ? int64_t(value[p]) : -1;
        SetPooled(size_t(mFieldOrder[p]), slot, ValidIndex(*Shown(int32_t(p)), v));
    }
}

// ---------------------------------------------------------------------------
// Rows and columns

void RowStore::InsertRow(int64_t value)
{
    InsertNullRows(std::clamp<int64_t>(value, 0, RowCount()), 1);
}

void RowStore::InsertNullRows(int64_t at, int64_t count)
{
    NoteRowsInserted(at, count);
    // The step hears of the rows, then the map takes them as one null run. Each shown field counts
    // one null per new row.
    mMap.Insert(at, RowMap::NullRow, count);
    for (QvdField *f : ShownFields())
        f->NumberOfNulls += int32_t(count);
}

void RowStore::GiveUp(QvdField &f, int32_t index)
{
    // A null gives up one of the field's nulls, never going below zero.
    if (index < 0) {
        if (f.NumberOfNulls > 0)
            --f.NumberOfNulls;
        return;
    }
    const int32_t c = f.Values.UseCount(index);
    if (c > 0) {
        f.Values.SetUseCount(index, c - 1);
        // A symbol whose last use goes away becomes unused.
        if (c == 1)
            ++f.NumberOfUnusedValues;
    }
}

void RowStore::ReleaseRows(int64_t from, int64_t count)
{
    // Counts are given up before the slots are freed, while the rows still read their indexes.
    // Only list spans can hold slot references, since runs are packed or null.
    GiveUpRows(from, count);
    mMap.ForEach(from, count, [&](int64_t, const RowMap::Span &s) {
        if (s.kind == RowMap::Span::List)
            for (int64_t i = 0; i < s.count; ++i)
                if (RowMap::IsSlot(s.refs[i]))
                    mFreeSlots.push_back(RowMap::SlotOf(s.refs[i]));
    });
}

void RowStore::GiveUpRows(int64_t from, int64_t count)
{
    for (size_t p = 0; p < mFieldOrder.size(); ++p) {
        QvdField &f = *Shown(int32_t(p));
        const int32_t fieldNo = mFieldOrder[p];
        // Only shown fields give up counts, matching CountValues, which keeps counts for the
        // display order only.
        mMap.ForEach(from, count, [&](int64_t, const RowMap::Span &s) {
            for (int64_t i = 0; i < s.count; ++i)
                GiveUp(f, ValidIndex(f, IndexAt(s.At(i), fieldNo)));
        });
    }
}

void RowStore::DeleteRows(int64_t fromIndex, int64_t recordsToDelete)
{
    const int64_t rows = RowCount();
    if (rows == 0)
        return;
    // With 10 rows, deleting from 15 deletes row 9 alone.
    if (fromIndex >= rows) {
        fromIndex = rows - 1;
        recordsToDelete = 1;
    }
    fromIndex = std::max<int64_t>(fromIndex, 0);
    recordsToDelete = std::min(recordsToDelete, rows - fromIndex);
    if (recordsToDelete <= 0)
        return;
    if (mStep)
        mStep->RowsDeleted(fromIndex, recordsToDelete, mMap.Copy(fromIndex, recordsToDelete));
    RemoveRows(fromIndex, recordsToDelete, mStep != nullptr);
}

void RowStore::RemoveRows(int64_t at, int64_t count, bool keepSlots)
{
    if (keepSlots)
        GiveUpRows(at, count);
    else
        ReleaseRows(at, count);
    mMap.Erase(at, count);
}

void RowStore::InsertCol(int64_t value)
{
    if (!mQvd)
        return;
    SyncPoolFields();
    // The field count before the push is the new field's number.
    const int32_t fieldNo = mQvd->NumberOfFields();
    // The first "F<n>" no field has, from n = FieldsCount() + 1: a repeated
    // name would block saving. Fields taken out of the display order keep
    // their names, so thousands may be in the way: one pass over the names
    // marks the numbers taken (only the next Fields.size() can matter).
    const int64_t first = FieldsCount() + 1;
    // Fields.size() names can mark at most Fields.size() of these Fields.size()+1 numbers, so a
    // free one always exists. For example, with 3 display columns first = 4; if F4 and F6 exist,
    // taken is [1,0,1,...] and the name is F5.
    std::vector<bool> taken(mQvd->Fields.size() + 1);
    for (const QvdField &f : mQvd->Fields) {
        const int64_t n = numberOfFieldNameF(f.FieldName);
        if (n >= first && n - first < int64_t(taken.size()))
            taken[size_t(n - first)] = true;
    }
    const auto gap = std::find(taken.begin(), taken.end(), false);
    std::string name = FieldNameF(first + (gap - taken.begin()));
    QvdField f;
    f.FieldName = std::move(name);
    f.BitWidth = 32;
    // The layout puts the field after the loaded row's bytes, but mLayouts has no entry for it, so
    // IndexAt reads null for every packed row.
    f.BitOffset = int32_t(mStride * 8);
    f.StartByteNo = int32_t(mStride);
    f.Bias = -2;
    f.ID = fieldNo;
    // Every existing row is null in the new field, and the counts say so.
    f.NumberOfNulls = int32_t(RowCount());
    f.CurrentValueIndex = NullIndex;
    mQvd->Fields.push_back(std::move(f));
    mQvd->Indexes.resize(mQvd->Fields.size(), NullIndex);
    // The new pool column starts null, so pooled rows also read null in the field.
    mPool.emplace_back(-1);
    // `at` is clamped before the insert, to 0 .. the old column count.
    const int64_t at = std::clamp<int64_t>(value, 0, FieldsCount());
    mFieldOrder.insert(mFieldOrder.begin() + at, fieldNo);
    if (mStep)
        mStep->ColumnInserted(int32_t(at), fieldNo);
}

bool RowStore::DeleteCols(int64_t fromIndex, int64_t columnsToDelete)
{
    const int64_t n = FieldsCount();
    if (fromIndex < 0 || fromIndex >= n || columnsToDelete <= 0)
        return false;
    columnsToDelete = std::min(columnsToDelete, n - fromIndex);
    // A table must keep at least one shown column. The fields taken out stay in the QvdFile, and
    // the step is given their numbers.
    if (n <= 1 || columnsToDelete >= n)
        return false;
    if (mStep)
        mStep->ColumnsDeleted(
            int32_t(fromIndex),
            std::vector<int32_t>(mFieldOrder.begin() + fromIndex, mFieldOrder.begin() + fromIndex + columnsToDelete));
    mFieldOrder.erase(mFieldOrder.begin() + fromIndex, mFieldOrder.begin() + fromIndex + columnsToDelete);
    return true;
}

int32_t RowStore::WriteBias(int32_t col) const
{
    // The answer is only as current as NumberOfNulls, which CountValues and the edits keep.
    return Field(col).NumberOfNulls > 0 ? -2 : 0;
}

}   // namespace orvo
