// XLS workbooks written by the program's own XLS writer and by other programs.
#include "support.h"

#include "tableexport/xlswriter.h"
#include "toolkit/text.h"
#include "workbook/biffrecords.h"

using namespace orvo;
using namespace workbooktest;
using orvotest::TempDir;
using Rows = std::vector<std::vector<std::string>>;

namespace {

TEST(Xls, ReadsTextCellsWithGaps)
{
    // The grid texts of dates and numbers depend on the global format settings, so each test that
    // compares them sets the defaults first and is not affected by a test run before it.
    SetFormatSettings(DefaultFormatSettings());
    TempDir dir("orvo-xls");
    const std::string path = dir / "texts.xls";
    const Rows rows = {
        {"Name", "City", "Note"},
        {"Zo\xC3\xAB", "-", "  spaced  "},
        {"-", "-", "-"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "Tokyo", "-"},
    };
    XlsWriter w;
    std::vector<std::vector<uint32_t>> ids;
    for (const auto &r : rows) {
        ids.emplace_back();
        // A "-" in the table marks a gap: it is written as NoCell and comes back as "-" from grid,
        // so the expected rows can be the input rows unchanged.
        for (const auto &t : r)
            ids.back().push_back(t == "-" ? XlsWriter::NoCell : w.AddString(t));
    }
    w.CountReferences(9);
    // The callback fills the three cells of row r from the ids gathered above; every row of the
    // table holds exactly three entries, matching the column count passed here.
    w.Write(path, "People", uint32_t(rows.size()), 3,
            [&](uint32_t r, uint32_t *cells) { std::copy(ids[r].begin(), ids[r].end(), cells); });
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->SheetNames(), std::vector<std::string>{"People"});
    const Sheet s = wb->ReadSheet(0);
    // Row 2 holds only gaps and still counts, because row 3 below it has cells.
    EXPECT_EQ(s.RowCount(), 4u);
    EXPECT_EQ(s.ColumnCount(), 3u);
    EXPECT_EQ(grid(s), rows);
}

TEST(Xls, NumbersAndDates)
{
    // The writer's date cells carry the format "dd/mm/yyyy".
    SetFormatSettings(DefaultFormatSettings());
    TempDir dir("orvo-xls");
    const std::string path = dir / "typed.xls";
    XlsWriter w;
    const uint32_t head = w.AddString("Amount");
    w.CountReferences(1);
    const std::vector<std::vector<XlsCell>> rows = {
        {{XlsCell::Text, head, 0}, {XlsCell::Empty, 0, 0}},
        {{XlsCell::Number, 0, 1234.5}, {XlsCell::Date, 0, 45356}},
        {{XlsCell::Number, 0, -7}, {XlsCell::Date, 0, 36525}},
        {{XlsCell::Number, 0, 0.1 + 0.2}, {XlsCell::Empty, 0, 0}},
        {{XlsCell::Number, 0, 1e300}, {XlsCell::Date, 0, 73110}},
        {{XlsCell::Empty, 0, 0}, {XlsCell::Date, 0, 2958465}},
        {{XlsCell::Empty, 0, 0}, {XlsCell::Date, 0, 61}},
    };
    w.WriteCells(path, "Typed", uint32_t(rows.size()), 2,
                 [&](uint32_t r, XlsCell *cells) { std::copy(rows[r].begin(), rows[r].end(), cells); });
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it reads as "0.3", so the reader prints fewer
    // digits than a double carries. Serials 36525 and 73110 land on 1999-12-31 and 2100-03-01, and
    // the largest serial, 2958465, lands on 9999-12-31.
    EXPECT_EQ(grid(OpenWorkbook(path)->ReadSheet(0)), (Rows{
                                                          {"Amount", "-"},
                                                          {"1234.5", "2024-03-05"},
                                                          {"-7", "1999-12-31"},
                                                          {"0.3", "-"},
                                                          {"1E300", "2100-03-01"},
                                                          {"-", "9999-12-31"},
                                                          {"-", "1900-03-01"},
                                                      }));
}

TEST(Xls, EmptySheetHasNoRows)
{
    TempDir dir("orvo-xls");
    const std::string path = dir / "empty.xls";
    XlsWriter w;
    // Write is told two rows of two columns, but every cell is NoCell. The sheet comes back with
    // no rows or columns, so its size follows the cells present, not the counts given to the
    // writer.
    w.Write(path, "Nothing", 2, 2, [](uint32_t, uint32_t *cells) { cells[0] = cells[1] = XlsWriter::NoCell; });
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 0u);
    EXPECT_EQ(s.ColumnCount(), 0u);
}

