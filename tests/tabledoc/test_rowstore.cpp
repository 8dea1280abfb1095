// The row store: decoding, editing, rows and columns, counts.
#include "support.h"

#include "qlikfiles/qvdgen.h"

#include <random>

using namespace doctest;

namespace {

using Store = StoreTest;

const Cell N;   // null

}   // namespace

TEST_F(Store, OneFieldOfThreeSymbolsDecodesAndANewTextBecomesAFourthSymbol)
{
    RowStore &d = load({"A"}, {{"a"}, {"b"}, {"c"}, {"a"}, {"b"}});
    const QvdField &f = d.Field(0);
    EXPECT_EQ(doc.Qvd().Fields[0].Bias, 0);
    EXPECT_EQ(cells(d), (Rows{{"a"}, {"b"}, {"c"}, {"a"}, {"b"}}));
    EXPECT_EQ(f.Values.Count(), 3);
    d.SetCellValue(1, 0, "d");
    EXPECT_EQ(f.Values.Count(), 4);
    EXPECT_EQ(cells(d), (Rows{{"a"}, {"d"}, {"c"}, {"a"}, {"b"}}));
    EXPECT_FALSE(d.IsRowPacked(1));
    for (int64_t r : {0, 2, 3, 4})
        EXPECT_TRUE(d.IsRowPacked(r)) << r;
    EXPECT_EQ(f.Values.UseCount(1), 1);
    EXPECT_EQ(f.Values.UseCount(3), 1);
    EXPECT_EQ(f.NumberOfUnusedValues, 0);
    expectCountsConsistent();
}

// Packed rows keep decoding with the bias they were written with, whatever
// the field's Bias becomes; the Bias for writing follows the nulls.
TEST_F(Store, PackedRowsKeepTheirBiasAfterEditsAndTheTableWritesBack)
{
    RowStore &d = load({"A", "B"}, {{"a", "x"}, {"b", "y"}, {"c", "z"}, {"d", "x"}});
    ASSERT_EQ(doc.Qvd().Fields[0].Bias, 0);
    d.InsertRow(2);
    d.SetCellValue(2, 0, "e");                // row 2 holds a null in B now
    EXPECT_EQ(doc.Qvd().Fields[1].Bias, 0);   // B untouched by the edit of A
    d.SetCellValue(0, 1, "");
    EXPECT_EQ(doc.Qvd().Fields[1].Bias, -2);
    d.SetCellValue(0, 1, "w");
    const Rows want{{"a", "w"}, {"b", "y"}, {"e", N}, {"c", "z"}, {"d", "x"}};
    EXPECT_EQ(cells(d), want);
    expectCountsConsistent();
    EXPECT_EQ(d.WriteBias(0), 0);
    EXPECT_EQ(d.WriteBias(1), -2);

    // written through the row source and read back
    QvdFile out;
    const std::string path = dir / "back.qvd";
    out.SetFileName(path);
    out.SetNumberOfFields(2);
    for (int32_t j = 0; j < 2; ++j) {
        out.Fields[size_t(j)].FieldName = d.Field(j).FieldName;
        out.Fields[size_t(j)].Bias = d.WriteBias(j);
        for (int32_t i = 0; i < d.Field(j).Values.Count(); ++i)
            out.Fields[size_t(j)].Values.AddStringToArray(d.Field(j).Values.TextOf(i));
    }
    out.WriteFile(d.RowCount(), d.RowSource(), {}, false);
    TableDocument back;
    ASSERT_TRUE(back.LoadData(path));
    EXPECT_EQ(cells(back.Rows()), want);
}

// The other way round: a field written with nulls (Bias -2) whose nulls are
// all filled is written with Bias 0, and its packed rows still decode as read.
TEST_F(Store, FillingEveryNullKeepsThePackedRowsOfABiasedField)
{
    RowStore &d = load({"A", "B"}, {{"x", "p"}, {N, "q"}, {"y", "r"}, {N, "s"}});
    ASSERT_EQ(doc.Qvd().Fields[0].Bias, -2);
    d.SetCellValue(1, 0, "z");
    d.SetCellValue(3, 0, "x");
    EXPECT_EQ(doc.Qvd().Fields[0].Bias, 0);
    EXPECT_EQ(d.WriteBias(0), 0);
    EXPECT_TRUE(d.IsRowPacked(0));
    EXPECT_TRUE(d.IsRowPacked(2));
    EXPECT_EQ(cells(d), (Rows{{"x", "p"}, {"z", "q"}, {"y", "r"}, {"x", "s"}}));
    expectCountsConsistent();
}

