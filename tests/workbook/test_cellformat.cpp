// How number cells are told apart and shown: format kinds, date texts, ISO
// dates, the escapes of XML texts.
#include "workbook/cellformat.h"
#include "workbook/workbook.h"

#include "toolkit/text.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::workbook;

namespace {

// Each test here starts from the default format settings, because the format settings are set by a
// free function and NumberText and TimeTextToDays below change the decimal and time separators;
// without this reset, the order the tests run in would decide which separators the later ones see.
class CellFormat : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(DefaultFormatSettings()); }
};

TEST_F(CellFormat, KindOfFormatCode)
{
    // Each case pairs a format code with the kind it must get: quoted text, escaped letters,
    // colours, width and fill characters and later sections all leave a code a Number, and
    // brackets only make a Duration around an elapsed unit, so "[h]:mm" is one but "[hm]" is not.
    const struct {
        const char *code;
        NumberKind kind;
    } cases[] = {
        {"General", NumberKind::Number},
        {"0.00", NumberKind::Number},
        {"#,##0.00 \"days\"", NumberKind::Number},   // quoted text holds d, a, y, s
        {"0.00E+00", NumberKind::Number},
        {"[Red]#,##0;[Blue]-#,##0", NumberKind::Number},   // colours are no dates
        {"\\d0", NumberKind::Number},                      // escaped d
        {"_d0* ", NumberKind::Number},                     // width and fill characters
        {"yyyy-mm-dd", NumberKind::Date},
        {"d-mmm-yy", NumberKind::Date},
        {"mmm", NumberKind::Date},   // a month alone
        {"[$-409]mmmm d, yyyy", NumberKind::Date},
        {"yyyy-mm-dd;@", NumberKind::Date},
        {"h:mm AM/PM", NumberKind::Time},   // AM/PM's M is no month
        {"mm:ss", NumberKind::Time},
        {"hh:mm:ss", NumberKind::Time},
        {"[h]:mm", NumberKind::Duration},   // elapsed hours
        {"[mm]", NumberKind::Duration},
        {"[hh]:mm:ss", NumberKind::Duration},   // openpyxl's format of a timedelta
        {"[Red][ss].00", NumberKind::Duration},
        {"[hm]", NumberKind::Number},   // no elapsed unit
        {"dd hh:mm", NumberKind::DateTime},
        {"yyyy-mm-dd hh:mm:ss", NumberKind::DateTime},
        {"0;\"d\"yyyy", NumberKind::Number},   // only the first section counts
        {"\"unclosed", NumberKind::Number},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KindOfFormatCode(c.code), c.kind) << c.code;
}

TEST_F(CellFormat, KindOfBuiltInFormat)
{
    // Built-in format ids carry no code in the workbook, so their kind comes from the id alone; 22
    // is the one built-in that is both date and time, and 46 the one duration.
    for (uint32_t id : {0u, 1u, 2u, 9u, 10u, 11u, 37u, 44u, 48u, 49u})
        EXPECT_EQ(KindOfBuiltInFormat(id), NumberKind::Number) << id;
    for (uint32_t id : {14u, 15u, 16u, 17u, 27u, 36u, 50u, 57u})
        EXPECT_EQ(KindOfBuiltInFormat(id), NumberKind::Date) << id;
    EXPECT_EQ(KindOfBuiltInFormat(22), NumberKind::DateTime);
    for (uint32_t id : {18u, 19u, 20u, 21u, 45u, 47u})
        EXPECT_EQ(KindOfBuiltInFormat(id), NumberKind::Time) << id;
    EXPECT_EQ(KindOfBuiltInFormat(46), NumberKind::Duration);   // [h]:mm:ss
}

