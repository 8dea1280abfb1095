#pragma once
// Reading the cells of spreadsheet workbooks: XLS (our reader of its BIFF8
// records in libgsf's OLE2 container), XLSX and XLSM (libzip and pugixml)
// and XLSB (our own reader of its binary records). The kind of a file is
// told by its content, not by its name.
//
// A cell is kept as the text the program shows for it:
//   - texts as they are (shared, inline or formula results);
//   - numbers in the general form with at most 15 significant digits and the
//     regional decimal separator;
//   - numbers under a date or time format as "YYYY-MM-DD" when the format
//     shows no time, else "YYYY-MM-DD HH:NN:SS.ZZZ" (the regional time
//     separator), the texts the editor's date fields read back, for years
//     1 to 9999; under a format that shows a time and no date, a value below
//     one day as "HH:NN:SS" (".ZZZ" added when it has milliseconds);
//   - booleans as "TRUE" or "FALSE", errors as their text ("#N/A").
// Cells without a value (blank cells that only carry a format) are not kept.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo {

// Every failure of opening or reading a workbook; the message names the file.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SheetCell {
    uint32_t row = 0;    // from 0
    uint32_t column = 0; // from 0
    std::string text;
};

// The cells of one worksheet, sorted by row and column.
class Sheet {
public:
    Sheet() = default;
    // Takes cells in any order; of two cells at one place the later one stays.
    explicit Sheet(std::vector<SheetCell> cells);

    // One past the last row / column that holds a cell: what the sheet's
    // cells span, whatever size the file claims for the sheet.
    uint32_t RowCount() const { return mRows; }
    uint32_t ColumnCount() const { return mColumns; }

    // The text of a cell; null when there is no cell there.
    const std::string *Text(uint32_t row, uint32_t column) const;
    const std::vector<SheetCell> &Cells() const { return mCells; }

private:
    std::vector<SheetCell> mCells;
    uint32_t mRows = 0;
    uint32_t mColumns = 0;
};

class Workbook {
public:
    virtual ~Workbook() = default;

    const std::string &FileName() const { return mFileName; }
    // The sheets' names in the workbook's order.
    const std::vector<std::string> &SheetNames() const { return mSheetNames; }
    // Reads sheet `index` (from 0). Throws WorkbookError.
    Sheet ReadSheet(size_t index);

protected:
    // Throws workbook::Damaged (or WorkbookError) for a damaged sheet.
    virtual Sheet ReadCells(size_t index) = 0;

    explicit Workbook(std::string fileName)
        : mFileName(std::move(fileName))
    {
    }
    std::vector<std::string> mSheetNames;

private:
    std::string mFileName;
};

// Opens a workbook of any of the kinds above and reads its list of sheets.
// Throws WorkbookError for a missing or unreadable file, a file of another
// kind, and a damaged or encrypted workbook.
std::unique_ptr<Workbook> OpenWorkbook(const std::string &fileName);

} // namespace orvo
