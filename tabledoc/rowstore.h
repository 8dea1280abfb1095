#pragma once
// RowStore: the rows of one table, over the fields and symbols of a QvdFile.
//
// A cell is the index of one of its field's symbols, or null (-1, shown as
// all ones by GetCellID). Rows read from a QVD file stay in their packed form,
// one byte array for the whole table, and are decoded when a cell is asked
// for, with the bit layout and bias they were written with (each field's
// RowLayout as the rows were loaded), whatever the field's Bias is later.
// Edited rows (and the rows of a QVX load) live in a pool, an index per
// field per row in as few bytes as the field's indexes need; a RowMap says
// for each row whether it is packed, pooled or all null, so inserting and
// deleting rows moves neither the packed bytes nor the pool.
//
// The display order (FieldOrder, ShownFields) lists the fields shown, by field number;
// cell arguments are a row number and a display column. A field left out of
// the display order (a deleted column) keeps its place in the QvdFile and in
// pooled rows, but is neither shown nor written.
//
// Counts kept in the fields of the display order: each symbol's Count, the
// field's NumberOfNulls and NumberOfUnusedValues; FieldMaxLength of every
// field. CountValues and CalculateLength compute them on several threads and
// return when they are complete. Every other operation runs on the caller's
// thread; the store is not thread-safe.
//
// Not owned: the QvdFile (set with SetQvd) must outlive the store.

#include "qlikfiles/qvdfile.h"
#include "tabledoc/poolcolumn.h"
#include "tabledoc/rowmap.h"
#include "tabledoc/tablestep.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo {

using DataRecord = std::vector<uint32_t>;   // one index per display column; 0xFFFFFFFF null

// "F" followed by n: the name of a field made by the editor.
std::string FieldNameF(int64_t n);

class RowStore {
public:
    static constexpr uint32_t NullIndex = 0xFFFFFFFFu;

    RowStore() = default;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // --- table --------------------------------------------------------------
    QvdFile *Qvd() const { return mQvd; }
    // Takes the table; the display order becomes every field in field order
    // (each field's ID set to its number). Rows are not touched.
    void SetQvd(QvdFile *qvd);
    // Drops every row (counts are not touched).
    void Clear();
    // Takes packed rows read from the QVD file; every other row is dropped
    // and RowCount becomes rows.Rows(). Each field decodes them with the RowLayout
    // it has now.
    void SetPackedRows(QvdPackedRows rows);
    // Appends one row from one index per field of the QvdFile (-1 null), as a
    // load does; counts are left to CountValues.
    void AppendRow(const uint32_t *fieldIndexes);
    // Appends `count` rows given column by column: columns[j][r] is the
    // index of field j in row r (-1 null) for every field of the QvdFile;
    // indexes must be symbols of their fields. Where columns[j] is null,
    // every new row holds same[j] in field j (a field whose values take no
    // bytes in the file costs nothing per row). Counts are left alone.
    // `expectedRows`: the rows the caller expects to append in all, so that
    // the columns grow a few times rather than by every call.
    void AppendColumns(int64_t count, const std::vector<const int32_t *> &columns, const int32_t *same = nullptr,
                       int64_t expectedRows = 0);
    // Appends `count` null rows, counts left alone (for building a table).
    void AppendNullRows(int64_t count);

    int64_t RowCount() const { return mMap.Size(); }
    // Growing adds null rows and counts their nulls; shrinking deletes the
    // last rows as DeleteRows does.
    void SetRowCount(int64_t rows);
    int32_t FieldsCount() const { return int32_t(mFieldOrder.size()); }
    // Bytes per packed row as loaded (0 without packed rows).
    int64_t RecordByteSize() const { return mStride; }
    // True when the row is decoded from the packed bytes (never edited).
    bool IsRowPacked(int64_t row) const { return row < RowCount() && RowMap::IsPacked(mMap.Get(row)); }
    // True when the table is its packed rows as loaded: every row packed, in
    // order, none added or deleted, and every field shown in field order.
    bool RowsAsStored() const;
    const QvdPackedRows &PackedRows() const { return mPacked; }
    // How each shown field lies in the packed rows (display order).
    std::vector<QvdRowLayout> RowLayouts() const;
    const RowMap &Map() const { return mMap; }
    size_t PoolSlots() const { return mSlots; }
    // Fields whose pooled rows hold an index per row (the others hold one
    // index for all).
    size_t PoolArrays() const { return mArrays.size(); }
    // Bytes a pooled row takes in field `fieldNo` (1, 2 or 4; 0 while the
    // field holds one index for all).
    size_t PoolWidth(int32_t fieldNo) const
    {
        return fieldNo >= 0 && size_t(fieldNo) < mPool.size() ? mPool[size_t(fieldNo)].Width() : 0;
    }