// Workbooks of other programs (tests/workbook/data/make_xls.py), their cells
// as xlrd reads them: LibreOffice's formula results, booleans, errors,
// dates and texts that go on in CONTINUE records; xlwt's 1904 dates,
// BOOLERR cells and a cell in the last column.
TEST(Xls, WorkbooksOfOtherPrograms)
{
    SetFormatSettings(DefaultFormatSettings());
    const auto lo = OpenWorkbook(WORKBOOK_TEST_DATA "/libreoffice.xls");
    EXPECT_EQ(lo->SheetNames(), (std::vector<std::string>{"Formulas", "Dates", "Long"}));
    // The first sheet holds formula results, booleans and error values. Formula results come back
    // as their value, not as formula text.
    EXPECT_EQ(grid(lo->ReadSheet(0)), (Rows{
                                          {"5", "xy", "TRUE", "#DIV/0!", ""},
                                          {"TRUE", "FALSE", "#N/A", "#VALUE!", "#VALUE!"},
                                          {"1.5", "text", "-", "10", "1z"},
                                      }));
    EXPECT_EQ(grid(lo->ReadSheet(1)), (Rows{
                                          {"1900-01-01", "yyyy-mm-dd"},
                                          {"1900-02-28", "yyyy-mm-dd"},
                                          {"1900-03-01", "yyyy-mm-dd"},
                                          {"2100-03-01", "yyyy-mm-dd"},
                                          {"9999-12-31", "yyyy-mm-dd"},
                                          {"2024-03-05 03:04:05.678", "yyyy-mm-dd hh:mm:ss.000"},
                                          {"13:45:30", "hh:mm:ss"},
                                          {"2024-03-05 10:20:00.000", "dd/mm/yyyy hh:mm"},
                                      }));
    // 25000 letters cycling from a to z make one text too long for a single record, so it has to
    // run on in CONTINUE records.
    std::string letters;
    for (int i = 0; i < 25000; ++i)
        letters += char('a' + i % 26);
    std::string euros;
    // 9000 three-byte UTF-8 characters make a second long text, in which the two-byte form is
    // needed.
    for (int i = 0; i < 9000; ++i)
        euros += "\xE2\x82\xAC";
    EXPECT_EQ(grid(lo->ReadSheet(2)), (Rows{{letters}, {euros}, {"after"}}));

    const auto xlwt = OpenWorkbook(WORKBOOK_TEST_DATA "/xlwt-1904.xls");
    const Sheet s = xlwt->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 6u);
    // A single text in column 255 of row 4 widens the whole sheet to 256 columns.
    EXPECT_EQ(s.ColumnCount(), 256u);
    // at() gives "-" for a missing cell, as grid does.
    const auto at = [&](uint32_t r, uint32_t c) { return s.Text(r, c) ? *s.Text(r, c) : std::string("-"); };
    EXPECT_EQ(at(0, 0), "1904-01-01");
    EXPECT_EQ(at(1, 0), "2024-03-05");
    EXPECT_EQ(at(2, 0), "2024-03-05 13:45:30.000");
    EXPECT_EQ(at(3, 0), "42");
    EXPECT_EQ(at(3, 1), "-1.25");
    EXPECT_EQ(at(4, 0), std::string(300, 'x'));
    EXPECT_EQ(at(4, 255), "last column");
    for (const auto &[c, text] : std::vector<std::pair<uint32_t, std::string>>{
             {0, "TRUE"}, {1, "FALSE"}, {2, "#DIV/0!"}, {3, "#N/A"}, {4, "#NULL!"}})
        EXPECT_EQ(at(5, c), text) << c;
}

// Hand-made BIFF8 records, for what the programs above do not write.
std::string biff(uint16_t type, const std::string &data)
{
    // Each record is a 16-bit type, a 16-bit body length, then the body.
    return u16(type) + u16(uint32_t(data.size())) + data;
}
std::string bof(uint16_t kind)
{
    // 0x0600 is the version field; the "Excel 5.0" case below writes 0x0500 there and is refused.
    // kind tells globals (5) from a worksheet (0x10).
    return biff(0x0809, u16(0x0600) + u16(kind) + std::string(12, '\0'));
}
std::string xf(uint16_t format)
{
    // The format index sits after a first 16-bit field, and sixteen zero bytes pad the rest of the
    // body.
    return biff(0x00E0, u16(0) + u16(format) + std::string(16, '\0'));
}
std::string place(uint16_t row, uint16_t column, uint16_t xf)
{
    // Row, column and XF index: the six bytes that begin each cell record built here.
    return u16(row) + u16(column) + u16(xf);
}
std::string number(uint16_t row, uint16_t column, uint16_t xf, double v)
{
    return biff(0x0203, place(row, column, xf) + f64(v));
}
std::string latin(const std::string &s)
{
    // A 16-bit character count, then flag 0 for one byte per character; the UTF-16 label case
    // below sets the flag to 1 instead.
    return u16(uint32_t(s.size())) + u8(0) + s;
}

