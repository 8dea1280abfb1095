// Rectangles of cells as clipboard text: copying, pasting, clearing; and
// the counts after bulk row deletes.
#include "support.h"

#include "tabledoc/cellblock.h"

using namespace doctest;

namespace {

const Cell N;   // null

// prefix + n (not "v" + std::to_string: GCC 12 warns wrongly about that)
std::string text(const char *prefix, int64_t n)
{
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

using Block = StoreTest;

}   // namespace

TEST_F(Block, CopiedTextHasTabsBetweenCellsAndCrLfBetweenRowsOnly)
{
    RowStore &d =
        load({"A", "B", "C", "D"}, {{"a1", "b1", "c1", "d1"}, {"a2", N, "c\"2\"", "d2"}, {"a 3", "b3", N, "d3"}});
    EXPECT_EQ(CellBlockText(d, 1, 2, 1, 2), "c\"2\"");   // one cell: its text alone
    EXPECT_EQ(CellBlockText(d, 1, 1, 1, 1), "");         // a null cell: nothing
    EXPECT_EQ(CellBlockText(d, 0, 0, 1, 2), "a1\tb1\tc1\r\na2\t\tc\"2\"");
    EXPECT_EQ(CellBlockText(d, 1, 1, 2, 2), "\tc\"2\"\r\nb3\t");
    EXPECT_EQ(CellBlockText(d, 0, 3, 2, 3), "d1\r\nd2\r\nd3");
    // an edited (unpacked) row, a moved column and a rectangle past the end
    d.SetCellValue(2, 0, "x\ty");
    d.MoveColumn(3, 0);
    EXPECT_EQ(CellBlockText(d, 2, 0, 9, 1), "d3\tx\ty");
    EXPECT_EQ(CellBlockText(d, 2, 1, 1, 1), "");   // an empty rectangle
}

TEST(TextLines, SplitAtEveryKindOfBreak)
{
    using L = std::vector<std::string_view>;
    const struct {
        std::string_view text;
        L lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},   // a break at the end adds no line
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},   // LF CR is two breaks
        {"a\t\tb\r\n\tc", {"a\t\tb", "\tc"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLines(c.text), c.lines) << "text: " << testing::PrintToString(std::string(c.text));
}

TEST_F(Block, CopyThenPasteGivesTheSameCells)
{
    RowStore &d = load({"A", "B", "C"}, {{"1", "x", N}, {"2", N, "2020-01-31"}, {"3", "z", "2021-12-31"}});
    const std::string text = CellBlockText(d, 0, 0, 2, 2);
    TableDocument other;   // F1 .. F4, nine null rows
    RowStore &e = other.Rows();
    const PasteResult r = PasteCellBlock(e, 4, 1, text);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Lines, 3);
    EXPECT_EQ(r.RowsAdded, 0);
    EXPECT_EQ(r.ColumnsAdded, 0);
    EXPECT_EQ(CellBlockText(e, 4, 1, 6, 3), text);
    EXPECT_EQ(cells(e)[5], (std::vector<Cell>{N, "2", N, "2020-01-31"}));
    EXPECT_TRUE(e.Field(1).Has32bitInteger);   // typed by its first value
    EXPECT_TRUE(e.Field(3).IsDate);
    const Counts kept = counts(e);
    e.CountValues();
    EXPECT_EQ(kept, counts(e));
}

TEST_F(Block, PastePastTheLastRowAndColumnAppendsRowsAndFieldsFirst)
{
    RowStore &d = load({"A", "B"}, {{"a", "b"}, {"c", "d"}});
    const PasteResult r = PasteCellBlock(d, 1, 1, "p\r\nq\t12\t1.5\nr\t\t");
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.RowsAdded, 2);
    EXPECT_EQ(r.ColumnsAdded, 2);
    EXPECT_EQ(r.Columns, 3);
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "B", "F3", "F4"}));
    EXPECT_EQ(cells(d), (Rows{{"a", "b", N, N}, {"c", "p", N, N}, {N, "q", "12", "1.5"}, {N, "r", N, N}}));
    EXPECT_TRUE(d.Field(2).Has32bitInteger);
    EXPECT_TRUE(d.Field(3).HasDouble);
    expectCountsConsistent();
}

