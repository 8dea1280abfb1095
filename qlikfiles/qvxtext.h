#pragma once
// Texts made from QVX values: exact decimals of scaled integers and packed
// BCD, integers, UTF-16 and hexadecimal. Every function appends to `out` so
// that callers can reuse one string.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::qvxtext {

// The value of decimal digits (optionally led by '-') times 10^-n, as the
// nearest double; with `exact`, its exact decimal text is appended there
// ('.' as the separator, no trailing fractional zeros, "0" for zero) when
// |n| <= 64 (beyond that nothing is appended).
double ScaledDecimal(std::string_view digits, int32_t n, std::string *exact);
void AppendInt(std::string &out, int64_t v);

// Appends UTF-16 (little- or big-endian bytes) as UTF-8; unpaired surrogates
// and a trailing odd byte become U+FFFD.
void AppendUtf16(std::string &out, std::string_view bytes, bool bigEndian);
void AppendHex(std::string &out, std::string_view bytes);

// The offset of the first byte of `bytes` that is not part of well-formed
// UTF-8, or npos when all of it is.
size_t FirstMalformedUtf8(std::string_view bytes);
// Appends `bytes` with every malformed sequence (the longest start of one that
// a well-formed sequence could have, at least one byte) as one U+FFFD.
void AppendMendedUtf8(std::string &out, std::string_view bytes);

}   // namespace orvo::qvxtext
