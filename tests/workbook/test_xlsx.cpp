// XLSX and XLSM workbooks: written by libxlsxwriter, and hand-made packages
// for what that library never writes.
#include "support.h"

#include "toolkit/text.h"

#include <xlsxwriter.h>

using namespace orvo;
using namespace workbooktest;
using orvotest::TempDir;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Each test gets its own temporary directory. SetUp puts the default format settings back, so that
// the expected texts (dates as 2024-03-05, numbers as 1234.5) do not depend on settings left by an
// earlier test.
class Xlsx : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(DefaultFormatSettings()); }
    TempDir dir{"orvo-xlsx"};
};

// Two sheets, Zeta first; Zeta holds every kind of value, with gaps.
void writeMixed(const std::string &path, bool constantMemory = false, const char *vba = nullptr)
{
    // The options are zero-filled and only constant_memory is set. In that mode libxlsxwriter
    // writes strings inline in the sheet rather than in a shared strings table, which the
    // inline-strings test relies on.
    lxw_workbook_options opt = {};
    opt.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(path.c_str(), &opt);
    // An ASSERT failing inside this void helper returns from the helper only, not from the calling
    // test.
    ASSERT_NE(wb, nullptr);
    if (vba) {
        ASSERT_EQ(workbook_add_vba_project(wb, vba), LXW_NO_ERROR);
    }
    // Four formats: two custom date layouts, built-in number format 14 (a date format), and a
    // money format that is no date. Under the money format 1234.5 still reads as "1234.5": the
    // text does not follow the format's thousands separator or decimals.
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "dd/mm/yyyy hh:mm");
    lxw_format *builtIn = workbook_add_format(wb);
    format_set_num_format_index(builtIn, 14);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");

    lxw_worksheet *z = workbook_add_worksheet(wb, "Zeta");
    worksheet_write_string(z, 0, 0, "Name", nullptr);
    worksheet_write_string(z, 0, 1, "Amount", nullptr);
    worksheet_write_string(z, 0, 2, "When", nullptr);
    worksheet_write_string(z, 0, 3, "Flag", nullptr);
    // UTF-8 é plus the XML specials &, < and >: these must be escaped on writing and unescaped on
    // reading, so the text comes back byte for byte.
    worksheet_write_string(z, 1, 0, "caf\xC3\xA9 & <b>", nullptr);
    worksheet_write_number(z, 1, 1, 1234.5, money);
    lxw_datetime when = {2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(z, 1, 2, &when, date);
    worksheet_write_boolean(z, 1, 3, 1, nullptr);
    // Row 3: a gap in column B, a date-time, false.
    worksheet_write_string(z, 2, 0, "  blanks kept  ", nullptr);
    // 15.25 seconds reads back as "18:30:15.250". The stamp format's dd/mm/yyyy layout does not
    // shape the text: the date still reads as yyyy-mm-dd.
    lxw_datetime at = {2024, 3, 5, 18, 30, 15.25};
    worksheet_write_datetime(z, 2, 2, &at, stamp);
    worksheet_write_boolean(z, 2, 3, 0, nullptr);
    // Row 4 is empty; row 5 has a number under a built-in date format and
    // a formula with its text result; a blank cell that only has a format.
    worksheet_write_datetime(z, 4, 2, &when, builtIn);
    // The formula's stored string result "xy" is what reads back, not the formula.
    worksheet_write_formula_str(z, 4, 0, "=\"x\"&\"y\"", nullptr, "xy");
    // A blank in column F (index 5) with only a format holds no value, so ColumnCount stays at 4.
    worksheet_write_blank(z, 4, 5, money);
    worksheet_write_number(z, 4, 1, -0.000123, nullptr);

    // Alpha is added after Zeta, so sheet order follows the workbook, not the names: Zeta is sheet
    // 0.
    lxw_worksheet *a = workbook_add_worksheet(wb, "Alpha");
    worksheet_write_number(a, 0, 0, 7, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// In these expected grids "-" marks a position without a value, while "" would be an empty text.
// The fourth row is all "-" because row 5 exists below it.
const Rows kMixed = {
    {"Name", "Amount", "When", "Flag"},
    {"caf\xC3\xA9 & <b>", "1234.5", "2024-03-05", "TRUE"},
    {"  blanks kept  ", "-", "2024-03-05 18:30:15.250", "FALSE"},
    {"-", "-", "-", "-"},
    {"xy", "-0.000123", "2024-03-05", "-"},
};

// RowCount is 5 because the empty fourth row sits before the last row that holds data.
TEST_F(Xlsx, ReadsTextsNumbersDatesBooleansAndGaps)
{
    const std::string path = dir / "mixed.xlsx";
    writeMixed(path);
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->FileName(), path);
    EXPECT_EQ(wb->SheetNames(), (std::vector<std::string>{"Zeta", "Alpha"}));
    const Sheet s = wb->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 5u);
    EXPECT_EQ(s.ColumnCount(), 4u);   // the formatted blank in column F is no cell
    EXPECT_EQ(grid(s), kMixed);
    EXPECT_EQ(grid(wb->ReadSheet(1)), (Rows{{"7"}}));
}

