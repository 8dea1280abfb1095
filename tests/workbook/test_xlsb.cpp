// XLSB workbooks built record by record.
#include "support.h"

#include "toolkit/text.h"

#include <sys/resource.h>

#include <fstream>

using namespace orvo;
using namespace workbooktest;
using orvotest::TempDir;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class Xlsb : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(DefaultFormatSettings()); }
    TempDir dir{"orvo-xlsb"};
};

// RK numbers: 30 bits with an integer flag (bit 1) and a times-100 flag (bit 0).
uint32_t rkInt(int32_t v, bool x100 = false)
{
    return uint32_t(v) << 2 | 2 | (x100 ? 1 : 0);
}
uint32_t rkDouble(double d, bool x100 = false)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    return (uint32_t(bits >> 32) & 0xFFFFFFFCu) | (x100 ? 1 : 0);
}

// Styles: number format 164 "yyyy-mm-dd"; cell formats 0 general, 1 the
// custom date, 2 built-in 22 (date and time), 3 built-in 4 (#,##0.00). The
// begin and end of the cell formats have two-byte record types.
std::string styles()
{
    std::string s = record(278, "");
    s += record(615, u32(1)) + record(44, u16(164) + wide(std::string("yyyy-mm-dd"))) + record(616, "");
    // Style formats first: they must not count as cell formats.
    s += record(626, u32(1)) + record(47, u16(0xFFFF) + u16(14) + std::string(12, '\0')) + record(627, "");
    s += record(617, u32(4));
    for (uint32_t fmt : {0u, 164u, 22u, 4u})
        s += record(47, u16(0) + u16(fmt) + std::string(12, '\0'));
    s += record(618, "") + record(279, "");
    return s;
}

std::string sharedStrings(const std::vector<std::u16string> &items)
{
    std::string s = record(159, u32(uint32_t(items.size())) + u32(uint32_t(items.size())));
    for (const auto &t : items)
        s += record(19, u8(0) + wide(t));
    // A rich item: flag 1, the text, then its runs.
    s += record(19, u8(1) + wide(std::string("rich")) + u32(1) + u16(0) + u16(0));
    return s + record(160, "");
}

TEST_F(Xlsb, ReadsEveryKindOfCell)
{
    XlsbPackage pkg;
    pkg.sharedStrings = sharedStrings({u"Name", u"caf\u00e9", u"\U0001F600 smile"});
    pkg.styles = styles();
    std::string rows;
    rows += rowHeader(0) + record(7, cell(0) + u32(0)) + record(6, cell(1) + wide(std::string("inline"))) +
            record(7, cell(2) + u32(1)) + record(7, cell(3) + u32(3));
    // Row 2: RK numbers of each form, a real, a real under a date format.
    rows += rowHeader(1) + record(2, cell(0) + u32(rkInt(-42))) + record(2, cell(1) + u32(rkInt(1234, true))) +
            record(2, cell(2) + u32(rkDouble(0.5))) + record(2, cell(3) + u32(rkDouble(2.5, true))) +
            record(5, cell(4, 3) + f64(1234.5678)) + record(5, cell(5, 1) + f64(45356));
    // Row 4 (row 3 has no cells): a blank with a format, booleans, an
    // error, formula results; a date-time under built-in 22.
    rows += rowHeader(3) + record(1, cell(0, 3)) + record(4, cell(1) + u8(1)) + record(4, cell(2) + u8(0)) +
            record(3, cell(3) + u8(0x2A)) + record(8, cell(4) + wide(std::string("calc")) + u16(0) + u32(0)) +
            record(9, cell(5) + f64(3.25) + u16(0) + u32(0)) + record(10, cell(6) + u8(1) + u16(0) + u32(0)) +
            record(11, cell(7) + u8(0x07) + u16(0) + u32(0)) + record(2, cell(8, 2) + u32(rkDouble(45356.75)));
    // Row 6: a rich string cell; a cell far to the right.
    rows += rowHeader(5) + record(62, cell(0) + u8(0) + wide(std::string("rich cell"))) + record(7, cell(10) + u32(2));
    // Row 7 in short records (no column: each follows the previous cell),
    // a long record between them.
    const std::string shortCell = u16(0) + u8(0) + u8(0);
    rows += rowHeader(6) + record(17, shortCell + wide(std::string("s0"))) + record(12, shortCell) +
            record(14, shortCell + u8(0x17)) + record(5, cell(5) + f64(5)) + record(15, shortCell + u8(1)) +
            record(18, shortCell + u32(1)) + record(16, u16(1) + u8(0) + u8(0) + f64(45356)) +
            record(13, shortCell + u32(rkInt(9)));
    // A record of an unknown type inside the data is skipped.
    rows += record(0x1FFF, "abc");
    pkg.sheets = {{"Data", sheetPart(rows)}, {"Empty", sheetPart("")}};

    const std::string path = dir / "all.xlsb";
    pkg.write(path);
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->SheetNames(), (std::vector<std::string>{"Data", "Empty"}));
    const Sheet s = wb->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 7u);
    EXPECT_EQ(s.ColumnCount(), 11u);
    const auto g = grid(s);
    EXPECT_EQ(std::vector<std::string>(g[0].begin(), g[0].begin() + 4),
              (std::vector<std::string>{"Name", "inline", "caf\xC3\xA9", "rich"}));
    EXPECT_EQ(std::vector<std::string>(g[1].begin(), g[1].begin() + 6),
              (std::vector<std::string>{"-42", "12.34", "0.5", "0.025", "1234.5678", "2024-03-05"}));
    EXPECT_EQ(g[2], std::vector<std::string>(11, "-"));
    EXPECT_EQ(std::vector<std::string>(g[3].begin(), g[3].begin() + 9),
              (std::vector<std::string>{"-", "TRUE", "FALSE", "#N/A", "calc", "3.25", "TRUE", "#DIV/0!",
                                        "2024-03-05 18:00:00.000"}));
    EXPECT_EQ(g[5][0], "rich cell");
    EXPECT_EQ(g[5][10], "\xF0\x9F\x98\x80 smile");
    EXPECT_EQ(g[6], (std::vector<std::string>{"s0", "-", "#REF!", "-", "-", "5", "TRUE", "caf\xC3\xA9", "2024-03-05",
                                              "9", "-"}));
    EXPECT_EQ(wb->ReadSheet(1).RowCount(), 0u);
}

