// Exports of a data grid: separated text, RTF, HTML and workbooks.
#include "tableexport/gridexport.h"

#include "tableexport/exportrows.h"
#include "tableexport/safesave.h"
#include "tableexport/tableexport.h"
#include "tableexport/xlsxsheet.h"
#include "tableexport/xlswriter.h"
#include "toolkit/savefile.h"
#include "toolkit/utf8.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace orvo {

namespace {

// Writes a shown grid to a file as comma- or tab-separated text, RTF or HTML, and writes a typed
// table as an XLS or XLSX workbook. Both public entry points go through writeSafely, which
// resolves the target, writes into a SaveFile and commits it only if writing returns. Text formats
// stream through TextOut, which keeps up to about 64 KiB in memory and must be flushed at the end.
// Workbooks turn each value into a BookCell; checkBook refuses an oversized sheet or a bad field
// title before any cell is written, and checkCellText refuses a bad value text while the cells are
// made.
constexpr const char *kCrLf = "\r\n";
// The longest cell text, counted in UTF-16 units; field titles and every text cell are held to it.
constexpr int64_t kMaxCellChars = 32767;
constexpr double kExactIntegers = 9007199254740992.0;   // 2^53: doubles hold every integer up to here

// Text written through a buffer into a sink.
class TextOut {
public:
    // Nothing reaches the sink until a Flush, so the caller must Flush after the last append or
    // the tail is lost.
    explicit TextOut(OutputSink &out) : mOut(out) { mBuf.reserve(1 << 16); }
    TextOut(const TextOut &) = delete;
    TextOut &operator=(const TextOut &) = delete;