TEST_F(Xlsx, InlineStringsReadLikeSharedOnes)
{
    const std::string path = dir / "inline.xlsx";
    writeMixed(path, true);   // constant memory: inline strings
    // Checks that the sheet part really holds inline strings, so the comparison below tests the
    // inline path rather than shared strings again.
    ASSERT_NE(readZip(path)["xl/worksheets/sheet1.xml"].find("inlineStr"), std::string::npos);
    EXPECT_EQ(grid(OpenWorkbook(path)->ReadSheet(0)), kMixed);
}

TEST_F(Xlsx, MacroWorkbookReadsLikeAnyOther)
{
    const std::string vba = dir / "vbaProject.bin";
    orvotest::writeBytes(vba, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    const std::string path = dir / "macro.xlsm";
    writeMixed(path, false, vba.c_str());
    const Parts parts = readZip(path);
    ASSERT_TRUE(parts.count("xl/vbaProject.bin"));
    ASSERT_NE(parts.at("[Content_Types].xml").find("macroEnabled"), std::string::npos);
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->SheetNames(), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(grid(wb->ReadSheet(0)), kMixed);
}

TEST_F(Xlsx, FileNameDoesNotDecideTheKind)
{
    // A zip package named .xls: the reader must go by the file's contents, or it would try the
    // older binary format and fail.
    const std::string path = dir / "really-xlsx.xls";
    writeMixed(path);
    EXPECT_EQ(grid(OpenWorkbook(path)->ReadSheet(0)), kMixed);
}

// A package written by hand: what other producers do.
Parts handMade(const std::string &workbook, const std::string &sheet, const std::string &shared = "",
               const std::string &styles = "")
{
    // The common prefix of relationship types; each relationship's Type is this prefix plus a kind
    // such as worksheet.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Parts p;
    // The workbook sits at an absolute /x/book.xml rather than xl/workbook.xml, so the reader has
    // to follow the package relationships instead of assuming fixed part names.
    p["_rels/.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"r\" Type=\"" +
                       rel +
                       "officeDocument\" Target=\"/x/book.xml\"/>"
                       "</Relationships>";
    // The target resolves, relative to x/, through sheets/.. to x/data/one.xml, where the sheet is
    // stored below. The reader must normalise the ".." segment.
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"s1\" Type=\"" +
                       rel + "worksheet\" Target=\"sheets/../data/one.xml\"/>";
    // An empty argument means the package has no such part and no relationship to it.
    if (!shared.empty()) {
        rels += "<Relationship Id=\"ss\" Type=\"" + rel + "sharedStrings\" Target=\"strings.xml\"/>";
        p["x/strings.xml"] = shared;
    }
    if (!styles.empty()) {
        rels += "<Relationship Id=\"st\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
        p["x/styles.xml"] = styles;
    }
    // Relationships of x/book.xml live in x/_rels/book.xml.rels, following the package naming
    // rule.
    p["x/_rels/book.xml.rels"] = rels + "</Relationships>";
    p["x/book.xml"] = workbook;
    p["x/data/one.xml"] = sheet;
    return p;
}

// Every element carries an "x:" prefix, so the reader has to match elements by namespace rather
// than by literal name.
const char *kBook = "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<x:sheets><x:sheet name=\"Only\" sheetId=\"1\" r:id=\"s1\"/></x:sheets></x:workbook>";

TEST_F(Xlsx, PrefixedElementsRichTextEscapesAndCellsWithoutReferences)
{
    // Rich text runs join: "rich " + "text" gives "rich text", and the phonetic rPh run is left
    // out. _x000D_ decodes to a carriage return. xml:space preserve keeps the three spaces.
    const std::string shared =
        "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:si><x:r><x:t>rich </x:t></x:r><x:r><x:rPr/><x:t>text</x:t></x:r><x:rPh><x:t>PHON</x:t></x:rPh></x:si>"
        "<x:si><x:t>line_x000D_break</x:t></x:si>"
        "<x:si><x:t xml:space=\"preserve\">   </x:t></x:si>"
        "</x:sst>";
    // A claimed dimension of a whole sheet, rows and cells without numbers,
    // an error, a date stored as ISO text, a cell without a value.
    const std::string sheet =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:dimension ref=\"A1:XFD1048576\"/><x:sheetData>"
        "<x:row><x:c t=\"s\"><x:v>0</x:v></x:c><x:c t=\"s\"><x:v>1</x:v></x:c><x:c t=\"s\"><x:v>2</x:v></x:c></x:row>"
        "<x:row r=\"4\"><x:c r=\"B4\" t=\"e\"><x:v>#DIV/0!</x:v></x:c><x:c t=\"d\"><x:v>2024-03-05T06:00:00</x:v></x:c>"
        "<x:c r=\"E4\" s=\"1\"/></x:row>"
        "<x:row><x:c r=\"A5\" t=\"d\"><x:v>2024-03-05</x:v></x:c><x:c t=\"n\"><x:v> 1.5E3 </x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    const std::string path = dir / "hand.xlsx";
    writeZip(path, handMade(kBook, sheet, shared));
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->SheetNames(), std::vector<std::string>{"Only"});
    // The rows are 1, 4 and 5: an unnumbered row follows the one before it. Cells likewise: C4
    // follows B4, and B5 follows A5. The claimed A1:XFD1048576 dimension is ignored, and E4 has no
    // value, so there are 3 columns. " 1.5E3 " is trimmed to 1500. ISO date text with a time gains
    // milliseconds.
    EXPECT_EQ(grid(wb->ReadSheet(0)), (Rows{
                                          {"rich text", "line\rbreak", "   "},
                                          {"-", "-", "-"},
                                          {"-", "-", "-"},
                                          {"-", "#DIV/0!", "2024-03-05 06:00:00.000"},
                                          {"2024-03-05", "1500", "-"},
                                      }));
}

TEST_F(Xlsx, DatesOf1904WorkbooksAndCustomFormats)
{
    // date1904 is accepted both as "1" and as "true".
    for (const char *flag : {"1", "true"}) {
        SCOPED_TRACE(flag);
        const std::string book = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                 "<workbookPr date1904=\"" +
                                 std::string(flag) + "\"/><sheets><sheet name=\"S\" r:id=\"s1\"/></sheets></workbook>";
        // xf 1 is a custom date and xf 3 a built-in date-time (22). xf 2 is 0.0"h": its h is
        // quoted literal text, not an hour, so that format is no date.
        const std::string styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                   "<numFmts><numFmt numFmtId=\"164\" formatCode=\"d/m/yyyy\"/>"
                                   "<numFmt numFmtId=\"165\" formatCode=\"0.0&quot;h&quot;\"/></numFmts>"
                                   "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                                   "<xf numFmtId=\"22\"/></cellXfs></styleSheet>";
        const std::string sheet =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"2\"><v>2.5</v></c>"
            "<c r=\"C1\" s=\"3\"><v>1.5</v></c><c r=\"D1\" s=\"99\"><v>3</v></c></row>"
            "</sheetData></worksheet>";
        const std::string path = dir / "d1904.xlsx";
        writeZip(path, handMade(book, sheet, "", styles));
        // In the 1904 system, 0 reads as 1904-01-01 and 1.5 as 1904-01-02 12:00. 2.5 under 0.0"h"
        // stays a number. Style 99, beyond the four cellXfs entries, leaves 3 a plain number.
        EXPECT_EQ(grid(OpenWorkbook(path)->ReadSheet(0)),
                  (Rows{{"1904-01-01", "2.5", "1904-01-02 12:00:00.000", "3"}}));
    }
}

// openpyxl and pandas write formulas without their results: such a cell has
// no value, and the rest of the sheet reads.
TEST_F(Xlsx, FormulasWithoutResultsAndThreeLetterColumns)
{
    // B1's empty <v></v> and C1's <v/> after a formula both give no value. AAA2 puts a cell far to
    // the right, in column AAA.
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>SUM(A1:A1)</f><v></v></c>"
        "<c r=\"C1\"><f>A1</f><v/></c><c r=\"D1\"><v>4</v></c></row>"
        "<row r=\"2\"><c r=\"AAA2\"><v>5</v></c></row>"
        "</sheetData></worksheet>";
    const std::string path = dir / "formulas.xlsx";
    writeZip(path, handMade(kBook, sheet));
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 2u);
    ASSERT_EQ(s.ColumnCount(), 703u);   // AAA: column 26 * 26 + 26 + 1
    EXPECT_EQ(*s.Text(0, 0), "1");
    EXPECT_FALSE(s.Text(0, 1));
    EXPECT_FALSE(s.Text(0, 2));
    EXPECT_EQ(*s.Text(0, 3), "4");
    // Column AAA is zero-based index 702.
    EXPECT_EQ(*s.Text(1, 702), "5");
}