// A workbook stream of one worksheet "S": globals (the XF records below
// first), then the sheet's records between its BOF and EOF.
std::string stream(const std::string &globals, const std::string &sheet, bool sheetEof = true)
{
    std::string head = bof(5);
    // The order gives XF indexes 0 to 4 the formats 0, 164, 14, 21 and 22. Cells name an XF index,
    // so index 1 uses format 164, which a case must define itself. Index 5 is one past the list
    // unless a case's globals add another XF.
    for (uint16_t format : {0, 164, 14, 21, 22})
        head += xf(format);
    head += globals;
    const std::string tail = biff(0x000A, "");
    // A 4-byte header, a 4-byte offset, four one-byte fields and the one-byte name "S" make 13
    // bytes.
    const size_t boundSheetSize = 4 + 8 + 1;
    // The sheet's BOF follows this BOUNDSHEET and the globals' EOF. With empty globals, head is 20
    // + 5 × 24 = 140 bytes, so start is 140 + 13 + 4 = 157.
    const uint32_t start = uint32_t(head.size() + boundSheetSize + tail.size());
    // The second one-byte field, 0, marks a worksheet; the "no worksheet" case writes 2 there.
    // Then come name length 1 and the one-byte-character flag.
    head += biff(0x0085, u32(start) + u8(0) + u8(0) + u8(1) + u8(0) + "S") + tail;
    // sheetEof false drops the sheet's EOF so the cases for cut streams can be built.
    return head + bof(0x10) + sheet + (sheetEof ? biff(0x000A, "") : "");
}

// When failure is null the case must read to cells; otherwise the error text must contain failure.
struct RecordCase {
    const char *name;
    std::string globals, sheet;
    Rows cells;            // when it reads
    const char *failure;   // part of the message when it does not
    bool sheetEof = true;
};

TEST(Xls, HandMadeRecords)
{
    SetFormatSettings(DefaultFormatSettings());
    // Format 164 is defined here, so XF index 1 shows date and time.
    const std::string dateTime = biff(0x041E, u16(164) + latin("yyyy-mm-dd hh:mm:ss"));
    // RK values: an integer 45356 (bit 1), 1.5 as 150 hundredths
    const uint32_t rkDate = 45356u << 2 | 2u, rkHundredths = 150u << 2 | 3u;
    // a shared string in three pieces: 3 Latin-1 characters, then a CONTINUE
    // going on in UTF-16, rich-text runs and phonetic data after it
    const std::string sst =
        biff(0x00FC, u32(3) + u32(2) + u16(6) + u8(0x0C) + u16(1) + u32(6) + "abc") +
        biff(0x003C, u8(1) + std::string("\xAC\x20\x3D\xD8", 4)) +
        biff(0x003C, u8(1) + std::string("\x00\xDE", 2) + u32(0) + std::string(6, 'p') + latin("two"));
    // In the first case, row 0 puts the four date-like XFs on one serial or time each. Row 1 is a
    // multiple-RK record: 1.5 under XF 0, then the date serial under XF 2, covering columns 0 to
    // 1. Columns 2 and 3 of row 1 stay empty.
    const std::vector<RecordCase> cases = {
        {"numbers under date, date-time and time formats",
         dateTime,
         number(0, 0, 1, 45356.75) + biff(0x027E, place(0, 1, 2) + u32(rkDate)) + number(0, 2, 3, 0.5) +
             number(0, 3, 4, 45356.25) +
             biff(0x00BD, u16(1) + u16(0) + u16(0) + u32(rkHundredths) + u16(2) + u32(rkDate) + u16(1)),
         {{"2024-03-05 18:00:00.000", "2024-03-05", "12:00:00", "2024-03-05 06:00:00.000"},
          {"1.5", "2024-03-05", "-", "-"}},
         nullptr},
        {"1904 dates", biff(0x0022, u16(1)), biff(0x027E, place(0, 0, 2) + u32(rkDate)), {{"2028-03-06"}}, nullptr},
        {"shared strings in CONTINUE records",
         sst,
         biff(0x00FD, place(0, 0, 0) + u32(0)) + biff(0x00FD, place(0, 1, 0) + u32(1)),
         {{"abc\xE2\x82\xAC\xF0\x9F\x98\x80", "two"}},
         nullptr},
        {"a formula's text after a shared formula",
         "",
         biff(0x0006, place(0, 0, 0) + u8(0) + std::string(5, '\0') + u16(0xFFFF) + std::string(6, '\0')) +
             biff(0x04BC, std::string(8, '\0')) + biff(0x0207, u16(4) + u8(0) + "ab") +
             biff(0x003C, u8(1) + std::string("c\0d\0", 4)) + biff(0x0204, place(0, 1, 0) + latin("label")),
         {{"abcd", "label"}},
         nullptr},
        {"a label in UTF-16",
         "",
         biff(0x0204, place(0, 0, 0) + u16(2) + u8(1) + std::string("\xE9\x00\xAC\x20", 4)),
         {{"\xC3\xA9\xE2\x82\xAC"}},
         nullptr},
        {"a cell whose format is one past the last", "", number(0, 0, 5, 45356), {{"45356"}}, nullptr},
        {"shared strings fewer than counted",
         biff(0x00FC, u32(9) + u32(9) + latin("abc")),
         biff(0x00FD, place(0, 0, 0) + u32(0)),
         {{"abc"}},
         nullptr},
        {"durations under the built-in [h]:mm:ss",
         xf(46),
         number(0, 0, 5, 1.5) + number(0, 1, 5, -0.25),
         {{"36:00:00", "-06:00:00"}},
         nullptr},
        {"encrypted", biff(0x002F, std::string(54, '\0')), "", {}, "protected by a password"},
        {"cell past the last column", "", number(0, 256, 0, 1), {}, "column 257 is past the sheet's last column"},
        {"shared string past the table", "", biff(0x00FD, place(0, 0, 0) + u32(0)), {}, "shared string 0"},
        {"record past the end", "", number(0, 0, 0, 1).substr(0, 10), {}, "past the end of the stream", false},
        {"sheet without its EOF", "", number(0, 0, 0, 1), {}, "without an EOF record", false},
        {"text cut short", "", biff(0x0204, place(0, 0, 0) + u16(9) + u8(0) + "abc"), {}, "runs past the end"},
        {"number record too short", "", biff(0x0203, place(0, 0, 0) + "abc"), {}, "shorter than its fields"},
    };
    // Each case is built in memory and read through OpenBiffStream, so no file is written. The
    // name "hand.xls" must appear, quoted, in every error.
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        Rows cells;
        try {
            // Opening and reading share one try, so a failure from either one lands in message.
            cells = grid(workbook::OpenBiffStream("hand.xls", stream(c.globals, c.sheet, c.sheetEof))->ReadSheet(0));
        } catch (const WorkbookError &e) {
            message = e.what();
        }
        // A case that should fail must produce an error naming both the fault and the workbook. A
        // case that should read must produce no error and exactly the expected cells.
        if (c.failure) {
            EXPECT_NE(message.find(c.failure), std::string::npos) << message;
            EXPECT_NE(message.find("\"hand.xls\""), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(cells, c.cells);
        }
    }
}