    TextOut &operator<<(std::string_view s)
    {
        mBuf.append(s);
        // The buffer is flushed only after the append, so one long string can push it well past 64
        // KiB before it is written.
        if (mBuf.size() >= (1 << 16))
            Flush();
        return *this;
    }
    void Flush()
    {
        mOut.Write(mBuf.data(), mBuf.size());
        mBuf.clear();
    }

private:
    OutputSink &mOut;
    std::string mBuf;
};

// Quotes only a value holding the separator, a double quote, CR or LF, then doubles each inner
// quote: with ',' the text a,b gives "a,b", say "hi" gives "say ""hi""", and abc stays abc.
void appendCsv(std::string &out, std::string_view text, char separator)
{
    // Only the file's own separator counts, so a tab inside a comma-separated value leaves it
    // unquoted.
    const char specials[] = {separator, '"', '\r', '\n'};
    if (text.find_first_of(std::string_view(specials, sizeof specials)) == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// The first line holds the column titles, then one line per row, each ending in CR LF, the last
// one included; grid.Row refills the one cells vector for each row.
void writeSeparated(const ShownGrid &grid, char separator, TextOut &out)
{
    const size_t nc = grid.ColumnCount();
    std::string text;
    // One text buffer is reused for every line, so each line reaches TextOut as a single append.
    auto line = [&](const std::vector<std::string> &cells) {
        text.clear();
        for (size_t c = 0; c < nc; ++c) {
            if (c)
                text += separator;
            appendCsv(text, cells[c], separator);
        }
        text += kCrLf;
        out << text;
    };
    std::vector<std::string> cells(nc);
    for (size_t c = 0; c < nc; ++c)
        cells[c] = grid.ColumnTitle(c);
    line(cells);
    for (int64_t r = 0; r < grid.RowCount(); ++r) {
        grid.Row(r, cells);
        line(cells);
    }
}

// Left gives no attribute, leaving the browser's default alignment.
const char *htmlAlign(ShownGrid::Align a)
{
    switch (a) {
    case ShownGrid::Align::Center: return " align=\"center\"";
    case ShownGrid::Align::Right: return " align=\"right\"";
    case ShownGrid::Align::Left: break;
    }
    return "";
}

// Titles go in th cells and values in td cells with their column's alignment, every text escaped
// by HtmlText; as the page declares UTF-8, non-ASCII characters are written as they are.
void writeHtml(const ShownGrid &grid, TextOut &out)
{
    const size_t nc = grid.ColumnCount();
    out << "<!DOCTYPE html>" << kCrLf << "<html>" << kCrLf << "<head>" << kCrLf << "<meta charset=\"utf-8\"/>"
        << kCrLf
        // spaces and line breaks inside a value show as the grid shows them
        << "<style>th, td { white-space: pre-wrap; }</style>" << kCrLf << "</head>" << kCrLf << "<body>" << kCrLf
        << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">" << kCrLf << "<tr>";
    for (size_t c = 0; c < nc; ++c)
        out << "<th>" << HtmlText(grid.ColumnTitle(c)) << "</th>";
    out << "</tr>" << kCrLf;
    // Alignment attributes are looked up once per column, not once per cell.
    std::vector<const char *> align(nc);
    for (size_t c = 0; c < nc; ++c)
        align[c] = htmlAlign(grid.ColumnAlign(c));
    std::vector<std::string> cells(nc);
    for (int64_t r = 0; r < grid.RowCount(); ++r) {
        grid.Row(r, cells);
        out << "<tr>";
        for (size_t c = 0; c < nc; ++c)
            out << "<td" << align[c] << ">" << HtmlText(cells[c]) << "</td>";
        out << "</tr>" << kCrLf;
    }
    out << "</table>" << kCrLf << "</body>" << kCrLf << "</html>" << kCrLf;
}

const char *rtfAlign(ShownGrid::Align a)
{
    switch (a) {
    case ShownGrid::Align::Center: return "\\qc";
    case ShownGrid::Align::Right: return "\\qr";
    case ShownGrid::Align::Left: break;
    }
    return "\\ql";
}

void writeRtf(const ShownGrid &grid, TextOut &out)
{
    const size_t nc = grid.ColumnCount();
    // one row definition serves every row: cells as wide as the grid's
    // columns (15 twips a pixel), framed by thin lines
    std::string rowDef = "\\trowd\\trgaph40\\trleft0";
    int64_t right = 0;
    for (size_t c = 0; c < nc; ++c) {
        // The cellx values are running right edges: widths 100 and 50 pixels give cellx1500 and
        // cellx2250; a width under 8 pixels counts as 8 (120 twips).
        right += int64_t(std::max(grid.ColumnWidth(c), 8)) * 15;
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                  std::to_string(right);
    }
    out << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}" << kCrLf
        << "\\viewkind4\\f0\\fs16" << kCrLf;
    // With no columns there is no row to define, so only the header and the closing brace are
    // written.
    if (nc == 0) {
        out << "}" << kCrLf;
        return;
    }
    out << rowDef << kCrLf;
    // Titles are always centred and bold, whatever the column's alignment.
    for (size_t c = 0; c < nc; ++c)
        out << "\\pard\\intbl\\qc\\b " << RtfText(grid.ColumnTitle(c)) << "\\b0\\cell ";
    out << "\\row" << kCrLf;
    std::vector<const char *> align(nc);
    for (size_t c = 0; c < nc; ++c)
        align[c] = rtfAlign(grid.ColumnAlign(c));
    std::vector<std::string> cells(nc);
    for (int64_t r = 0; r < grid.RowCount(); ++r) {
        grid.Row(r, cells);
        // The same row definition is repeated before each row.
        out << rowDef << kCrLf;
        for (size_t c = 0; c < nc; ++c)
            out << "\\pard\\intbl" << align[c] << " " << RtfText(cells[c]) << "\\cell ";
        out << "\\row" << kCrLf;
    }
    out << "\\pard" << kCrLf << "}" << kCrLf;
}

// Writes into a SaveFile of the target; every failure becomes an
// ExportError naming the target.
template <class F>
void writeSafely(const std::string &fileName, F &&write)
{
    // ExportError passes through unchanged, as it already names the target; a SinkError gives its
    // Reason and any other standard exception its what(). Commit is reached only when write
    // returns without throwing.
    const std::string target = exportio::ResolveTarget(fileName);
    try {
        SaveFile out(target);
        write(out, target);
        out.Commit();
    } catch (const ExportError &) {
        throw;
    } catch (const SinkError &e) {
        throw ExportError("Cannot save \"" + target + "\": " + e.Reason());
    } catch (const std::exception &e) {
        throw ExportError("Cannot save \"" + target + "\": " + e.what());
    }
}

// One value as a workbook cell.
struct BookCell {
    // None is an empty cell: a null, an empty text, or an empty text left by a failed conversion.
    // text points at the FieldValue's string or at scratch, so it stays valid only until the next
    // bookCell call with the same scratch.
    enum Kind { None, Text, Number, Date } kind = None;
    double number = 0;
    const std::string *text = nullptr;
};

// Shortest decimal that reads back as v; for the non-finite values it gets to, std::to_chars gives
// "inf", "-inf" or "nan".
std::string numberText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Scratch keeps a text made here (a large integer, a number that is none).
BookCell bookCell(FieldKind kind, const FieldValue &v, std::string &scratch)
{
    BookCell cell;
    if (v.Null)
        return cell;
    auto text = [&](const std::string &s) {
        // An empty text leaves the cell None, so it is written as no cell at all.
        if (!s.empty()) {
            cell.kind = BookCell::Text;
            cell.text = &s;
        }
    };
    auto number = [&](double d, BookCell::Kind k) {
        if (std::isfinite(d)) {
            cell.kind = k;
            cell.number = d;
        } else {   // a sheet holds no such numbers: their text then
            scratch = numberText(d);
            text(scratch);
        }
    };
    switch (kind) {
    case FieldKind::Integer:
        // 2^53 - 1 becomes a number; 2^53 and beyond, or below -2^53 + 1, become the text of the
        // integer, as "9007199254740992".
        if (std::fabs(double(v.Integer)) < kExactIntegers) {
            number(double(v.Integer), BookCell::Number);
        } else {   // a double would lose its last digits
            scratch = std::to_string(v.Integer);
            text(scratch);
        }
        break;
    case FieldKind::Single: {
        // the single's shortest decimal, so 0.1f stays 0.1 and not 0.100000001490116
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, float(v.Number));
        // d starts as the stored value, so a failed parse keeps it rather than leaving it
        // undefined.
        double d = v.Number;
        std::from_chars(buf, r.ptr, d);
        number(d, BookCell::Number);
        break;
    }
    case FieldKind::Float: number(v.Number, BookCell::Number); break;
    // A date is the number itself; the workbook writer gives it a date look (dd/mm/yyyy in XLSX,
    // the Date kind in XLS).
    case FieldKind::DateTime: number(v.Number, BookCell::Date); break;
    case FieldKind::Text: text(v.Text); break;
    }
    return cell;
}

// What a workbook cannot store in a cell.
struct BookTexts {
    TextFault fault;
    const char *format;
};

BookTexts bookTexts(bool xls)
{
    // The fault check and the wording of the format name in the message, for each workbook kind.
    return xls ? BookTexts{XlsTextFault, "an XLS workbook"} : BookTexts{XlsxTextFault, "an XLSX workbook"};
}

// Refuses a text of record r (counted from 1) the workbook cannot hold.
void checkCellText(const TypedTable &table, bool xls, const std::string &target, int64_t r, size_t f,
                   const std::string &text)
{
    // The length is checked before the fault rule, so an over-long text reports its length even if
    // it also holds a fault.
    if (Utf16Length(text) > kMaxCellChars)
        throw ExportError(CellTooLongMessage(target, r, table.FieldTitle(f)));
    const BookTexts rule = bookTexts(xls);
    if (const std::string fault = rule.fault(text); !fault.empty())
        throw ExportError(TextFaultMessage(
            target, "row " + std::to_string(r) + " of field \"" + table.FieldTitle(f) + "\"", fault, rule.format));
}

void checkBook(const TypedTable &table, bool xls, const std::string &target)
{
    // Only the sheet size and the field titles are checked here; value texts are checked while the
    // cells are made. Fields in these messages are numbered from 1.
    const size_t nf = table.FieldCount();
    CheckSheetSize(table.RecordCount(), int64_t(nf), xls, target);
    const BookTexts rule = bookTexts(xls);
    for (size_t f = 0; f < nf; ++f) {
        const std::string title = table.FieldTitle(f);
        if (Utf16Length(title) > kMaxCellChars)
            throw ExportError("Cannot save \"" + target + "\": the name of field " + std::to_string(f + 1) +
                              " is longer than the 32,767 characters a cell holds");
        if (const std::string fault = rule.fault(title); !fault.empty())
            throw ExportError(
                TextFaultMessage(target, "the name of field " + std::to_string(f + 1), fault, rule.format));
    }
}

void writeXls(const TypedTable &table, OutputSink &out, const std::string &target)
{
    // Row 0 of the sheet holds the titles and sheet row n holds record n - 1, hence rows + 1 rows.
    // refs counts each text cell, repeats included, and an empty title adds no string and leaves
    // its cell empty.
    const size_t nf = table.FieldCount();
    const int64_t rows = table.RecordCount();
    XlsWriter w;
    std::vector<uint32_t> titles(nf, XlsWriter::NoCell);
    uint64_t refs = 0;
    for (size_t f = 0; f < nf; ++f) {
        const std::string title = table.FieldTitle(f);
        if (!title.empty()) {
            titles[f] = w.AddString(title);
            ++refs;
        }
    }
    // the string table comes before the sheet: a first pass collects it
    std::vector<FieldValue> values(nf);
    std::string scratch;
    for (int64_t r = 0; r < rows; ++r) {
        table.Record(r, values);
        for (size_t f = 0; f < nf; ++f) {
            const BookCell cell = bookCell(table.Kind(f), values[f], scratch);
            if (cell.kind != BookCell::Text)
                continue;
            // Checks run in the first pass, so a bad text stops the save before any sheet cell is
            // written.
            checkCellText(table, true, target, r + 1, f, *cell.text);
            w.AddString(*cell.text);
            ++refs;
        }
    }
    // The reference count is set after the first pass and before WriteCells.
    w.CountReferences(refs);
    w.WriteCells(out, "Sheet1", uint32_t(rows + 1), uint32_t(nf), [&](uint32_t row, XlsCell *cells) {
        if (row == 0) {
            for (size_t f = 0; f < nf; ++f)
                cells[f] = titles[f] == XlsWriter::NoCell ? XlsCell{} : XlsCell{XlsCell::Text, titles[f], 0};
            return;
        }
        // The second pass makes the same BookCells again and asks AddString for each text's string
        // reference.
        table.Record(int64_t(row) - 1, values);
        for (size_t f = 0; f < nf; ++f) {
            const BookCell cell = bookCell(table.Kind(f), values[f], scratch);
            switch (cell.kind) {
            case BookCell::None: cells[f] = XlsCell{}; break;
            case BookCell::Text: cells[f] = XlsCell{XlsCell::Text, w.AddString(*cell.text), 0}; break;
            case BookCell::Number: cells[f] = XlsCell{XlsCell::Number, 0, cell.number}; break;
            case BookCell::Date: cells[f] = XlsCell{XlsCell::Date, 0, cell.number}; break;
            }
        }
    });
}

void writeXlsx(const TypedTable &table, OutputSink &out, const std::string &target)
{
    // Titles fill row 0 and record r fills row r + 1; a None cell is skipped, which leaves it
    // blank. Sheet.Close copies the finished workbook into out.
    const size_t nf = table.FieldCount();
    XlsxSheet sheet(target, "Sheet1");
    // One date format, made once on the workbook, serves every date cell.
    lxw_format *date = workbook_add_format(sheet.Book());
    format_set_num_format(date, "dd/mm/yyyy");
    for (size_t f = 0; f < nf; ++f) {
        const std::string title = table.FieldTitle(f);
        if (!title.empty())
            sheet.Text(0, uint16_t(f), title);
    }
    std::vector<FieldValue> values(nf);
    std::string scratch;
    for (int64_t r = 0; r < table.RecordCount(); ++r) {
        table.Record(r, values);
        const uint32_t row = uint32_t(r + 1);
        for (size_t f = 0; f < nf; ++f) {
            const BookCell cell = bookCell(table.Kind(f), values[f], scratch);
            switch (cell.kind) {
            case BookCell::None: break;
            case BookCell::Text:
                checkCellText(table, false, target, r + 1, f, *cell.text);
                sheet.Text(row, uint16_t(f), *cell.text);
                break;
            case BookCell::Number: sheet.Number(row, uint16_t(f), cell.number); break;
            case BookCell::Date: sheet.Number(row, uint16_t(f), cell.number, date); break;
            }
        }
    }
    sheet.Close(out);
}

}   // namespace

