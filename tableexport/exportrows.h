#pragma once
// The row writers of a save and what they share: progress and the walk over
// the rows in display order.

#include "tabledoc/rowstore.h"
#include "tableexport/exportnames.h"
#include "toolkit/savefile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class TableDocument;

// Rows written so far; the document's statistics are refreshed whenever the
// count reaches a multiple of its update frequency (which the throughput
// rule may raise), and once at the end.
class ExportProgress {
public:
    explicit ExportProgress(TableDocument &doc) : mDoc(doc) {}
    void Row()
    {
        if (++mRecords % Frequency() == 0)
            Refresh();
    }
    // The count jumps to `records` (rows fetched in batches).
    void Reached(int64_t records);
    void Finish() { Refresh(); }
    int64_t Records() const { return mRecords; }

private:
    int64_t Frequency() const;
    void Refresh();
    TableDocument &mDoc;
    int64_t mRecords = 0;
};

// The shown texts of the display columns: stored texts are read where they
// are; a column whose numbers have no stored texts gets them made once, for
// the whole save. Prefetch asks for a row's offsets and texts ahead of their
// use, as fields with many symbols are read in random order.
class RowTexts {
public:
    explicit RowTexts(const RowStore &rowStore);
    // idx: a symbol index of column c from ReadRows, or -1.
    std::string_view Text(size_t c, int32_t idx) const
    {
        if (idx < 0)
            return {};
        const Column &col = mColumns[c];
        if (col.made.empty())
            return col.values->StoredText(idx);
        const uint32_t *o = col.offsets.data() + idx;
        return {col.made.data() + o[0], size_t(o[1] - o[0])};
    }
    void PrefetchRecords(const int32_t *idx) const
    {
        for (size_t c = 0; c < mColumns.size(); ++c)
            if (idx[c] >= 0 && !mColumns[c].made.empty())
                __builtin_prefetch(mColumns[c].offsets.data() + idx[c]);
    }
    void PrefetchTexts(const int32_t *idx) const
    {
        for (size_t c = 0; c < mColumns.size(); ++c)
            if (idx[c] >= 0)
                __builtin_prefetch(Text(c, idx[c]).data());
    }
    size_t Columns() const { return mColumns.size(); }

private:
    struct Column {
        const SymbolTree *values = nullptr;
        std::vector<char> made;          // every text of the column, when some are made
        std::vector<uint32_t> offsets;   // into made, Count()+1
    };
    std::vector<Column> mColumns;
};

// Calls f(indexes) for every row in order: one symbol index per display
// column, -1 for null; then counts the row. With `texts` the records and
// texts of the rows ahead are prefetched.
template <class F>
void ForEachRow(const RowStore &rowStore, ExportProgress &progress, F &&f, const RowTexts *texts = nullptr)
{
    constexpr int64_t kRecordsAhead = 16, kTextsAhead = 8;
    const int64_t rows = rowStore.RowCount();
    const size_t nf = size_t(std::max(rowStore.FieldsCount(), 1));
    const int64_t batch = std::max<int64_t>(1, int64_t(65536 / nf));
    std::vector<int32_t> idx(size_t(batch) * nf);
    for (int64_t r0 = 0; r0 < rows; r0 += batch) {
        const int64_t n = std::min(batch, rows - r0);
        rowStore.ReadRows(r0, n, idx.data());
        if (texts)
            for (int64_t r = 0; r < std::min(n, kRecordsAhead); ++r)
                texts->PrefetchRecords(idx.data() + size_t(r) * nf);
        for (int64_t r = 0; r < n; ++r) {
            if (texts) {
                if (r + kRecordsAhead < n)
                    texts->PrefetchRecords(idx.data() + size_t(r + kRecordsAhead) * nf);
                if (r + kTextsAhead < n)
                    texts->PrefetchTexts(idx.data() + size_t(r + kTextsAhead) * nf);
            }
            f(idx.data() + size_t(r) * nf);
            progress.Row();
        }
    }
}

// Text, XML or SQL into `out` through the delimited text writer.
void WriteTextExport(TableDocument &doc, ExportType type, OutputSink &out, ExportProgress &progress);

// The first cell, row by row in display order, that holds a symbol marked
// in marks[column][symbol] (an empty list marks none of the column's).
struct CellPlace {
    int64_t Row = 0;
    int32_t Column = 0;
    int32_t Value = -1;   // the symbol
};
std::optional<CellPlace> FirstCellHolding(const RowStore &rowStore, const std::vector<std::vector<char>> &marks);

// What a text holds that a format cannot store, as the words of a message
// ("holds a zero byte"); empty when it can store the text.
using TextFault = std::string (*)(std::string_view text);
// QVD and QVX files end texts at a zero byte.
std::string ZeroByteFault(std::string_view text);
// Whether a QVX save writes field f as counted texts, which keep zero bytes:
// some value holds one and every value is a text (no number to keep).
bool WrittenAsCountedTexts(const QvdField &f);
// An XLS workbook's texts are UTF-16: malformed UTF-8 has no such text.
std::string XlsTextFault(std::string_view text);
// An XLSX workbook's texts are XML 1.0: neither malformed UTF-8, a zero
// byte nor U+FFFE and U+FFFF can be written.
std::string XlsxTextFault(std::string_view text);
// An XML file's texts are XML 1.0: neither malformed UTF-8 nor a control
// character other than TAB, LF and CR, nor U+FFFE and U+FFFF.
std::string XmlTextFault(std::string_view text);
// "Cannot save "target": <place> <fault>, which <format> cannot store".
std::string TextFaultMessage(const std::string &target, const std::string &place, const std::string &fault,
                             const char *format);

// Throws ExportError when a text that a save of `type` writes (a value, a
// field name, the table name) holds what the format cannot store: a zero
// byte in QVD files and in QVX files outside the values of fields
// WrittenAsCountedTexts, what XlsTextFault and XlsxTextFault find in
// workbooks (`xls`: an XLS one), what XmlTextFault finds in the values of
// an XML file. The message names the first row and field holding one. Text
// and SQL targets store every text.
void CheckStoredTexts(const RowStore &rowStore, const std::string &tableName, ExportType type, bool xls,
                      const std::string &target);

// Throws ExportError when a text of a QVD or QVX header (the table name and
// comment, a field's name, comment, tags or number format texts) holds a
// control character U+0001 to U+001F other than TAB, LF and CR, which XML 1.0
// cannot represent at all; the message names the field.
void CheckHeaderTexts(const TableDocument &doc, ExportType type, const std::string &target);

// Throws ExportError when the table does not fit an XLS or XLSX sheet: the
// names row and the rows, the columns, and cells (field names included) of
// more than 32,767 characters.
void CheckExcelLimits(const RowStore &rowStore, bool xls, const std::string &target);
// The sheet-size part of it: `dataRows` rows under the names row, `columns` columns.
void CheckSheetSize(int64_t dataRows, int64_t columns, bool xls, const std::string &target);
// The message for a cell text too long for Excel (row counted from 1).
std::string CellTooLongMessage(const std::string &target, int64_t row, const std::string &fieldName);
void WriteXls(const RowStore &rowStore, OutputSink &out, ExportProgress &progress);
// The workbook is made by libxlsxwriter in a temporary file next to `target`,
// then copied into `out`.
void WriteXlsx(const RowStore &rowStore, OutputSink &out, const std::string &target, ExportProgress &progress);

}   // namespace orvo