// Sheet data as other producers write it, one table row per sheet part.
TEST_F(Xlsx, HandMadeSheetData)
{
    // Numbers past the double range saturate without failing. 1.797693134862316E+308 lies just
    // above the largest double and reads as INF. 1e-400 and -1e-325 become 0, not -0. 0.001e309 =
    // 1e306 fits. 1 followed by 400 zeros with e-10 is 1e390, so INF; 0.(400 zeros)1e10 is 1e-391,
    // so 0. Digits and exponent must be combined before overflow is judged.
    const struct {
        const char *name;
        std::string sheetData;
        // A t="str" formula with an empty result reads as "", unlike a missing value "-". Prefixed
        // x:r and x:t attributes are honoured: the cell lands at C2, with row 1 left empty.
        Rows cells;
    } cases[] = {
        {"rows and cells without numbers: each row starts at column A",
         "<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>",
         {{"1", "2"}, {"3", "-"}}},
        {"a formula whose result is the empty text",
         "<row><c t=\"str\"><f>\"\"</f><v></v></c><c><v>1</v></c></row>",
         {{"", "1"}}},
        {"booleans as words", "<row><c t=\"b\"><v>true</v></c><c t=\"b\"><v>false</v></c></row>", {{"TRUE", "FALSE"}}},
        {"prefixed attributes",
         "<row x:r=\"2\" xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<c x:r=\"C2\" x:t=\"b\"><v>1</v></c></row>",
         {{"-", "-", "-"}, {"-", "-", "TRUE"}}},
        {"numbers past the range of a double",
         "<row><c><v>1.797693134862316E+308</v></c><c><v>-1.797693134862316e+308</v></c><c><v>1e-400</v></c>"
         "<c><v>-0.001e-322</v></c><c><v>0.001e309</v></c><c><v>1" +
             std::string(400, '0') +
             "e-10</v></c>"
             "<c><v>0." +
             std::string(400, '0') + "1e10</v></c><c><v>4</v></c></row>",
         {{"INF", "-INF", "0", "0", "1E306", "INF", "0", "4"}}},
    };
    // Every case rewrites the same data.xlsx; SCOPED_TRACE names the failing case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  "<sheetData>" +
                                  c.sheetData + "</sheetData></worksheet>";
        const std::string path = dir / "data.xlsx";
        writeZip(path, handMade(kBook, sheet));
        EXPECT_EQ(grid(OpenWorkbook(path)->ReadSheet(0)), c.cells);
    }
}

