#pragma once
// General helpers: splitting text, picking XML element values, the date/time
// parser with its copy of the regional settings, and file helpers.

#include "toolkit/types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// Regional format settings, taken from the C library's locale data of the
// user's default locale (LC_ALL="" / LANG) at start-up. Texts are UTF-8.
struct FormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 12> ShortMonthNames;
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    int TwoDigitYearCenturyWindow = 50;

    bool operator==(const FormatSettings &) const = default;
};

// Settings of the "C" locale (English names, '.' and ':').
FormatSettings DefaultFormatSettings();
// Reads the settings of the user's default locale from the C library.
FormatSettings LocaleFormatSettings();

// The settings in force (number texts, time separator of date masks). Safe
// to call from any thread: the result is a snapshot that stays valid for the
// program's life, also after SetFormatSettings.
const FormatSettings &GetFormatSettings();
// Replaces the settings in force and rebuilds UpperFormatSettings from them
// (tests pin the regional settings with this). Readers holding the previous
// snapshot keep it unchanged. Settings equal to ones in force before take
// their snapshot again: switching back and forth costs no memory.
void SetFormatSettings(const FormatSettings &fs);
// Copy taken at start-up: long month names upper-cased, first letter of the
// AM and PM designators upper-cased; century window 50.
const FormatSettings &UpperFormatSettings();

// Local calendar year taken at start-up (settable for tests).
uint16_t CurrentYear();
void SetCurrentYear(uint16_t year);
uint16_t GetCurrentYear();   // asks the clock

// Login name at start-up; "Unknown" when the system gives none or it is
// longer than 32 bytes.
const std::string &UserName();

// n non-overlapping occurrences give n + 1 pieces; an empty Sep gives an
// empty list, an empty S one empty piece.
StringArray SplitString(std::string_view s, std::string_view sep);

// Result of the date parser. Fractions are milliseconds as typed digits.
struct SQLTimeStamp {
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    uint32_t Fractions = 0;
};

// Parses Value against a mask of the letters Y M D H N S F T (':' is the
// regional time separator, or `timeSeparator` when one is given: file
// headers hold their times with ':' whatever the region). Throws
// std::runtime_error "'%s' is not a valid date and/or time (format: %s)".
void StrToSQLTimeStamp(SQLTimeStamp &result, std::string_view value, std::string_view format,
                       std::string_view timeSeparator = {});

// Days since 1899-12-30 with the time as the fraction (Fractions taken as
// milliseconds); an all-zero time stamp gives 0. Returns false when the
// date is not a valid calendar date.
bool SQLTimeStampToDateTime(const SQLTimeStamp &ts, double &result);

// ---- calendar: date-times are days since 1899-12-30, the time of day as the fraction

constexpr int64_t UnixDateDelta = 25569;   // 1970-01-01 as a date-time

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t &year, unsigned &month, unsigned &day);
// Days of a month (1 to 12) of the proleptic Gregorian calendar; 0 for another month.
unsigned DaysInMonth(int64_t year, unsigned month);

struct DateTimeParts {
    int64_t Year = 0;
    unsigned Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// Splits a date-time as the run-time library does: the value rounded to
// milliseconds (halves to even), the whole days of that towards zero, the
// time from its absolute remainder (-1.99999999999 is day -2 at 00:00).
// False for values that are not finite or beyond a billion days.
bool SplitDateTime(double dateTime, DateTimeParts &parts);
// The date-time of calendar parts; before 1899-12-30 the time of day counts
// away from zero as well.
double EncodeDateTime(int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                      unsigned second, unsigned msec);
// Local date and time now, to the second.
double NowDateTime();
// "YYYY-MM-DD HH:NN:SS" or, withMsec, "YYYY-MM-DD HH:NN:SS.ZZZ" with
// `timeSeparator` between hour, minute and second.
void AppendDateTimeText(std::string &out, const DateTimeParts &parts, bool withMsec,
                        std::string_view timeSeparator);

// ---- small text helpers

// Without leading and trailing blanks and control characters (bytes up to ' ').
std::string_view Trim(std::string_view s);
// A decimal integer: blanks around it and one sign allowed ('+' or '-').
// False when the text is no such number or does not fit.
bool ParseInteger(std::string_view s, int64_t &value);
bool ParseInteger(std::string_view s, int32_t &value);
// Position of `needle` in `hay` at or after `from`, letters compared without
// case (Unicode upper case); npos when absent. An empty needle is found at `from`.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0);
// Equal texts, ASCII letters compared without case (for names of a fixed
// vocabulary: keywords, options, format codes).
bool SameTextNoCase(std::string_view a, std::string_view b);

// Text of the first element TagName: what stands between its first opening
// tag and the first closing tag (case-insensitive tags, no trimming, no
// entity decoding); empty when it does not occur.
std::string_view GetXmlRawValue(std::string_view xmlText, std::string_view tagName);
std::string GetXmlValue(std::string_view xmlText, std::string_view tagName);

// Decodes the predefined XML entities and numeric character references; a
// stray '&' stays as it is.
std::string XmlDecode(std::string_view s);
// Appends s with '&', '<' and '>' escaped.
void AppendXmlEscaped(std::string &out, std::string_view s);

// Drops one closing then one opening double quote, expands "<CommonDocumentsDir>".
std::string NormalizeFileName(std::string_view fileName);
std::string ExpandCommonDocumentsDir(std::string_view s);

// Shell folder identifiers we know; 46 is the common documents folder,
// here the XDG documents folder.
constexpr int CSIDL_COMMON_DOCUMENTS = 46;
std::string GetSpecialFolder(int folderId);

// Appends the source's bytes to the target (created when missing).
// Throws std::runtime_error "Cannot open file "%s". %s" / "Cannot create file "%s". %s".
void AppendFile(std::string_view sourceName, std::string_view targetName);

// True when the file exists and cannot be opened for reading and writing
// exclusively (read-only, or locked by another process).
bool IsFileInUse(std::string_view fileName);

// Full 64-bit size; throws std::runtime_error when the file cannot be opened.
int64_t FileSizeOf(std::string_view fileName);

const char *PlatformSuffix();   // " (64bit)"

// UTF-8 helpers. Malformed bytes decode to U+FFFD, one per byte.
char32_t DecodeUtf8Char(std::string_view s, size_t &i);   // the character at i; i moves past it
void AppendUtf8(std::string &out, char32_t cp);
std::u32string Utf8ToU32(std::string_view s);
std::string SanitizeUtf8(std::string s);                   // malformed sequences become U+FFFD
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);            // lone surrogates become U+FFFD
// Windows-1252. The five bytes it leaves undefined stand for the control
// character of the same number, as Windows reads them, so every byte is a
// character and comes back as itself.
char32_t Cp1252Char(uint8_t b);
int Cp1252Byte(char32_t c);                                // -1: no byte holds c
std::string Cp1252ToUtf8(std::string_view bytes);
// The UTF-8 text in Windows-1252; false when a character has no byte, with
// `at` its offset in utf8 and `out` the bytes before it.
bool Utf8ToCp1252(std::string_view utf8, std::string &out, size_t &at);
// Upper-cased with the locale's character tables.
char32_t UpperChar(char32_t c);

} // namespace orvo