// Day numbers as workbooks count them: from 1904-01-01, or in the 1900
// system with a 29 February 1900 in the count; numbers stay as they are.
TEST_F(CellFormat, SerialText)
{
    // Serials of Number kind come back as plain numbers in either date system, while Date,
    // DateTime and Time turn them into calendar texts: in the 1900 system 59 is 1900-02-28 and 61
    // is 1900-03-01, so day 60 is the counted 29 February; 45356 is 2024-03-05.
    const struct {
        double serial;
        NumberKind kind;
        bool date1904;
        const char *text;
    } cases[] = {
        {0, NumberKind::Date, true, "1904-01-01"},
        {1.5, NumberKind::DateTime, true, "1904-01-02 12:00:00.000"},
        {1, NumberKind::Date, false, "1900-01-01"},
        {59, NumberKind::Date, false, "1900-02-28"},
        {59.75, NumberKind::DateTime, false, "1900-02-28 18:00:00.000"},
        {61, NumberKind::Date, false, "1900-03-01"},
        {45356, NumberKind::Date, false, "2024-03-05"},
        {0.5, NumberKind::DateTime, false, "1899-12-30 12:00:00.000"},   // a time alone
        {30, NumberKind::Number, false, "30"},
        {30, NumberKind::Number, true, "30"},
        // the last day a workbook has, past the years of a QVD date field
        {2958465, NumberKind::Date, false, "9999-12-31"},
        {2957003.5, NumberKind::DateTime, true, "9999-12-31 12:00:00.000"},
        {2958466, NumberKind::Date, false, "2958466"},
        {0.573263888888889, NumberKind::Time, false, "13:45:30"},
        {0.573263888888889, NumberKind::Time, true, "13:45:30"},
        {0.127843495370370, NumberKind::Time, false, "03:04:05.678"},
        {1.5, NumberKind::Time, false, "1900-01-01 12:00:00.000"},   // past a day: the day stays
        // durations are no dates: all their hours, whatever the date system
        {1.5, NumberKind::Duration, false, "36:00:00"},
        {1.5, NumberKind::Duration, true, "36:00:00"},
        {30.25, NumberKind::Duration, false, "726:00:00"},
        {0.5, NumberKind::Duration, false, "12:00:00"},
        {0, NumberKind::Duration, false, "00:00:00"},
        {-1.5, NumberKind::Duration, false, "-36:00:00"},
        {-1e-9, NumberKind::Duration, false, "00:00:00"},
        {1.5 + 0.5 / 86400, NumberKind::Duration, false, "36:00:00.500"},
        {1.5 + 0.05 / 86400, NumberKind::Duration, false, "36:00:00.050"},
        {1e10, NumberKind::Duration, false, "10000000000"},
    };
    // Time texts come from the day's fraction: 0.573263888888889 × 86400 = 49530 seconds,
    // 13:45:30; 0.127843495370370 × 86400 = 11045.678, shown with milliseconds as 03:04:05.678. A
    // Duration shows all its hours, 30.25 × 24 = 726, and -1e-9 rounds to a zero without a sign;
    // 1e10 and 2958466 lie past what can be shown and stay numbers.
    for (const auto &c : cases)
        EXPECT_EQ(SerialText(c.serial, c.kind, c.date1904), c.text) << c.serial << " " << c.date1904;
}

TEST_F(CellFormat, NumberText)
{
    // Number kind gives the shortest text of 15 significant digits, so 0.1 + 0.2 loses its binary
    // tail and reads 0.3.
    EXPECT_EQ(NumberText(42, NumberKind::Number), "42");
    EXPECT_EQ(NumberText(-1.5, NumberKind::Number), "-1.5");
    EXPECT_EQ(NumberText(0.1 + 0.2, NumberKind::Number), "0.3");   // 15 significant digits
    EXPECT_EQ(NumberText(45356, NumberKind::Date), "2024-03-05");
    // A Date drops the fraction of its serial, where a DateTime shows it as a time of day.
    EXPECT_EQ(NumberText(45356.5, NumberKind::Date), "2024-03-05");
    EXPECT_EQ(NumberText(45356.75, NumberKind::DateTime), "2024-03-05 18:00:00.000");
    EXPECT_EQ(NumberText(0.5, NumberKind::DateTime), "1899-12-30 12:00:00.000");
    // Dates the program cannot show stay numbers.
    EXPECT_EQ(NumberText(-800000, NumberKind::Date), "-800000");
    // Serials outside the years a date can be shown in fall back to the number text instead of
    // failing.
    EXPECT_EQ(NumberText(5e6, NumberKind::Date), "5000000");

    // From here on the separators come from the settings just set: 2.25 reads 2,25, and every time
    // field is split by ".", even in a Duration of 1.75 × 24 = 42 hours.
    FormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = ",";
    fs.TimeSeparator = ".";
    SetFormatSettings(fs);
    EXPECT_EQ(NumberText(2.25, NumberKind::Number), "2,25");
    EXPECT_EQ(NumberText(45356.75, NumberKind::DateTime), "2024-03-05 18.00.00.000");
    EXPECT_EQ(NumberText(0.75, NumberKind::Time), "18.00.00");
    EXPECT_EQ(NumberText(1.75, NumberKind::Duration), "42.00.00");
}

