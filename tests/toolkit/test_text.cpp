/*
 * Exercises the toolkit's splitting, date parsing, text, XML, UTF-8, code page, settings and file
 * helpers through GoogleTest cases. Splitting and date parsing are table-driven suites where each
 * row becomes its own named test. Date tests derive from PinnedSettings, which saves the
 * process-wide format settings and current year in SetUp and restores them in TearDown, so every
 * case sees the default settings and the year 2026 whatever order the tests run in. File tests
 * work inside the temporary folder that TempDirTest provides through dir, path, write and read,
 * and set environment variables through ScopedEnv.
 */
#include "toolkit/dates.h"
#include "toolkit/files.h"
#include "toolkit/text.h"
#include "toolkit/utf8.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvo;
using orvo::testing::ScopedEnv;
using orvo::testing::TempDirTest;

// ---------------------------------------------------------------- SplitString

struct SplitCase {
    const char *s;
    const char *sep;
    // An empty separator yields no pieces at all, while an empty input with a real separator
    // yields one empty piece.
    StringArray expected;
};

// Holds no state of its own; each SplitCase in the table below runs as a separate instance of
// Pieces.
class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTest, Pieces)
{
    const SplitCase &c = GetParam();
    EXPECT_EQ(SplitString(c.s, c.sep), c.expected);
}

// With a non-empty separator every row gives one more piece than there are matches, so a leading
// or trailing separator leaves an empty piece at that end. "a:::b" split on "::" gives "a" and
// ":b", so matches are taken from the left without overlapping, and "xAx" split on "a" stays whole
// because matching is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Cases, SplitStringTest,
                         ::testing::Values(SplitCase{"a,b,", ",", {"a", "b", ""}}, SplitCase{",a", ",", {"", "a"}},
                                           SplitCase{"abc", ",", {"abc"}}, SplitCase{"", ",", {""}},
                                           SplitCase{"a,b", "", {}}, SplitCase{"a,,b", ",", {"a", "", "b"}},
                                           SplitCase{",", ",", {"", ""}}, SplitCase{"a::b::", "::", {"a", "b", ""}},
                                           SplitCase{"a:::b", "::", {"a", ":b"}}, SplitCase{"xAx", "a", {"xAx"}}));

// ---------------------------------------------------------------- date parser

namespace {

// English names, ':' and a current year of 2026 whatever the machine says.
class PinnedSettings : public ::testing::Test {
protected:
    // Saving comes first so that mSaved holds the settings in force before the defaults replace
    // them; without the restore in TearDown, later tests in the same process would keep year 2026
    // and the default names.
    void SetUp() override
    {
        mSaved = GetFormatSettings();
        mYear = CurrentYear();
        SetFormatSettings(DefaultFormatSettings());
        SetCurrentYear(2026);
    }
    void TearDown() override
    {
        SetFormatSettings(mSaved);
        SetCurrentYear(mYear);
    }

private:
    FormatSettings mSaved;
    uint16_t mYear = 0;
};

// When throws is true the expected stamp is never read; name also becomes the test's name through
// the lambda at the end of the instantiation.
struct DateCase {
    const char *name;
    const char *value;
    const char *format;
    bool throws;
    SQLTimeStamp expected;
};

// Lets GoogleTest print a failing parameter as its case name instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const DateCase &c)
{
    return os << c.name;
}

// Time parts default to zero, so ts(2017, 9, 22) means midnight with no fraction.
SQLTimeStamp ts(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0, uint32_t f = 0)
{
    return SQLTimeStamp{y, mo, d, h, mi, s, f};
}

// kValue adds the .FFF fraction part; the ExcessIgnored row shows that kHeader stops after the
// seconds and drops the rest of the input.
constexpr const char *kHeader = "YYYY-MM-DD HH:NN:SS";
constexpr const char *kValue = "YYYY-MM-DD HH:NN:SS.FFF";

// PinnedSettings supplies SetUp and TearDown while WithParamInterface supplies GetParam, so every
// row runs with pinned settings.
class DateParserTest : public PinnedSettings, public ::testing::WithParamInterface<DateCase> {};

}   // namespace

