// XLS workbooks written by the program's own XLS writer and by other programs.
#include "support.h"

#include "tableexport/xlswriter.h"
#include "toolkit/zultools.h"

using namespace orvo;
using namespace workbooktest;
using orvotest::TempDir;
using Rows = std::vector<std::vector<std::string>>;

namespace {

TEST(Xls, ReadsTextCellsWithGaps)
{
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
        for (const auto &t : r)
            ids.back().push_back(t == "-" ? XlsWriter::NoCell : w.AddString(t));
    }
    w.CountReferences(9);
    w.Write(path, "People", uint32_t(rows.size()), 3, [&](uint32_t r, uint32_t *cells) {
        std::copy(ids[r].begin(), ids[r].end(), cells);
    });
    const auto wb = OpenWorkbook(path);
    EXPECT_EQ(wb->SheetNames(), std::vector<std::string>{"People"});
    const Sheet s = wb->ReadSheet(0);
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
    };
    w.WriteCells(path, "Typed", uint32_t(rows.size()), 2, [&](uint32_t r, XlsCell *cells) {
        std::copy(rows[r].begin(), rows[r].end(), cells);
    });
    EXPECT_EQ(grid(OpenWorkbook(path)->ReadSheet(0)), (Rows{
                                                         {"Amount", "-"},
                                                         {"1234.5", "2024-03-05"},
                                                         {"-7", "1999-12-31"},
                                                         {"0.3", "-"},
                                                     }));
}

TEST(Xls, EmptySheetHasNoRows)
{
    TempDir dir("orvo-xls");
    const std::string path = dir / "empty.xls";
    XlsWriter w;
    w.Write(path, "Nothing", 2, 2, [](uint32_t, uint32_t *cells) { cells[0] = cells[1] = XlsWriter::NoCell; });
    const Sheet s = OpenWorkbook(path)->ReadSheet(0);
    EXPECT_EQ(s.RowCount(), 0u);
    EXPECT_EQ(s.ColumnCount(), 0u);
}

} // namespace
