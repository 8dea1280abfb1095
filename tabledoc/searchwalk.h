#pragma once
// Searching a table by marks: the values that match a search text are
// marked (a mark belongs to a value, so every cell holding it is marked), and
// a walk moves from one marked cell to the next, in a replace run writing the
// replacement text into each after asking.
//
// Positions are grid coordinates: row 1 and column 1 are the first data row
// and display column of the row store (row r is store row r - 1).

#include "tabledoc/rowstore.h"
#include "tabledoc/textmatch.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvo {

// Answer of the replace question within a run.
enum class ReplaceAction { Cancel, Skip, Replace, ReplaceAll };

// Marks what a search or replace finds. fieldItem 0 searches every display
// field and leaves earlier marks of values that do not take part (an exact
// search sets marks only), so a search run visits them too; fieldItem k >= 1
// searches display column k alone and clears every mark of the table first.
// A replace run always clears every mark first: it must never write into a
// cell that an earlier search or Mark left marked. Sets the row store's Marked flag
// when something matched; returns whether anything did.
bool MarkSearch(RowStore &rowStore, int32_t fieldItem, const TextMatcher &matcher, bool forReplace = false);

// Marks the value of every non-null cell of a rectangle (grid coordinates,
// inclusive, clipped to the table); sets the row store's Marked flag.
void MarkCells(RowStore &rowStore, int64_t top, int32_t left, int64_t bottom, int32_t right);

// One table's search run and the walk over its marked cells.
struct SearchWalk {
    bool Replace = false;        // the run replaces (else it searches)
    bool EverSearched = false;   // a walk has run: Repeat walks on
    std::string ReplaceWith;     // the replacement text of a replace run
    int64_t StartY = 1;          // first row of the walk
    int32_t StartX = 1;          // first column of the walk
    int32_t EndX = 0;            // last column of the walk
    int64_t FoundY = 0;          // where the walk resumes (the selected cell too)
    int32_t FoundX = 0;
    ReplaceAction Action = ReplaceAction::Cancel;   // last answer within the walk that runs

    // A new run: from the top, nothing answered yet.
    void Reset();
    // The grid's current cell moved there: the walk resumes at that cell.
    void CellSelected(int64_t row, int32_t col)
    {
        FoundY = row;
        FoundX = col;
    }

    struct Hooks {
        // Makes a found cell the grid's current cell (it must call CellSelected
        // or leave the position alone).
        std::function<void(int64_t row, int32_t col)> Select;
        // The question before a replacement: Cancel, Skip, Replace or
        // ReplaceAll (missing: ReplaceAll).
        std::function<ReplaceAction()> Confirm;
        // A cell took the replacement.
        std::function<void(int64_t row, int32_t col)> Replaced;
        // Called now and then while a long walk runs.
        std::function<void()> Progress;
    };

    // Walks from the resume position to the next marked cell (search run)
    // or through every remaining marked cell (replace run). A search run
    // that reaches the end rewinds, so the next walk starts at the top; a
    // replace run stays past the end. Cancel ends the walk after its cell.
    // Every walk asks anew: Yes to all covers the rest of its own walk only.
    // A replacement goes through RowStore::SetCellValue: a value the field
    // refuses ends the walk with that error (the cell keeps its value, and
    // the walk resumes after it). Returns whether a cell was found.
    bool FindNextMarked(RowStore &rowStore, const Hooks &hooks);
};

}   // namespace orvo
