#pragma once
// Text helpers: the regional settings in force, splitting, trimming, integer
// parsing, case-insensitive search, and XML element values and escapes.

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

// Upper-cased with the locale's character tables.
char32_t UpperChar(char32_t c);

}   // namespace orvo
