// Excel targets: size limits, the XLS writer and XLSX through libxlsxwriter.
#include "tableexport/exportrows.h"

#include "tableexport/tableexport.h"
#include "tableexport/xlsxsheet.h"
#include "tableexport/xlswriter.h"
#include "tabledoc/tabledocument.h"

namespace orvo {

namespace {

// Excel's limit on the text of one cell, counted in UTF-16 units as Utf16Length counts them.
constexpr int64_t kMaxCellChars = 32767;

// Inserts a comma before every third digit from the right, e.g. 1048576 becomes "1,048,576".
std::string withCommas(int64_t n)
{
    std::string s = std::to_string(n);
    for (int i = int(s.size()) - 3; i > 0; i -= 3)
        s.insert(size_t(i), ",");
    return s;
}

const char *const kSheetName = "Data";

}   // namespace

void CheckSheetSize(int64_t dataRows, int64_t columns, bool xls, const std::string &target)
{
    const char *kind = xls ? "an XLS sheet" : "an XLSX sheet";
    // These limits count the names row, which is why the row check below adds one to the data
    // rows.
    const int64_t maxRows = xls ? 65536 : 1048576;
    const int64_t maxCols = xls ? 256 : 16384;
    const std::string head = "Cannot save \"" + target + "\": ";
    // E.g. an XLSX with 1,048,576 data rows needs 1,048,577 sheet rows and is refused.
    if (dataRows + 1 > maxRows)
        throw ExportError(head + kind + " holds at most " + withCommas(maxRows) + " rows (the names row and " +
                          withCommas(maxRows - 1) + " rows of data); the table has " + withCommas(dataRows) + " rows");
    if (columns > maxCols)
        throw ExportError(head + kind + " holds at most " + withCommas(maxCols) + " columns; the table has " +
                          withCommas(columns));
}

std::string CellTooLongMessage(const std::string &target, int64_t row, const std::string &fieldName)
{
    return "Cannot save \"" + target + "\": row " + withCommas(row) + " of field \"" + fieldName +
           "\" holds more than the 32,767 characters an Excel cell holds";
}

void CheckExcelLimits(const RowStore &rowStore, bool xls, const std::string &target)
{
    CheckSheetSize(rowStore.RowCount(), rowStore.FieldsCount(), xls, target);
    const std::string head = "Cannot save \"" + target + "\": ";
    const int32_t nf = rowStore.FieldsCount();
    // Per field, one flag per value index; the vector is sized only when that field has a long
    // value.
    std::vector<std::vector<char>> tooLong(static_cast<size_t>(nf));
    bool any = false;
    for (int32_t c = 0; c < nf; ++c) {
        const QvdField &f = rowStore.Field(c);
        // A field name is written as a cell of the names row, so it obeys the same limit; the
        // message numbers fields from 1.
        if (Utf16Length(f.FieldName) > kMaxCellChars)
            throw ExportError(head + "the name of field " + std::to_string(c + 1) +
                              " is longer than the 32,767 characters a cell holds");
        std::string scratch;
        for (int32_t k = 0; k < f.Values.Count(); ++k) {
            const std::string_view s = f.Values.Text(k, scratch);
            // The byte count is a cheap first test: a text never has more UTF-16 units than UTF-8
            // bytes, so values of at most 32,767 bytes are never decoded.
            if (int64_t(s.size()) > kMaxCellChars && Utf16Length(s) > kMaxCellChars) {
                if (tooLong[size_t(c)].empty())
                    tooLong[size_t(c)].resize(size_t(f.Values.Count()), 0);
                tooLong[size_t(c)][size_t(k)] = 1;
                any = true;
            }
        }
    }
    if (!any)
        return;
    // only a long text that a cell holds stops the save
    if (const auto cell = FirstCellHolding(rowStore, tooLong))
        throw ExportError(CellTooLongMessage(target, cell->Row + 1, rowStore.Field(cell->Column).FieldName));
}

void WriteXls(const RowStore &rowStore, OutputSink &out, ExportProgress &progress)
{
    const int32_t nf = rowStore.FieldsCount();
    const int64_t rows = rowStore.RowCount();
    XlsWriter w;
    // Fields without a name keep NoCell, so their cell in the names row stays empty.
    std::vector<uint32_t> names(static_cast<size_t>(nf), XlsWriter::NoCell);
    // Counts every cell that points into the string table, repeats included; the total goes to
    // CountReferences before Write.
    uint64_t refs = 0;
    for (int32_t c = 0; c < nf; ++c)
        if (!rowStore.Field(c).FieldName.empty()) {
            names[size_t(c)] = w.AddString(rowStore.Field(c).FieldName);
            ++refs;
        }
    // the string table holds the texts the cells use
    std::vector<std::vector<uint32_t>> sst(static_cast<size_t>(nf));
    // Maps each field's value index to its string-table entry; an entry is added the first time a
    // row uses the value, so values no row uses never enter the table.
    for (int32_t c = 0; c < nf; ++c)
        sst[size_t(c)].assign(size_t(rowStore.Field(c).Values.Count()), XlsWriter::NoCell);
    // At least one slot, so data() has storage to hand ReadRow even with no fields.
    std::vector<int32_t> idx(static_cast<size_t>(std::max(nf, 1)));
    std::string scratch;
    for (int64_t r = 0; r < rows; ++r) {
        rowStore.ReadRow(r, idx.data());
        for (int32_t c = 0; c < nf; ++c) {
            const int32_t v = idx[size_t(c)];
            if (v < 0)
                continue;
            uint32_t &s = sst[size_t(c)][size_t(v)];
            const std::string_view text = rowStore.Field(c).Values.Text(v, scratch);
            // An empty text gets no string and its entry stays NoCell, so the write pass leaves
            // that cell empty.
            if (text.empty())
                continue;
            if (s == XlsWriter::NoCell)
                s = w.AddString(text);
            ++refs;
        }
    }
    w.CountReferences(refs);
    // Sheet row 0 is the names row and sheet row r shows data row r - 1; progress is counted per
    // data row only.
    w.Write(out, kSheetName, uint32_t(rows + 1), uint32_t(nf), [&](uint32_t row, uint32_t *cells) {
        if (row == 0) {
            std::copy(names.begin(), names.end(), cells);
            return;
        }
        rowStore.ReadRow(int64_t(row) - 1, idx.data());
        for (int32_t c = 0; c < nf; ++c) {
            const int32_t v = idx[size_t(c)];
            // A negative value index is a missing value and writes no cell.
            cells[c] = v < 0 ? XlsWriter::NoCell : sst[size_t(c)][size_t(v)];
        }
        progress.Row();
    });
}

void WriteXlsx(const RowStore &rowStore, OutputSink &out, const std::string &target, ExportProgress &progress)
{
    const int32_t nf = rowStore.FieldsCount();
    XlsxSheet sheet(target, kSheetName);
    for (int32_t c = 0; c < nf; ++c) {
        const std::string &name = rowStore.Field(c).FieldName;
        if (!name.empty())
            sheet.Text(0, uint16_t(c), name);
    }
    // Incremented before each data row is written, so data starts at sheet row 1 below the names.
    uint32_t row = 0;
    const RowTexts texts(rowStore);
    // Copying each text into this string gives the sheet the terminating zero a string_view may
    // lack.
    std::string cell;   // the sheet takes zero-terminated texts
    ForEachRow(
        rowStore, progress,
        [&](const int32_t *idx) {
            ++row;
            for (int32_t c = 0; c < nf; ++c) {
                const std::string_view text = texts.Text(size_t(c), idx[c]);
                if (!text.empty())
                    sheet.Text(row, uint16_t(c), cell.assign(text));
            }
        },
        &texts);
    sheet.Close(out);
}

void WriteWorkbook(const RowStore &rowStore, const std::string &path)
{
    // Both checks run before the file is opened, so a table that breaks a limit throws before
    // anything is written.
    CheckExcelLimits(rowStore, false, path);
    CheckStoredTexts(rowStore, {}, ExportType::Excel, false, path);
    TableDocument quiet;   // the progress of a save, shown nowhere
    ExportProgress progress(quiet);
    try {
        SaveFile out(path);
        WriteXlsx(rowStore, out, path, progress);
        // Commit comes only after the whole sheet was written.
        out.Commit();
    } catch (const SinkError &e) {
        throw ExportError("Cannot write \"" + path + "\": " + e.Reason());
    } catch (const std::exception &e) {
        throw ExportError("Cannot write \"" + path + "\": " + e.what());
    }
}

}   // namespace orvo
