// Grid exports read back: CSV, TAB-separated text, HTML and RTF parsed here,
// XLS through libfreexl, XLSX through libzip and pugixml.
#include "support.h"
#include "tableexport/gridexport.h"
#include "tableexport/tableexport.h"
#include "toolkit/utf8.h"
#include "workbook/workbook.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <charconv>
#include <cmath>

using namespace exporttest;

namespace {

using Texts = std::vector<std::vector<std::string>>;

// A source that fails reading row `failAt` (none by default).
constexpr int64_t kNever = -1;

// A ShownGrid over fixed vectors: the titles give the column count, the rows are handed out on
// request, and reading row `failAt` throws instead of returning cells.
class VectorGrid : public ShownGrid {
public:
    // failAt defaults to kNever, -1, which matches no row index from 0 upward, so only an explicit
    // index makes the source fail.
    VectorGrid(std::vector<std::string> titles, Texts rows, int64_t failAt = kNever)
        : mTitles(std::move(titles)), mRows(std::move(rows)), mFailAt(failAt)
    {
    }
    size_t ColumnCount() const override { return mTitles.size(); }
    std::string ColumnTitle(size_t c) const override { return mTitles[c]; }
    // Only column 1 is right-aligned. In kRows that is the Amount column, whose "-2.5" the HTML
    // test looks for inside a right-aligned cell.
    Align ColumnAlign(size_t c) const override { return c == 1 ? Align::Right : Align::Left; }
    int64_t RowCount() const override { return int64_t(mRows.size()); }
    // The throw comes before the copy, so a failing row leaves `cells` as the caller passed it.
    // The tests expect the export to turn this into an ExportError whose message keeps the words
    // "source failed".
    void Row(int64_t r, std::vector<std::string> &cells) const override
    {
        if (r == mFailAt)
            throw std::runtime_error("the source failed");
        // The whole row vector replaces `cells`. There is no bounds check, so r must lie below
        // RowCount().
        cells = mRows[size_t(r)];
    }

private:
    std::vector<std::string> mTitles;
    Texts mRows;
    int64_t mFailAt;
};

// One column of a VectorTable: its header title and the kind of value its records hold.
struct Field {
    std::string title;
    FieldKind kind;
};

// The typed counterpart of VectorGrid, used for the workbook exports. It has fields with kinds,
// records of FieldValue, and a record index `failAt` that throws when read.
class VectorTable : public TypedTable {
public:
    VectorTable(std::vector<Field> fields, std::vector<std::vector<FieldValue>> records, int64_t failAt = kNever)
        : mFields(std::move(fields)), mRecords(std::move(records)), mFailAt(failAt)
    {
    }
    size_t FieldCount() const override { return mFields.size(); }
    std::string FieldTitle(size_t f) const override { return mFields[f].title; }
    FieldKind Kind(size_t f) const override { return mFields[f].kind; }
    int64_t RecordCount() const override { return int64_t(mRecords.size()); }
    // As in VectorGrid::Row, the throw comes before `values` is touched, and r must lie below
    // RecordCount().
    void Record(int64_t r, std::vector<FieldValue> &values) const override
    {
        if (r == mFailAt)
            throw std::runtime_error("the source failed");
        values = mRecords[size_t(r)];
    }

private:
    std::vector<Field> mFields;
    std::vector<std::vector<FieldValue>> mRecords;
    int64_t mFailAt;
};

// A value-initialised FieldValue, the form the null row and the null cells of the tests use.
FieldValue null()
{
    return {};
}
// These helpers fill the FieldValue aggregate in order: false first, then an integer, a double and
// a text. Only the member that matches the field's kind carries the value.
FieldValue integer(int64_t v)
{
    return {false, v, 0, {}};
}
FieldValue number(double v)
{
    return {false, 0, v, {}};
}
FieldValue text(std::string v)
{
    return {false, 0, 0, std::move(v)};
}

// The awkward values every text format must carry.
const std::vector<std::string> kTitles{"Name", "Amount", "Note"};
// Each row holds values that some format must escape: a comma, quotes, a CR LF inside a cell, a
// TAB, markup and an entity, a backslash with braces, and two-, three- and four-byte UTF-8
// sequences. It also holds one empty value.
const Texts kRows{
    {"plain", "1", "a,b"},
    {"say \"hi\"", "-2.5", "two\r\nlines"},
    {"tab\there", "", "<b>&amp;</b>"},
    {"back\\slash {x}", "3", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
};

// Comma- or TAB-separated text with quoted values; lines end CR LF.
Texts parseSeparated(const std::string &s, char sep)
{
    // The parser is a small state machine. `quoted` says whether the scan is inside a quoted
    // value, `cell` collects the current value and `row` the values of the current line.
    Texts rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote. For example, "say ""hi""" reads
            // as say "hi".
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            // A quote opens quoting wherever it appears in a value, not just at its start.
            quoted = true;
        } else if (c == sep) {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            row.push_back(cell);
            cell.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            // A bare LF fails the test but is still kept in the value, so the comparison that
            // follows shows where it went.
            EXPECT_NE(c, '\n') << "a bare line feed outside quotes";
            cell += c;
        }
    }
    // Text after the last CR LF is never pushed into `rows`. An input missing its final line end
    // therefore fails here and also loses its last line. An empty input gives no rows.
    EXPECT_TRUE(row.empty() && cell.empty()) << "the last line has no CR LF";
    return rows;
}

