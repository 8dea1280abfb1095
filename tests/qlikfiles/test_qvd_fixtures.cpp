// Real QVD files: every one reads as its expected CSV says, the damaged ones
// fail cleanly, and an unedited round trip keeps cells, names, number
// formats and symbol bytes.
#include "test_qvd_support.h"

#include <cstdlib>

using namespace qvdtest;

namespace {

// Collects the stem of each .qvd fixture that has a matching CSV under expected/, so a QVD without
// an expected CSV gets no test instance.
std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload makes a missing fixtures/qvd directory give an empty list instead of
    // throwing while the test instances are being made.
    for (const auto &e : fs::directory_iterator(fixturesDir() / "qvd", ec))
        if (e.path().extension() == ".qvd" &&
            fs::exists(fixturesDir() / "expected" / (e.path().stem().string() + ".csv")))
            names.push_back(e.path().stem().string());
    // Directory order is unspecified, so sorting keeps instance names and run order the same from
    // run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Each instance is one fixture, named by its stem without the .qvd extension.
class QvdFixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        pinSettings();
        // pinSettings runs first, then the whole suite skips when the fixtures directory is
        // absent.
        if (!fs::exists(fixturesDir() / "qvd"))
            GTEST_SKIP() << "no fixtures";
    }
    // Turns the stem parameter back into fixtures/qvd/<stem>.qvd.
    fs::path path() const { return fixturesDir() / "qvd" / (GetParam() + ".qvd"); }
};

TEST_P(QvdFixture, MatchesExpectedValues)
{
    Table t;
    ASSERT_NO_THROW(load(path(), t));
    // The CSV's first row holds the field names and each later row holds one record, so row r of
    // the table is CSV row r + 1.
    const auto csv = readCsv(fixturesDir() / "expected" / (GetParam() + ".csv"));
    ASSERT_FALSE(csv.empty());
    ASSERT_EQ(csv[0].size(), size_t(t.q.NumberOfFields()));
    for (int32_t j = 0; j < t.q.NumberOfFields(); ++j)
        EXPECT_EQ(t.q.Fields[size_t(j)].FieldName, csv[0][size_t(j)].text);
    // The CSV record count is its size minus the name row, and it must equal both the header's
    // NoOfRecords and the rows actually read.
    ASSERT_EQ(int64_t(csv.size()) - 1, t.q.NoOfRecords);
    ASSERT_EQ(t.rows.Rows(), t.q.NoOfRecords);
    // Caps the report at ten mismatched cells. The outer loop stops once ten are counted, though
    // the current row still finishes.
    int failures = 0;
    for (int64_t r = 0; r < t.rows.Rows() && failures < 10; ++r) {
        const CsvRow &want = csv[size_t(r) + 1];
        ASSERT_EQ(want.size(), size_t(t.q.NumberOfFields())) << "row " << r;
        for (int32_t j = 0; j < t.q.NumberOfFields(); ++j) {
            const QvdField &f = t.q.Fields[size_t(j)];
            const int32_t i = t.index(r, j);
            const Cell &c = want[size_t(j)];
            const std::string where = "row " + std::to_string(r) + " field " + f.FieldName;
            // An empty CSV cell and a negative index, meaning no symbol, must come together.
            // Either one on its own counts as one failure, and the cell is not compared further.
            if (c.null || i < 0) {
                EXPECT_TRUE(c.null && i < 0) << where << ": " << c.text << " vs index " << i;
                failures += !(c.null && i < 0);
                continue;
            }
            // The stored symbol decides how the CSV text is read. For kind 't' the texts are
            // compared, for 'i' the text is read with strtoll, and otherwise it is read with
            // strtod and compared exactly.
            const Stored s = storedValue(f, i);
            bool ok;
            if (s.kind == 't')
                ok = s.t == c.text;
            else if (s.kind == 'i')
                ok = std::strtoll(c.text.c_str(), nullptr, 10) == s.i;
            else
                ok = std::strtod(c.text.c_str(), nullptr) == s.d;
            EXPECT_TRUE(ok) << where << ": expected " << c.text;
            failures += !ok;
        }
    }
}

