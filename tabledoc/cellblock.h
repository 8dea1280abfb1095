#pragma once
// A rectangle of cells as text, the way the clipboard carries it: one line
// per row, the cells' texts joined by TAB, the lines joined by CR LF with
// none after the last; a null cell is an empty text; nothing is quoted or
// escaped, and field names are never part of it.
//
// Rows and columns are row store rows and display columns, counted from 0.

#include "tabledoc/rowstore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The text of rows top .. bottom and display columns left .. right.
std::string CellBlockText(const RowStore &rowStore, int64_t top, int32_t left, int64_t bottom, int32_t right);

// The lines of a text split at CR LF, CR or LF; a break at the very end adds
// no line, and an empty text has none.
std::vector<std::string_view> TextLines(std::string_view text);

struct PasteResult {
    int64_t Lines = 0;          // lines of the text
    int64_t RowsAdded = 0;      // null rows appended before the first line went in
    int32_t ColumnsAdded = 0;   // fields appended at the last display column
    int32_t Columns = 0;        // parts of the longest line that went in
    // The message of the value that stopped the paste; empty when every
    // value went in. The cells before it keep their new values.
    std::string Error;
    int64_t ErrorRow = -1;
    int32_t ErrorColumn = -1;
};

// Pastes a text at row `top`, display column `left`: line i goes to row
// top + i, its TAB-separated part j to column left + j, as typed into the
// cell (SetCellValue: an empty part makes the cell null, a field without
// symbols takes its kind from its first value). Rows missing at the end are
// appended first, null; a line longer than the columns to its right appends
// fields at the last display column first (InsertCol). The first value a
// field refuses stops the paste.
PasteResult PasteCellBlock(RowStore &rowStore, int64_t top, int32_t left, std::string_view text);

// Makes null every cell of the rectangle whose text is not empty (Cut).
void ClearCellBlock(RowStore &rowStore, int64_t top, int32_t left, int64_t bottom, int32_t right);

}   // namespace orvo