// The cells of an RTF table: the text between \pard and \cell, rows ended by \row.
Texts parseRtf(const std::string &s)
{
    Texts rows;
    std::vector<std::string> row;
    std::string cell;
    // `depth` counts open braces. `skipDepth` is the depth of the font-table group while inside
    // it, and -1 otherwise. Everything in that group is dropped until the brace that closes it.
    int depth = 0, skipDepth = -1;
    size_t i = 0;
    auto emitUtf16 = [&](std::u16string u) { cell += Utf16ToUtf8(u); };
    std::u16string pending;   // \u units waiting for their pair
    auto flush = [&] {
        if (!pending.empty()) {
            emitUtf16(pending);
            pending.clear();
        }
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '{') {
            ++depth;
            ++i;
            // A group whose first word is \fonttbl is the one skipped. Font names would otherwise
            // land in the first cell's text.
            if (s.compare(i, 9, "\\fonttbl{") == 0 || s.compare(i, 8, "\\fonttbl") == 0)
                skipDepth = depth;
            continue;
        }
        if (c == '}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            ++i;
            continue;
        }
        if (skipDepth >= 0) {
            ++i;
            continue;
        }
        // Raw CR and LF in RTF source only format the file. Breaks in the text come from \line.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            flush();
            cell += c;
            ++i;
            continue;
        }
        const char n = s[i + 1];
        // An escaped backslash or brace is literal text, as RtfText writes them.
        if (n == '\\' || n == '{' || n == '}') {
            flush();
            cell += n;
            i += 2;
            continue;
        }
        // \'hh is one byte given as two hex digits. For example, \'01 yields byte 0x01.
        if (n == '\'') {
            flush();
            cell += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 4;
            continue;
        }
        // A control word is its letters, then an optional '-' and digits as its argument. One
        // space after it is its delimiter and is consumed.
        size_t j = i + 1;
        while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])))
            ++j;
        const std::string word = s.substr(i + 1, j - i - 1);
        size_t k = j;
        if (k < s.size() && (s[k] == '-' || std::isdigit(static_cast<unsigned char>(s[k]))))
            ++k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
            ++k;
        const std::string arg = s.substr(j, k - j);
        if (k < s.size() && s[k] == ' ')
            ++k;
        i = k;
        if (word == "u") {
            pending += char16_t(uint16_t(int16_t(std::stoi(arg))));
            if (i < s.size() && s[i] == '?')
                ++i;   // the fallback character
            continue;
        }
        flush();
        if (word == "tab")
            cell += '\t';
        else if (word == "line")
            cell += '\n';
        else if (word == "cell") {
            row.push_back(cell);
            cell.clear();
        } else if (word == "row") {
            rows.push_back(row);
            row.clear();
        } else if (word == "pard")
            cell.clear();
    }
    return rows;
}

