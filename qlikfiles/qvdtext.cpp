/*
 * Turns symbol bytes and numbers into display text and parses text back into numbers, 32-bit
 * integers and date-times. The decimal separator comes from GetFormatSettings and is shared by
 * QvdAppendNumberText and QvdTextToDouble, so a number text reads back under the same settings.
 * QvdAppendSymbolText picks text, date or number for one symbol. For a double it formats the date
 * from QvdRound15, so a date matches what the number text would show. Value date-times are parsed
 * with the millisecond mask and header times with the seconds mask and a fixed ':' separator.
 */
#include "qlikfiles/qvdtext.h"
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdsymbol.h"

#include "toolkit/calendar.h"
#include "toolkit/dates.h"
#include "toolkit/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace orvo {

namespace {

// Used for value date-times in QvdTextToDateTime and QvdStrToDateTime; the header mask stops at
// seconds.
constexpr const char *kValueMask = "YYYY-MM-DD HH:NN:SS.FFF";
constexpr const char *kHeaderMask = "YYYY-MM-DD HH:NN:SS";
// Times in file headers are a file format, not a display.
constexpr const char *kHeaderTimeSeparator = ":";

// Appends "YYYY-MM-DD HH:NN:SS.ZZZ" for years 1 to 3000; false otherwise.
bool appendDateText(std::string &out, double dateTime)
{
    DateTimeParts p;
    // Values outside years 1 to 3000 fall back to number text in QvdAppendSymbolText.
    if (!SplitDateTime(dateTime, p) || p.Year < 1 || p.Year > 3000)
        return false;
    AppendDateTimeText(out, p, true, GetFormatSettings().TimeSeparator);
    return true;
}

}   // namespace

void QvdAppendNumberText(std::string &out, double d)
{
    if (std::isnan(d)) {
        out += "NAN";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-INF" : "INF";
        return;
    }
    if (d == 0) {
        out += '0';
        return;
    }
    // 15 significant digits, correctly rounded: "-d.dddddddddddddde+XX"
    char buf[64];
    // Precision 14 in scientific form gives one leading digit plus 14 more; 1234.5 becomes
    // "1.23450000000000e+03", which yields digits "123450000000000" and e = 3.
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
    const char *p = buf;
    const bool neg = *p == '-';
    if (neg)
        ++p;
    char digits[16];
    int nd = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    int e = 0;
    // Skips the 'e' and any '+', which integer from_chars does not accept.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, e);
    // Trailing zeros go but one digit stays, so 1234.5 keeps "12345".
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    const std::string &sep = GetFormatSettings().DecimalSeparator;
    if (neg)
        out += '-';
    // 1e20 has e = 20 and gives "1E20"; 1.5e-7 gives "1.5E-7".
    if (e >= 15 || e < -5) {
        // more integer digits than shown, or below 0.00001: 1E20, 1.5E-7
        out += digits[0];
        if (nd > 1) {
            out += sep;
            out.append(digits + 1, size_t(nd - 1));
        }
        out += 'E';
        char eb[8];
        out.append(eb, std::to_chars(eb, eb + sizeof eb, e).ptr);
    } else if (e >= 0) {
        // Pads with zeros past the significant digits: 1e14 gives "1" and 14 zeros, and 12345 with
        // e = 3 gives "1234" then separator and "5".
        for (int i = 0; i <= e; ++i)
            out += i < nd ? digits[i] : '0';
        if (nd > e + 1) {
            out += sep;
            out.append(digits + e + 1, size_t(nd - e - 1));
        }
    } else {
        // 0.00015 has digits "15" and e = -4, giving "0", separator, "000", "15".
        out += '0';
        out += sep;
        out.append(size_t(-e - 1), '0');
        out.append(digits, size_t(nd));
    }
}

QvdShownAs QvdAppendSymbolText(std::string &out, const uint8_t *sym, bool isDate)
{
    const uint8_t t = sym[0];
    const uint8_t *p = sym + 1;
    if (qvdsym::HasText(t)) {
        p += qvdsym::FixedBytes(t);
        // The text is appended up to its first zero byte.
        out.append(reinterpret_cast<const char *>(p));
        return QvdShownAs::Text;
    }
    if (t == QvdSymInt) {
        int32_t v;
        std::memcpy(&v, p, 4);
        // An integer in a date field whose date falls outside the year range is shown as a plain
        // integer.
        if (isDate && appendDateText(out, double(v)))
            return QvdShownAs::Date;
        char buf[16];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        return QvdShownAs::Number;
    }
    double d;
    std::memcpy(&d, p, 8);
    // a date stands for the number rounded to what a number text shows
    if (t == QvdSymDouble && isDate && appendDateText(out, QvdRound15(d)))
        return QvdShownAs::Date;
    QvdAppendNumberText(out, d);
    return QvdShownAs::Number;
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
    // Printing at 15 significant digits and reading back rounds, so 0.1 + 0.2 becomes 0.3.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    double v = d;
    std::from_chars(buf, r.ptr, v);
    return v;
}

bool QvdDateText(double dateTime, std::string &out)
{
    out.clear();
    return appendDateText(out, dateTime);
}

std::string QvdHeaderTimeText(double dateTime)
{
    DateTimeParts p;
    std::string s;
    // Header times allow years up to 9999; anything else gives an empty string.
    if (!SplitDateTime(dateTime, p) || p.Year < 1 || p.Year > 9999)
        return s;
    AppendDateTimeText(s, p, false, kHeaderTimeSeparator);
    return s;
}

bool QvdTextToDouble(std::string_view s, double &out)
{
    s = Trim(s);
    if (s.empty())
        return false;
    const std::string &dec = GetFormatSettings().DecimalSeparator;
    char buf[128];
    size_t n = 0;
    size_t i = 0;
    // The leading '+' is not copied, since from_chars rejects it; "+-5" is refused.
    if (s[0] == '+') {
        if (s.size() > 1 && s[1] == '-')
            return false;   // one sign only
        i = 1;
    }
    for (; i < s.size(); ++i) {
        // Texts that need 128 or more buffer bytes are refused.
        if (n + 1 >= sizeof buf)
            return false;
        const char c = s[i];
        // The regional separator, of any length, becomes '.'; with "," the text "1,5" reads as
        // 1.5.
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
    // The whole text must parse, so "1-2" or a trailing '+' fails.
    if (r.ec != std::errc() || r.ptr != buf + n)
        return false;
    out = v;
    return true;
}

bool QvdTextToInt32(std::string_view s, int32_t &out)
{
    return ParseInteger(s, out);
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
    // A timestamp that parses but does not convert gets a message naming the mask.
    if (!SQLTimeStampToDateTime(ts, v))
        throw std::runtime_error("'" + std::string(s) + "' is not a valid date and/or time (format: " + kValueMask +
                                 ")");
    return v;
}

bool QvdParseHeaderTime(std::string_view s, double &out)
{
    try {
        SQLTimeStamp ts;
        // Header times use ':' whatever the regional time separator is.
        StrToSQLTimeStamp(ts, s, kHeaderMask, kHeaderTimeSeparator);
        return SQLTimeStampToDateTime(ts, out);
    } catch (const std::exception &) {
        return false;
    }
}

double QvdNow()
{
    return NowDateTime();
}

}   // namespace orvo
