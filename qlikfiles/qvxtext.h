#pragma once
// Texts of QVX values: number and date-time texts in the regional format,
// exact decimals of scaled integers and packed BCD, UTF-16 and hexadecimal.
// Every function appends to `out` so that callers can reuse one string.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::qvxtext {

// General number text: at most 15 significant digits, the regional decimal
// separator, scientific ("1.5E20", "1E-6") when the integer part needs more
// than 15 digits or the magnitude is below 0.00001; "NAN", "INF", "-INF".
void AppendNumber(std::string &out, double v);

// Days since 1899-12-30 to calendar parts; false outside the years 1..9999.
struct DateTimeParts { int year, month, day, hour, minute, second, msec; };
bool DecodeDateTime(double v, DateTimeParts &p);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
// "YYYY-MM-DD HH:NN:SS.ZZZ" (withMsec) or "YYYY-MM-DD HH:NN:SS"; ':' is the
// regional time separator. Falls back to AppendNumber outside the years 1..9999.
void AppendDateTime(std::string &out, double v, bool withMsec);

// Decimal digits (optionally led by '-') scaled by 10^-fixPointDecimals,
// with the regional decimal separator; trailing fractional zeros dropped.
// Also returns the value as a double.
double AppendScaledDecimal(std::string &out, std::string_view digits, int32_t fixPointDecimals);
void AppendInt(std::string &out, int64_t v);
void AppendUInt(std::string &out, uint64_t v);

// Appends UTF-8 text, replacing malformed sequences by U+FFFD.
void AppendUtf8(std::string &out, std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// Appends UTF-16 (little- or big-endian bytes) as UTF-8; unpaired surrogates
// and a trailing odd byte become U+FFFD.
void AppendUtf16(std::string &out, std::string_view bytes, bool bigEndian);
void AppendHex(std::string &out, std::string_view bytes);

} // namespace orvo::qvxtext
