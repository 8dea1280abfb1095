// Every value encoding of the QVX format, from small hand-made files.
#include "test_qvx_helpers.h"
#include "toolkit/text.h"

#include <cmath>
#include <limits>

using namespace orvo;
using namespace qvxtest;

namespace {

// One record's bytes together with the texts expected for its fields.
struct ValueCase {
    const char *name;
    std::vector<Spec> fields;
    std::string record;        // the bytes of one record (no separator)
    std::vector<Cell> shown;   // one per field
};

// Lets gtest print a case by its name.
std::ostream &operator<<(std::ostream &os, const ValueCase &c)
{
    return os << c.name;
}

// Makes a field named "F"; the with-helpers then adjust copies of it.
Spec field(const char *type, const char *extent, int width, const char *nullRep = "QVX_NULL_NEVER")
{
    Spec s;
    s.name = "F";
    s.type = type;
    s.extent = extent;
    s.byteWidth = width;
    s.nullRep = nullRep;
    return s;
}
Spec withFormat(Spec s, const char *f)
{
    s.format = f;
    return s;
}
Spec bigEndian(Spec s)
{
    s.bigEndian = true;
    return s;
}

const Spec kInt1 = field("QVX_SIGNED_INTEGER", "QVX_FIX", 1);
const Spec kInt2 = field("QVX_SIGNED_INTEGER", "QVX_FIX", 2);
const Spec kInt4 = field("QVX_SIGNED_INTEGER", "QVX_FIX", 4);
const Spec kInt8 = field("QVX_SIGNED_INTEGER", "QVX_FIX", 8);
const Spec kUInt4 = field("QVX_UNSIGNED_INTEGER", "QVX_FIX", 4);
const Spec kUInt8 = field("QVX_UNSIGNED_INTEGER", "QVX_FIX", 8);
const Spec kReal4 = field("QVX_IEEE_REAL", "QVX_FIX", 4);
const Spec kReal8 = field("QVX_IEEE_REAL", "QVX_FIX", 8);
const Spec kBcd3 = field("QVX_PACKED_BCD", "QVX_FIX", 3);
const Spec kText2 = field("QVX_TEXT", "QVX_COUNTED", 2);
const Spec kDual = field("QVX_QV_DUAL", "QVX_QV_SPECIAL", 0);

// A few traces from the expectations: big-endian FF FE gives -2; 1200 with 3 decimals shows 1.2,
// with trailing zeros dropped; 1e-6 shows 1E-6 but 0.00001 stays plain; 2/3 is cut to fifteen
// digits. For dates, 43831.5 as a TIMESTAMP is 2020-01-01 12:00:00.000, while an UNKNOWN format
// keeps 43831.5. An unknown code page such as 999999 still reads and replaces the byte it cannot
// map. A dual field declaring a null flag is read without one.
const std::vector<ValueCase> kCases = {
    {"SignedWidths",
     {kInt1, kInt2, kInt4, kInt8},
     le<int8_t>(-5) + le<int16_t>(-300) + le<int32_t>(-70000) + le<int64_t>(-5000000000LL),
     {"-5", "-300", "-70000", "-5000000000"}},
    {"UnsignedWidths",
     {field("QVX_UNSIGNED_INTEGER", "QVX_FIX", 1), field("QVX_UNSIGNED_INTEGER", "QVX_FIX", 2), kUInt4, kUInt8},
     bytes({0xFF}) + le<uint16_t>(65535) + le<uint32_t>(4000000000u) + le<uint64_t>(~0ull),
     {"255", "65535", "4000000000", "18446744073709551615"}},
    {"BigEndianIntegers",
     {bigEndian(kInt2), bigEndian(kUInt4)},
     bytes({0xFF, 0xFE, 0x00, 0x01, 0x02, 0x03}),
     {"-2", "66051"}},
    {"FixPointDecimals",
     {withDecimals(kUInt4, 2), withDecimals(kUInt4, -2), withDecimals(kInt4, 2), withDecimals(kInt4, 3),
      withDecimals(kInt4, 1)},
     le<uint32_t>(1234) + le<uint32_t>(1234) + le<int32_t>(-5) + le<int32_t>(1200) + le<int32_t>(0),
     {"12.34", "123400", "-0.05", "1.2", "0"}},
    {"Reals",
     {kReal4, kReal8, kReal8, kReal8, kReal8, kReal8},
     le<float>(1.5f) + le<double>(0.1) + le<double>(1e-6) + le<double>(1e20) + le<double>(-123456.789) +
         le<double>(0.00001),
     {"1.5", "0.1", "1E-6", "1E20", "-123456.789", "0.00001"}},
    {"RealFifteenDigits",
     {kReal8, kReal8},
     le<double>(2.0 / 3.0) + le<double>(123456789012345678.0),
     {"0.666666666666667", "1.23456789012346E17"}},
    {"PackedBcd",
     {kBcd3, kBcd3, field("QVX_PACKED_BCD", "QVX_FIX", 2), withDecimals(kBcd3, 2), withDecimals(kBcd3, -1)},
     bytes({0x12, 0x34, 0x5C, 0x01, 0x23, 0x4D, 0x12, 0x34, 0x12, 0x34, 0x5B, 0x00, 0x07, 0x0F}),
     {"12345", "-1234", "1234", "-123.45", "700"}},
    {"CountedTexts",
     {field("QVX_TEXT", "QVX_COUNTED", 1), kText2, field("QVX_TEXT", "QVX_COUNTED", 4), kText2},
     bytes({3}) + "abc" + le<uint16_t>(6) + "h\xC3\xA9llo" + le<uint32_t>(0) + le<uint16_t>(2) + "xy",
     {"abc", "h\xC3\xA9llo", "", "xy"}},
    {"ZeroLengthIsNullOnlyWhenDeclared",
     {field("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_ZERO_LENGTH"), kText2},
     le<uint16_t>(0) + le<uint16_t>(0),
     {std::nullopt, ""}},
    {"ZeroTerminatedTexts",
     {field("QVX_TEXT", "QVX_ZERO_TERMINATED", 0), field("QVX_TEXT", "QVX_ZERO_TERMINATED", 0)},
     cstr("line\r\nbreak") + cstr(""),
     {"line\r\nbreak", ""}},
    // each malformed sequence becomes one U+FFFD: a QVD saved from the table holds UTF-8 only
    {"MalformedUtf8BecomesReplacementCharacters",
     {kText2, kText2, kDual, kText2, kText2, field("QVX_TEXT", "QVX_ZERO_TERMINATED", 0), kDual, kDual,
      field("QVX_TEXT", "QVX_FIX", 3)},
     le<uint16_t>(3) + bytes({'a', 0xFF, 'b'}) + le<uint16_t>(6) + "caf\xC3\xA9\x80" + bytes({4}) +
         cstr("Ph\x97lipsburg") + le<uint16_t>(3) + "x\xE2\x82" + le<uint16_t>(3) + "\xED\xA0\x80" + cstr("\xC0\xAF!") +
         bytes({6}) + le<double>(1.5) + cstr("1\xC3") + bytes({5}) + le<int32_t>(7) + cstr("\xF4\x90\x80\x80") +
         "\xF0\x9F\x98",
     {"a\xEF\xBF\xBD"
      "b",
      "caf\xC3\xA9\xEF\xBF\xBD", "Ph\xEF\xBF\xBDlipsburg", "x\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
      "\xEF\xBF\xBD\xEF\xBF\xBD!", "1\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
      "\xEF\xBF\xBD"}},
    {"FixTextsLoseTrailingZeros",
     {field("QVX_TEXT", "QVX_FIX", 5), field("QVX_TEXT", "QVX_FIX", 3)},
     std::string("ab\0\0\0", 5) + "xyz",
     {"ab", "xyz"}},
    // other code pages through iconv; a byte the code page does not map is a U+FFFD
    {"CodePages",
     {withCodePage(kText2, 1252), withCodePage(field("QVX_TEXT", "QVX_ZERO_TERMINATED", 0), 1252),
      withCodePage(kText2, 28595), withCodePage(kText2, 1251), withCodePage(kText2, 999999)},
     le<uint16_t>(5) +
         "Gr\xFC\xDF"
         "e" +
         cstr("a\x81\xE9") + le<uint16_t>(2) + "\xB4\xE0" + le<uint16_t>(2) + "\xC4\xE0" + le<uint16_t>(2) + "\xFC!",
     {"Gr\xC3\xBC\xC3\x9F"
      "e",
      "a\xEF\xBF\xBD\xC3\xA9", "\xD0\x94\xD1\x80", "\xD0\x94\xD0\xB0", "\xEF\xBF\xBD!"}},
    {"Utf16LittleEndian",
     {withCodePage(kText2, 1200), withCodePage(field("QVX_TEXT", "QVX_ZERO_TERMINATED", 0), 1200)},
     le<uint16_t>(4) + bytes({'H', 0, 0xE9, 0}) + bytes({0x3D, 0xD8, 0x00, 0xDE, 0, 0}),
     {"H\xC3\xA9", "\xF0\x9F\x98\x80"}},
    {"Utf16BigEndian",
     {withCodePage(kText2, 1201), withCodePage(field("QVX_TEXT", "QVX_FIX", 6), 1201)},
     le<uint16_t>(2) + bytes({0, 'Z'}) + bytes({0, 'o', 0, 'k', 0, 0}),
     {"Z", "ok"}},
    {"Blobs",
     {field("QVX_BLOB", "QVX_FIX", 3), field("QVX_BLOB", "QVX_COUNTED", 1)},
     bytes({0x00, 0xFF, 0x1A}) + bytes({2, 0xAB, 0x01}),
     {"00FF1A", "AB01"}},
    {"NullFlagWithUndefinedDataSkipsTheData",
     {field("QVX_SIGNED_INTEGER", "QVX_FIX", 4, "QVX_NULL_FLAG_WITH_UNDEFINED_DATA"),
      field("QVX_TEXT", "QVX_COUNTED", 1, "QVX_NULL_FLAG_WITH_UNDEFINED_DATA"), kInt1},
     bytes({1}) + le<int32_t>(99) + bytes({1, 2}) + "zz" + le<int8_t>(7),
     {std::nullopt, std::nullopt, "7"}},
    {"NullFlagSuppressData",
     {field("QVX_SIGNED_INTEGER", "QVX_FIX", 4, "QVX_NULL_FLAG_SUPPRESS_DATA"),
      field("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_FLAG_SUPPRESS_DATA"),
      field("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_FLAG_SUPPRESS_DATA")},
     bytes({1}) + bytes({0}) + le<uint16_t>(0) + bytes({1}),
     {std::nullopt, "", std::nullopt}},
    {"DualMarkers",
     {kDual, kDual, kDual, kDual, kDual, kDual},
     bytes({0}) + bytes({1}) + le<int32_t>(-42) + bytes({2}) + le<double>(12.5) + bytes({4}) + cstr("txt") +
         bytes({5}) + le<int32_t>(7) + cstr("seven") + bytes({6}) + le<double>(12.5) + cstr("12,50"),
     {std::nullopt, "-42", "12.5", "txt", "seven", "12,50"}},
    {"DualDoubleInDateFields",
     {withFormat(kDual, "TIMESTAMP"), withFormat(kDual, "DATE"), withFormat(kDual, "INTERVAL"),
      withFormat(kDual, "UNKNOWN")},
     bytes({2}) + le<double>(43831.5) + bytes({2}) + le<double>(36535) + bytes({2}) + le<double>(0.25) + bytes({2}) +
         le<double>(43831.5),
     {"2020-01-01 12:00:00.000", "2000-01-10 00:00:00.000", "0.25", "43831.5"}},
    {"DualWithNullFlagWrittenWithout",
     {field("QVX_QV_DUAL", "QVX_QV_SPECIAL", 0, "QVX_NULL_FLAG_SUPPRESS_DATA"), kDual},
     bytes({4}) + cstr("a") + bytes({1}) + le<int32_t>(1),
     {"a", "1"}},
};

// Each case runs with the pinned '.' and ':' settings, which the date and decimal texts depend on.
class QvxValues : public PinnedLocale, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(QvxValues, ReadsEachValueAndKeepsItsPlace)
{
    const ValueCase &c = GetParam();
    for (bool separators : {false, true}) {
        SCOPED_TRACE(separators ? "with separators" : "without separators");
        // Two copies of the record: the second one shows that the first left the stream in place.
        const std::string rs = separators ? std::string(1, '\x1E') : std::string();
        const std::string path =
            writeFile(separators ? "sep.qvx" : "nosep.qvx", headerXml(c.fields, separators) + '\0' + rs + c.record +
                                                                rs + c.record + (separators ? "\x1C" : ""));
        const Rows rows = readFileRows(path);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], c.shown);
        EXPECT_EQ(rows[1], c.shown);
        // The file is removed here already; the end-of-program cleanup tolerates the missing path.
        std::filesystem::remove(path);
    }
}