// The texts of an HTML table (which is well-formed XML): header cells, then data cells.
Texts parseHtml(const std::string &s)
{
    // The HTML is parsed with pugixml's default options, which decode entities. If it is not
    // well-formed XML, the check fails and the rows are read from whatever was parsed.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(s.c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    Texts rows;
    // Only <tr> elements that are direct children of html/body/table count. Each child element of
    // a row, header cell or data cell alike, gives one value in document order. An empty cell
    // gives "".
    for (auto tr : doc.child("html").child("body").child("table").children("tr")) {
        std::vector<std::string> row;
        for (auto cell : tr.children())
            row.push_back(cell.text().get());
        rows.push_back(row);
    }
    return rows;
}

// The exporters write the titles as the first line, so the expected text is the titles followed by
// the rows.
Texts withTitles(const std::vector<std::string> &titles, const Texts &rows)
{
    Texts out{titles};
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// RTF and HTML keep line breaks as breaks, not as CR LF.
Texts breaksAsLf(Texts t)
{
    // Each find starts from the beginning again. This terminates because every replacement
    // shortens the text by one character.
    for (auto &row : t)
        for (auto &cell : row)
            for (size_t at; (at = cell.find("\r\n")) != std::string::npos;)
                cell.replace(at, 2, "\n");
    return t;
}

// A workbook cell as "t:text", "n:number" or "d:number" (a date-formatted
// number); "" for no cell.
using Book = std::vector<std::vector<std::string>>;

// Below 1e15 in magnitude, the fixed format gives the shortest round-trip digits with no exponent:
// 2.5 gives "2.5" and 43058 gives "43058". Larger values use the general shortest form, so 1e300
// gives "1e+300".
std::string numberText(double v)
{
    char buf[400];
    const auto r = std::fabs(v) < 1e15 ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                       : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Reads the first worksheet through freexl into a grid sized by the sheet's dimensions. Each cell
// becomes a typed text as described for Book.
Book readXlsBook(const std::string &path)
{
    Book b;
    const void *h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK) {
        ADD_FAILURE() << "freexl cannot open " << path;
        return b;
    }
    EXPECT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    // The grid takes whatever dimensions freexl reports. That function's return code is not
    // checked.
    freexl_worksheet_dimensions(h, &rows, &cols);
    b.assign(rows, std::vector<std::string>(cols));
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            EXPECT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
            std::string &out = b[r][c];
            switch (v.type) {
            case FREEXL_CELL_SST_TEXT:
            // Shared-string and inline text both count as text.
            case FREEXL_CELL_TEXT: out = std::string("t:") + v.value.text_value; break;
            case FREEXL_CELL_INT: out = "n:" + std::to_string(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: out = "n:" + numberText(v.value.double_value); break;
            case FREEXL_CELL_DATE:
            // freexl hands dates over as text, not as the stored number. For that reason the XLS
            // side of expectBook compares dates by the text freexl shows.
            case FREEXL_CELL_DATETIME: out = std::string("d:") + v.value.text_value; break;
            case FREEXL_CELL_NULL: break;
            default: ADD_FAILURE() << "cell type " << int(v.type);
            }
        }
    freexl_close(h);
    return b;
}

// Reads the first sheet of an XLSX package through libzip and pugixml. Cells are typed as in
// readXlsBook, and a number counts as a date only when its style's format code is "dd/mm/yyyy".
// The first sheet's name goes to `sheetName` when one is given.
Book readXlsxBook(const std::string &path, std::string *sheetName = nullptr)
{
    Book b;
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        ADD_FAILURE() << "not a zip file: " << path;
        return b;
    }
    pugi::xml_document wb, sheet, styles;
    wb.load_string(zipEntry(z, "xl/workbook.xml").c_str());
    if (sheetName)
        *sheetName = wb.child("workbook").child("sheets").child("sheet").attribute("name").value();
    EXPECT_TRUE(sheet.load_string(zipEntry(z, "xl/worksheets/sheet1.xml").c_str()));
    styles.load_string(zipEntry(z, "xl/styles.xml").c_str());
    // The package can be closed here because all three XML documents have already been parsed from
    // the entry texts.
    zip_close(z);
    // style index -> number format text
    std::map<int, std::string> formats;
    for (auto f : styles.child("styleSheet").child("numFmts").children("numFmt"))
        formats[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
    // Each position in cellXfs is a cell's style index. A style whose numFmtId has no <numFmt>
    // gets "" from formats[], so it never counts as a date.
    std::vector<std::string> xfFormat;
    for (auto xf : styles.child("styleSheet").child("cellXfs").children("xf"))
        xfFormat.push_back(formats[xf.attribute("numFmtId").as_int()]);
    for (auto row : sheet.child("worksheet").child("sheetData").children("row")) {
        // Row numbers in the r attribute start at 1. Rows and cells the sheet omits stay empty,
        // which is how a null reads back.
        const size_t r = size_t(row.attribute("r").as_ullong()) - 1;
        if (b.size() <= r)
            b.resize(r + 1);
        for (auto c : row.children("c")) {
            const size_t col = columnOf(c.attribute("r").value());
            if (b[r].size() <= col)
                b[r].resize(col + 1);
            const std::string t = c.attribute("t").value();
            // Only inline strings are read as text. A shared-string cell (t="s") fails the check
            // that follows.
            if (t == "inlineStr") {
                b[r][col] = std::string("t:") + c.child("is").child("t").text().get();
            } else {
                EXPECT_EQ(t, "") << c.attribute("r").value();
                // A cell with no s attribute uses style 0. An index beyond cellXfs counts as no
                // date.
                const int s = c.attribute("s").as_int(0);
                const bool date = s < int(xfFormat.size()) && xfFormat[size_t(s)] == "dd/mm/yyyy";
                b[r][col] = (date ? "d:" : "n:") + numberText(c.child("v").text().as_double());
            }
        }
    }
    return b;
}

// Both workbooks hold the same sheet, but for how they show a date.
void expectBook(const Book &actual, const Book &expected, bool xls)
{
    // The row count must match exactly, including the all-null row.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        // An expected date cell "d:43058|d:2017-11-19" becomes "d:2017-11-19" for XLS and
        // "d:43058" for XLSX.
        std::vector<std::string> want = expected[r];
        for (auto &cell : want)
            if (xls && cell.rfind("d:", 0) == 0)
                cell = cell.substr(cell.find('|') + 1);   // freexl shows the date as text
            else if (!xls && cell.rfind("d:", 0) == 0)
                cell = cell.substr(0, cell.find('|'));
        std::vector<std::string> got = actual[r];
        // Missing trailing cells read as "" and so match null values. Cells beyond the expected
        // width are kept and make the rows differ.
        got.resize(std::max(got.size(), want.size()));
        EXPECT_EQ(got, want) << "row " << r;
    }
}

