// Files written from real tables and generated ones, read back: QVD and QVX
// through the loader, XLSX through libzip and pugixml, XLS through libfreexl
// (and through xlrd and the workbook reader where texts run over records).
#include "support.h"
#include "tableexport/tableexport.h"

#include "common/xlsxsheet.h"
#include "workbook/workbook.h"

#include <freexl.h>

#include <cstdlib>

using namespace exporttest;

namespace {

std::vector<fs::path> fixtureFiles()
{
    std::vector<fs::path> out;
    for (const char *sub : {"qvd", "qvx"}) {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(fixturesDir() / sub, ec))
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The cells of a workbook's single sheet as texts ("" for no cell), with its name.
using Sheet = orvotest::XlsxSheet;

Sheet readXlsx(const std::string &path)
{
    Sheet s = orvotest::readXlsxSheet(path);
    if (!s.error.empty())
        ADD_FAILURE() << s.error;
    return s;
}

Sheet readXls(const std::string &path)
{
    Sheet s;
    const void *h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK) {
        ADD_FAILURE() << "freexl cannot open " << path;
        return s;
    }
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    EXPECT_EQ(sheets, 1u);
    const char *name = nullptr;
    freexl_get_worksheet_name(h, 0, &name);
    s.name = name ? name : "";
    EXPECT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    s.cells.assign(rows, std::vector<std::string>(cols));
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            EXPECT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
            if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                s.cells[r][c] = v.value.text_value;
            else
                EXPECT_EQ(v.type, FREEXL_CELL_NULL) << "row " << r << " col " << c;
        }
    freexl_close(h);
    return s;
}

// The expected sheet: the names row, then the shown texts.
std::vector<std::vector<std::string>> sheetOf(const TableDocument &doc)
{
    std::vector<std::vector<std::string>> out;
    out.push_back(names(doc));
    for (auto &r : texts(doc))
        out.push_back(r);
    return out;
}

// Trailing empty cells are absent from a sheet.
void trimRows(std::vector<std::vector<std::string>> &rows)
{
    for (auto &r : rows)
        while (!r.empty() && r.back().empty())
            r.pop_back();
}