    bool Marked() const { return mMarked; }
    void SetMarked(bool v) { mMarked = v; }
    // While set every cell reads null and reads do not grow the store.
    bool ReadingData = false;

    // --- display order ------------------------------------------------------
    const std::vector<int32_t> &FieldOrder() const { return mFieldOrder; }
    // The fields of the display order, looked up now: the pointers hold until
    // the table's fields change (a column inserted may move them all).
    std::vector<QvdField *> ShownFields() const;
    QvdField &Field(int32_t col) const { return mQvd->Fields.at(size_t(mFieldOrder.at(size_t(col)))); }
    // Sets the display order: distinct field numbers, at least one. False
    // (nothing changed) otherwise.
    bool SetFieldOrder(const std::vector<int32_t> &order);
    // Display column `from` is taken out and put back at `to`.
    void MoveColumn(int32_t from, int32_t to);
    void ResetFieldOrder();

    // --- cells ----------------------------------------------------------------
    // Symbol index of a cell, -1 for null. Rows past the end read null and
    // nothing grows (safe to call from several threads while nothing changes).
    int32_t CellIndex(int64_t row, int32_t col) const;
    // The text shown in a cell ("" for null).
    std::string CellText(int64_t row, int32_t col) const;
    // The same without a copy where the text is stored; a number's text is
    // made into `scratch`.
    std::string_view CellText(int64_t row, int32_t col, std::string &scratch) const;
    // Indexes of a row in display order into out[0 .. FieldsCount()-1].
    void ReadRow(int64_t row, int32_t *out) const;
    // Rows first .. first+count-1, row after row, in display order: the row
    // source of the writers (QvdRowSource when the target's fields are the
    // display fields).
    void ReadRows(int64_t first, int64_t count, int32_t *out) const;
    // Display columns left .. right of rows first .. first+count-1, row after
    // row (right - left + 1 indexes a row); rows past the end read null.
    void ReadBlock(int64_t first, int64_t count, int32_t left, int32_t right, int32_t *out) const;
    QvdRowSource RowSource() const;

    // The classic accessors: a read at or past RowCount first grows the store
    // to that row (the new rows null and counted).
    uint32_t GetCellID(int64_t row, int64_t col);
    std::string GetCellValue(int64_t row, int64_t col);
    std::string GetCellValueD(const DataRecord &d, int32_t col) const;
    int32_t GetCellValuesCount(int64_t row, int64_t col);   // Count, or NumberOfNulls for null
    bool GetCellValueMarked(int64_t row, int64_t col);
    void SetCellValueMarked(int64_t row, int64_t col, bool value);
    bool GetRowMarked(int64_t row);
    void UnMarkAll();
    std::string GetMetaData(int64_t row, int64_t col);
    std::string GetDataType(int64_t row, int64_t col);

    // A row, one index per display column (grows the store).
    DataRecord GetData(int64_t row);
    // Stores a row unpacked: display column p gets value[p] (indexes that are
    // not symbols of their field become null); counts are not touched.
    void SetData(int64_t row, const DataRecord &value);

    // Sets a cell from its text: empty text is null; a field without symbols
    // takes its kind from its first value. The text is converted before
    // anything changes: on an error (a text that is not the number or date
    // the field holds) the cell, the counts and the field stay as they were.
    void SetCellValue(int64_t row, int64_t col, const std::string &value);

    // --- rows and columns ---------------------------------------------------
    // A null row before row `value` (0 .. RowCount); its nulls are counted.
    void InsertRow(int64_t value);
    // Deletes rows; the cells' counts are given up. Past the end: the last row.
    void DeleteRows(int64_t fromIndex, int64_t recordsToDelete);
    // A new field at display column `value`, named with the first "F<n>" that
    // no field has, n counted from the new number of display columns; every
    // row reads null in it.
    void InsertCol(int64_t value);
    // Takes display columns out of the display order; refused (false) when it
    // would leave none.
    bool DeleteCols(int64_t fromIndex, int64_t columnsToDelete);
    // Renames the field of a display column (any name: saving checks them).
    void RenameField(int32_t col, const std::string &name);

