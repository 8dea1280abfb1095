#pragma once
// A one-sheet Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) of
// text, number and date cells, written by ourselves: no Debian library writes
// this format.
//
// The workbook stream holds the globals (BOF, CODEPAGE 1200, WINDOW1, four
// FONTs, the date FORMAT "dd/mm/yyyy", 15 style XFs, the cell XF and the
// date cell XF, STYLE, BOUNDSHEET, SST with its CONTINUE records, EXTSST,
// EOF) and one worksheet (BOF, DIMENSIONS, WINDOW2, ROW records and
// LABELSST and NUMBER cells in blocks of 32 rows, EOF). The
// compound file has 512-byte sectors, the stream in sectors 0 .. n-1 (at
// least 4096 bytes, so no mini stream), then the directory, the FAT and,
// for large files, DIFAT sectors.

#include "toolkit/savefile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvo {

// One cell of a row: nothing, a shared string, or a number (a date is a
// number of days since 30 December 1899 shown as "dd/mm/yyyy").
struct XlsCell {
    enum Kind : uint8_t { Empty, Text, Number, Date };
    Kind kind = Empty;
    uint32_t text = 0;   // shared string index of a Text cell
    double number = 0;   // value of a Number or Date cell
};

class XlsWriter {
public:
    static constexpr uint32_t MaxRows = 65536;
    static constexpr uint32_t MaxColumns = 256;
    static constexpr uint32_t NoCell = 0xFFFFFFFFu;

    // The shared string index of a text (each text stored once). Texts of
    // more than 32,767 UTF-16 code units are cut there; callers check first.
    uint32_t AddString(std::string_view utf8);
    // Cells that refer to a shared string, for the string table's header.
    void CountReferences(uint64_t n) { mReferences += n; }

    // Writes the workbook into `sink` (started again). `row(r, cells)`
    // fills `columns` shared string indexes of row r (NoCell: no cell), rows
    // 0 .. rows-1 in order. Throws std::runtime_error (a sink's SinkError as
    // it is).
    using RowSource = std::function<void(uint32_t row, uint32_t *cells)>;
    void Write(OutputSink &sink, std::string_view sheetName, uint32_t rows, uint32_t columns, const RowSource &row);
    // The same with typed cells: `row(r, cells)` fills `columns` cells.
    using CellSource = std::function<void(uint32_t row, XlsCell *cells)>;
    void WriteCells(OutputSink &sink, std::string_view sheetName, uint32_t rows, uint32_t columns,
                    const CellSource &row);
    // Both into a file: a SaveFile of `path`, committed when complete.
    void Write(const std::string &path, std::string_view sheetName, uint32_t rows, uint32_t columns,
               const RowSource &row);
    void WriteCells(const std::string &path, std::string_view sheetName, uint32_t rows, uint32_t columns,
                    const CellSource &row);

private:
    std::unordered_map<std::string, uint32_t> mIndex;   // text -> index
    std::vector<const std::string *> mStrings;          // keys of mIndex in index order
    uint64_t mReferences = 0;
};

}   // namespace orvo