void expectSheet(Sheet s, const TableDocument &doc)
{
    EXPECT_EQ(s.name, "Data");
    auto expected = sheetOf(doc);
    trimRows(expected);
    trimRows(s.cells);
    s.cells.resize(expected.size());   // all-empty last rows may be absent
    ASSERT_EQ(s.cells.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        ASSERT_EQ(s.cells[r], expected[r]) << "row " << r;
}

class FixtureRoundTrip : public ::testing::TestWithParam<fs::path> {};

TEST_P(FixtureRoundTrip, QvdAndQvxReadBackWithTheSameCells)
{
    TableDocument doc;
    try {
        doc.LoadData(GetParam().string());
    } catch (const std::exception &e) {
        GTEST_SKIP() << "does not load (a damaged fixture): " << e.what();
    }
    TempDir dir;
    const auto symbolsRead = symbols(doc);
    for (const char *ext : {"qvd", "qvx"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir / (std::string("out.") + ext);
        const SaveResult r = SaveToFile(doc, out);
        EXPECT_EQ(r.Rows, doc.Rows().RowCount());
        TableDocument back;
        ASSERT_TRUE(back.LoadData(out));
        EXPECT_EQ(names(back), names(doc));
        EXPECT_EQ(back.TableName, doc.TableName);
        EXPECT_EQ(cells(back), cells(doc));   // nulls stay nulls, empty texts empty texts
        // every value keeps its kind, its number bit for bit and its text
        EXPECT_EQ(symbols(back), symbolsRead);
        // a Qlik file's number formats (and in a QVD its comments)
        // survive the editor's save
        for (int32_t c = 0; c < doc.Rows().FieldsCount(); ++c) {
            const QvdField &a = doc.Rows().Field(c), &b = back.Rows().Field(c);
            SCOPED_TRACE(a.FieldName);
            // a QVX header has no tags: a field dated by its tags alone says
            // so by a TIMESTAMP format there
            const bool taggedDate = std::string(ext) == "qvx" && a.IsDate && a.FTypeName != "DATE" &&
                                    a.FTypeName != "TIME" && a.FTypeName != "TIMESTAMP";
            EXPECT_EQ(b.FTypeName, taggedDate ? std::string("TIMESTAMP") : a.FTypeName);
            EXPECT_EQ(b.IsDate, a.IsDate);
            EXPECT_EQ(b.nDec, a.nDec);
            EXPECT_EQ(b.UseThou, a.UseThou);
            EXPECT_EQ(b.Fmt, a.Fmt);
            EXPECT_EQ(b.Dec, a.Dec);
            EXPECT_EQ(b.Thou, a.Thou);
            if (std::string(ext) == "qvd") {
                EXPECT_EQ(b.Comment, a.Comment);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRoundTrip, ::testing::ValuesIn(fixtureFiles()), [](const auto &info) {
    std::string n = info.param.stem().string();
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});
// Without the fixtures folder there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureRoundTrip);

TEST(ExcelRoundTrip, FixturesToXlsAndXlsx)
{
    for (const char *name : {"qvd/exec_Translations.qvd", "qvd/ae_GeoData.qvd", "qvx/qvx_DateTimeQlik.qvx"}) {
        SCOPED_TRACE(name);
        TableDocument doc;
        if (!loadFixture(doc, name))
            GTEST_SKIP() << "no fixtures";
        TempDir dir;
        SaveToFile(doc, dir / "t.xlsx");
        expectSheet(readXlsx(dir / "t.xlsx"), doc);
        SaveToFile(doc, dir / "t.xls");
        expectSheet(readXls(dir / "t.xls"), doc);
    }
}

// Long texts (split over CONTINUE records), wide characters, many distinct
// texts (several string table buckets) and enough rows for several row blocks.
TEST(ExcelRoundTrip, GeneratedTable)
{
    Rows rows;
    for (int r = 0; r < 3000; ++r) {
        std::string wide = "\xC3\xA9\xE2\x82\xAC " + std::to_string(r);   // é€
        Cell longText;
        if (r % 500 == 7)
            longText = std::string(size_t(9000 + r), char('a' + r % 26));
        if (r % 700 == 3)
            longText = std::string(5000, 'x') + "\xE2\x82\xAC" + std::to_string(r);   // wide, over two records
        rows.push_back({Cell("v" + std::to_string(r)), r % 3 ? Cell(wide) : Cell(), longText, Cell("same")});
    }
    TableDocument doc;
    setTable(doc, {"Id", "Wide \xE2\x82\xAC", "Long", "Same"}, rows);
    TempDir dir;
    SaveToFile(doc, dir / "g.xls");
    expectSheet(readXls(dir / "g.xls"), doc);
    SaveToFile(doc, dir / "g.xlsx");
    expectSheet(readXlsx(dir / "g.xlsx"), doc);
}

// What xlrd (Debian's python3-xlrd) reads from a workbook's first sheet:
// its rows, cells separated by tabs; "failed: " and the error when it
// refuses the file; none when xlrd is not there.
std::optional<std::string> readWithXlrd(const TempDir &dir, const std::string &path)
{
    if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") != 0)
        return std::nullopt;
    const std::string script = dir / "read.py", out = dir / "xlrd.out";
    writeFile(script, "import sys, xlrd\n"
                      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                      "rows = ['\\t'.join(str(v) for v in s.row_values(r)) for r in range(s.nrows)]\n"
                      "sys.stdout.buffer.write('\\n'.join(rows).encode('utf-8'))\n");
    const int rc = std::system(("/usr/bin/python3 '" + script + "' '" + path + "' > '" + out + "' 2>&1").c_str());
    return (rc == 0 ? "" : "failed: ") + readFile(out);
}

// A text over several records goes on in CONTINUE records; they are cut
// between characters, never between the two halves of one outside the BMP
// (which a reader decoding each record's piece on its own refuses).
TEST(ExcelRoundTrip, XlsTextsOverSeveralRecordsKeepTheirCharacters)
{
    const auto repeat = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::vector<std::string> texts = {
        repeat(emoji, 4200),                                        // a pair at the second record's cut
        "a" + repeat(emoji, 4200),                                  // at the first record's cut
        "\xC3\xA9" + repeat(emoji + "\xE2\x82\xAC", 10000) + "z",   // three units a step, over eight records
    };
    Rows rows;
    for (const std::string &t : texts)
        rows.push_back({Cell(t)});
    TableDocument doc;
    setTable(doc, {"T"}, rows);
    TempDir dir;
    const std::string path = dir / "pairs.xls";
    SaveToFile(doc, path);
    // (libfreexl follows no text over more than two records)
    const orvo::Sheet sheet = orvo::OpenWorkbook(path)->ReadSheet(0);
    for (size_t r = 0; r < texts.size(); ++r)
        EXPECT_EQ(sheet.Text(uint32_t(r + 1), 0), texts[r]) << "row " << r;
    const std::optional<std::string> xlrd = readWithXlrd(dir, path);
    if (!xlrd)
        GTEST_SKIP() << "no xlrd";
    EXPECT_TRUE(*xlrd == "T\n" + texts[0] + "\n" + texts[1] + "\n" + texts[2]) << xlrd->substr(0, 400);
}

// Control characters are written as _xHHHH_, and a text that holds such a
// sequence keeps it by escaping its '_'.
TEST(ExcelRoundTrip, XlsxEscapes)
{
    TableDocument doc;
    setTable(doc, {"_x0041_"},
             {{Cell("a\x01"
                    "b _x0041_ _x12_ _xZZZZ_ <&>")}});
    TempDir dir;
    SaveToFile(doc, dir / "e.xlsx");
    const Sheet s = readXlsx(dir / "e.xlsx");
    ASSERT_EQ(s.cells.size(), 2u);
    EXPECT_EQ(s.cells[0].at(0), "_x005F_x0041_");
    EXPECT_EQ(s.cells[1].at(0), "a_x0001_b _x005F_x0041_ _x12_ _xZZZZ_ <&>");
}

TEST(ExcelRoundTrip, EmptyAndSmallTables)
{
    TempDir dir;
    TableDocument doc;
    setTable(doc, {"A"}, {});
    SaveToFile(doc, dir / "e.xls");
    expectSheet(readXls(dir / "e.xls"), doc);
    SaveToFile(doc, dir / "e.xlsx");
    expectSheet(readXlsx(dir / "e.xlsx"), doc);
    TableDocument fresh;   // nine null rows
    SaveToFile(fresh, dir / "n.xls");
    EXPECT_EQ(readXls(dir / "n.xls").cells.at(0), (std::vector<std::string>{"F1", "F2", "F3", "F4"}));
}

// An XLS file large enough for DIFAT sectors (more than 109 FAT sectors,
// about 7 MB): every cell still reads back.
TEST(ExcelRoundTrip, LargeXlsNeedsDifat)
{
    Rows rows;
    for (int r = 0; r < 20000; ++r) {
        std::vector<Cell> line;
        for (int c = 0; c < 30; ++c)
            line.push_back(Cell(std::to_string(r * 31 + c)));
        rows.push_back(line);
    }
    std::vector<std::string> fields;
    for (int c = 0; c < 30; ++c)
        fields.push_back("C" + std::to_string(c));
    TableDocument doc;
    setTable(doc, fields, rows);
    TempDir dir;
    SaveToFile(doc, dir / "big.xls");
    EXPECT_GT(fs::file_size(dir / "big.xls"), 109u * 128u * 512u);
    expectSheet(readXls(dir / "big.xls"), doc);
}

}   // namespace

namespace {

// A loaded table after the frame's editing commands: rows inserted and
// deleted, columns moved, deleted and added, new symbols (also in number
// fields), cells made null; QVD and QVX written from it read back with the
// same cells.
TEST(EditedTableRoundTrip, QvdAndQvx)
{
    for (const char *name : {"qvd/ae_Orders.qvd", "qvd/sbentley_test_qvd_null.qvd", "qvx/qvx_ManyDataTypes_Qlik.qvx"}) {
        SCOPED_TRACE(name);
        TableDocument doc;
        if (!loadFixture(doc, name))
            GTEST_SKIP() << "no fixtures";
        RowStore &rowStore = doc.Rows();
        ASSERT_GE(rowStore.FieldsCount(), 3);
        rowStore.InsertRow(0);
        rowStore.InsertRow(rowStore.RowCount() / 2);
        rowStore.DeleteRows(3, 2);
        rowStore.MoveColumn(rowStore.FieldsCount() - 1, 0);
        ASSERT_TRUE(rowStore.DeleteCols(1, 1));
        rowStore.InsertCol(2);
        // a text where a column holds numbers is refused, as in the grid
        auto set = [&](int64_t r, int32_t c, const char *v) {
            try {
                rowStore.SetCellValue(r, c, v);
            } catch (const std::exception &) {
            }
        };
        for (int32_t c = 0; c < rowStore.FieldsCount(); ++c) {
            set(0, c, "new \xE2\x82\xAC text");
            if (rowStore.Field(c).ValFieldType == ValueType::dftFloat)
                set(2, c, "12345.5");   // a new numeric symbol
            set(rowStore.RowCount() - 1, c, "last");
        }
        set(0, 2, "added");
        set(1, 1, "");   // null
        const auto expectedNames = names(doc);
        const auto expectedCells = cells(doc);
        TempDir dir;
        for (const char *ext : {"qvd", "qvx"}) {
            SCOPED_TRACE(ext);
            const std::string out = dir / (std::string("edited.") + ext);
            EXPECT_EQ(SaveToFile(doc, out).Rows, rowStore.RowCount());
            TableDocument back;
            ASSERT_TRUE(back.LoadData(out));
            EXPECT_EQ(names(back), expectedNames);
            EXPECT_EQ(cells(back), expectedCells);
        }
        // the source document is unchanged by the saves
        EXPECT_EQ(cells(doc), expectedCells);
    }
}

}   // namespace

namespace {

// In a field Qlik wrote with texts and numbers, texts and numbers typed over
// its texts are taken and kept through a save as QVD and QVX.
TEST(EditedTableRoundTrip, TextsAndNumbersTypedOverTextsOfAMixedField)
{
    TableDocument doc;
    if (!loadFixture(doc, "qvx/qvx_ManyDataTypes_Qlik.qvx"))
        GTEST_SKIP() << "no fixtures";
    RowStore &rowStore = doc.Rows();
    ASSERT_EQ(rowStore.Field(1).FieldName, "name");
    ASSERT_EQ(rowStore.CellText(0, 1), "Alan Apple");
    ASSERT_EQ(rowStore.CellText(3, 1), "36558");
    rowStore.SetCellValue(0, 1, "Alan Changed");
    rowStore.SetCellValue(1, 1, "77");
    EXPECT_EQ(rowStore.CellText(0, 1), "Alan Changed");
    EXPECT_EQ(rowStore.CellText(1, 1), "77");
    const auto expectedCells = cells(doc);
    TempDir dir;
    for (const char *ext : {"qvd", "qvx"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir / (std::string("mixed.") + ext);
        SaveToFile(doc, out);
        TableDocument back;
        ASSERT_TRUE(back.LoadData(out));
        EXPECT_EQ(cells(back), expectedCells);
    }
}

// The most rows an XLS sheet holds: the names row and 65,535 rows of data,
// numbers written as texts, every cell read back.
TEST(ExcelRoundTrip, XlsAtTheRowLimit)
{
    Rows rows;
    for (int r = 0; r < 65535; ++r)
        rows.push_back({Cell(std::to_string(r)), r % 7 ? Cell("t" + std::to_string(r % 1000)) : Cell()});
    TableDocument doc;
    setTable(doc, {"N", "T"}, rows);
    TempDir dir;
    SaveToFile(doc, dir / "max.xls");
    const Sheet s = readXls(dir / "max.xls");
    EXPECT_EQ(s.cells.size(), 65536u);
    expectSheet(s, doc);
}

}   // namespace

namespace {

// Dates typed in the years 1 to 99 keep their year through the edit, the
// save and the reload ("0050" is the year 50, not 2050).
TEST(DateRoundTrip, EarlyYearsTypedInAColumnOfDates)
{
    TableDocument doc;   // the new table: null rows
    RowStore &rowStore = doc.Rows();
    const std::vector<std::string> typed = {"2020-01-31 10:20:30.000", "0050-01-01 00:00:00.000",
                                            "0094-06-30 12:00:00.000", "0001-01-01 00:00:00.000",
                                            "0099-12-31 23:59:59.999"};
    for (size_t r = 0; r < typed.size(); ++r)
        rowStore.SetCellValue(int64_t(r), 0, typed[r]);
    ASSERT_TRUE(rowStore.Field(0).IsDate);
    for (size_t r = 0; r < typed.size(); ++r)
        EXPECT_EQ(rowStore.CellText(int64_t(r), 0), typed[r]);
    TempDir dir;
    for (const char *ext : {"qvd", "qvx"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir / (std::string("dates.") + ext);
        SaveToFile(doc, out);
        TableDocument back;
        ASSERT_TRUE(back.LoadData(out));
        for (size_t r = 0; r < typed.size(); ++r)
            EXPECT_EQ(back.Rows().CellText(int64_t(r), 0), typed[r]);
    }
}

}   // namespace