    // --- history ----------------------------------------------------------------
    // While set, every change to cells, rows, columns and field names is
    // noted in `step` as it happens (see TableStep); null: none is.
    void SetRecorder(TableStep *step) { mStep = step; }

    // --- statistics -----------------------------------------------------------
    // FieldMaxLength of every field: the longest of its name and its symbol
    // texts, in UTF-16 code units.
    void CalculateLength();
    // The longest text of symbols from .. to-1 of f (UTF-16 code units, 0
    // for none): a load that adds symbols in steps measures each step's on
    // its own threads, and ends with CalculateLength(longest).
    static int32_t LongestText(const QvdField &f, int32_t from, int32_t to);
    // FieldMaxLength of every field from its name and longest[field number],
    // its symbols' LongestText.
    void CalculateLength(const std::vector<int32_t> &longest);
    // Count of every symbol, NumberOfNulls and NumberOfUnusedValues of every
    // field of the display order, from all rows.
    void CountValues();
    // The Bias a field of the display order is to be written with: -2 when it
    // holds a null, else 0.
    int32_t WriteBias(int32_t col) const;

private:
    friend class TableStep;
    using Ref = RowMap::Ref;
    // What a step applies: a cell of a shown field gets a symbol index (-1
    // null), counts kept.
    void PutIndex(int64_t row, int32_t fieldNo, int32_t index);
    void TakeUp(QvdField &f, int32_t index);   // a cell starts holding index
    // Null rows before `at`, their nulls counted.
    void InsertNullRows(int64_t at, int64_t count);
    // Rows kept by a step put back before `at`, their values counted.
    void InsertKeptRows(int64_t at, const std::vector<RowMap::Run> &runs);
    // Rows taken out with their counts given up; their pool slots are freed
    // unless `keepSlots` (a step holds them).
    void RemoveRows(int64_t at, int64_t count, bool keepSlots);
    void FreeSlots(const std::vector<RowMap::Run> &runs);
    void NoteRowsInserted(int64_t at, int64_t count)
    {
        if (mStep && count > 0)
            mStep->RowsInserted(at, count);
    }
    int32_t IndexAt(Ref ref, int32_t fieldNo) const;
    int32_t ValidIndex(const QvdField &f, int64_t index) const
    {
        return index >= 0 && index < f.Values.Count() ? int32_t(index) : -1;
    }
    void Grow(int64_t row);         // RowCount > row afterwards
    uint32_t Unpack(int64_t row);   // the row's pool slot (made when needed)
    uint32_t NewSlot();             // a free pool slot, its contents undefined
    // The symbol index of a cell, or -1 for a null cell or a field without
    // symbols (GetCellID semantics: grows the store).
    int32_t CellSymbol(int64_t row, int64_t col, const QvdField *&field);
    std::string DescribeCell(int64_t row, int64_t col, bool withValue);
    void SyncPoolFields();
    // Pool columns that are fields of the table now (SetQvd may have given
    // a table of fewer fields).
    size_t PoolFields() const { return std::min(mPool.size(), mQvd ? mQvd->Fields.size() : 0); }
    void GiveUp(QvdField &f, int32_t index);   // a cell stops holding index
    void ReleaseRows(int64_t from, int64_t count);
    void GiveUpRows(int64_t from, int64_t count);
    // The field of a display column by its number, never a kept pointer:
    // inserting a column reallocates the fields.
    QvdField *Shown(int32_t col) const
    {
        return col >= 0 && size_t(col) < mFieldOrder.size() ? &mQvd->Fields[size_t(mFieldOrder[size_t(col)])] : nullptr;
    }

    QvdFile *mQvd = nullptr;
    TableStep *mStep = nullptr;
    bool mMarked = false;
    std::vector<int32_t> mFieldOrder;

    QvdPackedRows mPacked;
    int64_t mStride = 0;
    std::vector<QvdRowLayout> mLayouts;   // per field number, as the packed rows were written

    RowMap mMap;
    std::vector<PoolColumn> mPool;   // per field number: index per slot
    std::vector<uint32_t> mArrays;   // the fields whose pool column is an array
    void SetPooled(size_t fieldNo, uint32_t slot, int32_t index);
    uint32_t mSlots = 0;
    std::vector<uint32_t> mFreeSlots;
};

}   // namespace orvo