// One value quoted by the same rule as the separated-text export.
std::string CsvValue(std::string_view text, char separator)
{
    std::string out;
    appendCsv(out, text, separator);
    return out;
}

// Escapes only &, <, > and "; single quotes and every other byte pass unchanged, which suffices
// inside elements and double-quoted attributes.
std::string HtmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string RtfText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const std::u16string u = Utf8ToUtf16(text);
    for (size_t i = 0; i < u.size(); ++i) {
        const char16_t ch = u[i];
        if (ch == '\\' || ch == '{' || ch == '}') {
            out += '\\';
            out += char(ch);
        } else if (ch == '\t') {
            out += "\\tab ";
        } else if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < u.size() && u[i + 1] == '\n')
                ++i;   // CR LF is one break
            out += "\\line ";
        } else if (ch < 0x20 || ch == 0x7F) {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[ch >> 4];
            out += hex[ch & 0xF];
        } else if (ch < 0x80) {
            out += char(ch);
        } else {
            // every UTF-16 unit (a surrogate pair is two) as a signed number,
            // with '?' for readers that know no Unicode
            out += "\\u" + std::to_string(int16_t(ch)) + "?";
        }
    }
    return out;
}

void ExportShownGrid(const ShownGrid &grid, GridExportFormat format, const std::string &fileName)
{
    // Workbook formats are refused before any file is touched; they go through ExportDataSet.
    if (format == GridExportFormat::Xls || format == GridExportFormat::Xlsx)
        throw std::invalid_argument("ExportShownGrid writes separated text, RTF or HTML");
    writeSafely(fileName, [&](OutputSink &sink, const std::string &) {
        TextOut out(sink);
        switch (format) {
        case GridExportFormat::Csv: writeSeparated(grid, ',', out); break;
        case GridExportFormat::Tab: writeSeparated(grid, '\t', out); break;
        case GridExportFormat::Rtf: writeRtf(grid, out); break;
        case GridExportFormat::Html: writeHtml(grid, out); break;
        case GridExportFormat::Xls:
        case GridExportFormat::Xlsx: break;
        }
        // Writes the last buffered part before writeSafely commits the file.
        out.Flush();
    });
}

void ExportDataSet(const TypedTable &table, GridExportFormat format, const std::string &fileName)
{
    if (format != GridExportFormat::Xls && format != GridExportFormat::Xlsx)
        throw std::invalid_argument("ExportDataSet writes XLS or XLSX");
    const bool xls = format == GridExportFormat::Xls;
    writeSafely(fileName, [&](OutputSink &out, const std::string &target) {
        // The sheet size and the field titles are checked before either writer starts, so those
        // faults fail before any cell is made.
        checkBook(table, xls, target);
        if (xls)
            writeXls(table, out, target);
        else
            writeXlsx(table, out, target);
    });
}

}   // namespace orvo