TEST_P(DateParserTest, Parses)
{
    const DateCase &c = GetParam();
    // Every field starts as 1, so a field the parser left untouched would read 1; rows expecting
    // Month 0 or Day 0 for a time alone therefore show that the parser writes zero there.
    SQLTimeStamp r = ts(1, 1, 1, 1, 1, 1, 1);
    if (c.throws) {
        EXPECT_THROW(StrToSQLTimeStamp(r, c.value, c.format), std::runtime_error);
        return;
    }
    // Fields are compared only after a parse that did not throw, since a throwing parse would
    // leave r meaningless for the row.
    ASSERT_NO_THROW(StrToSQLTimeStamp(r, c.value, c.format));
    const SQLTimeStamp &e = c.expected;
    EXPECT_EQ(r.Year, e.Year);
    EXPECT_EQ(r.Month, e.Month);
    EXPECT_EQ(r.Day, e.Day);
    EXPECT_EQ(r.Hour, e.Hour);
    EXPECT_EQ(r.Minute, e.Minute);
    EXPECT_EQ(r.Second, e.Second);
    EXPECT_EQ(r.Fractions, e.Fractions);
}

// The rows fix the two-digit year window: with current year 2026 and a window of 50, 75 gives
// 2075, 76 gives 1976 and 26 gives 2026. A year written with more digits than two stays as
// written, and a digit run longer than 16 bits wraps, so 1234567 - 18 * 65536 gives 54919.
// Fraction digits are taken as a number, so ".5" gives 5, not 500. Complete stamps are not
// range-checked, but a partial one with month 13 is rejected.
INSTANTIATE_TEST_SUITE_P(
    Masks, DateParserTest,
    ::testing::Values(
        DateCase{"Full", "2017-09-22 10:11:12", kHeader, false, ts(2017, 9, 22, 10, 11, 12)},
        DateCase{"LeadingBlanks", "  2017-09-22 10:11:12", kHeader, false, ts(2017, 9, 22, 10, 11, 12)},
        DateCase{"DateAlone", "2017-09-22", kHeader, false, ts(2017, 9, 22)},
        DateCase{"WrongSeparator", "2017/09/22", kHeader, true, {}},
        DateCase{"FractionDigitsAreMilliseconds", "2017-09-22 10:11:12.5", kValue, false,
                 ts(2017, 9, 22, 10, 11, 12, 5)},
        DateCase{"FullFraction", "2017-09-22 10:11:12.123", kValue, false, ts(2017, 9, 22, 10, 11, 12, 123)},
        DateCase{"ExcessIgnored", "2017-09-22 10:11:12.123", kHeader, false, ts(2017, 9, 22, 10, 11, 12)},
        DateCase{"CenturyNext", "05-JAN-75", "DD-MMM-YY", false, ts(2075, 1, 5)},
        DateCase{"CenturyBase", "05-JAN-76", "DD-MMM-YY", false, ts(1976, 1, 5)},
        DateCase{"CenturyCurrent", "05-jan-26", "DD-MMM-YY", false, ts(2026, 1, 5)},
        DateCase{"MonthPrefix", "05-JU-26", "DD-MM-YY", false, ts(2026, 6, 5)},
        DateCase{"UnknownMonthIs13", "05-XYZ-26", "DD-MMM-YY", false, ts(2026, 13, 5)},
        DateCase{"OneHourDigitThenColon", "9:05", "HH:NN", true, {}},
        DateCase{"TwoHourDigits", "09:05", "HH:NN", false, ts(2026, 0, 0, 9, 5)},
        DateCase{"LoneLettersTakeTwoDigits", "12/5/09", "D/M/YY", false, ts(2009, 5, 12)},
        DateCase{"LoneLetterOneDigit", "1/2/3", "D/M/Y", false, ts(2003, 2, 1)},
        DateCase{"YearZeroStays", "00-01-02", "YY-MM-DD", false, ts(0, 1, 2)},
        DateCase{"LongYearStays", "0100-01-02", "YYYY-MM-DD", false, ts(100, 1, 2)},
        DateCase{"FourDigitYear50Stays", "0050-01-02", "YYYY-MM-DD", false, ts(50, 1, 2)},
        DateCase{"FourDigitYear1Stays", "0001-01-02 10:11:12.123", kValue, false, ts(1, 1, 2, 10, 11, 12, 123)},
        DateCase{"ThreeDigitYear94Stays", "094-01-02", "YYY-MM-DD", false, ts(94, 1, 2)},
        DateCase{"TwoDigitYear94InWindow", "94-01-02", "YY-MM-DD", false, ts(1994, 1, 2)},
        DateCase{"FourLetterMaskTwoDigitsInWindow", "94", "YYYY", false, ts(1994, 0, 0)},
        DateCase{"DigitsWrapAt16Bits", "1234567-01-02", "YYYYYYY-MM-DD", false, ts(54919, 1, 2)},
        DateCase{"NoRangeCheckWhenComplete", "2017-13-45 25:61:99", kHeader, false, ts(2017, 13, 45, 25, 61, 99)},
        DateCase{"PartialDateAcceptedWithRawYear", "17-09-22X", "YY-MM-DD HH", false, ts(17, 9, 22)},
        DateCase{"PartialMonthAbove12Rejected", "2017-13-01X", kHeader, true, {}},
        DateCase{"PartialDateWithoutDay", "2017-09X", kHeader, true, {}},
        DateCase{"PartialTimeAccepted", "10:11X", "HH:NN:SS", false, ts(0, 0, 0, 10, 11)},
        DateCase{"NothingParsed", "X", kHeader, true, {}},
        DateCase{"EmptyValueTakesCurrentYear", "", kHeader, false, ts(2026, 0, 0)},
        DateCase{"PmAddsTwelve", "10:30 PM", "HH:NN T", false, ts(2026, 0, 0, 22, 30)},
        DateCase{"PmLowerCase", "10:30 pm", "HH:NN TT", false, ts(2026, 0, 0, 22, 30)},
        DateCase{"AmSubtractsTwelve", "12:15 AM", "HH:NN TT", false, ts(2026, 0, 0, 0, 15)},
        DateCase{"PmNoonStays", "12:15 PM", "HH:NN TT", false, ts(2026, 0, 0, 12, 15)},
        DateCase{"OtherDesignatorIgnored", "10:30 XM", "HH:NN TT", false, ts(2026, 0, 0, 10, 30)},
        DateCase{"NoBreakSpaceIsBlank",
                 "2017-09-22\xC2\xA0"
                 "10:11:12",
                 kHeader, false, ts(2017, 9, 22, 10, 11, 12)},
        DateCase{"TabIsBlank", "2017-09-22\t10:11:12", kHeader, false, ts(2017, 9, 22, 10, 11, 12)},
        DateCase{"LowerCaseLettersAreLiterals", "2017y09", "YYYYyMM", true, {}},
        DateCase{"LeadingTabNotSkipped", "\t2017-09-22", kHeader, true, {}}),
    [](const ::testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

// The message keeps the leading blanks, upper-cases the letters of the value and quotes the mask,
// and r, filled with 1 to 7 before the call, is cleared to zero before the throw.
TEST_F(PinnedSettings, DateErrorCarriesUpperCasedValueAndMask)
{
    SQLTimeStamp r = ts(1, 2, 3, 4, 5, 6, 7);
    try {
        StrToSQLTimeStamp(r, "  2017/ab", kHeader);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "'  2017/AB' is not a valid date and/or time (format: YYYY-MM-DD HH:NN:SS)");
    }
    // The result was cleared before the error.
    EXPECT_EQ(r.Year, 0);
    EXPECT_EQ(r.Month, 0);
    EXPECT_EQ(r.Fractions, 0u);
}

// The mask's colon stands for whatever TimeSeparator holds, so after setting it to "." the input
// "10:11" fails and "10.11" parses.
TEST_F(PinnedSettings, ColonInMaskIsTheRegionalTimeSeparator)
{
    FormatSettings fs = DefaultFormatSettings();
    fs.TimeSeparator = ".";
    SetFormatSettings(fs);
    SQLTimeStamp r;
    EXPECT_THROW(StrToSQLTimeStamp(r, "10:11", "HH:NN"), std::runtime_error);
    ASSERT_NO_THROW(StrToSQLTimeStamp(r, "10.11", "HH:NN"));
    EXPECT_EQ(r.Hour, 10);
    EXPECT_EQ(r.Minute, 11);
}

TEST_F(PinnedSettings, MonthNamesAndDesignatorsComeFromTheSettings)
{
    FormatSettings fs = DefaultFormatSettings();
    fs.LongMonthNames[0] = "janvier";
    fs.LongMonthNames[5] = "juin";
    fs.LongMonthNames[6] = "juillet";
    fs.TimeAMString = "vorm.";
    fs.TimePMString = "";
    SetFormatSettings(fs);
    EXPECT_EQ(UpperFormatSettings().LongMonthNames[0], "JANVIER");
    // Month names are fully upper-cased in the upper snapshot, but the AM designator reads back as
    // "Vorm.", so designators are not simply upper-cased.
    EXPECT_EQ(UpperFormatSettings().TimeAMString, "Vorm.");
    EXPECT_EQ(UpperFormatSettings().TwoDigitYearCenturyWindow, 50);

    SQLTimeStamp r;
    // "juil" matches July as the start of "JUILLET"; "juin" and "juillet" share their first two
    // letters, so a four-letter input is needed to tell them apart.
    StrToSQLTimeStamp(r, "01-juil-20", "DD-MMMM-YY");
    EXPECT_EQ(r.Month, 7);
    StrToSQLTimeStamp(r, "01-JUIN-20", "DD-MMMM-YY");
    EXPECT_EQ(r.Month, 6);
    // An empty PM designator matches nothing; V is the AM one.
    StrToSQLTimeStamp(r, "10:00 P", "HH:NN T");
    EXPECT_EQ(r.Hour, 10);
    // The lone "v" matches the AM designator, and an AM hour above 12 loses twelve, so 13 becomes
    // 1, as 12 AM becomes 0 in the AmSubtractsTwelve row.
    StrToSQLTimeStamp(r, "13:00 v", "HH:NN T");
    EXPECT_EQ(r.Hour, 1);
}

// Switching between settings used before takes their snapshot again: a
// process that switches on every step (the date parser's fuzz harness did)
// no longer grows without bound. A snapshot a reader holds stays valid.
TEST_F(PinnedSettings, SettingsMetBeforeReuseTheirSnapshot)
{
    FormatSettings comma = DefaultFormatSettings();
    comma.DecimalSeparator = ",";
    SetFormatSettings(comma);
    // The addresses are kept so that, after a thousand switches away and back, pointer equality
    // shows the same snapshot objects were handed out again.
    const FormatSettings *first = &GetFormatSettings();
    const FormatSettings *firstUpper = &UpperFormatSettings();
    for (int i = 0; i < 1000; ++i) {
        SetFormatSettings(DefaultFormatSettings());
        EXPECT_EQ(GetFormatSettings().DecimalSeparator, ".");
        SetFormatSettings(comma);
    }
    EXPECT_EQ(&GetFormatSettings(), first);
    EXPECT_EQ(&UpperFormatSettings(), firstUpper);
    EXPECT_EQ(first->DecimalSeparator, ",");
}

// Results count days from 1899-12-30, so 2017-09-22 at noon gives 43000.5. Before that day the
// time is added away from zero: 06:00 on 1899-12-29 gives -1.25, not -0.75. Fractions are
// milliseconds, so 500 adds 0.5 / 86400 of a day and 1000 is refused, as is hour 24. An all-zero
// date is accepted as 0, but a month or day of 0 with a time is not.
TEST(SQLTimeStampToDateTime, DaysSince1899)
{
    struct Case {
        SQLTimeStamp ts;
        bool valid;
        double days;
    } cases[] = {
        {ts(0, 0, 0), true, 0.0},
        {ts(1899, 12, 30), true, 0.0},
        {ts(2017, 9, 22, 12), true, 43000.5},
        {ts(2000, 2, 29, 6), true, 36585.25},
        {ts(1899, 12, 29, 6), true, -1.25},
        {ts(2017, 9, 22, 0, 0, 0, 500), true, 43000.0 + 0.5 / 86400.0},
        {ts(2017, 2, 29), false, 0},
        {ts(1900, 2, 29), false, 0},   // a century is a leap year only every 400 years
        {ts(2400, 2, 29), true, 182682.0},
        {ts(2017, 4, 31), false, 0},
        {ts(2017, 13, 1), false, 0},
        {ts(2026, 0, 0, 10, 30), false, 0},
        {ts(2017, 1, 1, 24), false, 0},
        {ts(2017, 1, 1, 0, 0, 0, 1000), false, 0},
    };
    for (const Case &c : cases) {
        // -99 is never a valid result, and the value is compared only when the call reports
        // success.
        double d = -99;
        EXPECT_EQ(SQLTimeStampToDateTime(c.ts, d), c.valid) << c.ts.Year << "-" << c.ts.Month << "-" << c.ts.Day;
        if (c.valid) {
            EXPECT_NEAR(d, c.days, 1e-9);
        }
    }
}

// ---------------------------------------------------------------- small text helpers

TEST(TextHelpers, TrimParseAndCompare)
{
    // Control bytes such as \x01 are trimmed along with spaces, tabs and line ends, and text of
    // blanks alone trims to empty.
    EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
    EXPECT_EQ(Trim("   "), "");
    struct Case {
        const char *text;
        bool ok;
        int64_t value;
    } cases[] = {{" 42 ", true, 42},
                 {"+7", true, 7},
                 {"-0", true, 0},
                 {"+-1", false, 0},
                 {"", false, 0},
                 {"1 2", false, 0},
                 {"0x10", false, 0},
                 {"9223372036854775807", true, INT64_MAX},
                 {"9223372036854775808", false, 0}};
    // The rows show that one sign and surrounding blanks are allowed, while inner blanks, hex and
    // a double sign fail; the value one past INT64_MAX is refused rather than wrapped.
    for (const Case &c : cases) {
        int64_t v = -99;
        EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // The 32-bit overload refuses 2147483648 and leaves its target at 5, yet accepts INT32_MIN,
    // one further from zero on the negative side.
    int32_t small = 5;
    EXPECT_FALSE(ParseInteger("2147483648", small));
    EXPECT_EQ(small, 5);
    EXPECT_TRUE(ParseInteger("-2147483648", small));
    EXPECT_EQ(small, INT32_MIN);

    EXPECT_TRUE(SameTextNoCase("AM/pm", "am/PM"));
    EXPECT_FALSE(SameTextNoCase("true", "true "));
    EXPECT_FALSE(SameTextNoCase("\xC3\x84", "\xC3\xA4"));   // letters beyond ASCII compare as they are
    // The result is a byte offset: "<a>" takes 3 bytes and "<FIELDS>" takes 8, so the closing tag
    // starts at 11.
    EXPECT_EQ(FindNoCase("<a><FIELDS></fields>", "</Fields>"), 11u);
    EXPECT_EQ(GetXmlRawValue("<x><A>v</a></x>", "a"), "v");
}

// ---------------------------------------------------------------- XML values

TEST(GetXmlValue, TagsMatchInAnyLetterCase)
{
    // The first matching pair wins, and the contents come back raw, with entities and surrounding
    // blanks untouched.
    EXPECT_EQ(GetXmlValue("<x><tablename>x</TABLENAME></x>", "TableName"), "x");
    EXPECT_EQ(GetXmlValue("<A>1</A><A>2</A>", "a"), "1");
    EXPECT_EQ(GetXmlValue("<a> padded &amp; </a>", "a"), " padded &amp; ");
    EXPECT_EQ(GetXmlValue("<a></a>", "a"), "");
    // Unlike SameTextNoCase above, tag matching here folds letters beyond ASCII as well.
    EXPECT_EQ(GetXmlValue("<ÄB>ü</äb>", "äb"), "ü");
}

TEST(GetXmlValue, MissingPieces)
{
    EXPECT_EQ(GetXmlValue("<a>1</a>", "b"), "");
    // With no closing tag the value runs to the end of the text.
    EXPECT_EQ(GetXmlValue("<a>rest of text", "a"), "rest of text");
    // An attribute or a blank inside the opening tag means the tag is not found at all.
    EXPECT_EQ(GetXmlValue("<a x=\"1\">v</a>", "a"), "");
    EXPECT_EQ(GetXmlValue("<a >v</a>", "a"), "");
    // The closing tag cuts the text before the opening tag is looked for.
    EXPECT_EQ(GetXmlValue("</a><a>v</a>", "a"), "");
    EXPECT_EQ(GetXmlValue("", "a"), "");
}

TEST(XmlEntities, DecodeWhatIsAnEntityAndKeepTheRest)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"A&B", "A&B"},   // a stray '&'
        {"&bogus; &amp", "&bogus; &amp"},
        {"&#0;&#xD800;&#x110000;&#;&#x;", "&#0;&#xD800;&#x110000;&#;&#x;"},
        {"&amp;amp;", "&amp;"},
    };
    // Decoding is a single pass, so "&amp;amp;" yields "&amp;" rather than "&"; an unknown name, a
    // missing semicolon or a numeric reference to 0, a surrogate or a value past the Unicode range
    // is kept as written.
    for (const auto &[in, out] : cases)
        EXPECT_EQ(XmlDecode(in), out) << in;
    std::string escaped;
    AppendXmlEscaped(escaped, "a<b & c>\"'");
    // Quotes are left as they are; only <, & and > are escaped, and decoding the result gives back
    // the input.
    EXPECT_EQ(escaped, "a&lt;b &amp; c&gt;\"'");
    EXPECT_EQ(XmlDecode(escaped), "a<b & c>\"'");
}