// openpyxl's elapsed times show all their hours, whatever their format's
// layout, and keep their value; openpyxl and XlsxWriter write the largest
// doubles a little past them, which read as infinite (xlrd, LibreOffice).
TEST_F(Xlsx, DurationsAndLargestNumbersOfOtherPrograms)
{
    const auto openpyxl = OpenWorkbook(WORKBOOK_TEST_DATA "/openpyxl-durations.xlsx");
    // Elapsed times show total hours: 36:00:00 is a day and a half, and a negative value keeps its
    // sign. Half a second shows as .500.
    EXPECT_EQ(
        grid(openpyxl->ReadSheet(0)),
        (Rows{{"36:00:00"}, {"726:00:00"}, {"12:00:00"}, {"-36:00:00"}, {"36:00:00.500"}, {"48:00:00"}, {"73:02:03"}}));
    // 4.94065645841247E-324 is the smallest positive double, printed to 15 significant digits.
    // Both producers' files must give this same grid.
    const Rows largest = {
        {"before", "-", "-", "-"}, {"INF", "-INF", "4.94065645841247E-324", "1"}, {"after", "-", "-", "-"}};
    EXPECT_EQ(grid(openpyxl->ReadSheet(1)), largest);
    EXPECT_EQ(grid(OpenWorkbook(WORKBOOK_TEST_DATA "/xlsxwriter-largest.xlsx")->ReadSheet(0)), largest);
}