TEST_F(Store, ACellPastTheLastRowGrowsTheStoreByANullRow)
{
    RowStore &d = load({"A"}, {{"a"}, {"b"}});
    const int32_t nulls = d.Field(0).NumberOfNulls;
    EXPECT_EQ(d.GetCellValue(2, 0), "");
    EXPECT_EQ(d.RowCount(), 3);
    EXPECT_EQ(d.Field(0).NumberOfNulls, nulls + 1);
    // the const reader never grows
    EXPECT_EQ(d.CellText(10, 0), "");
    EXPECT_EQ(d.RowCount(), 3);
    expectCountsConsistent();
}

TEST_F(Store, TypingTheShownTextChangesNoCountButUnpacksTheRow)
{
    RowStore &d = load({"A"}, {{"a"}, {"b"}, {"a"}});
    const Counts before = counts(d);
    d.SetCellValue(0, 0, "a");
    EXPECT_EQ(counts(d), before);
    EXPECT_FALSE(d.IsRowPacked(0));
    EXPECT_EQ(d.CellText(0, 0), "a");
}

TEST_F(Store, EmptyingACellCountsItsNullAndFreesItsSymbol)
{
    RowStore &d = load({"A"}, {{"a"}, {"b"}, {"a"}});
    const QvdField &f = d.Field(0);
    d.SetCellValue(1, 0, "");
    EXPECT_EQ(f.Values.UseCount(1), 0);
    EXPECT_EQ(f.NumberOfUnusedValues, 1);
    EXPECT_EQ(f.NumberOfNulls, 1);
    const Counts before = counts(d);
    d.SetCellValue(1, 0, "");   // already null
    EXPECT_EQ(counts(d), before);
    d.SetCellValue(0, 0, "");
    EXPECT_EQ(f.Values.UseCount(0), 1);
    EXPECT_EQ(f.NumberOfUnusedValues, 1);
    EXPECT_EQ(f.NumberOfNulls, 2);
    expectCountsConsistent();
}

struct KindCase {
    const char *value;
    bool isDate, integer, dateTimeInt, double_, text;
    uint8_t fieldType;
};

