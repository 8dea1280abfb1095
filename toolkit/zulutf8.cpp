// UTF-8 helpers of zultools.h.

#include "toolkit/zultools.h"

namespace orvo {

// Decodes the code point starting at s[i] and moves i past it; i must be below s.size(). A
// malformed sequence gives U+FFFD and moves i by exactly one byte, so decoding picks up again at
// the next byte.
char32_t DecodeUtf8Char(std::string_view s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    // Lead bytes C0, C1 and F5 to FF fall to the error branch. `min` rejects overlong forms: E0 80
    // 80 decodes to 0, which is below 0x800.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogate halves and values above U+10FFFF are not scalar values and are rejected like bad
    // bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// The form is chosen by size. For example, U+20AC gives E2 82 AC.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string Utf8ToU32(std::string_view s)
{
    std::u32string out;
    // Each decoded code point uses at least one byte, so the output never needs more elements than
    // s has bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out += DecodeUtf8Char(s, i);
    return out;
}

std::string U32ToUtf8(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

std::string SanitizeUtf8(std::string s)
{
    // Most texts are valid: only rebuild from the first bad byte on.
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        // U+FFFD also comes back for a correct three-byte U+FFFD already in the text; only other
        // results mark a bad byte.
        if (DecodeUtf8Char(s, i) == 0xFFFD && !(i - start == 3 && s.compare(start, 3, "\xEF\xBF\xBD") == 0)) {
            // The valid prefix is copied as it is; from the bad byte on, each bad byte becomes its
            // own U+FFFD.
            std::string out(s, 0, start);
            for (size_t j = start; j < s.size();)
                AppendUtf8(out, DecodeUtf8Char(s, j));
            return out;
        }
    }
    return s;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = DecodeUtf8Char(s, i);
        // Code points above the BMP become a surrogate pair. For example, U+1F600 gives D83D DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high half joins only with a low half that follows it directly. Any other half becomes
        // U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace orvo
