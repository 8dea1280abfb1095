#pragma once
// Exports of a data grid to a file: what the grid shows (its visible columns'
// titles and display texts) as comma- or TAB-separated text, RTF or HTML, and
// the typed values of the data set behind it (every field, every record) as
// an XLS or XLSX workbook.
//
//     ExportShownGrid(grid, GridExportFormat::Csv, "/data/fields.csv");
//     ExportDataSet(table, GridExportFormat::Xlsx, "/data/fields.xlsx");
//
// Every file is written into a uniquely named temporary file in the target's
// folder and renamed over the target only when complete: a failure (thrown as
// ExportError naming the file) leaves an existing target as it was. Texts are
// UTF-8 without a byte-order mark, lines end CR LF, and every value is escaped
// for its format.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The filter entries of the export's save dialog, in their order.
enum class GridExportFormat { Csv, Tab, Xls, Xlsx, Rtf, Html };

// What a grid shows, read row by row.
class ShownGrid {
public:
    enum class Align { Left, Center, Right };
    virtual ~ShownGrid() = default;
    virtual size_t ColumnCount() const = 0;
    virtual std::string ColumnTitle(size_t c) const = 0;
    virtual Align ColumnAlign(size_t) const { return Align::Left; }
    // The column's width on screen in pixels (RTF cell widths).
    virtual int ColumnWidth(size_t) const { return 100; }
    virtual int64_t RowCount() const = 0;
    // Fills `cells` (ColumnCount() entries) with the display texts of row r.
    virtual void Row(int64_t r, std::vector<std::string> &cells) const = 0;
};

// The kinds of value a data set's field holds, as a workbook writes them.
enum class FieldKind {
    Integer,    // 64-bit integer; a number cell (a text cell beyond 2^53, to keep its digits)
    Single,     // single precision; a number cell of the float's shortest decimal
    Float,      // double precision; a number cell
    DateTime,   // days since 30 December 1899; a number cell shown "dd/mm/yyyy"
    Text,       // everything else, booleans included; a text cell
};

struct FieldValue {
    bool Null = true;   // a null writes no cell
    int64_t Integer = 0;
    double Number = 0;   // Single, Float and DateTime
    std::string Text;
};

// A data set's fields and records.
class TypedTable {
public:
    virtual ~TypedTable() = default;
    virtual size_t FieldCount() const = 0;
    virtual std::string FieldTitle(size_t f) const = 0;   // the header row's text
    virtual FieldKind Kind(size_t f) const = 0;
    virtual int64_t RecordCount() const = 0;
    // Fills `values` (FieldCount() entries) with record r.
    virtual void Record(int64_t r, std::vector<FieldValue> &values) const = 0;
};

// Csv, Tab, Rtf or Html: a line of column titles, then one line per row.
void ExportShownGrid(const ShownGrid &grid, GridExportFormat format, const std::string &fileName);

// Xls or Xlsx: one sheet "Sheet1", row 1 the field titles as text, then one
// row per record. Throws ExportError, the target left as it was, when the
// table does not fit a sheet (rows, columns, 32,767 characters in a cell) or
// a text holds what the workbook cannot store (malformed UTF-8; in XLSX also
// a zero byte, U+FFFE or U+FFFF), naming the row and field.
void ExportDataSet(const TypedTable &table, GridExportFormat format, const std::string &fileName);

// The escaping of each format (exposed for tests).
std::string CsvValue(std::string_view text, char separator);
std::string HtmlText(std::string_view text);
std::string RtfText(std::string_view text);

}   // namespace orvo
