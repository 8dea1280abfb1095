// Every value keeps its kind, number and text through QVX and QVD loads and
// saves: the bytes each cell's symbol has are compared, not the shown texts.
#include "support.h"
#include "tableexport/tableexport.h"
#include "toolkit/text.h"

#include "../qlikfiles/test_qvx_helpers.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvxfile.h"

#include <charconv>
#include <cmath>

using namespace exporttest;
using qvxtest::bytes;
using qvxtest::cstr;
using qvxtest::le;
using qvxtest::Spec;

namespace {

std::string sym1(int32_t v)
{
    return bytes({1}) + le<int32_t>(v);
}
std::string sym2(double v)
{
    return bytes({2}) + le<double>(v);
}
std::string sym4(const std::string &t)
{
    return bytes({4}) + cstr(t);
}
std::string sym5(int32_t v, const std::string &t)
{
    return bytes({5}) + le<int32_t>(v) + cstr(t);
}
std::string sym6(double v, const std::string &t)
{
    return bytes({6}) + le<double>(v) + cstr(t);
}

Spec field(const char *name, const char *type, const char *extent, int width, const char *format = "UNKNOWN")
{
    Spec s;
    s.name = name;
    s.type = type;
    s.extent = extent;
    s.byteWidth = width;
    s.format = format;
    return s;
}

// Loads, saves as QVD and as QVX, and loads each back: every cell's symbol
// stays the same bytes, and the field names and number formats stay.
void expectLosslessSaves(TableDocument &doc, const std::vector<std::vector<std::string>> &want)
{
    ASSERT_EQ(symbols(doc), want);
    TempDir dir;
    for (const char *ext : {"qvd", "qvx"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir / (std::string("out.") + ext);
        SaveToFile(doc, out);
        TableDocument back;
        ASSERT_TRUE(back.LoadData(out));
        EXPECT_EQ(names(back), names(doc));
        EXPECT_EQ(symbols(back), want);
        EXPECT_EQ(cells(back), cells(doc));
        for (int32_t c = 0; c < doc.Rows().FieldsCount(); ++c) {
            EXPECT_EQ(QvdFormatTypeName(back.Rows().Field(c)), QvdFormatTypeName(doc.Rows().Field(c)));
            EXPECT_EQ(back.Rows().Field(c).IsDate, doc.Rows().Field(c).IsDate);
        }
    }
}

class QvxKinds : public qvxtest::PinnedLocale {};

// An integer, a double that 15 digits do not show, an empty text and a date:
// each stays what it is.
TEST_F(QvxKinds, OneRecordKeepsEveryKindNumberAndText)
{
    TempDir dir;
    const std::vector<Spec> fields = {
        field("I", "QVX_SIGNED_INTEGER", "QVX_FIX", 4), field("D", "QVX_IEEE_REAL", "QVX_FIX", 8),
        field("T", "QVX_TEXT", "QVX_COUNTED", 2), field("Day", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0, "DATE")};
    const std::string path = dir / "one.qvx";
    writeFile(path, qvxtest::headerXml(fields, true) + '\0' + "\x1E" + le<int32_t>(5) + le<double>(0.1 + 0.2) +
                        le<uint16_t>(0) + bytes({2}) + le<double>(367.0) + "\x1C");
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    EXPECT_EQ(cells(doc), (Rows{{Cell("5"), Cell("0.3"), Cell(""), Cell("1901-01-01 00:00:00.000")}}));
    EXPECT_EQ(doc.Rows().Field(3).FTypeName, "DATE");
    expectLosslessSaves(doc, {{sym1(5), sym2(0.1 + 0.2), sym4(""), sym2(367.0)}});

    // the saved QVX declares each field's number format
    SaveToFile(doc, dir / "again.qvx");
    QvxFile x;
    x.FileName = dir / "again.qvx";
    x.ReadHeader();
    EXPECT_EQ(x.Fields[3].FType, QvFieldAttrType::qvFAT_DATE);
    EXPECT_FALSE(x.Fields[3].BigEndian);
}

struct KindCase {
    const char *name;
    Spec field;
    std::string value;    // the bytes of the value in the record
    std::string symbol;   // what it becomes
    const char *shown;
};

std::ostream &operator<<(std::ostream &os, const KindCase &c)
{
    return os << c.name;
}

const Spec kDual = field("V", "QVX_QV_DUAL", "QVX_QV_SPECIAL", 0);
const Spec kText = field("V", "QVX_TEXT", "QVX_COUNTED", 2);

std::vector<KindCase> kindCases()
{
    return {
        {"IntegerAndText", kDual, bytes({5}) + le<int32_t>(7) + cstr("seven"), sym5(7, "seven"), "seven"},
        {"DoubleAndText", kDual, bytes({6}) + le<double>(12.5) + cstr("12,50"), sym6(12.5, "12,50"), "12,50"},
        {"DualInteger", kDual, bytes({1}) + le<int32_t>(-42), sym1(-42), "-42"},
        {"SeventeenDigits", kDual, bytes({2}) + le<double>(2.0 / 3.0), sym2(2.0 / 3.0), "0.666666666666667"},
        {"NotANumber", kDual, bytes({2}) + le<double>(std::nan("")), sym2(std::nan("")), "NAN"},
        {"WideInteger", field("V", "QVX_SIGNED_INTEGER", "QVX_FIX", 8), le<int64_t>(-5000000000LL), sym2(-5e9),
         "-5000000000"},
        // a double cannot hold every digit: the exact decimal is its text
        {"HugeUnsigned", field("V", "QVX_UNSIGNED_INTEGER", "QVX_FIX", 8), le<uint64_t>(~0ull),
         sym6(18446744073709551615.0, "18446744073709551615"), "18446744073709551615"},
        {"ScaledInteger", withDecimals(field("V", "QVX_SIGNED_INTEGER", "QVX_FIX", 4), 2), le<int32_t>(-5), sym2(-0.05),
         "-0.05"},
        {"ScaledToWhole", withDecimals(field("V", "QVX_UNSIGNED_INTEGER", "QVX_FIX", 4), -2), le<uint32_t>(1234),
         sym1(123400), "123400"},
        {"PackedDecimal", withDecimals(field("V", "QVX_PACKED_BCD", "QVX_FIX", 3), 2), bytes({0x12, 0x34, 0x5D}),
         sym2(-123.45), "-123.45"},
        {"LongPackedDecimal", field("V", "QVX_PACKED_BCD", "QVX_FIX", 10),
         bytes({0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90}),
         sym6(12345678901234567890.0, "12345678901234567890"), "12345678901234567890"},
        {"Float", field("V", "QVX_IEEE_REAL", "QVX_FIX", 4), le<float>(0.1f), sym2(double(0.1f)), "0.100000001490116"},
        {"EmptyText", kText, le<uint16_t>(0), sym4(""), ""},
        // read as UTF-8: a malformed sequence is a U+FFFD
        {"MalformedUtf8", kText, le<uint16_t>(6) + "caf\xC3\xA9\x80", sym4("caf\xC3\xA9\xEF\xBF\xBD"),
         "caf\xC3\xA9\xEF\xBF\xBD"},
        {"CodePage1252", withCodePage(kText, 1252),
         le<uint16_t>(5) + "Gr\xFC\xDF"
                           "e",
         sym4("Gr\xC3\xBC\xC3\x9F"
              "e"),
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"Utf16", withCodePage(kText, 1200), le<uint16_t>(4) + bytes({'H', 0, 0xE9, 0}), sym4("H\xC3\xA9"),
         "H\xC3\xA9"},
        {"Blob", field("V", "QVX_BLOB", "QVX_FIX", 2), bytes({0x00, 0xAB}), sym4("00AB"), "00AB"},
    };
}

class QvxKind : public qvxtest::PinnedLocale, public ::testing::WithParamInterface<KindCase> {};

TEST_P(QvxKind, BecomesTheSymbolOfItsKindAndStaysIt)
{
    const KindCase &c = GetParam();
    TempDir dir;
    const std::string path = dir / "k.qvx";
    // the value twice, then a null: one symbol for equal values
    writeFile(path, qvxtest::headerXml({c.field}, false) + '\0' + c.value + c.value);
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    ASSERT_EQ(doc.Rows().RowCount(), 2);
    EXPECT_EQ(doc.Rows().Field(0).Values.Count(), 1);
    EXPECT_EQ(doc.Rows().CellText(0, 0), c.shown);
    expectLosslessSaves(doc, {{c.symbol}, {c.symbol}});
}

INSTANTIATE_TEST_SUITE_P(Values, QvxKind, ::testing::ValuesIn(kindCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Values that look alike but are not the same value stay apart.
TEST_F(QvxKinds, EqualTextsOfDifferentValuesAreDifferentSymbols)
{
    TempDir dir;
    const std::string path = dir / "alike.qvx";
    const std::string record = bytes({1}) + le<int32_t>(1);
    writeFile(path, qvxtest::headerXml({kDual}, false) + '\0' + record + sym4("1") + sym2(0.3) + sym2(0.1 + 0.2) +
                        sym2(0.3) + record + bytes({0}));
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    EXPECT_EQ(doc.Rows().Field(0).Values.Count(), 4);
    EXPECT_EQ(cells(doc),
              (Rows{{Cell("1")}, {Cell("1")}, {Cell("0.3")}, {Cell("0.3")}, {Cell("0.3")}, {Cell("1")}, {Cell()}}));
    expectLosslessSaves(doc, {{sym1(1)}, {sym4("1")}, {sym2(0.3)}, {sym2(0.1 + 0.2)}, {sym2(0.3)}, {sym1(1)}, {""}});
}

// A number of the expected CSV, the shortest text that reads back as it.
double csvNumber(const std::string &s)
{
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
    return d;
}

double numberOf(const std::string &sym)
{
    if (sym[0] == 1 || sym[0] == 5) {
        int32_t v;
        std::memcpy(&v, sym.data() + 1, 4);
        return v;
    }
    double d;
    std::memcpy(&d, sym.data() + 1, 8);
    return d;
}

// Every QVX fixture: the table's symbols are the file's values, bit for bit
// (against the file read directly and against the expected CSV), and so are
// those of the QVD and QVX saved from it.
TEST(QvxFixtureFidelity, SymbolsHoldTheNumbersAndTextsOfTheFile)
{
    std::error_code ec;
    int files = 0;
    for (const auto &e : fs::directory_iterator(fixturesDir() / "qvx", ec)) {
        SCOPED_TRACE(e.path().filename().string());
        ++files;
        QvxFile x;
        x.FileName = e.path().string();
        x.ReadHeader();
        std::vector<std::vector<std::string>> direct;
        while (x.ReadRecord()) {
            direct.emplace_back();
            for (const QvxField &f : x.Fields)
                direct.back().push_back(f.Symbol);
        }
        const auto csv = orvotest::readExpectedCsv(fixturesDir() / "expected" / (e.path().stem().string() + ".csv"));
        ASSERT_EQ(csv.size(), direct.size() + 1);
        for (size_t r = 0; r < direct.size(); ++r)
            for (size_t c = 0; c < direct[r].size(); ++c) {
                const std::string &sym = direct[r][c];
                const orvotest::CsvCell &want = csv[r + 1][c];
                ASSERT_EQ(sym.empty(), !want) << "row " << r << " field " << c;
                if (sym.empty())
                    continue;
                if (qvdsym::HasText(uint8_t(sym[0])))
                    EXPECT_EQ(sym.substr(1 + qvdsym::FixedBytes(uint8_t(sym[0])), std::string::npos),
                              *want + std::string(1, '\0'));
                else
                    EXPECT_EQ(numberOf(sym), csvNumber(*want)) << "row " << r << " field " << c;
            }
        TableDocument doc;
        ASSERT_TRUE(doc.LoadData(e.path().string()));
        expectLosslessSaves(doc, direct);
    }
    if (files == 0)
        GTEST_SKIP() << "no fixtures";
}

// A QVD text holding malformed UTF-8 comes back byte for byte from a QVX.
TEST(TextBytes, MalformedUtf8ThroughQvdAndQvx)
{
    TempDir dir;
    TableDocument doc;
    setTable(doc, {"N\x97me"}, {{Cell("Ph\x97lipsburg")}, {Cell("caf\xC3\xA9\x80")}, {Cell("ok")}}, "T\xFF");
    const std::string qvd = dir / "bad.qvd";
    SaveToFile(doc, qvd);
    TableDocument loaded;
    ASSERT_TRUE(loaded.LoadData(qvd));
    const auto want = symbols(loaded);
    EXPECT_EQ(want[0][0], sym4("Ph\x97lipsburg"));
    EXPECT_EQ(want[1][0], sym4("caf\xC3\xA9\x80"));
    // a QVD keeps the bytes as they are
    SaveToFile(loaded, dir / "again.qvd");
    TableDocument again;
    ASSERT_TRUE(again.LoadData(dir / "again.qvd"));
    EXPECT_EQ(symbols(again), want);
    EXPECT_EQ(names(again), std::vector<std::string>{"N\x97me"});
    SaveToFile(loaded, dir / "bad.qvx");
    // a QVX is read as UTF-8: each malformed sequence comes back as U+FFFD
    TableDocument back;
    ASSERT_TRUE(back.LoadData(dir / "bad.qvx"));
    EXPECT_EQ(back.TableName, "T\xEF\xBF\xBD");
    EXPECT_EQ(names(back), std::vector<std::string>{"N\xEF\xBF\xBDme"});
    EXPECT_EQ(symbols(back)[0][0], sym4("Ph\xEF\xBF\xBDlipsburg"));
}

}   // namespace

namespace {

// What the grid shows is what the file holds: a typed number whose text is
// not the number's own text is a dual keeping the typed text; equal typed
// values are one symbol.
TEST(TypedValues, KeepTheirTextThroughSaves)
{
    SetFormatSettings(DefaultFormatSettings());
    TableDocument doc;   // four empty fields, nine null rows
    RowStore &d = doc.Rows();
    const std::vector<std::vector<const char *>> typed = {{"01234", "1234", "+1234", "01234"},
                                                          {"1.5", "1.5", "1.50", "2"}};
    for (size_t c = 0; c < typed.size(); ++c)
        for (size_t r = 0; r < typed[c].size(); ++r)
            d.SetCellValue(int64_t(r), int32_t(c), typed[c][r]);
    EXPECT_EQ(d.Field(0).Values.Count(), 3);
    EXPECT_EQ(d.Field(1).Values.Count(), 3);
    std::vector<std::vector<std::string>> want(9, std::vector<std::string>(4));
    const std::vector<std::vector<std::string>> kinds = {
        {sym5(1234, "01234"), sym1(1234), sym5(1234, "+1234"), sym5(1234, "01234")},
        {sym2(1.5), sym2(1.5), sym6(1.5, "1.50"), sym2(2)}};
    for (size_t c = 0; c < kinds.size(); ++c)
        for (size_t r = 0; r < kinds[c].size(); ++r) {
            want[r][c] = kinds[c][r];
            EXPECT_EQ(d.CellText(int64_t(r), int32_t(c)), typed[c][r]);
        }
    expectLosslessSaves(doc, want);
}

}   // namespace

namespace {

// A QVX header has no tags: a field that is a date by its "$timestamp" tag
// alone (its format UNKNOWN, as some writers leave it) still shows its
// numbers as dates after a trip through QVX.
TEST(TaggedDates, StayDatesThroughQvx)
{
    SetFormatSettings(DefaultFormatSettings());
    TempDir dir;
    TableDocument made;   // four empty fields, nine null rows
    made.Rows().SetCellValue(0, 0, "43831.5");
    const std::string plain = dir / "plain.qvd";
    SaveToFile(made, plain);

    // the first field's format made UNKNOWN and its tags a timestamp's
    std::string file = readFile(plain);
    const size_t header = file.find("<QvdFieldHeader>");
    const size_t type = file.find("<Type>", header), typeEnd = file.find("</Type>", type);
    ASSERT_NE(typeEnd, std::string::npos);
    file.replace(type, typeEnd - type, "<Type>UNKNOWN");
    const size_t fieldEnd = file.find("</QvdFieldHeader>", header);
    const size_t tags = file.find("<Tags", header);
    ASSERT_LT(tags, fieldEnd);
    const size_t tagsEnd = file.find("</Tags>", tags);
    const size_t tagsClose =
        tagsEnd == std::string::npos || tagsEnd > fieldEnd ? file.find("/>", tags) + 2 : tagsEnd + 7;
    file.replace(tags, tagsClose - tags, "<Tags><String>$numeric</String><String>$timestamp</String></Tags>");
    const std::string tagged = dir / "tagged.qvd";
    writeFile(tagged, file);

    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(tagged));
    ASSERT_TRUE(doc.Rows().Field(0).IsDate);
    const std::string shown = doc.Rows().CellText(0, 0);
    EXPECT_EQ(shown.substr(0, 10), "2020-01-01");
    const std::string qvx = dir / "out.qvx";
    SaveToFile(doc, qvx);
    TableDocument back;
    ASSERT_TRUE(back.LoadData(qvx));
    EXPECT_TRUE(back.Rows().Field(0).IsDate);
    EXPECT_EQ(back.Rows().CellText(0, 0), shown);
    EXPECT_EQ(symbols(back), symbols(doc));
}

}   // namespace