class FirstValue : public Store, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FirstValue, GivesAColumnThatNeverHeldOneItsKind)
{
    const KindCase &k = GetParam();
    RowStore &d = doc.Rows();   // the new table: F1 .. F4, nine null rows
    d.SetCellValue(3, 1, k.value);
    const QvdField &f = d.Field(1);
    EXPECT_EQ(f.IsDate, k.isDate);
    EXPECT_EQ(f.Has32bitInteger, k.integer);
    EXPECT_EQ(f.Has32BitIntegerPlusDate && f.Has32BitIntegerPlusString, k.dateTimeInt);
    EXPECT_EQ(f.HasDouble, k.double_);
    EXPECT_EQ(f.HasUTF8String, k.text);
    EXPECT_EQ(f.FFieldType, k.fieldType);
    EXPECT_EQ(d.CellText(3, 1), k.value);
    EXPECT_EQ(f.NumberOfNulls, 8);
    EXPECT_EQ(f.Values.UseCount(0), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstValue,
                         ::testing::Values(KindCase{"12", false, true, false, false, false, 1},
                                           KindCase{"2020-01-31", true, false, true, false, false, 6},
                                           KindCase{"2020-01-31 10:20:30.000", true, false, false, true, false, 2},
                                           KindCase{"1.5", false, false, false, true, false, 2},
                                           KindCase{"abc", false, false, false, false, true, 0}));

// A text that is not the number the field holds fails and changes nothing.
TEST_F(Store, AFailedEditChangesNeitherCellNorCountsNorKind)
{
    RowStore &d = doc.Rows();
    d.SetCellValue(0, 0, "12");
    d.SetCellValue(1, 0, "13");
    const Counts before = counts(d);
    const Rows cellsBefore = cells(d);
    const QvdField &f = d.Field(0);
    const int32_t symbols = f.Values.Count();
    for (int64_t row : {0, 2}) {   // over a value, and over a null
        EXPECT_THROW(d.SetCellValue(row, 0, "abc"), std::runtime_error);
        EXPECT_EQ(counts(d), before);
        EXPECT_EQ(cells(d), cellsBefore);
        EXPECT_EQ(f.Values.Count(), symbols);
        EXPECT_TRUE(f.Has32bitInteger);
        EXPECT_FALSE(f.HasUTF8String);
    }
    d.SetCellValue(2, 0, "14");
    expectCountsConsistent();
}

TEST_F(Store, InsertedColumnReadsNullAndTakesAFreeName)
{
    RowStore &d = load({"A", "B"}, {{"a", "x"}, {"b", "y"}, {"c", N}});
    d.InsertCol(1);
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "F3", "B"}));
    EXPECT_EQ(cells(d), (Rows{{"a", N, "x"}, {"b", N, "y"}, {"c", N, N}}));
    EXPECT_EQ(d.Field(1).NumberOfNulls, 3);
    expectCountsConsistent();
    d.SetCellValue(1, 1, "new");
    EXPECT_EQ(cells(d), (Rows{{"a", N, "x"}, {"b", "new", "y"}, {"c", N, N}}));

    // "F" and the column count would repeat a name here
    TableDocument fresh;
    fresh.Qvd().Fields[3].FieldName = "F5";
    fresh.Rows().InsertCol(4);
    EXPECT_EQ(names(fresh.Rows()), (std::vector<std::string>{"F1", "F2", "F3", "F5", "F6"}));
}

// Deleted columns keep their names, so after thousands are deleted the next
// free "F<n>" lies far up: found in one pass, not by trying each number
// against every name (which took minutes). Names that only look like one
// ("F05", "F+6", "F6x") are in nobody's way.
TEST_F(Store, InsertedColumnsFindTheirNamesPastThousandsOfDeletedOnes)
{
    TableDocument doc;
    RowStore &d = doc.Rows();
    doc.Qvd().Fields[1].FieldName = "F05";
    doc.Qvd().Fields[2].FieldName = "F+6";
    doc.Qvd().Fields[3].FieldName = "F6x";
    d.InsertCol(4);
    EXPECT_EQ(names(d), (std::vector<std::string>{"F1", "F05", "F+6", "F6x", "F5"}));
    while (d.FieldsCount() < 6000)
        d.InsertCol(d.FieldsCount());
    ASSERT_TRUE(d.DeleteCols(2, 5995));   // F1, F05 and the last three stay
    EXPECT_EQ(names(d), (std::vector<std::string>{"F1", "F05", "F5998", "F5999", "F6000"}));
    for (int i = 0; i < 300; ++i)
        d.InsertCol(1);
    EXPECT_EQ(d.FieldsCount(), 305);
    EXPECT_EQ(d.Field(300).FieldName, "F6001");   // the first one inserted
    EXPECT_EQ(d.Field(1).FieldName, "F6300");
    EXPECT_EQ(d.Field(0).FieldName, "F1");
}

TEST_F(Store, DeletingColumnsKeepsTheFieldsButNotTheirDisplay)
{
    RowStore &d = load({"A", "B", "C", "D", "E"}, {{"1", "2", "3", "4", "5"}});
    EXPECT_FALSE(d.DeleteCols(0, 5));
    EXPECT_EQ(d.FieldsCount(), 5);
    EXPECT_TRUE(d.DeleteCols(1, 2));
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "D", "E"}));
    EXPECT_EQ(doc.Qvd().NumberOfFields(), 5);
    std::vector<int32_t> row(3);
    d.ReadRows(0, 1, row.data());
    EXPECT_EQ(d.Field(1).Values.TextOf(row[1]), "4");
    EXPECT_FALSE(d.DeleteCols(0, 3));
    EXPECT_TRUE(d.DeleteCols(0, 2));
    EXPECT_FALSE(d.DeleteCols(0, 1));   // the last one stays
    EXPECT_EQ(names(d), (std::vector<std::string>{"E"}));
}