// Writes the loaded table unchanged to a new file, loads that file, and requires the same header
// values, number formats, symbol bytes and row indices.
TEST_P(QvdFixture, UneditedRoundTripKeepsEverything)
{
    Table t;
    load(path(), t);
    TempDir dir;
    const fs::path out = dir / "copy.qvd";
    // WriteFile writes to the name set here, so this redirects output into the temporary
    // directory.
    t.q.SetFileName(out.string());
    ASSERT_NO_THROW(t.q.WriteFile(t.rows.Rows(), rowsOf(t)));
    // Exactly one entry must remain in the directory, which is the copy itself.
    EXPECT_EQ(dir.count(), 1u) << "no temporary file is left behind";

    Table u;
    ASSERT_NO_THROW(load(out, u));
    ASSERT_EQ(u.q.NumberOfFields(), t.q.NumberOfFields());
    ASSERT_EQ(u.q.NoOfRecords, t.q.NoOfRecords);
    EXPECT_EQ(u.q.TableName, t.q.TableName);
    for (int32_t j = 0; j < t.q.NumberOfFields(); ++j) {
        const QvdField &a = t.q.Fields[size_t(j)], &b = u.q.Fields[size_t(j)];
        EXPECT_EQ(b.FieldName, a.FieldName);
        EXPECT_EQ(b.FTypeName, a.FTypeName);
        EXPECT_EQ(b.nDec, a.nDec);
        EXPECT_EQ(b.UseThou, a.UseThou);
        EXPECT_EQ(b.Fmt, a.Fmt);
        EXPECT_EQ(b.Dec, a.Dec);
        EXPECT_EQ(b.Thou, a.Thou);
        EXPECT_EQ(b.Tags, a.Tags);
        EXPECT_EQ(b.Comment, a.Comment);
        EXPECT_EQ(b.IsDate, a.IsDate);
        // Compares the whole byte form of each field's symbol table, not only the decoded values.
        EXPECT_TRUE(symbolBytes(b) == symbolBytes(a)) << "symbol bytes of " << a.FieldName;
    }
    // ASSERT stops at the first differing index, so one bad row does not produce thousands of
    // failures.
    for (int64_t r = 0; r < t.rows.Rows(); ++r)
        for (int32_t j = 0; j < t.q.NumberOfFields(); ++j)
            ASSERT_EQ(u.index(r, j), t.index(r, j)) << "row " << r << " field " << j;
}

// A read keeps no copy of the symbol tables: the symbols make the file's
// bytes again, table for table, and an edit starts from those bytes.
TEST_P(QvdFixture, SymbolsMakeTheFileBytesAgain)
{
    Table t;
    ASSERT_NO_THROW(load(path(), t));
    // The raw file is read whole so each field's table can be cut from it at DataStart() + Offset
    // with FieldLength bytes.
    std::ifstream in(path(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (QvdField &f : t.q.Fields) {
        // Fields without symbols have no table to rebuild.
        if (f.SymbolCount() == 0)
            continue;
        // After a load the flag must be set, which shows that the bytes are not kept and
        // symbolBytes has to rebuild them from Values.
        EXPECT_TRUE(f.SymbolBytesDropped) << f.FieldName;
        // Checks the bounds before substr, so a bad Offset or FieldLength fails here instead of
        // throwing out of substr.
        ASSERT_LE(t.q.DataStart() + f.Offset + f.FieldLength, int64_t(file.size())) << f.FieldName;
        const std::string want = file.substr(size_t(t.q.DataStart() + f.Offset), size_t(f.FieldLength));
        const CArray made = symbolBytes(f);
        EXPECT_EQ(std::string(made.begin(), made.end()), want) << f.FieldName;
        // Samples about fifty symbols spread over the table. With 1000 symbols the step is 20 (0,
        // 20, …, 980); with fewer than 50 the step is 1, so every symbol is checked. Each symbol's
        // size must match the size parsed at the position Values.RecordId gives in the rebuilt
        // bytes.
        for (int32_t i = 0; i < f.SymbolCount(); i += std::max(1, f.SymbolCount() / 50))
            ASSERT_EQ(QvdSymbolBytesSize(f, i), qvdsym::SymbolSize(made, size_t(f.Values.RecordId(i))))
                << f.FieldName << " symbol " << i;
        // Asking for the bytes through QvdSymbolBytes clears the flag, and the bytes it returns
        // must equal the file's bytes.
        const CArray &bytes = QvdSymbolBytes(f);
        EXPECT_FALSE(f.SymbolBytesDropped);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want) << f.FieldName;
    }
}

// Test names may hold only letters, digits and underscores, so every other character of the stem
// becomes an underscore. For example, "a-b.c" becomes "a_b_c".
INSTANTIATE_TEST_SUITE_P(Files, QvdFixture, ::testing::ValuesIn(fixtureNames()), [](const auto &info) {
    std::string n = info.param;
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});
// Without fixtures, fixtureNames is empty. This keeps an empty instantiation from being reported
// as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QvdFixture);

TEST(QvdFixtureDamaged, FailWithAClearMessage)
{
    if (!fs::exists(fixturesDir() / "qvd"))
        GTEST_SKIP() << "no fixtures";
    // Each damaged file must throw a runtime_error whose text has the header-line prefix. A load
    // that returns is a failure, and any other exception type escapes and fails the test.
    for (const char *name : {"pyqvd_damaged_old.qvd", "qvd4js_damaged.qvd"}) {
        Table t;
        try {
            load(fixturesDir() / "qvd" / name, t);
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("Malformed QVD header (line "), std::string::npos) << e.what();
        }
    }
}