TEST_F(Block, AnEmptyPartMakesACellNullAndAnEmptyTextPastesNothing)
{
    RowStore &d = load({"A", "B"}, {{"a", "b"}, {"a", "d"}});
    EXPECT_EQ(PasteCellBlock(d, 0, 0, "\tx\r\n").Lines, 1);
    EXPECT_EQ(cells(d), (Rows{{N, "x"}, {"a", "d"}}));
    EXPECT_EQ(d.Field(0).NumberOfNulls, 1);
    const PasteResult none = PasteCellBlock(d, 5, 0, "");
    EXPECT_EQ(none.Lines, 0);
    EXPECT_EQ(d.RowCount(), 2);
    expectCountsConsistent();
}

TEST_F(Block, TheFirstRefusedValueStopsThePasteAndKeepsWhatWentIn)
{
    TableDocument fresh;
    RowStore &d = fresh.Rows();
    d.SetCellValue(0, 1, "7");   // F2 holds integers now
    const PasteResult r = PasteCellBlock(d, 0, 0, "a\t1\r\nb\t2\r\nc\tnot a number\t\t\t\r\nd\t3\t\t\t\t\t");
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(r.ErrorRow, 2);
    EXPECT_EQ(r.ErrorColumn, 1);
    // the third line's field came before its values; the fourth line's never
    EXPECT_EQ(r.ColumnsAdded, 1);
    EXPECT_EQ(d.FieldsCount(), 5);
    const Rows got = cells(d);
    EXPECT_EQ(got[0][0], Cell("a"));
    EXPECT_EQ(got[1][1], Cell("2"));
    EXPECT_EQ(got[2][0], Cell("c"));
    EXPECT_EQ(got[2][1], N);
    EXPECT_EQ(got[3][0], N);
    const Counts kept = counts(d);
    d.CountValues();
    EXPECT_EQ(kept, counts(d));
}

TEST_F(Block, ClearingMakesTheNonEmptyCellsNullAndLeavesNullRowsPacked)
{
    RowStore &d = load({"A", "B", "C"}, {{"a", N, "c"}, {N, N, N}, {"a", "b", "c"}});
    ClearCellBlock(d, 0, 0, 2, 1);
    EXPECT_EQ(cells(d), (Rows{{N, N, "c"}, {N, N, N}, {N, N, "c"}}));
    EXPECT_TRUE(d.IsRowPacked(1));
    EXPECT_EQ(d.Field(0).NumberOfUnusedValues, 1);
    expectCountsConsistent();
}

// Deleting a long range across packed, edited and inserted rows gives up
// exactly the counts a recount finds.
TEST_F(Block, DeletingLongRowRangesKeepsTheCountsOfARecount)
{
    Rows rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({std::to_string(i % 101), i % 7 ? Cell(text("v", i % 13)) : N});
    RowStore &d = load({"A", "B"}, rows);
    for (int64_t r = 3000; r < 12000; r += 37)
        d.SetCellValue(r, 1, text("e", r % 5));
    for (int k = 0; k < 40; ++k)
        d.InsertRow(9000 + k * 3);
    d.SetRowCount(d.RowCount() + 5000);
    const int64_t before = d.RowCount();
    d.DeleteRows(2500, 11000);
    EXPECT_EQ(d.RowCount(), before - 11000);
    expectCountsConsistent();
    d.DeleteRows(0, d.RowCount());
    EXPECT_EQ(d.RowCount(), 0);
    EXPECT_EQ(d.Field(0).NumberOfNulls, 0);
    EXPECT_EQ(d.Field(0).NumberOfUnusedValues, d.Field(0).Values.Count());
    expectCountsConsistent();
    // a table without rows takes rows again from row 0
    EXPECT_EQ(PasteCellBlock(d, 0, 0, "1\tv1").RowsAdded, 1);
    EXPECT_EQ(cells(d), (Rows{{"1", "v1"}}));
    expectCountsConsistent();
}