TEST_F(Store, InsertingRowsInThePackedMiddleKeepsEveryPackedRow)
{
    Rows rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back({std::to_string(i % 977), std::to_string(i)});
    RowStore &d = load({"A", "B"}, rows);
    Rows want = rows;
    for (int k = 0; k < 300; ++k) {
        const int64_t at = 5000 + k * 7;
        d.InsertRow(at);
        want.insert(want.begin() + at, {N, N});
    }
    d.InsertRow(d.RowCount());
    want.push_back({N, N});
    EXPECT_EQ(cells(d), want);
    EXPECT_EQ(d.Map().Size(), 10301);
    expectCountsConsistent();
}

TEST_F(Store, DeletingPastTheEndDeletesTheLastRowOnly)
{
    RowStore &d = load({"A"}, {{"a"}, {"b"}, {"c"}});
    d.DeleteRows(7, 5);
    EXPECT_EQ(cells(d), (Rows{{"a"}, {"b"}}));
    EXPECT_EQ(d.Field(0).Values.UseCount(2), 0);
    EXPECT_EQ(d.Field(0).NumberOfUnusedValues, 1);
    d.DeleteRows(0, 2);
    EXPECT_EQ(d.RowCount(), 0);
    d.DeleteRows(0, 1);   // an empty store: nothing
    EXPECT_EQ(d.RowCount(), 0);
    d.CountValues();   // and it counts nothing
    EXPECT_EQ(d.Field(0).NumberOfNulls, 0);
    EXPECT_EQ(d.Field(0).NumberOfUnusedValues, 3);
}

TEST_F(Store, WhileReadingDataEveryCellIsNullAndNothingGrows)
{
    RowStore &d = load({"A"}, {{"a"}});
    d.ReadingData = true;
    EXPECT_EQ(d.GetCellID(0, 0), RowStore::NullIndex);
    EXPECT_EQ(d.GetCellValue(5, 0), "");
    EXPECT_EQ(d.GetData(9), DataRecord{RowStore::NullIndex});
    EXPECT_EQ(d.RowCount(), 1);
    d.ReadingData = false;
    EXPECT_EQ(d.GetCellValue(0, 0), "a");
}

TEST_F(Store, MarksAreSetReadAndCleared)
{
    RowStore &d = load({"A", "B"}, {{"a", "x"}, {"b", N}, {"a", "y"}});
    d.SetCellValueMarked(0, 0, true);
    EXPECT_TRUE(d.Marked());
    EXPECT_TRUE(d.GetCellValueMarked(2, 0));   // the same symbol
    EXPECT_FALSE(d.GetCellValueMarked(1, 0));
    EXPECT_TRUE(d.GetRowMarked(2));
    EXPECT_FALSE(d.GetRowMarked(1));
    d.SetCellValueMarked(1, 1, true);   // null: no mark
    EXPECT_FALSE(d.GetCellValueMarked(1, 1));
    d.UnMarkAll();
    EXPECT_FALSE(d.Marked());
    EXPECT_FALSE(d.GetRowMarked(0));
}

TEST_F(Store, RowsInDisplayOrderAfterAMove)
{
    RowStore &d = load({"A", "B", "C"}, {{"a", "b", "c"}, {"d", N, "f"}});
    d.MoveColumn(0, 2);
    EXPECT_EQ(names(d), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(d.FieldOrder(), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(cells(d), (Rows{{"b", "c", "a"}, {N, "f", "d"}}));
    d.MoveColumn(2, 0);
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "B", "C"}));
    const DataRecord r = d.GetData(1);
    EXPECT_EQ(d.GetCellValueD(r, 0), "d");
    EXPECT_EQ(d.GetCellValueD(r, 1), "");
    EXPECT_EQ(d.GetCellValueD(r, 7), "");
    EXPECT_FALSE(d.SetFieldOrder({0, 0}));
    EXPECT_TRUE(d.SetFieldOrder({2}));
    EXPECT_EQ(cells(d), (Rows{{"c"}, {"f"}}));
}