TEST(QvdFixtureShown, DatesAndNumbersAsTheGridShowsThem)
{
    pinSettings();
    if (!fs::exists(fixturesDir() / "qvd"))
        GTEST_SKIP() << "no fixtures";
    Table t;
    load(fixturesDir() / "qvd" / "ae_Orders.qvd", t);
    // OrderDate is a DATE field of integers: shown as a date
    EXPECT_EQ(t.shown(0, 1), "2012-10-01 00:00:00.000");
    // The shown date text, the date flag, the 32-bit-integer-plus-date flag and the value type are
    // checked together on the same field.
    EXPECT_TRUE(t.q.Fields[1].IsDate);
    EXPECT_TRUE(t.q.Fields[1].Has32BitIntegerPlusDate);
    EXPECT_EQ(t.q.Fields[1].ValFieldType, ValueType::dftDate);
    // 24.150000000000002 with at most 15 significant digits
    EXPECT_EQ(t.shown(1, 5), "24.15");

    // a column that is entirely null: 0 symbols, width 2, Bias -2
    Table n;
    load(fixturesDir() / "qvd" / "sbentley_test_qvd_null.qvd", n);
    // Index -1 for every row means the null column decodes as no symbol everywhere.
    for (int64_t r = 0; r < n.rows.Rows(); ++r)
        EXPECT_EQ(n.index(r, 3), -1);

    // every field has one symbol except YEAR: width-0 fields decode as symbol 0
    Table w;
    load(fixturesDir() / "qvd" / "bi2_random_1row.qvd", w);
    EXPECT_EQ(w.shown(0, 0), "50");
    EXPECT_EQ(w.shown(0, 3), "2004");
}

TEST(QvdFixturePartial, FirstRowsOnly)
{
    if (!fs::exists(fixturesDir() / "qvd"))
        GTEST_SKIP() << "no fixtures";
    Table all, part;
    load(fixturesDir() / "qvd" / "oem_Facts.qvd", all);
    // Reads the file in the three steps header, symbol tables, then records, with only the first
    // 1000 records read.
    part.q.SetFileName((fixturesDir() / "qvd" / "oem_Facts.qvd").string());
    part.q.ReadHeader();
    part.q.ReadSymbolTables();
    part.rows = part.q.ReadRecords(1000);
    ASSERT_EQ(part.rows.Rows(), 1000);
    // CurrentRecordNo counts the records read so far, so it stands at 1000 after this call.
    EXPECT_EQ(part.q.CurrentRecordNo(), 1000);
    // The first 1000 rows read alone must match the first 1000 rows of the full load index for
    // index.
    for (int64_t r = 0; r < 1000; ++r)
        for (int32_t j = 0; j < part.q.NumberOfFields(); ++j)
            ASSERT_EQ(part.index(r, j), all.index(r, j));
    // more than the file holds reads what there is
    Table more;
    more.q.SetFileName((fixturesDir() / "qvd" / "ae_GeoData.qvd").string());
    more.q.ReadHeader();
    more.q.ReadSymbolTables();
    // Asking for 1000 records from a file that holds 85 returns 85 rows instead of failing.
    EXPECT_EQ(more.q.ReadRecords(1000).Rows(), 85);
}

}   // namespace
