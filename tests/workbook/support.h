#pragma once
// Helpers of the workbook tests.

#include "workbook/workbook.h"

#include "common/fixtures.h"
#include "common/workbooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workbooktest {

using namespace orvotest;

// The cells of a sheet as rows of texts; "-" marks a place without a cell.
inline std::vector<std::vector<std::string>> grid(const orvo::Sheet &s)
{
    std::vector<std::vector<std::string>> out(s.RowCount(), std::vector<std::string>(s.ColumnCount(), "-"));
    for (const orvo::SheetCellView c : s.Cells())
        out[c.row][c.column] = c.text;
    return out;
}

}   // namespace workbooktest
