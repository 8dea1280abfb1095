#pragma once
// How a number cell is shown: by the kind of its number format.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::workbook {

enum class NumberKind : uint8_t {
    Number,     // any format that shows no date or time
    Date,       // shows a date and no time
    DateTime,   // shows a date and a time
    Time,       // shows a time and no date
    Duration,   // shows elapsed hours, minutes or seconds ([h], [mm], [ss]) and no date
};

// The kind of a format code such as "yyyy-mm-dd" or "#,##0.00": it shows a
// date when it has d, m or y, a time when it has h or s, a duration when it
// has elapsed [h] [m] [s], outside quoted texts, escaped characters and other
// [..] parts; with a time, m is minutes, and only d or y make it a date as well.
NumberKind KindOfFormatCode(std::string_view code);
// The kind of a built-in format number (14 to 22, 45 to 47 and the East Asian
// date formats are dates or times); Number for any other.
NumberKind KindOfBuiltInFormat(uint32_t id);

// The text of a number of the given kind (see workbook.h); dates and times
// as days since 1899-12-30, for years 1 to 9999 (a workbook's dates, wider
// than the years a QVD date field shows). A time alone is "HH:NN:SS" (with
// ".ZZZ" when it has milliseconds) for a value below one day, else shown as
// a date-time, so that no day is lost. A duration is "HH:NN:SS" (".ZZZ")
// with all its hours ("36:00:00", "-01:30:00"), as spreadsheets show [h]:mm:ss.
std::string NumberText(double value, NumberKind kind);
// The same for a number a workbook holds: its dates count from 1904-01-01
// (`date1904`) or, in the 1900 system, count a 29 February 1900 that never
// was, so that its days before March 1900 are one lower than ours. Times
// below a day and durations are no dates and keep their value.
std::string SerialText(double serial, NumberKind kind, bool date1904);

// A time alone as NumberText shows it ("13:45:30", "13:45:30.5", the
// regional time separator) as the fraction of a day; false when it is not one.
bool TimeTextToDays(std::string_view s, double &out);
// The same for a time alone or a duration ("36:00:00", "-12:00:00.250") in days.
bool DurationTextToDays(std::string_view s, double &out);

// An ISO 8601 date-time ("2024-03-05", "2024-03-05T10:20:30.5", "10:20:30")
// as days since 1899-12-30; false when it is not one.
bool IsoDateTimeToSerial(std::string_view s, double &out);

// The text of an Excel error code of the binary formats (0x07 "#DIV/0!"...).
std::string ErrorText(uint8_t code);

// Appends one Unicode code point as UTF-8 (invalid ones as U+FFFD).
void AppendCodePoint(std::string &out, uint32_t cp);

// Decodes the "_xHHHH_" escapes of XML spreadsheet texts in place.
void DecodeXmlEscapes(std::string &s);

}   // namespace orvo::workbook
