#include "qlikfiles/qvdtext.h"

#include "toolkit/zultools.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace orvo {

namespace {

constexpr const char *kValueMask = "YYYY-MM-DD HH:NN:SS.FFF";
constexpr const char *kHeaderMask = "YYYY-MM-DD HH:NN:SS";
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixDay0 = 25569;   // 1970-01-01 as a day number

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += (m <= 2);
}

struct DateParts {
    int64_t year;
    unsigned month, day, hour, minute, second, ms;
};

// Splits a date-time the way the run-time library does: the value rounded to
// milliseconds (halves to even), the whole days of that towards zero, and the
// time from its absolute remainder. -1.99999999999 is day -2 at 00:00.
bool splitDateTime(double v, DateParts &p)
{
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    const int64_t total = int64_t(std::nearbyint(v * double(kMsPerDay)));
    const int64_t whole = total / kMsPerDay;
    const int64_t ms = (total < 0 ? -total : total) % kMsPerDay;
    civilFromDays(whole - kUnixDay0, p.year, p.month, p.day);
    p.hour = unsigned(ms / 3600000);
    p.minute = unsigned(ms / 60000 % 60);
    p.second = unsigned(ms / 1000 % 60);
    p.ms = unsigned(ms % 1000);
    return true;
}

void put(char *&p, unsigned v, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    p += digits;
}

void appendDate(std::string &out, const DateParts &p, bool withMs)
{
    const std::string &ts = GetFormatSettings().TimeSeparator;
    char buf[16];
    char *q = buf;
    put(q, unsigned(p.year), 4);
    *q++ = '-';
    put(q, p.month, 2);
    *q++ = '-';
    put(q, p.day, 2);
    *q++ = ' ';
    put(q, p.hour, 2);
    out.append(buf, q);
    out += ts;
    q = buf;
    put(q, p.minute, 2);
    out.append(buf, q);
    out += ts;
    q = buf;
    put(q, p.second, 2);
    if (withMs) {
        *q++ = '.';
        put(q, p.ms, 3);
    }
    out.append(buf, q);
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

void QvdAppendNumberText(std::string &out, double d)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    std::string_view t(buf, size_t(r.ptr - buf));
    if (t == "-0")
        t = "0";
    const std::string &dec = GetFormatSettings().DecimalSeparator;
    const size_t e = t.find('e');
    std::string_view mant = t.substr(0, e);
    const size_t dot = mant.find('.');
    if (dot == std::string_view::npos) {
        out.append(mant);
    } else {
        out.append(mant.substr(0, dot));
        out += dec;
        out.append(mant.substr(dot + 1));
    }
    if (e != std::string_view::npos) {
        // 1e+20 -> 1E20, 1e-07 -> 1E-7
        std::string_view ex = t.substr(e + 1);
        out += 'E';
        if (!ex.empty() && ex.front() == '-') {
            out += '-';
            ex.remove_prefix(1);
        } else if (!ex.empty() && ex.front() == '+') {
            ex.remove_prefix(1);
        }
        while (ex.size() > 1 && ex.front() == '0')
            ex.remove_prefix(1);
        out.append(ex);
    }
}

std::string QvdNumberText(double d)
{
    std::string s;
    QvdAppendNumberText(s, d);
    return s;
}

double QvdRound15(double d)
{
    if (!std::isfinite(d))
        return d;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    double v = d;
    std::from_chars(buf, r.ptr, v);
    return v;
}

bool QvdDateText(double dateTime, std::string &out)
{
    DateParts p;
    if (!splitDateTime(dateTime, p) || p.year < 1 || p.year > 3000)
        return false;
    out.clear();
    appendDate(out, p, true);
    return true;
}

std::string QvdHeaderTimeText(double dateTime)
{
    DateParts p;
    std::string s;
    if (!splitDateTime(dateTime, p) || p.year < 1 || p.year > 9999)
        return s;
    appendDate(s, p, false);
    return s;
}

bool QvdTextToDouble(std::string_view s, double &out)
{
    s = trimBlanks(s);
    if (s.empty())
        return false;
    const std::string &dec = GetFormatSettings().DecimalSeparator;
    char buf[128];
    size_t n = 0;
    size_t i = 0;
    if (s[0] == '+') {
        if (s.size() > 1 && s[1] == '-')
            return false;   // one sign only
        i = 1;
    }
    for (; i < s.size(); ++i) {
        if (n + 1 >= sizeof buf)
            return false;
        const char c = s[i];
        if (!dec.empty() && s.compare(i, dec.size(), dec) == 0) {
            buf[n++] = '.';
            i += dec.size() - 1;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E') {
            buf[n++] = c;
        } else {
            return false;   // also a '.' when the regional separator is another
        }
    }
    double v = 0;
    auto r = std::from_chars(buf, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n)
        return false;
    out = v;
    return true;
}

bool QvdTextToInt32(std::string_view s, int32_t &out)
{
    s = trimBlanks(s);
    if (!s.empty() && s[0] == '+' && s.size() > 1 && s[1] != '-')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    out = v;
    return true;
}

bool QvdTextToDateTime(std::string_view s, double &out)
{
    try {
        SQLTimeStamp ts;
        StrToSQLTimeStamp(ts, s, kValueMask);
        return SQLTimeStampToDateTime(ts, out);
    } catch (const std::exception &) {
        return false;
    }
}

int32_t QvdStrToInt(std::string_view s)
{
    int32_t v = 0;
    if (!QvdTextToInt32(s, v))
        throw std::runtime_error("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

double QvdStrToFloat(std::string_view s)
{
    double v = 0;
    if (!QvdTextToDouble(s, v))
        throw std::runtime_error("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double QvdStrToDateTime(std::string_view s)
{
    SQLTimeStamp ts;
    StrToSQLTimeStamp(ts, s, kValueMask);   // throws the parser's own message
    double v = 0;
    if (!SQLTimeStampToDateTime(ts, v))
        throw std::runtime_error("'" + std::string(s) + "' is not a valid date and/or time (format: " +
                                 kValueMask + ")");
    return v;
}

bool QvdParseHeaderTime(std::string_view s, double &out)
{
    try {
        SQLTimeStamp ts;
        StrToSQLTimeStamp(ts, s, kHeaderMask);
        return SQLTimeStampToDateTime(ts, out);
    } catch (const std::exception &) {
        return false;
    }
}

double QvdNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // days from civil (inverse of civilFromDays)
    const int64_t y0 = int64_t(tm.tm_year) + 1900 - (tm.tm_mon + 1 <= 2);
    const int64_t era = (y0 >= 0 ? y0 : y0 - 399) / 400;
    const unsigned yoe = unsigned(y0 - era * 400);
    const unsigned m = unsigned(tm.tm_mon + 1);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + unsigned(tm.tm_mday) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + int64_t(doe) - 719468 + kUnixDay0;
    return double(days) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

} // namespace orvo