// The times NumberText shows read back; other texts are no times.
TEST_F(CellFormat, TimeTextToDays)
{
    // Only the exact forms NumberText writes are times: two-digit hours below 24, minutes and
    // seconds, and either no fraction or three digits of milliseconds, so "13:45", "13:45:30.5",
    // "24:00:00" and a text with a date are refused.
    const struct {
        const char *text;
        bool ok;
        double days;
    } cases[] = {
        {"13:45:30", true, 0.573263888888889},
        {"03:04:05.678", true, 0.127843495370370},
        {"00:00:00", true, 0},
        {"23:59:59.999", true, 0.999999988425926},
        {"24:00:00", false, 0},
        {"13:45", false, 0},
        {"13:45:30.5", false, 0},
        {"1899-12-30 13:45:30.000", false, 0},
        {"13.45.30", false, 0},
    };
    for (const auto &c : cases) {
        // Starting at -1 shows that an accepted text really stores its days; on a refusal the
        // value is not checked.
        double d = -1;
        EXPECT_EQ(TimeTextToDays(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(d, c.days, 1e-12) << c.text;
        }
    }
    // With "." as the time separator the text refused above now reads back, so parsing follows the
    // current settings and not a fixed ":".
    FormatSettings fs = DefaultFormatSettings();
    fs.TimeSeparator = ".";
    SetFormatSettings(fs);
    double d = 0;
    EXPECT_TRUE(TimeTextToDays("13.45.30", d));
    EXPECT_NEAR(d, 0.573263888888889, 1e-12);
}

// Durations as NumberText shows them read back, and so do times alone.
TEST_F(CellFormat, DurationTextToDays)
{
    // A duration needs at least two hour digits and minutes below 60, takes a leading "-" once and
    // never a "+"; 240000000000 hours are 1e10 days and still read back, ten times as many are
    // past any duration NumberText shows and are refused.
    const struct {
        const char *text;
        bool ok;
        double days;
    } cases[] = {
        {"36:00:00", true, 1.5},
        {"726:00:00", true, 30.25},
        {"-36:00:00", true, -1.5},
        {"36:00:00.500", true, 1.5 + 0.5 / 86400},
        {"13:45:30", true, 0.573263888888889},
        {"24:00:00", true, 1},
        {"240000000000:00:00", true, 1e10},
        {"2400000000000:00:00", false, 0},   // more hours than any duration shown
        {"6:00:00", false, 0},
        {"36:60:00", false, 0},
        {"36:00", false, 0},
        {"--36:00:00", false, 0},
        {"+36:00:00", false, 0},
        {"-", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        double d = -1;
        EXPECT_EQ(DurationTextToDays(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(d, c.days, 1e-12) << c.text;
        }
        // The same text is a time exactly when it reads as a duration from 0 up to, not including,
        // one day: "13:45:30" is both, while "24:00:00" is one whole day and "-36:00:00" is
        // negative, so neither is a time.
        EXPECT_EQ(TimeTextToDays(c.text, d), c.ok && c.days >= 0 && c.days < 1) << c.text;
    }
}

TEST_F(CellFormat, IsoDateTimeToSerial)
{
    // ISO dates count plain days from 1899-12-30, so 1900-01-01 is 2 and not the 1 that SerialText
    // shows as that date; a trailing Z is accepted, a time alone is a fraction of a day, and
    // impossible days such as 2023-02-29 or 2024-04-31, hour 25 and trailing text are refused.
    const struct {
        const char *text;
        bool ok;
        double serial;
    } cases[] = {
        {"2024-03-05", true, 45356},
        {"2024-03-05T18:00:00", true, 45356.75},
        {"2024-03-05T18:00:00Z", true, 45356.75},
        {"2024-03-05T06:00:00.5", true, 45356.25 + 0.5 / 86400},
        {"1899-12-30", true, 0},
        {"1900-01-01", true, 2},
        {"12:00:00", true, 0.5},
        {"12:00", true, 0.5},
        {"2024-02-29", true, 45351},
        {"2023-02-29", false, 0},
        {"2024-13-01", false, 0},
        {"2024-04-31", false, 0},
        {"2024-03-05X", false, 0},
        {"2024-03-05T25:00:00", false, 0},
        {"", false, 0},
        {"yesterday", false, 0},
    };
    for (const auto &c : cases) {
        double d = -1;
        EXPECT_EQ(IsoDateTimeToSerial(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(d, c.serial, 1e-9) << c.text;
        }
    }
}

TEST_F(CellFormat, DecodeXmlEscapes)
{
    // An escape is "_x", four hex digits in either case, and "_"; _x005F_ stands for an underscore
    // and leaves what follows as plain text, two UTF-16 halves join into one four-byte UTF-8
    // character, and escapes with too few or no hex digits stay as they are.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"plain", "plain"},
        {"a_x000D_b", "a\rb"},
        {"_x005F_x000D_", "_x000D_"},   // an escaped underscore keeps the rest as text
        {"_x00e9_", "\xC3\xA9"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},   // a UTF-16 pair
        {"_xD83D_", "\xEF\xBF\xBD"},              // a lone half
        {"_x12_", "_x12_"},
        {"_xZZZZ_", "_xZZZZ_"},
        {"_x", "_x"},
    };
    for (const auto &c : cases) {
        std::string s = c.in;
        DecodeXmlEscapes(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// Cells are given as row, column and text in any order; the two at row 2, column 1 leave only the
// later one, "d", so three cells remain, and the counts are one past the highest row and column, 3
// and 4.
TEST(SheetCells, SortedWithTheLaterOfTwoCellsAtOnePlace)
{
    const Sheet s({{2, 1, "c"}, {0, 3, "a"}, {2, 1, "d"}, {1, 0, "b"}});
    ASSERT_EQ(s.CellCount(), 3u);
    EXPECT_EQ(s.RowCount(), 3u);
    EXPECT_EQ(s.ColumnCount(), 4u);
    EXPECT_EQ(*s.Text(2, 1), "d");
    EXPECT_EQ(*s.Text(0, 3), "a");
    // Text has no value for a place without a cell, whether it lies inside the sheet or past its
    // ends.
    EXPECT_FALSE(s.Text(0, 0));
    EXPECT_FALSE(s.Text(9, 9));
    EXPECT_EQ(Sheet().RowCount(), 0u);
}

// Each text is kept after its length: lengths of one, two and three bytes.
TEST(SheetCells, TextsOfEveryLength)
{
    std::vector<SheetCell> cells;
    // The lengths 127 and 128, and 16383 and 16384, sit at the points where the stored length
    // grows by a byte; each cell has its own row and its own letter, so a text read from the wrong
    // place would not match.
    for (size_t length : {0, 1, 127, 128, 16383, 16384, 100000})
        cells.push_back({uint32_t(cells.size()), 0, std::string(length, char('a' + cells.size()))});
    const Sheet s(cells);
    ASSERT_EQ(s.CellCount(), cells.size());
    for (const SheetCell &c : cells)
        EXPECT_EQ(*s.Text(c.row, 0), c.text) << c.text.size();
}

}   // namespace
