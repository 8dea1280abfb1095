#pragma once
// Byte layout of one QVD symbol: a type byte, then a 32-bit integer (1, 5), a
// double (2, 6, and any unknown type byte), and for 4, 5 and 6 a
// zero-terminated UTF-8 text.

#include "toolkit/types.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvo::qvdsym {

// Bytes between the type byte and the text (or the end of the symbol).
inline size_t FixedBytes(uint8_t type)
{
    switch (type) {
    case 1:
    case 5: return 4;
    case 4: return 0;
    default: return 8;   // 2, 6 and unknown bytes read as a double
    }
}

inline bool HasText(uint8_t type)
{
    return type == 4 || type == 5 || type == 6;
}

// Length of the complete symbol at `pos`, or 0 when it does not lie whole in `buf`.
inline size_t SymbolSize(const uint8_t *buf, size_t size, size_t pos)
{
    if (pos >= size)
        return 0;
    const uint8_t t = buf[pos];
    const size_t fixed = FixedBytes(t);
    if (fixed > size - pos - 1)
        return 0;
    size_t p = pos + 1 + fixed;
    if (HasText(t)) {
        const void *z = std::memchr(buf + p, 0, size - p);
        if (!z)
            return 0;
        p = size_t(static_cast<const uint8_t *>(z) - buf) + 1;
    }
    return p - pos;
}
inline size_t SymbolSize(const CArray &buf, size_t pos)
{
    return SymbolSize(buf.data(), buf.size(), pos);
}

// The number of a complete symbol, type byte first (0 for a text).
inline double NumberOf(const uint8_t *sym)
{
    const uint8_t t = sym[0];
    if (t == 4)
        return 0;
    if (t == 1 || t == 5) {
        int32_t v;
        std::memcpy(&v, sym + 1, 4);
        return v;
    }
    double d;
    std::memcpy(&d, sym + 1, 8);
    return d;
}

inline void AppendInt(CArray &out, uint8_t type, int32_t v)
{
    const size_t at = out.size();
    out.resize(at + 5);
    out[at] = type;
    std::memcpy(out.data() + at + 1, &v, 4);
}

inline void AppendDouble(CArray &out, uint8_t type, double v)
{
    const size_t at = out.size();
    out.resize(at + 9);
    out[at] = type;
    std::memcpy(out.data() + at + 1, &v, 8);
}

// Appends the whole text, zero bytes and all, and a zero byte; with a type
// byte first when type != 0. Only a reader that knows the symbol's size gets
// the text back whole.
inline void AppendTextWhole(CArray &out, uint8_t type, std::string_view s)
{
    if (type)
        out.push_back(type);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Appends the text (up to any zero byte in it) and a zero byte; with a type byte first when type != 0.
inline void AppendText(CArray &out, uint8_t type, std::string_view s)
{
    AppendTextWhole(out, type, s.substr(0, s.find('\0')));   // a symbol's text ends at its first zero byte
}

}   // namespace orvo::qvdsym
