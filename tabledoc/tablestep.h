#pragma once
// TableStep: what one user action did to a row store, kept so that it can be
// taken back (Undo) and done again (Redo) exactly.
//
// A step records while it is the store's recorder (RowStore::SetRecorder):
// every change the store makes is noted as it happens, in the order it
// happens, and Undo applies the opposites in reverse order. A step keeps
// only what changes: a cell change is its row, field and old and new symbol
// indexes in a few bytes; deleted rows are their row references (a run of
// rows as loaded stays one run, edited rows keep their pool slots); a field
// inserted and taken back is moved out of the table and back, never copied.
// Symbols are never removed from a field, so the indexes a step keeps stay
// valid for as long as the step lives.
//
// Steps build on one another: Undo expects the table as Redo (or the
// recording) left it, which a history of steps undone newest first and
// redone oldest first gives. Marks are kept only when KeepMarks was called
// before the change (a replace run clears and sets marks).

#include "tabledoc/rowmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

class RowStore;
struct QvdField;

class TableStep {
public:
    TableStep();
    ~TableStep();
    TableStep(const TableStep &) = delete;
    TableStep &operator=(const TableStep &) = delete;

    // Keeps the marks of every field as they are now, to give them back on
    // Undo; Finish keeps them as they are then, for Redo.
    void KeepMarks(const RowStore &rowStore);
    // Ends the recording: keeps the state the fields and marks are left in.
    void Finish(const RowStore &rowStore);

    // Nothing was changed.
    bool Empty() const { return mOps.empty() && !mMarks; }
    // Bytes the step holds (records and the data it keeps).
    size_t Bytes() const;
    // Cells whose value the step changes.
    int64_t CellsChanged() const;

    void Undo(RowStore &rowStore);
    void Redo(RowStore &rowStore);
    // The step is dropped from a history while done: the rows it deleted
    // are deleted for good and their pool slots go back to the store.
    void Discard(RowStore &rowStore);

    // --- recording (called by the row store) ----------------------------------
    // Before the first change of a field's symbols or kind in this step.
    void TouchField(int32_t fieldNo, const QvdField &f);
    void CellChanged(int64_t row, int32_t fieldNo, int32_t before, int32_t after);
    void RowsInserted(int64_t at, int64_t count);
    void RowsDeleted(int64_t at, int64_t count, std::vector<RowMap::Run> runs);
    void ColumnInserted(int32_t col, int32_t fieldNo);
    void ColumnsDeleted(int32_t col, std::vector<int32_t> fieldNos);
    void ColumnMoved(int32_t from, int32_t to);
    void FieldRenamed(int32_t fieldNo, std::string before, std::string after);

    struct Op;
    struct FieldChange;
    struct MarkSet;

private:
    Op &Last(int kind);

    std::vector<std::unique_ptr<Op>> mOps;
    std::vector<std::unique_ptr<FieldChange>> mKinds;
    std::vector<uint8_t> mTouched;     // by field number, while recording: in mKinds
    std::unique_ptr<MarkSet> mMarks;   // before and after
    bool mDone = true;                 // the change is in the table
};

}   // namespace orvo