TEST_F(Xlsb, CellsOutsideTheSheetDataAndClaimedDimensionsAreIgnored)
{
    XlsbPackage pkg;
    // BrtWsDim claims the whole sheet; a cell-like record before the data
    // is no cell.
    const std::string dim = record(148, u32(0) + u32(1048575) + u32(0) + u32(16383));
    pkg.sheets = {{"S", sheetPart(rowHeader(2) + record(5, cell(1) + f64(1)), dim + record(5, cell(9) + f64(9)))}};
    const std::string path = dir / "dim.xlsb";
    pkg.write(path);
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 3u);
    EXPECT_EQ(s.ColumnCount(), 2u);
    EXPECT_EQ(*s.Text(2, 1), "1");
}

TEST_F(Xlsb, DatesOf1904Workbooks)
{
    XlsbPackage pkg;
    pkg.workbookExtra = record(153, u32(1) + u32(0));
    pkg.styles = styles();
    pkg.sheets = {{"S", sheetPart(rowHeader(0) + record(2, cell(0, 1) + u32(rkInt(0))))}};
    const std::string path = dir / "d1904.xlsb";
    pkg.write(path);
    EXPECT_EQ(*OpenWorkbook(path)->ReadSheet(0).Text(0, 0), "1904-01-01");
}