INSTANTIATE_TEST_SUITE_P(AllEncodings, QvxValues, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The stored number stays next to the shown text.
TEST_F(PinnedLocale, StoredNumbersBesideTheirTexts)
{
    const std::vector<Spec> fields = {withDecimals(kUInt4, -3), kBcd3, kDual, kDual, kText2};
    const std::string path =
        writeFile("n.qvx", headerXml(fields, false) + '\0' + le<uint32_t>(10) + bytes({0x12, 0x34, 0x5D}) + bytes({6}) +
                               le<double>(2.5) + cstr("2,50") + bytes({0}) + le<uint16_t>(1) + "7");
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    RecordValues rec;
    ASSERT_TRUE(f.ReadRecord(rec));
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(f.Fields[0].ValueKind, QvxValueKind::Number);
    // 10 with -3 decimals is stored as the number 10000; the BCD field keeps -12345 as a number.
    EXPECT_EQ(f.Fields[0].Number, 10000.0);
    EXPECT_EQ(f.Fields[1].Number, -12345.0);
    EXPECT_EQ(f.Fields[2].ValueKind, QvxValueKind::Dual);
    EXPECT_EQ(f.Fields[2].Number, 2.5);
    // The dual keeps its number 2.5 but shows its text "2,50" as written, not reformatted under
    // the pinned '.' separator.
    EXPECT_EQ(rec[2].StrValue, "2,50");
    EXPECT_EQ(f.Fields[3].ValueKind, QvxValueKind::Null);
    EXPECT_EQ(f.Fields[4].ValueKind, QvxValueKind::Text);
    EXPECT_EQ(rec[4].FieldName, "F");
    // FieldID counts from 0, while error messages count fields from 1.
    EXPECT_EQ(rec[4].FieldID, 4);
}

// Number and date texts follow the regional separators.
TEST(QvxRegional, NumbersAndDatesUseTheRegionalSeparators)
{
    // No fixture restores these settings, so they are saved by hand and restored on both paths,
    // before any ASSERT can leave the test.
    const FormatSettings saved = GetFormatSettings();
    FormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = ",";
    fs.TimeSeparator = ".";
    SetFormatSettings(fs);
    const std::string path = writeFile(
        "r.qvx", headerXml({kReal8, withFormat(kDual, "TIME"), withDecimals(kInt4, 2), kBcd3}, false) + '\0' +
                     le<double>(-2.5) + bytes({2}) + le<double>(0.5) + le<int32_t>(1234) + bytes({0x12, 0x34, 0x5C}));
    Rows rows;
    try {
        rows = readFileRows(path);
    } catch (...) {
        SetFormatSettings(saved);
        throw;
    }
    SetFormatSettings(saved);
    ASSERT_EQ(rows.size(), 1u);
    // The time separator changes the date, with day 0 at 1899-12-30; 1234 with 2 decimals becomes
    // "12,34", while the BCD value without decimals gets no separator.
    EXPECT_EQ(rows[0], (std::vector<Cell>{"-2,5", "1899-12-30 12.00.00.000", "12,34", "12345"}));
}

// The reader counts the values it mended and remembers where the first was;
// the header's names are mended too.
TEST(QvxMendedUtf8, CountsTheValuesAndNamesTheFirst)
{
    Spec bad = kText2;
    bad.name = "N\xFF";
    const std::string head = headerXml({kText2, bad, kDual}, true) + '\0';
    const std::string ok = "\x1E" + le<uint16_t>(1) + "a" + le<uint16_t>(1) + "b" +
                           cstr("\x04"
                                "c");
    const std::string path =
        writeFile("mended.qvx", head + ok + "\x1E" + le<uint16_t>(1) + "a" + le<uint16_t>(2) + "\xC3(" +
                                    cstr("\x04\x80") + "\x1E" + le<uint16_t>(1) + "\xFE" + le<uint16_t>(1) + "b" +
                                    cstr("\x04"
                                         "c") +
                                    ok);
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    // The header is mended while ReadHeader runs, but no value has been counted yet.
    EXPECT_TRUE(f.HeaderMended());
    EXPECT_EQ(f.Fields[1].FieldName, "N\xEF\xBF\xBD");
    EXPECT_EQ(f.MendedUtf8().Count, 0);
    const Rows rows = readAll(f);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], Cell("\xEF\xBF\xBD("));
    // Record 2 has two mended values and record 3 has one, so the count is per value, not per
    // record.
    EXPECT_EQ(f.MendedUtf8().Count, 3);
    // The first mend is in the second record and in the second field: Record counts from 1, and
    // Field counts from 0.
    EXPECT_EQ(f.MendedUtf8().Record, 2);
    EXPECT_EQ(f.MendedUtf8().Field, 1);
    // a file without any: nothing counted, also after the one before
    f.FileName = writeFile("sound.qvx", headerXml({kText2}, true) + '\0' + "\x1E" + le<uint16_t>(1) + "a");
    f.ReadHeader();
    EXPECT_EQ(readAll(f).size(), 1u);
    EXPECT_FALSE(f.HeaderMended());
    EXPECT_EQ(f.MendedUtf8().Count, 0);
    EXPECT_EQ(f.MendedUtf8().Field, -1);
}

}   // namespace