TEST_F(Store, LengthsCountUtf16Units)
{
    RowStore &d = load({"Name"}, {{"\xC3\xA4\xC3\xB6\xF0\x9F\x98\x80"}, {"ab"}});
    EXPECT_EQ(d.Field(0).FieldMaxLength, 4);   // two letters and a surrogate pair
}

// One symbol of each kind, from the generator's stored symbol bytes.
TEST_F(Store, TypesAndDescriptionsOfEverySymbolKind)
{
    const std::string path = dir / "g.qvd";
    QvdFile q;
    q.SetFileName(path);
    QvdGenSpec spec;
    spec.Rows = 4;
    spec.Fields = 5;
    spec.Types = {1, 2, 4, 5, 6};
    spec.Distinct = {3};
    q.WriteFile(spec.Rows, QvdGenerate(q, spec));
    ASSERT_TRUE(doc.LoadData(path));
    RowStore &d = doc.Rows();
    const char *types[] = {"32 bit Integer", "Double", "String", "32 bit Integer+String", "Double+String"};
    const char *prefix[] = {"32 bit Integer: ", "Double: ", "String: ", "32 bit Integer+String: ", "Double+String: "};
    for (int32_t c = 0; c < 5; ++c) {
        EXPECT_EQ(d.GetDataType(0, c), types[c]);
        const std::string m = d.GetMetaData(0, c);
        EXPECT_EQ(m.rfind(prefix[c] + d.CellText(0, c), 0), 0u) << m;
    }
    EXPECT_NE(d.GetMetaData(0, 3).find(" / "), std::string::npos);
    const std::string dual = d.GetMetaData(0, 4);
    const std::string number = dual.substr(dual.find(" / ") + 3);
    EXPECT_EQ(number.size() - number.find('.'), 3u) << dual;   // two decimals
    d.SetCellValue(0, 0, "");
    EXPECT_EQ(d.GetMetaData(0, 0), "Null");
    EXPECT_EQ(d.GetDataType(0, 0), "Null");
}