TEST_F(Xlsb, WorkbookOfAnotherWriter)
{
    // Long and short cell records, shared strings, a date format.
    const auto wb = OpenWorkbook(WORKBOOK_TEST_DATA "/sheetjs.xlsb");
    EXPECT_EQ(wb->SheetNames(), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(grid(wb->ReadSheet(0)), (Rows{
                                          {"Name", "Amount", "When", "Flag", "-"},
                                          {"caf\xC3\xA9", "1234.5", "2024-03-05", "TRUE", "-"},
                                          {"x", "-42", "0.25", "FALSE", "-"},
                                          {"-", "3", "z", "-", "-"},
                                          {"-", "-", "-", "-", "2024-03-05 18:00:00.000"},
                                      }));
    EXPECT_EQ(grid(wb->ReadSheet(1)), (Rows{{"1", "2"}, {"3", "4"}}));
}

// A part is read in pieces as it inflates (of 256 KiB): records whose
// header or body runs from one piece into the next read as any other. Each
// sheet puts the header of a long text cell at a given distance before the
// end of the first piece; the shared strings (1 MB) run over several pieces
// and the last sheet shows every one of them.
TEST_F(Xlsb, RecordsRunningOverThePiecesOfAPart)
{
    constexpr size_t kPiece = 256 << 10;
    constexpr uint32_t kStrings = 40000;
    XlsbPackage pkg;
    std::string strings = record(159, u32(kStrings) + u32(kStrings)), all;
    for (uint32_t i = 0; i < kStrings; ++i) {
        strings += record(19, u8(0) + wide("item " + std::to_string(i)));
        all += rowHeader(i) + record(7, cell(0) + u32(i));
    }
    pkg.sharedStrings = strings + record(160, "");
    const std::string longText(30000, 'x');
    const std::string textCell = record(6, cell(0) + wide(longText));   // a header of 4 bytes
    const std::vector<size_t> before = {1, 2, 3, 4, 5, 100, 30000};
    for (size_t k : before) {
        const std::string start = record(129, "") + record(145, "") + rowHeader(0);
        // A skipped record (5 bytes of header) fills up to the text cell.
        const std::string filler = record(0x1FFF, std::string(kPiece - k - start.size() - 5, '\x5A'));
        ASSERT_EQ(start.size() + filler.size(), kPiece - k);
        const std::string rows = textCell + record(13, u16(0) + u8(0) + u8(0) + u32(rkInt(int32_t(k)))) + rowHeader(1) +
                                 record(7, cell(2) + u32(kStrings - 1));
        pkg.sheets.push_back({"S" + std::to_string(k), start + filler + rows + record(146, "") + record(130, "")});
    }
    const std::string path = dir / "pieces.xlsb";
    pkg.write(path);
    const auto wb = OpenWorkbook(path);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i]);
        EXPECT_EQ(grid(wb->ReadSheet(i)), (Rows{{longText, std::to_string(before[i]), "-"}, {"-", "-", "item 39999"}}));
    }
    pkg.sheets = {{"All", sheetPart(all)}};
    pkg.write(path);
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    ASSERT_EQ(s.CellCount(), kStrings);
    for (const SheetCellView c : s.Cells())
        ASSERT_EQ(c.text, "item " + std::to_string(c.row));
}

// The peak memory of the process so far.
size_t peakBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return size_t(u.ru_maxrss) * 1024;
}

// A sheet part of 64 MiB of records the reader passes over (stored, not
// deflated, as a zip bomb would be refused) and a few cells: reading it
// keeps no copy of the part. The part comes from a file, so that making
// the workbook needs no such memory either.
TEST_F(Xlsb, ASheetIsNotHeldInMemoryWhole)
{
    XlsbPackage pkg;
    pkg.sheets = {{"Big", sheetPart("")}};
    const std::string path = dir / "big.xlsb";
    pkg.write(path);
    const std::string raw = dir / "sheet.bin";
    {
        std::ofstream out(raw, std::ios::binary);
        out << record(129, "") << record(145, "") << rowHeader(0) << record(5, cell(0) + f64(1.5));
        const std::string skipped = record(0x1FFF, std::string((1 << 20) - 5, '\x33'));
        for (int i = 0; i < 64; ++i)
            out << skipped;
        out << rowHeader(7) << record(5, cell(3) + f64(2.5)) << record(146, "") << record(130, "");
    }
    int err = 0;
    zip_t *z = zip_open(path.c_str(), 0, &err);
    ASSERT_NE(z, nullptr);
    const zip_int64_t at = zip_name_locate(z, "xl/worksheets/sheet1.bin", 0);
    zip_source_t *src = zip_source_file(z, raw.c_str(), 0, -1);
    ASSERT_TRUE(at >= 0 && src);
    ASSERT_EQ(zip_file_replace(z, zip_uint64_t(at), src, 0), 0);
    ASSERT_EQ(zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    std::filesystem::remove(raw);

    const size_t peak = peakBytes();
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    EXPECT_EQ(s.CellCount(), 2u);
    EXPECT_EQ(*s.Text(0, 0), "1.5");
    EXPECT_EQ(*s.Text(7, 3), "2.5");
    EXPECT_LT(peakBytes() - peak, size_t(16) << 20);
}

}   // namespace
