#pragma once
// Reading the cells of spreadsheet workbooks: XLS (our reader of its BIFF8
// records in libgsf's OLE2 container), XLSX and XLSM (libzip; sheets and
// shared strings streamed through libexpat) and XLSB (our own reader of its
// binary records). The kind of a file is told by its content, not by its name.
//
// A cell is kept as the text the program shows for it:
//   - texts as they are (shared, inline or formula results);
//   - numbers in the general form with at most 15 significant digits and the
//     regional decimal separator;
//   - numbers under a date or time format as "YYYY-MM-DD" when the format
//     shows no time, else "YYYY-MM-DD HH:NN:SS.ZZZ" (the regional time
//     separator), the texts the editor's date fields read back, for years
//     1 to 9999; under a format that shows a time and no date, a value below
//     one day as "HH:NN:SS" (".ZZZ" added when it has milliseconds); under
//     a format of elapsed time ([h]:mm:ss) as "HH:NN:SS" with all its hours
//     ("36:00:00", "-06:00:00"), whatever the date system;
//   - an XLSX number past the range of a double as "INF" or "-INF" (too
//     large) or "0" (too small), as the binary formats' readers show them;
//   - booleans as "TRUE" or "FALSE", errors as their text ("#N/A").
// Cells without a value (blank cells that only carry a format) are not kept.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// Every failure of opening or reading a workbook; the message names the file.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SheetCell {
    uint32_t row = 0;      // from 0
    uint32_t column = 0;   // from 0
    std::string text;
};

// A cell as a sheet hands it out: the text lives in the sheet.
struct SheetCellView {
    uint32_t row = 0;
    uint32_t column = 0;
    std::string_view text;
};

// Texts kept one after another in one buffer: a text costs its bytes and
// one offset, however short it is.
class StringTable {
public:
    void Append(std::string_view text)
    {
        mText.append(text);
        mEnds.push_back(mText.size());
    }
    size_t Size() const { return mEnds.size(); }
    std::string_view At(size_t index) const
    {
        const uint64_t begin = index ? mEnds[index - 1] : 0;
        return std::string_view(mText).substr(size_t(begin), size_t(mEnds[index] - begin));
    }

private:
    std::string mText;
    std::vector<uint64_t> mEnds;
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

    // The text of a cell; none when there is no cell there.
    std::optional<std::string_view> Text(uint32_t row, uint32_t column) const;

    size_t CellCount() const { return mPlaces.size(); }
    // Cell `index` (from 0) in row and column order.
    SheetCellView Cell(size_t index) const;
    // The cells in row and column order, for range-for.
    class CellRange {
    public:
        class Iterator {
        public:
            Iterator(const Sheet &sheet, size_t at) : mSheet(&sheet), mAt(at) {}
            SheetCellView operator*() const { return mSheet->Cell(mAt); }
            Iterator &operator++()
            {
                ++mAt;
                return *this;
            }
            bool operator!=(const Iterator &o) const { return mAt != o.mAt; }

        private:
            const Sheet *mSheet;
            size_t mAt;
        };
        explicit CellRange(const Sheet &sheet) : mSheet(sheet) {}
        Iterator begin() const { return {mSheet, 0}; }
        Iterator end() const { return {mSheet, mSheet.CellCount()}; }
        size_t size() const { return mSheet.CellCount(); }

    private:
        const Sheet &mSheet;
    };
    CellRange Cells() const { return CellRange(*this); }

private:
    friend class SheetBuilder;
    // A cell's place and its text: the offset of the text (after its length)
    // in mTexts, or kShared plus its index in the shared strings.
    struct Place {
        uint32_t row;
        uint32_t column;
        uint64_t text;
    };
    static constexpr uint64_t kShared = uint64_t(1) << 63;
    std::string_view textOf(const Place &p) const;

    std::vector<Place> mPlaces;
    std::string mTexts;   // each text after its length in 7-bit groups
    std::shared_ptr<const StringTable> mShared;
    uint32_t mRows = 0;
    uint32_t mColumns = 0;
};

// Collects the cells of a sheet as a reader finds them, in any order.
class SheetBuilder {
public:
    // `shared`: the texts that AddShared refers to.
    explicit SheetBuilder(std::shared_ptr<const StringTable> shared = nullptr);
    void Add(uint32_t row, uint32_t column, std::string_view text);
    // A cell holding shared string `index`, which must exist.
    void AddShared(uint32_t row, uint32_t column, uint32_t index);
    // The sheet; of two cells at one place the later one stays.
    Sheet Finish();

private:
    void place(uint32_t row, uint32_t column, uint64_t text);
    Sheet mSheet;
    bool mOrdered = true;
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

    explicit Workbook(std::string fileName) : mFileName(std::move(fileName)) {}
    std::vector<std::string> mSheetNames;

private:
    std::string mFileName;
};

// Opens a workbook of any of the kinds above and reads its list of sheets.
// Throws WorkbookError for a missing or unreadable file, a file of another
// kind, and a damaged or encrypted workbook.
std::unique_ptr<Workbook> OpenWorkbook(const std::string &fileName);

}   // namespace orvo
