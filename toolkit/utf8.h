#pragma once
// UTF-8, UTF-16 and Windows-1252 conversions.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// UTF-8 helpers. Malformed bytes decode to U+FFFD, one per byte.
char32_t DecodeUtf8Char(std::string_view s, size_t &i);   // the character at i; i moves past it
void AppendUtf8(std::string &out, char32_t cp);
std::u32string Utf8ToU32(std::string_view s);
std::string SanitizeUtf8(std::string s);   // malformed sequences become U+FFFD
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);   // lone surrogates become U+FFFD
// Windows-1252. The five bytes it leaves undefined stand for the control
// character of the same number, as Windows reads them, so every byte is a
// character and comes back as itself.
char32_t Cp1252Char(uint8_t b);
int Cp1252Byte(char32_t c);   // -1: no byte holds c
std::string Cp1252ToUtf8(std::string_view bytes);
// The UTF-8 text in Windows-1252; false when a character has no byte, with
// `at` its offset in utf8 and `out` the bytes before it.
bool Utf8ToCp1252(std::string_view utf8, std::string &out, size_t &at);

}   // namespace orvo