// There is one field of each kind. Big is an Integer field for values that 32 bits or a double
// cannot hold.
const std::vector<Field> kFields{{"Id", FieldKind::Integer},   {"Ratio", FieldKind::Single},
                                 {"Amount", FieldKind::Float}, {"Born", FieldKind::DateTime},
                                 {"Name", FieldKind::Text},    {"Big", FieldKind::Integer}};

}   // namespace

TEST(GridExport, EscapingPerFormat)
{
    // A value is quoted only when it holds the separator, a quote or a CR. A comma is left alone
    // under TAB, and an empty value stays unquoted.
    EXPECT_EQ(CsvValue("plain", ','), "plain");
    EXPECT_EQ(CsvValue("a,b", ','), "\"a,b\"");
    EXPECT_EQ(CsvValue("a,b", '\t'), "a,b");
    EXPECT_EQ(CsvValue("a\tb", '\t'), "\"a\tb\"");
    EXPECT_EQ(CsvValue("say \"hi\"", ','), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvValue("cr\ronly", ','), "\"cr\ronly\"");
    EXPECT_EQ(CsvValue("", ','), "");
    EXPECT_EQ(HtmlText("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
    EXPECT_EQ(RtfText("a\\b{c}"), "a\\\\b\\{c\\}");
    EXPECT_EQ(RtfText("caf\xc3\xa9"), "caf\\u233?");
    EXPECT_EQ(RtfText("\xe2\x82\xac"), "\\u8364?");
    EXPECT_EQ(RtfText("\xf0\x9f\x98\x80"), "\\u-10179?\\u-8704?");   // a surrogate pair
    EXPECT_EQ(RtfText("a\r\nb\nc\td"), "a\\line b\\line c\\tab d");
    // The explicit length keeps the \x01 escape apart from the following "y".
    EXPECT_EQ(RtfText(std::string("x\x01y", 3)), "x\\'01y");
}

// Every text format carries every awkward value back as it was.
TEST(GridExport, TextFormatsReadBack)
{
    TempDir dir;
    const VectorGrid grid(kTitles, kRows);
    const Texts expected = withTitles(kTitles, kRows);

    ExportShownGrid(grid, GridExportFormat::Csv, dir / "g.csv");
    EXPECT_EQ(parseSeparated(readFile(dir / "g.csv"), ','), expected);

    ExportShownGrid(grid, GridExportFormat::Tab, dir / "g.tab");
    EXPECT_EQ(parseSeparated(readFile(dir / "g.tab"), '\t'), expected);

    ExportShownGrid(grid, GridExportFormat::Html, dir / "g.html");
    const std::string html = readFile(dir / "g.html");
    EXPECT_EQ(parseHtml(html), breaksAsLf(expected));
    // The right alignment asked for by VectorGrid::ColumnAlign must reach the HTML cell.
    EXPECT_NE(html.find("<td align=\"right\">-2.5</td>"), std::string::npos);

    ExportShownGrid(grid, GridExportFormat::Rtf, dir / "g.rtf");
    const std::string rtf = readFile(dir / "g.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    for (unsigned char c : rtf)
        EXPECT_LT(c, 0x80) << "RTF is 7-bit";
    EXPECT_EQ(parseRtf(rtf), breaksAsLf(expected));

    // The four exported files are all the directory may hold, so no temporary file may be left
    // behind.
    EXPECT_EQ(dir.count(), 4u) << "no temporary file is left";
}

// TAB, not a line feed, separates the values of "Tab delimited".
TEST(GridExport, TabDelimitedSeparatesByTab)
{
    TempDir dir;
    // The exact bytes fix the separator and the CR LF line ends for both formats.
    ExportShownGrid(VectorGrid({"A", "B"}, {{"a", "b"}}), GridExportFormat::Tab, dir / "t.tab");
    EXPECT_EQ(readFile(dir / "t.tab"), "A\tB\r\na\tb\r\n");
    ExportShownGrid(VectorGrid({"A", "B"}, {{"a", "b"}}), GridExportFormat::Csv, dir / "t.csv");
    EXPECT_EQ(readFile(dir / "t.csv"), "A,B\r\na,b\r\n");
}

// A grid without rows, and one without columns, still make readable files.
TEST(GridExport, EmptyGrids)
{
    TempDir dir;
    const VectorGrid noRows({"A", "B"}, {});
    ExportShownGrid(noRows, GridExportFormat::Rtf, dir / "e.rtf");
    // With columns but no rows, RTF and HTML still carry the header row.
    EXPECT_EQ(parseRtf(readFile(dir / "e.rtf")), (Texts{{"A", "B"}}));
    ExportShownGrid(noRows, GridExportFormat::Html, dir / "e.html");
    EXPECT_EQ(parseHtml(readFile(dir / "e.html")), (Texts{{"A", "B"}}));
    const VectorGrid nothing({}, {});
    ExportShownGrid(nothing, GridExportFormat::Rtf, dir / "n.rtf");
    // With no columns there are no rows at all, not even a header, and CSV writes just one empty
    // line.
    EXPECT_EQ(parseRtf(readFile(dir / "n.rtf")), Texts{});
    ExportShownGrid(nothing, GridExportFormat::Csv, dir / "n.csv");
    EXPECT_EQ(readFile(dir / "n.csv"), "\r\n");
}

// Workbooks: numbers stay numbers (64-bit integers and singles included),
// dates are numbers shown as dates, nulls are no cell.
TEST(GridExport, WorkbooksKeepTypes)
{
    // The Big field holds 4000000000, which is beyond 32 bits, then 2^53 + 1 and INT64_MIN, which
    // a double cannot hold exactly. The expectations want the first as a number and the other two
    // as text. The Single field's 0.1f must read back as "n:0.1", not as its widened double. The
    // empty text in the last row must give no cell.
    const std::vector<std::vector<FieldValue>> records{
        {integer(1), number(2.5), number(1.25), number(43058), text("plain"), integer(4000000000)},
        {integer(-7), number(double(0.1f)), number(-3.75), number(43058.5), text("caf\xc3\xa9"),
         integer(9007199254740993)},
        {null(), null(), null(), null(), null(), null()},
        {integer(0), number(3.0f), number(1e300), number(36526), text(""), integer(INT64_MIN)},
    };
    const VectorTable table(kFields, records);
    // a date cell: "d:<number>|<the date freexl shows>"
    const Book expected{
        {"t:Id", "t:Ratio", "t:Amount", "t:Born", "t:Name", "t:Big"},
        {"n:1", "n:2.5", "n:1.25", "d:43058|d:2017-11-19", "t:plain", "n:4000000000"},
        {"n:-7", "n:0.1", "n:-3.75", "d:43058.5|d:2017-11-19", "t:caf\xc3\xa9", "t:9007199254740993"},
        {"", "", "", "", "", ""},
        {"n:0", "n:3", "n:1e+300", "d:36526|d:2000-01-01", "", "t:-9223372036854775808"},
    };
    TempDir dir;
    // The same expectations serve both formats, and expectBook picks the date form each one shows.
    ExportDataSet(table, GridExportFormat::Xls, dir / "d.xls");
    expectBook(readXlsBook(dir / "d.xls"), expected, true);
    std::string sheet;
    ExportDataSet(table, GridExportFormat::Xlsx, dir / "d.xlsx");
    expectBook(readXlsxBook(dir / "d.xlsx", &sheet), expected, false);
    // The sheet name is read from the first <sheet> in xl/workbook.xml.
    EXPECT_EQ(sheet, "Sheet1");
}

// An empty data set gives the header row alone.
TEST(GridExport, EmptyDataSetWritesHeader)
{
    const VectorTable table(kFields, {});
    TempDir dir;
    for (auto format : {GridExportFormat::Xls, GridExportFormat::Xlsx}) {
        const std::string path = dir / (format == GridExportFormat::Xls ? "e.xls" : "e.xlsx");
        ExportDataSet(table, format, path);
        const Book b = format == GridExportFormat::Xls ? readXlsBook(path) : readXlsxBook(path);
        ASSERT_EQ(b.size(), 1u);
        // Only the title row remains, with every title as a text cell.
        EXPECT_EQ(b[0], (std::vector<std::string>{"t:Id", "t:Ratio", "t:Amount", "t:Born", "t:Name", "t:Big"}));
    }
}

// An existing target is replaced; a failed export (a full disk, a source
// that fails while it is read) leaves it whole and no temporary file behind,
// in every format.
TEST(GridExport, FailuresKeepTheOldFile)
{
    TempDir dir;
    Texts rows;
    std::vector<std::vector<FieldValue>> records;
    for (int i = 0; i < 4000; ++i) {
        rows.push_back({"value " + std::to_string(i), std::to_string(i), std::string(40, char('a' + i % 26))});
        records.push_back(
            {integer(i), number(i), number(i / 3.0), number(43000 + i), text(rows.back()[2]), integer(i)});
    }
    const VectorGrid grid(kTitles, rows);
    const VectorTable table(kFields, records);
    // The source fails at row 3000, late enough that much output has already been produced when it
    // throws.
    const VectorGrid failingGrid(kTitles, rows, 3000);
    const VectorTable failingTable(kFields, records, 3000);
    const std::pair<const char *, GridExportFormat> cases[] = {
        {"f.csv", GridExportFormat::Csv},   {"f.tab", GridExportFormat::Tab}, {"f.rtf", GridExportFormat::Rtf},
        {"f.html", GridExportFormat::Html}, {"f.xls", GridExportFormat::Xls}, {"f.xlsx", GridExportFormat::Xlsx}};
    auto run = [&](const char *name, GridExportFormat format, bool failing) {
        if (format == GridExportFormat::Xls || format == GridExportFormat::Xlsx)
            ExportDataSet(failing ? failingTable : table, format, dir / name);
        else
            ExportShownGrid(failing ? failingGrid : grid, format, dir / name);
    };
    for (const auto &[name, format] : cases) {
        // First a good export must replace an existing file. Then "old" is written again as the
        // content every failure must keep.
        writeFile(dir / name, "old");
        run(name, format, false);
        EXPECT_GT(readFile(dir / name).size(), 64u * 1024u) << name;
        writeFile(dir / name, "old");
    }
    // This listing is the baseline. Any temporary file left by a failed export would show up as a
    // difference.
    const std::vector<std::string> files = dir.list();

    for (const auto &[name, format] : cases) {
        try {
            run(name, format, true);
            ADD_FAILURE() << name << " was written";
        } catch (const ExportError &e) {
            // The message must name the target file and keep the source's own words.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("source failed"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(dir / name), "old") << name;
    }
    EXPECT_EQ(dir.list(), files);

    // a file size limit stands in for a full disk
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing
        // the process, so the exporter has to handle the failure itself.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        // The bits record each kind of wrong outcome, as the message at 571 lists them.
        int code = 0;
        for (const auto &[name, format] : cases) {
            try {
                run(name, format, false);
                code |= 1;
            } catch (const ExportError &e) {
                if (std::string(e.what()).find(name) == std::string::npos)
                    code |= 2;
            } catch (...) {
                code |= 4;
            }
        }
        // _exit leaves the child without running exit handlers or the test framework's teardown,
        // which belong to the parent.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child must end normally. Being killed by a signal would mean a write failure escaped
    // handling.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: the message does not name the file, 4: not an ExportError";
    for (const auto &[name, format] : cases)
        EXPECT_EQ(readFile(dir / name), "old") << name;
    EXPECT_EQ(dir.list(), files);
}

// What does not fit a sheet is refused before anything is written.
TEST(GridExport, SheetLimitsRefused)
{
    TempDir dir;
    // 32768 characters is one more than the 32,767 a workbook cell can hold.
    const std::string longText(32768, 'x');
    const VectorTable tooLong({{"T", FieldKind::Text}}, {{text("short")}, {text(longText)}});
    // 257 columns is one more than an XLS sheet holds, and within what XLSX allows.
    std::vector<Field> wide(257, Field{"C", FieldKind::Integer});
    const VectorTable tooWide(wide, {});
    for (auto format : {GridExportFormat::Xls, GridExportFormat::Xlsx}) {
        const std::string path = dir / (format == GridExportFormat::Xls ? "l.xls" : "l.xlsx");
        writeFile(path, "old");
        try {
            ExportDataSet(tooLong, format, path);
            ADD_FAILURE() << "a text of 32,768 characters was written";
        } catch (const ExportError &e) {
            // The overlong text is the second record, and the message calls it row 2, so rows here
            // count records from 1.
            EXPECT_NE(std::string(e.what()).find("row 2 of field \"T\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(path), "old");
    }
    EXPECT_THROW(ExportDataSet(tooWide, GridExportFormat::Xls, dir / "w.xls"), ExportError);
    EXPECT_NO_THROW(ExportDataSet(tooWide, GridExportFormat::Xlsx, dir / "w.xlsx"));
    // The XLSX header row must carry all 257 titles, the last one at index 256.
    const Book wideBack = readXlsxBook(dir / "w.xlsx");
    ASSERT_EQ(wideBack.size(), 1u);
    ASSERT_EQ(wideBack[0].size(), 257u);
    EXPECT_EQ(wideBack[0][256], "t:C");
    // The directory holds l.xls, l.xlsx and w.xlsx. The refused w.xls must not exist.
    EXPECT_EQ(dir.count(), 3u);
}

// A text a workbook cannot store is refused naming the row and field, the
// target left as it was: malformed UTF-8, and in XLSX a zero byte, U+FFFE
// and U+FFFF, in a value or a title. XLS keeps a zero byte (xlrd reads it
// back) and U+FFFE; control characters read back from both.
TEST(GridExport, WorkbookTextsTheFormatCannotStore)
{
    // The length argument keeps the embedded zero byte, which a plain literal would end at.
    const std::string zero("a\0b", 3), controls = "\x01\x1F tab\t \xEF\xBF\xBD";
    const struct {
        std::string title, value;
        GridExportFormat format;
        // When `refused` is null, the value must be written and then read back unchanged.
        const char *refused;   // the message's words; none: written and read back
    } cases[] = {
        {"T", zero, GridExportFormat::Xlsx, "row 2 of field \"T\" holds a zero byte, which an XLSX workbook"},
        {"T", "a\xEF\xBF\xBF", GridExportFormat::Xlsx, "row 2 of field \"T\" holds the character U+FFFF"},
        {"T", "a\xFF", GridExportFormat::Xlsx, "row 2 of field \"T\" holds malformed UTF-8"},
        {"T", "a\xFF", GridExportFormat::Xls, "row 2 of field \"T\" holds malformed UTF-8, which an XLS workbook"},
        {zero, "v", GridExportFormat::Xlsx, "the name of field 1 holds a zero byte"},
        {"T\xFF", "v", GridExportFormat::Xls, "the name of field 1 holds malformed UTF-8"},
        {"T", controls, GridExportFormat::Xlsx, nullptr},
        {"T", controls, GridExportFormat::Xls, nullptr},
        {"T", "a\xEF\xBF\xBE", GridExportFormat::Xls, nullptr},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.title) + " " + testing::PrintToString(c.value));
        // The tested value sits in the second record, which is why every message says row 2.
        const VectorTable table({{c.title, FieldKind::Text}}, {{text("first")}, {text(c.value)}});
        const std::string path = dir / (c.format == GridExportFormat::Xls ? "t.xls" : "t.xlsx");
        writeFile(path, "old");
        if (c.refused) {
            try {
                ExportDataSet(table, c.format, path);
                ADD_FAILURE() << "written";
            } catch (const ExportError &e) {
                EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
            }
            EXPECT_EQ(readFile(path), "old");
            continue;
        }
        ExportDataSet(table, c.format, path);
        // The value that was written is read back through the workbook reader and compared byte
        // for byte.
        const orvo::Sheet sheet = orvo::OpenWorkbook(path)->ReadSheet(0);
        ASSERT_TRUE(sheet.Text(2, 0).has_value());
        EXPECT_EQ(*sheet.Text(2, 0), c.value);
    }
    // an XLS text is counted: the zero byte is stored, U+0000 (a compressed
    // text: its count, no flags, the characters)
    ExportDataSet(VectorTable({{"T", FieldKind::Text}}, {{text(zero)}}), GridExportFormat::Xls, dir / "z.xls");
    // The literal is split so that "b" is not read as another hex digit of the \x00 before it. The
    // explicit length of 6 keeps the zero bytes.
    EXPECT_NE(readFile(dir / "z.xls")
                  .find(std::string("\x03\x00\x00"
                                    "a\x00"
                                    "b",
                                    6)),
              std::string::npos);
    // All cases reuse t.xls and t.xlsx, so those two and z.xls are the only files.
    EXPECT_EQ(dir.count(), 3u);
}
