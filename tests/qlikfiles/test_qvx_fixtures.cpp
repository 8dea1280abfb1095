// Every QVX file of the fixtures folder reads with the values its expected CSV holds.
#include "test_qvx_helpers.h"

#include "common/fixtures.h"

#include <charconv>
#include <filesystem>

using namespace orvo;
using namespace qvxtest;

namespace {

// Fixture root from a build-time macro; each test below skips rather than fails when its files are
// absent, so a checkout without fixtures still passes.
const std::string kFixtures = ORVO_FIXTURES_DIR;

// Parses with std::from_chars, which ignores the locale, so "0.0625" gives 0.0625 under any
// locale; text that does not parse adds a non-fatal failure naming it and returns 0.
double toDouble(const std::string &s)
{
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    EXPECT_EQ(r.ec, std::errc()) << s;
    return d;
}

class QvxFixture : public PinnedLocale, public ::testing::WithParamInterface<std::string> {};

TEST_P(QvxFixture, ReadsTheValuesOfItsExpectedCsv)
{
    // A parameter such as "qvx_job_qlik" gives <root>/qvx/qvx_job_qlik.qvx and
    // <root>/expected/qvx_job_qlik.csv; a test needs both files.
    const std::string qvx = kFixtures + "/qvx/" + GetParam() + ".qvx";
    const std::string csv = kFixtures + "/expected/" + GetParam() + ".csv";
    if (!std::filesystem::exists(qvx) || !std::filesystem::exists(csv))
        GTEST_SKIP() << "fixture missing: " << qvx;
    // Row 0 of the expected CSV holds the field names, and each later row holds one record; an
    // empty Cell stands for a null value.
    const auto expected = orvotest::readExpectedCsv(csv);
    ASSERT_FALSE(expected.empty());

    QvxFile f;
    f.FileName = qvx;
    f.ReadHeader();
    ASSERT_EQ(size_t(f.NumberOfFields()), expected[0].size());
    for (size_t i = 0; i < expected[0].size(); ++i)
        EXPECT_EQ(f.Fields[i].FieldName, *expected[0][i]);

    RecordValues rec;
    // PrepareRecord comes before the first ReadRecord, which then fills rec once per record.
    f.PrepareRecord(rec);
    // Counting starts at 1 because expected row 0 is the header row.
    size_t row = 1;
    for (; f.ReadRecord(rec); ++row) {
        // Checked before expected[row] is indexed, so an extra record stops the test instead of
        // reading past the vector.
        ASSERT_LT(row, expected.size()) << "more records than expected";
        for (size_t i = 0; i < rec.size(); ++i) {
            const Cell &want = expected[row][i];
            const QvxField &fld = f.Fields[i];
            SCOPED_TRACE("record " + std::to_string(row) + ", field " + fld.FieldName);
            if (!want) {
                EXPECT_TRUE(rec[i].ValueIsNull);
                continue;
            }
            ASSERT_FALSE(rec[i].ValueIsNull);
            // Number fields are compared through fld.Number, the parsed value, so the display text
            // can round differently; that text is printed only when the check fails.
            if (fld.ValueKind == QvxValueKind::Number)
                EXPECT_EQ(fld.Number, toDouble(*want)) << "shown as " << rec[i].StrValue;
            else
                EXPECT_EQ(rec[i].StrValue, *want);
        }
    }
    // After the loop, row is the number of records read plus one, which equals expected.size()
    // only when every expected row was matched.
    EXPECT_EQ(row, expected.size()) << "fewer records than expected";
    // The record number also ends one past the last record read, so it equals the expected row
    // count.
    EXPECT_EQ(f.CurrentRecordNo(), int32_t(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(AllQvxFiles, QvxFixture,
                         ::testing::Values("qvx_BasicOrders_FixPointDec", "qvx_CurrencyExchangeRate_QV11",
                                           "qvx_DateTimeQlik", "qvx_ManyDataTypes_Qlik", "qvx_job_qlik",
                                           "qvx_qvx3_docexample"));

// The texts the editor shows for a few stored values of the fixtures.
TEST_F(PinnedLocale, FixtureValuesShowAsTheEditorShowsThem)
{
    const std::string dir = kFixtures + "/qvx/";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP();
    // readFileRows gives the records as the texts the editor displays, with no header row, so
    // dt[0] is the first record.
    const Rows dt = readFileRows(dir + "qvx_DateTimeQlik.qvx");
    ASSERT_GE(dt.size(), 2u);
    EXPECT_EQ(dt[0][0], Cell("1"));                         // REAL dual number
    EXPECT_EQ(dt[0][2], Cell("2006-01-30 01:30:00.000"));   // TIMESTAMP
    EXPECT_EQ(dt[0][3], Cell("0.0625"));                    // INTERVAL stays a number
    EXPECT_EQ(dt[1][3], Cell("0.104166666666667"));         // 15 significant digits
    const Rows bo = readFileRows(dir + "qvx_BasicOrders_FixPointDec.qvx");
    ASSERT_EQ(bo.size(), 4u);
    // The fixed-point decimal field shows its scaled value as "4.345456".
    EXPECT_EQ(bo[0], (std::vector<Cell>{"Printers", "220", "10000", "4.345456"}));
}

TEST(QvxFixtureHeader, KeepsTheHeaderValuesOfAQlikFile)
{
    const std::string path = kFixtures + "/qvx/qvx_DateTimeQlik.qvx";
    if (!std::filesystem::exists(path))
        GTEST_SKIP();
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    EXPECT_EQ(f.TableName, "fileName");
    EXPECT_TRUE(f.UsesSeparatorByte);
    EXPECT_EQ(f.MajorVersion, "1");
    ASSERT_EQ(f.NumberOfFields(), 5);
    EXPECT_EQ(f.Fields[2].FType, QvFieldAttrType::qvFAT_TIMESTAMP);
    EXPECT_EQ(f.Fields[3].FType, QvFieldAttrType::qvFAT_INTERVAL);
    EXPECT_EQ(f.Fields[3].Fmt, "h:mm t");
    EXPECT_EQ(f.Fields[0].Dec, ".");
    // The number format is read as the field declares it: "." as the decimal separator and 14
    // decimals.
    EXPECT_EQ(f.Fields[0].nDec, 14);
    EXPECT_NE(f.FileXmlHeader.find("<QvxTableHeader>"), std::string::npos);
}

}   // namespace