// A sheet is as large as its cells, whatever size its DIMENSIONS record claims.
TEST(Xls, LastCellOfTheLargestSheet)
{
    // The DIMENSIONS record claims rows 0 to 65536 and columns 0 to 256. The sheet's single number
    // in the last row and column, 65535 and 255, still gives 65536 rows and 256 columns.
    const Sheet s =
        workbook::OpenBiffStream("hand.xls", stream("", biff(0x0200, u32(0) + u32(65536) + u16(0) + u16(256) + u16(0)) +
                                                            number(65535, 255, 0, 7)))
            ->ReadSheet(0);
    // Only the one cell is stored; the rows and columns before it take no cells.
    EXPECT_EQ(s.Cells().size(), 1u);
    EXPECT_EQ(s.RowCount(), 65536u);
    EXPECT_EQ(s.ColumnCount(), 256u);
    ASSERT_TRUE(s.Text(65535, 255).has_value());
    EXPECT_EQ(*s.Text(65535, 255), "7");
}

// Sound workbooks that cannot be read say so when opened.
TEST(Xls, UnreadableWorkbooks)
{
    // Each of these byte strings is refused by OpenBiffStream itself, before any sheet is read.
    const struct {
        const char *name;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"Excel 5.0", biff(0x0809, u16(0x0500) + u16(5)) + biff(0x000A, ""), "not an Excel 97-2003 workbook"},
        {"no BOF", number(0, 0, 0, 1), "does not begin with a BOF record"},
        {"no worksheet", bof(5) + biff(0x0085, u32(0) + u8(0) + u8(2) + u8(1) + u8(0) + "C") + biff(0x000A, ""),
         "holds no worksheet"},
        {"sheet past the end",
         bof(5) + biff(0x0085, u32(9999) + u8(0) + u8(0) + u8(1) + u8(0) + "S") + biff(0x000A, ""),
         "begins past the end"},
    };
    for (const auto &c : cases) {
        try {
            // Reaching the next line means the workbook opened without an error.
            workbook::OpenBiffStream("hand.xls", c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const WorkbookError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

}   // namespace
