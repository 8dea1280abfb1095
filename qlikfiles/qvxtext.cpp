/*
 * Turns raw QVX field data into text appended to a caller's string: integers through to_chars, a
 * digit string with a decimal scale into a double and optionally its exact decimal text, UTF-16
 * into UTF-8, bytes into uppercase hex, and UTF-8 checked or repaired. Utf8Sequence is the shared
 * byte-level validator. FirstMalformedUtf8 walks input with it. AppendMendedUtf8 calls
 * FirstMalformedUtf8 on each remaining tail, then Utf8Sequence again to learn how many bytes one
 * U+FFFD replaces. No state survives between calls.
 */
#include "qlikfiles/qvxtext.h"

#include "toolkit/utf8.h"

#include <charconv>
#include <cstring>

namespace orvo::qvxtext {

namespace {

constexpr int kMaxExactScale = 64;   // beyond this a scaled value goes through a double
constexpr uint32_t kReplacement = 0xFFFD;

}   // namespace

void AppendInt(std::string &out, int64_t v)
{
    // 24 bytes hold INT64_MIN's sign and 19 digits, so to_chars never runs out of room here.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

double ScaledDecimal(std::string_view digits, int32_t n, std::string *exact)
{
    bool neg = false;
    if (!digits.empty() && digits[0] == '-') {
        neg = true;
        digits.remove_prefix(1);
    }
    // One digit is always kept, so "000" becomes "0" and is caught next as zero; "-0" returns 0
    // and writes "0" with no sign.
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove_prefix(1);
    if (digits.empty() || digits == "0") {
        if (exact)
            *exact += '0';
        return 0;
    }
    // The double: the digits with an exponent, read in the C locale.
    char small[96];
    std::string big;
    // The buffer takes an optional sign, the digits, 'e' and the exponent; the 16 spare bytes
    // cover the sign, 'e' and the at most 11 characters of -int64_t(n).
    const size_t need = digits.size() + 16;
    char *b = small;
    if (need > sizeof small) {
        big.resize(need);
        b = big.data();
    }
    char *e = b;
    if (neg)
        *e++ = '-';
    std::memcpy(e, digits.data(), digits.size());
    e += digits.size();
    *e++ = 'e';
    // The exponent is negated in 64 bits so n == INT32_MIN cannot overflow; digits "12345" with n
    // 2 give the text "12345e-2", which from_chars reads as 123.45.
    e = std::to_chars(e, b + need, -int64_t(n)).ptr;
    double value = 0;
    // from_chars does not consult the locale, so a comma-decimal locale cannot change the parse.
    std::from_chars(b, e, value);
    if (!exact || n > kMaxExactScale || n < -kMaxExactScale)
        return value;
    std::string &out = *exact;
    if (neg)
        out += '-';
    // A scale of zero or below multiplies: digits "12" with n -3 give "12000".
    if (n <= 0) {
        out.append(digits);
        out.append(size_t(-n), '0');
        return value;
    }
    const size_t un = size_t(n);
    // The integer part: "12345" with n 2 gives "123"; when all digits lie inside the scale, as "5"
    // with n 3, it is "0".
    if (digits.size() <= un)
        out += '0';
    else
        out.append(digits.substr(0, digits.size() - un));
    std::string_view frac = digits.size() <= un ? digits : digits.substr(digits.size() - un);
    // When the scale exceeds the digit count, zeros must precede the fraction: "5" with n 3 gives
    // lead 2 and so "0.005".
    const size_t lead = digits.size() <= un ? un - digits.size() : 0;
    // With all fractional digits zero no '.' is written: "1200" with n 2 gives "12".
    while (!frac.empty() && frac.back() == '0')
        frac.remove_suffix(1);
    if (!frac.empty()) {
        out += '.';
        out.append(lead, '0');
        out.append(frac);
    }
    return value;
}

void AppendUtf16(std::string &out, std::string_view bytes, bool bigEndian)
{
    // A trailing odd byte belongs to no unit; it is turned into U+FFFD after the loop.
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) -> uint32_t {
        const auto b0 = static_cast<unsigned char>(bytes[2 * k]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * k + 1]);
        return bigEndian ? (uint32_t(b0) << 8 | b1) : (uint32_t(b1) << 8 | b0);
    };
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = unit(k);
        // A high surrogate combines only with a low one directly after it, e.g. D83D DE00 gives
        // U+1F600; otherwise it falls through and, like a lone low surrogate, becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const uint32_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                orvo::AppendUtf8(out, char32_t(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                ++k;
                continue;
            }
        }
        orvo::AppendUtf8(out, char32_t((u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u));
    }
    if (bytes.size() % 2)
        orvo::AppendUtf8(out, char32_t(kReplacement));
}

void AppendHex(std::string &out, std::string_view bytes)
{
    // Two digits per byte, high nibble first: byte 0x3A gives "3A".
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
}

namespace {

// The length of the well-formed sequence at p[0..n), or 0 when there is none;
// `bad` then is the length of the malformed one.
size_t Utf8Sequence(const uint8_t *p, size_t n, size_t &bad)
{
    const uint8_t b0 = p[0];
    size_t len;
    // Only the second byte's range narrows: E0 and F0 raise the floor to exclude overlong forms,
    // ED and F4 lower the ceiling; later continuation bytes always use 80..BF.
    uint8_t lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (b0 < 0x80)
        return 1;
    // C0, C1, F5..FF and a stray continuation byte 80..BF fall to the else branch below as a
    // one-byte malformed sequence.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;   // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;   // nothing beyond U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        // bad counts the bytes that formed a valid start so far: for E2 82 followed by 'A', k
        // reaches 2, so E2 82 becomes one replacement and 'A' is read again; running out of input
        // counts the same way.
        if (k >= n || p[k] < (k == 1 ? lo : 0x80) || p[k] > (k == 1 ? hi : 0xBF)) {
            bad = k;
            return 0;
        }
    }
    return len;
}

}   // namespace

size_t FirstMalformedUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // texts are mostly ASCII: eight bytes at a time
        while (i + 8 <= n) {
            uint64_t w;
            // Copying the eight bytes avoids an unaligned load; any byte with its top bit set
            // breaks out to checking byte by byte from i.
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        size_t bad = 0;
        const size_t len = Utf8Sequence(p + i, n - i, bad);
        // The offset returned is that of the sequence's lead byte, not of the byte where it went
        // wrong.
        if (len == 0)
            return i;
        i += len;
    }
    return std::string_view::npos;
}

void AppendMendedUtf8(std::string &out, std::string_view bytes)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // good is relative to the tail; the well-formed prefix up to it is copied unchanged.
        const size_t good = FirstMalformedUtf8(bytes.substr(i));
        if (good == std::string_view::npos) {
            out.append(bytes.substr(i));
            return;
        }
        out.append(bytes.substr(i, good));
        i += good;
        size_t bad = 1;
        // The return value is not needed because the sequence at i is known to be malformed; only
        // the count in bad matters.
        Utf8Sequence(p + i, n - i, bad);
        orvo::AppendUtf8(out, char32_t(kReplacement));
        i += bad;
    }
}

}   // namespace orvo::qvxtext