// Random edits of every kind against a plain model of the shown table: cells
// set to empty, to the same text, to a new or known text, refused edits,
// rows inserted, deleted (also past the end) and cut or added by
// SetRowCount, columns inserted, deleted and moved.
// Seeds 0 and 1 start from a new table (columns that never held a value).
class RandomEdits : public Store, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomEdits, MatchAModelAndKeepTheCountsRight)
{
    Rows model;
    RowStore *store = &doc.Rows();
    if (GetParam() < 2) {
        model = Rows(9, std::vector<Cell>(4));
    } else {
        for (int i = 0; i < 3000; ++i)
            model.push_back(
                {std::to_string(i % 13), i % 5 ? Cell("v" + std::to_string(i % 40)) : N, "k" + std::to_string(i)});
        store = &load({"A", "B", "C"}, model);
    }
    RowStore &d = *store;
    std::mt19937 rng(GetParam());
    const std::vector<std::string> texts{"a", "b", "v1", "v2", "k7", "", "0", "12"};
    int refused = 0;
    for (int step = 0; step < 600; ++step) {
        const int op = int(rng() % 13);
        const int64_t rows = int64_t(model.size());
        const int32_t cols = d.FieldsCount();
        if (op < 5 && rows > 0) {
            // a row past the end now and then: the store grows to it
            const int64_t r = rng() % 20 ? int64_t(rng() % uint64_t(rows)) : rows + int64_t(rng() % 3);
            const int32_t c = int32_t(rng() % uint32_t(cols));
            // the shown text now and then, else one of the texts
            const Cell shown = r < rows ? model[size_t(r)][size_t(c)] : N;
            const std::string v = shown && rng() % 4 == 0 ? *shown : texts[rng() % texts.size()];
            const Rows cellsBefore = r >= rows ? Rows() : cells(d);
            try {
                d.SetCellValue(r, c, v);
                if (r >= rows)
                    model.resize(size_t(r + 1), std::vector<Cell>(size_t(cols)));
                model[size_t(r)][size_t(c)] = v.empty() ? N : Cell(v);
            } catch (const std::runtime_error &) {
                // a number column refuses a text: nothing changed but the rows it grew to
                ++refused;
                if (r >= rows)
                    model.resize(size_t(r + 1), std::vector<Cell>(size_t(cols)));
                else
                    ASSERT_EQ(cells(d), cellsBefore) << "step " << step;
            }
        } else if (op == 5) {
            const int64_t at = int64_t(rng() % uint64_t(rows + 1));
            d.InsertRow(at);
            model.insert(model.begin() + at, std::vector<Cell>(size_t(cols)));
        } else if (op == 6 && rows > 1) {
            const int64_t at = int64_t(rng() % uint64_t(rows));
            const int64_t n = std::min<int64_t>(1 + int64_t(rng() % 50), rows - at);
            d.DeleteRows(at, n);
            model.erase(model.begin() + at, model.begin() + at + n);
        } else if (op == 7 && cols < 8) {
            const int32_t at = int32_t(rng() % uint32_t(cols + 1));
            d.InsertCol(at);
            for (auto &r : model)
                r.insert(r.begin() + at, N);
        } else if (op == 8 && cols > 2) {
            const int32_t at = int32_t(rng() % uint32_t(cols));
            ASSERT_TRUE(d.DeleteCols(at, 1));
            for (auto &r : model)
                r.erase(r.begin() + at);
        } else if (op == 9) {
            const int32_t a = int32_t(rng() % uint32_t(cols)), b = int32_t(rng() % uint32_t(cols));
            d.MoveColumn(a, b);
            for (auto &r : model) {
                Cell c = r[size_t(a)];
                r.erase(r.begin() + a);
                r.insert(r.begin() + b, c);
            }
        } else if (op == 10 && rows > 0) {
            // past the end: the last row only
            d.DeleteRows(rows + int64_t(rng() % 5), 1 + int64_t(rng() % 5));
            model.pop_back();
        } else if (op == 11) {
            const int64_t n = std::max<int64_t>(0, rows + int64_t(rng() % 41) - 20);
            d.SetRowCount(n);
            model.resize(size_t(n), std::vector<Cell>(size_t(cols)));
        } else if (op == 12 && rows > 0) {
            // reading a cell past the end grows the store by null rows
            const int64_t r = rows + int64_t(rng() % 3);
            for (int32_t c = 0; c < cols; ++c)
                if (d.Field(c).Values.Count() > 0) {
                    EXPECT_EQ(d.GetCellValue(r, c), "");
                    model.resize(size_t(r + 1), std::vector<Cell>(size_t(cols)));
                    break;
                }
        }
        ASSERT_EQ(d.RowCount(), int64_t(model.size())) << "step " << step;
        if (step % 10 == 0 || step == 599) {
            ASSERT_EQ(cells(d), model) << "step " << step;
            expectCountsConsistent();
        }
    }
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Values(0u, 1u, 3u, 17u, 2024u));

TEST_F(Store, RowCountChangesKeepTheCountsAndReuseFreedRows)
{
    RowStore &d = load({"A"}, {{"a"}, {"b"}, {"a"}});
    d.SetRowCount(6);
    EXPECT_EQ(d.Field(0).NumberOfNulls, 3);
    EXPECT_EQ(d.GetCellValuesCount(5, 0), 3);   // a null cell: the field's nulls
    EXPECT_EQ(d.GetCellValuesCount(0, 0), 2);
    d.SetRowCount(1);
    EXPECT_EQ(cells(d), (Rows{{"a"}}));
    EXPECT_EQ(d.Field(0).NumberOfNulls, 0);
    EXPECT_EQ(d.Field(0).NumberOfUnusedValues, 1);
    expectCountsConsistent();

    d.SetCellValue(0, 0, "c");
    EXPECT_EQ(d.PoolSlots(), 1u);
    for (int i = 0; i < 50; ++i) {
        d.InsertRow(1);
        d.SetCellValue(1, 0, "v" + std::to_string(i));
        d.DeleteRows(1, 1);
    }
    EXPECT_EQ(d.PoolSlots(), 2u);   // a deleted row's slot serves the next edit
    EXPECT_EQ(cells(d), (Rows{{"c"}}));
    expectCountsConsistent();
}
