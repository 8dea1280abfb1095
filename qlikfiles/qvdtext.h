#pragma once
// Texts of QVD values as the editor shows them, and the conversions of typed
// texts back to numbers and dates. Regional separators come from
// GetFormatSettings(); no streams or locales on these paths.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// The text of a number wherever one is shown (QVD and QVX values, statistics):
// general decimal form with at most 15 significant digits and the regional
// decimal separator; exponent form (1E20, 1.5E-7) when the integer part needs
// more than 15 digits or the magnitude is below 0.00001; "NAN", "INF", "-INF".
std::string QvdNumberText(double d);
// Appends the same text to `out` (no allocation beyond the growth of out).
void QvdAppendNumberText(std::string &out, double d);

// "YYYY-MM-DD HH:NN:SS.ZZZ" of a date-time (days since 1899-12-30), ':' being
// the regional time separator. False when the date's year is outside 1..3000.
bool QvdDateText(double dateTime, std::string &out);

// How a symbol is shown.
enum class QvdShownAs : uint8_t { Text, Number, Date };
// Appends the text a complete symbol (type byte first, QVD/QVX dual layout)
// is shown as: the text of types 4, 5 and 6; otherwise its number, which in a
// date field is shown as a date (QvdDateText) when it is one, the number text
// elsewhere. Unknown type bytes hold a double.
QvdShownAs QvdAppendSymbolText(std::string &out, const uint8_t *symbol, bool isDate);

// The value the shown number text stands for: d rounded to 15 significant digits.
double QvdRound15(double d);

// Text -> number under the regional decimal separator (leading/trailing blanks
// allowed, as the run-time conversions do). False when it does not convert.
bool QvdTextToDouble(std::string_view s, double &out);
// Text -> signed 32-bit integer (decimal, optional sign, blanks around). False
// when it does not convert or does not fit.
bool QvdTextToInt32(std::string_view s, int32_t &out);
// Text -> date-time through the mask "YYYY-MM-DD HH:NN:SS.FFF"; false when the
// parser rejects it or it is no valid date.
bool QvdTextToDateTime(std::string_view s, double &out);

// The same conversions throwing std::runtime_error with the system's texts:
// "'%s' is not a valid integer value", "'%s' is not a valid floating point
// value", and the date parser's own message.
int32_t QvdStrToInt(std::string_view s);
double QvdStrToFloat(std::string_view s);
double QvdStrToDateTime(std::string_view s);

// Header times "YYYY-MM-DD HH:NN:SS", always with ':' (a file format, not a
// display): Qlik parses its headers so whatever the region.
std::string QvdHeaderTimeText(double dateTime);
bool QvdParseHeaderTime(std::string_view s, double &out);
// Local date and time now, as a date-time.
double QvdNow();

}   // namespace orvo
