#include "qlikfiles/qvxtext.h"

#include "toolkit/zultools.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvo::qvxtext {

namespace {

constexpr int64_t kMsecPerDay = 86400000;
constexpr int64_t kUnixDateDelta = 25569;   // 1970-01-01 counted from 1899-12-30
constexpr int kMaxExactScale = 64;          // beyond this a scaled value goes through a double

// Days since 1970-01-01 from a civil date and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

void appendPadded(std::string &out, int v, int width)
{
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out.append(buf, size_t(n));
}

} // namespace

void AppendInt(std::string &out, int64_t v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendUInt(std::string &out, uint64_t v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendNumber(std::string &out, double v)
{
    if (std::isnan(v)) {
        out += "NAN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-INF" : "INF";
        return;
    }
    if (v == 0) {
        out += '0';
        return;
    }
    // 15 significant digits, correctly rounded: "-d.dddddddddddddde+XX".
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const char *p = buf;
    const bool neg = *p == '-';
    if (neg)
        ++p;
    char digits[16];
    int nd = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    const int e = std::atoi(p + 1);
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    const std::string &sep = GetFormatSettings().DecimalSeparator;
    if (neg)
        out += '-';
    if (e >= 15 || e < -5) {
        out += digits[0];
        if (nd > 1) {
            out += sep;
            out.append(digits + 1, size_t(nd - 1));
        }
        out += 'E';
        AppendInt(out, e);
    } else if (e >= 0) {
        for (int i = 0; i <= e; ++i)
            out += i < nd ? digits[i] : '0';
        if (nd > e + 1) {
            out += sep;
            out.append(digits + e + 1, size_t(nd - e - 1));
        }
    } else {
        out += '0';
        out += sep;
        out.append(size_t(-e - 1), '0');
        out.append(digits, size_t(nd));
    }
}

bool DecodeDateTime(double v, DateTimeParts &p)
{
    // Years 1 .. 9999.
    if (!std::isfinite(v) || v < -693594.0 || v >= 2958466.0)
        return false;
    int64_t day = int64_t(std::trunc(v));
    int64_t ms = std::llround(std::fabs(v - double(day)) * double(kMsecPerDay));
    if (ms >= kMsecPerDay) {   // rounded up to the next day
        ms -= kMsecPerDay;
        day += v < 0 ? -1 : 1;
    }
    civilFromDays(day - kUnixDateDelta, p.year, p.month, p.day);
    if (p.year < 1 || p.year > 9999)
        return false;
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return true;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const double date = double(daysFromCivil(year, unsigned(month), unsigned(day)) + kUnixDateDelta);
    const double time =
        double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec) / double(kMsecPerDay);
    // Before 1899-12-30 the time of day still counts forward from midnight.
    return date < 0 ? date - time : date + time;
}

void AppendDateTime(std::string &out, double v, bool withMsec)
{
    DateTimeParts p;
    if (!DecodeDateTime(v, p)) {
        AppendNumber(out, v);
        return;
    }
    const std::string &ts = GetFormatSettings().TimeSeparator;
    appendPadded(out, p.year, 4);
    out += '-';
    appendPadded(out, p.month, 2);
    out += '-';
    appendPadded(out, p.day, 2);
    out += ' ';
    appendPadded(out, p.hour, 2);
    out += ts;
    appendPadded(out, p.minute, 2);
    out += ts;
    appendPadded(out, p.second, 2);
    if (withMsec) {
        out += '.';
        appendPadded(out, p.msec, 3);
    }
}

double AppendScaledDecimal(std::string &out, std::string_view digits, int32_t n)
{
    bool neg = false;
    if (!digits.empty() && digits[0] == '-') {
        neg = true;
        digits.remove_prefix(1);
    }
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove_prefix(1);
    if (digits.empty() || digits == "0") {
        out += '0';
        return 0;
    }
    // The double: the digits with an exponent, read in the C locale.
    char small[96];
    std::string big;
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
    e = std::to_chars(e, b + need, -int64_t(n)).ptr;
    double value = 0;
    std::from_chars(b, e, value);
    if (n > kMaxExactScale || n < -kMaxExactScale) {
        AppendNumber(out, value);
        return value;
    }
    if (neg)
        out += '-';
    if (n <= 0) {
        out.append(digits);
        out.append(size_t(-n), '0');
        return value;
    }
    const size_t un = size_t(n);
    if (digits.size() <= un) {
        out += '0';
    } else {
        out.append(digits.substr(0, digits.size() - un));
    }
    std::string_view frac = digits.size() <= un ? digits : digits.substr(digits.size() - un);
    size_t lead = digits.size() <= un ? un - digits.size() : 0;
    while (!frac.empty() && frac.back() == '0')
        frac.remove_suffix(1);
    if (!frac.empty()) {
        out += GetFormatSettings().DecimalSeparator;
        out.append(lead, '0');
        out.append(frac);
    }
    return value;
}

bool IsValidUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < len)
            return false;
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += len;
    }
    return true;
}

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

} // namespace

void AppendUtf8(std::string &out, std::string_view s)
{
    if (IsValidUtf8(s)) {
        out.append(s);
        return;
    }
    // Repair: take each valid sequence, one U+FFFD per invalid byte.
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i + 1;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80 && j - i < 4)
            ++j;
        if (IsValidUtf8(s.substr(i, j - i))) {
            out.append(s.substr(i, j - i));
            i = j;
        } else {
            orvo::AppendUtf8(out, char32_t(kReplacement));
            ++i;
        }
    }
}

void AppendUtf16(std::string &out, std::string_view bytes, bool bigEndian)
{
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) -> uint32_t {
        const auto b0 = static_cast<unsigned char>(bytes[2 * k]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * k + 1]);
        return bigEndian ? (uint32_t(b0) << 8 | b1) : (uint32_t(b1) << 8 | b0);
    };
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = unit(k);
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
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
}

} // namespace orvo::qvxtext