// Excel counts a 29 February 1900: days before March 1900 are one lower
// than ours, later ones agree.
TEST_F(Xlsx, DatesOfEarly1900)
{
    const std::string path = dir / "early.xlsx";
    lxw_workbook *wb = workbook_new(path.c_str());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *stamp = workbook_add_format(wb);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm");
    // Year, month and day zero make libxlsxwriter write the time alone, 0.5. That reads as day
    // zero, 1899-12-30, while the three dates before and at March 1900 read back unchanged.
    lxw_datetime days[] = {{1900, 1, 1, 0, 0, 0},
                           {1900, 2, 28, 0, 0, 0},
                           {1900, 3, 1, 0, 0, 0},
                           {1900, 1, 1, 6, 0, 0},
                           {0, 0, 0, 12, 0, 0}};
    // The first three rows get the date-only format, the last two the date-time one.
    for (int r = 0; r < 5; ++r)
        worksheet_write_datetime(ws, lxw_row_t(r), 0, &days[r], r < 3 ? date : stamp);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    EXPECT_EQ(
        grid(OpenWorkbook(path)->ReadSheet(0)),
        (Rows{
            {"1900-01-01"}, {"1900-02-28"}, {"1900-03-01"}, {"1900-01-01 06:00:00.000"}, {"1899-12-30 12:00:00.000"}}));
}

// Empty rows, cells and shared strings by the hundred thousand: each costs
// its bytes, and the cell after them lands where they put it.
TEST_F(Xlsx, ManyEmptyItemsBeforeACell)
{
    std::string rows, cells, strings;
    for (int i = 0; i < 200000; ++i) {
        rows += "<row/>";
        strings += "<si/>";
    }
    for (int i = 0; i < 16000; ++i)
        cells += "<c/>";
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows + "<row>" +
        cells + "<c t=\"s\"><v>200000</v></c></row></sheetData></worksheet>";
    const std::string shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + strings +
                               "<si><t>last</t></si></sst>";
    const std::string path = dir / "empty.xlsx";
    writeZip(path, handMade(kBook, sheet, shared));
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    // Empty rows, cells and strings are no cells: only the last one counts, yet the row and column
    // counts reach it.
    EXPECT_EQ(s.CellCount(), 1u);
    EXPECT_EQ(s.RowCount(), 200001u);
    EXPECT_EQ(s.ColumnCount(), 16001u);
    EXPECT_EQ(*s.Text(200000, 16000), "last");
}

TEST_F(Xlsx, ChartSheetAndSheetWithoutPartHaveNoCells)
{
    // A chart sheet's part holds no sheet data; a sheet whose relationship
    // is missing cannot be read, which is said when it is read.
    const std::string book = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<sheets><sheet name=\"Chart\" r:id=\"s1\"/><sheet name=\"Lost\" r:id=\"nope\"/></sheets>"
                             "</workbook>";
    const std::string path = dir / "chart.xlsx";
    // The one sheet part holds only <chartsheet/>, so "Chart" reads with no rows. "Lost" points at
    // r:id "nope", which has no relationship. Opening still succeeds; the failure comes only when
    // that sheet is read.
    writeZip(path, handMade(book, "<chartsheet/>"));
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->ReadSheet(0).RowCount(), 0u);
    // try/catch rather than EXPECT_THROW, so the message can be checked for the file path and the
    // quoted sheet name.
    try {
        wb->ReadSheet(1);
        FAIL() << "no error";
    } catch (const WorkbookError &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"Lost\""), std::string::npos) << e.what();
    }
    // An index past the last sheet also throws WorkbookError.
    EXPECT_THROW(wb->ReadSheet(2), WorkbookError);
}

}   // namespace