// ---------------------------------------------------------------- UTF-8 helpers

TEST(Utf8, MalformedBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(SanitizeUtf8("ab"), "ab");
    EXPECT_EQ(SanitizeUtf8("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A lead byte cut off at the end becomes one replacement character, while an already present
    // replacement character passes through.
    EXPECT_EQ(SanitizeUtf8("\xEF\xBF\xBD\xC3"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Each byte of an overlong or surrogate sequence is replaced on its own, so two bytes give two
    // replacements and three give three.
    EXPECT_EQ(SanitizeUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                   // overlong
    EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");   // surrogate
    EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
    // A high surrogate with nothing after it becomes a replacement character instead of being
    // dropped.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD83D, 0xDE00, 0xD800}), "a\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

// Every byte reads as a character and writes back as itself; a character
// with no byte stops the writing where it stands.
TEST(Windows1252, EveryByteComesBackAndMissingCharactersAreFound)
{
    std::string all;
    // Byte 0 is left out, so the round trip covers the 255 non-zero bytes.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const std::string text = Cp1252ToUtf8(all);
    std::string back;
    size_t at = 99;
    // Success here shows that every byte, including those the code page leaves undefined, maps to
    // a character that converts back to the same byte.
    EXPECT_TRUE(Utf8ToCp1252(text, back, at));
    EXPECT_EQ(back, all);
    EXPECT_EQ(Cp1252ToUtf8("\x80\x81\x9F\xE9"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xA9");

    struct Case {
        const char *utf8;
        size_t at;
        const char *before;
    };
    // at is the byte offset in the UTF-8 input of the first character without a byte, and back
    // holds only what was written before it; in the first row five characters take six bytes,
    // hence offset 6.
    const Case missing[] = {
        {"caf\xC3\xA9 \xCE\xA9", 6, "caf\xE9 "},   // Greek capital omega
        {"\xC2\x80", 0, ""},                       // U+0080: its byte is the euro sign
        {"a\xF0\x9F\x98\x80"
         "b",
         1, "a"},   // beyond the 16-bit plane
    };
    for (const Case &c : missing) {
        SCOPED_TRACE(c.utf8);
        EXPECT_FALSE(Utf8ToCp1252(c.utf8, back, at));
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(back, c.before);
    }
}

// ---------------------------------------------------------------- settings and start-up state

TEST(StartupState, UserNameYearAndDefaults)
{
    EXPECT_FALSE(UserName().empty());
    // The user name is non-empty and no longer than 32 bytes.
    EXPECT_LE(UserName().size(), 32u);
    EXPECT_GE(CurrentYear(), 2024);
    const FormatSettings fs = DefaultFormatSettings();
    EXPECT_EQ(fs.LongMonthNames[8], "September");
    EXPECT_EQ(fs.ShortMonthNames[8], "Sep");
    EXPECT_EQ(fs.TimeSeparator, ":");
    EXPECT_EQ(fs.DecimalSeparator, ".");
    EXPECT_STREQ(PlatformSuffix(), " (64bit)");

    // Whatever the machine's locale, its settings are complete.
    const FormatSettings loc = LocaleFormatSettings();
    // The checks run against whatever locale the machine has, so any empty separator or month name
    // fails the test.
    EXPECT_FALSE(loc.DecimalSeparator.empty());
    EXPECT_FALSE(loc.TimeSeparator.empty());
    EXPECT_FALSE(loc.DateSeparator.empty());
    for (const std::string &m : loc.LongMonthNames)
        EXPECT_FALSE(m.empty());
}

// ---------------------------------------------------------------- file helpers

class FileHelpers : public TempDirTest {};

TEST_F(FileHelpers, DocumentsFolderFromTheEnvironment)
{
    ScopedEnv docs("XDG_DOCUMENTS_DIR", (dir.string() + "/Docs/").c_str());
    // The trailing slash of the variable is dropped, and a folder ID the helper does not know
    // gives an empty string.
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS), dir.string() + "/Docs");
    EXPECT_EQ(GetSpecialFolder(12345), "");
}

TEST_F(FileHelpers, DocumentsFolderFromUserDirsThenHome)
{
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv home("HOME", dir.string().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (dir.string() + "/cfg").c_str());
    // With the variable unset and no user-dirs file yet, the result falls back to HOME plus
    // "/Documents".
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS), dir.string() + "/Documents");
    std::filesystem::create_directories(dir / "cfg");
    // The desktop entry comes first to show that only the documents key is read, and $HOME inside
    // it is expanded.
    write("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS), dir.string() + "/Papers");
}

TEST_F(FileHelpers, NormalizeFileName)
{
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/srv/docs");
    // Surrounding quotes are removed, and a lone leading quote is dropped too.
    EXPECT_EQ(NormalizeFileName("\"/tmp/a b.qvd\""), "/tmp/a b.qvd");
    EXPECT_EQ(NormalizeFileName("\"/tmp/x"), "/tmp/x");
    EXPECT_EQ(NormalizeFileName("\"\""), "");
    EXPECT_EQ(NormalizeFileName("\"<CommonDocumentsDir>/t.qvd\""), "/srv/docs/t.qvd");
    EXPECT_EQ(ExpandCommonDocumentsDir("<CommonDocumentsDir>|<CommonDocumentsDir>"), "/srv/docs|/srv/docs");
    // The placeholder is replaced wherever it occurs, but only in that exact letter case.
    EXPECT_EQ(ExpandCommonDocumentsDir("<commondocumentsdir>"), "<commondocumentsdir>");
}

TEST_F(FileHelpers, AppendFile)
{
    const std::string src = write("src.bin", std::string("x\0y", 3));
    const std::string tgt = write("tgt.bin", "old");
    // The target is passed in quotes, so AppendFile strips them before opening, and the embedded
    // zero byte is copied like any other.
    AppendFile(src, "\"" + tgt + "\"");
    EXPECT_EQ(read(tgt), std::string("oldx\0y", 6));

    // A missing target is created; a missing source leaves it empty.
    AppendFile(path("none.bin"), path("new1.bin"));
    EXPECT_TRUE(std::filesystem::exists(path("new1.bin")));
    EXPECT_EQ(read(path("new1.bin")), "");
    AppendFile(src, path("new2.bin"));
    EXPECT_EQ(read(path("new2.bin")), std::string("x\0y", 3));

    // Appending a file to itself doubles it once and ends.
    AppendFile(src, src);
    EXPECT_EQ(read(src), std::string("x\0yx\0y", 6));
}

TEST_F(FileHelpers, AppendFileErrors)
{
    const std::string src = write("src.bin", "abc");
    try {
        AppendFile(src, path("no/such/dir.bin"));
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        // rfind from position 0 returning 0 checks that the message starts with this prefix,
        // whatever error text follows it.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + path("no/such/dir.bin") + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(AppendFile(src, dir.string()), std::runtime_error);   // a folder cannot be opened
}

TEST_F(FileHelpers, IsFileInUse)
{
    EXPECT_FALSE(IsFileInUse(path("missing")));
    const std::string f = write("f.txt", "data");
    EXPECT_FALSE(IsFileInUse(f));

    {   // Locked through another open file description.
        const int fd = ::open(f.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // A shared flock through a separate descriptor is enough for the file to count as in use,
        // and closing that descriptor frees it.
        ASSERT_EQ(::flock(fd, LOCK_SH), 0);
        EXPECT_TRUE(IsFileInUse(f));
        ::close(fd);
        EXPECT_FALSE(IsFileInUse(f));
    }
    {
        const int fd = ::open(f.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // Zero-filling leaves l_start and l_len at 0, so the open-file-description read lock
        // covers the whole file.
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
        EXPECT_TRUE(IsFileInUse(f));
        ::close(fd);
        EXPECT_FALSE(IsFileInUse(f));
    }
    ::chmod(f.c_str(), 0444);
    // Once the file is read-only it is reported as in use, though reading its contents still
    // works.
    EXPECT_TRUE(IsFileInUse(f));
    EXPECT_EQ(read(f), "data");
}

TEST_F(FileHelpers, FileSizeOf)
{
    EXPECT_EQ(FileSizeOf(write("a.bin", "12345")), 5);
    EXPECT_EQ(FileSizeOf(write("e.bin", "")), 0);
    // A missing file throws instead of returning a size.
    EXPECT_THROW(FileSizeOf(path("missing")), std::runtime_error);

    // A sparse file past 4 GiB takes no space.
    const std::string big = path("big.bin");
    const int fd = ::open(big.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    // 2^32 + 7 gives 4294967303, so a size cut to 32 bits would read as 7 and the comparison below
    // would fail.
    const int64_t size = (int64_t(1) << 32) + 7;
    const bool made = ::ftruncate(fd, size) == 0;
    ::close(fd);
    // Some file systems refuse to extend a file this far, in which case the test is skipped rather
    // than failed.
    if (!made)
        GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(FileSizeOf(big), size);
}
