// The date parser (dates.h) and the conversion of its result.

#include "toolkit/calendar.h"
#include "toolkit/dates.h"
#include "toolkit/text.h"
#include "toolkit/utf8.h"

#include <stdexcept>

namespace orvo {

namespace {

// Blanks of the value and of the mask are both folded to a plain space before comparing, so a tab,
// a no-break space or any Unicode space separator in one matches any of them in the other.
bool isBlankChar(char32_t c)
{
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0)
        return true;
    // Space, line and paragraph separators (Zs, Zl, Zp).
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Slot in the parser's items array for a mask letter, in the order of the Y M D H N S F T enum in
// StrToSQLTimeStamp; -1 makes the mask character a literal. Only upper-case letters count, so a
// lower-case 'y' is a literal.
int letterIndex(char32_t f)
{
    switch (f) {
    case 'Y': return 0;
    case 'M': return 1;
    case 'D': return 2;
    case 'H': return 3;
    case 'N': return 4;
    case 'S': return 5;
    case 'F': return 6;
    case 'T': return 7;
    default: return -1;
    }
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

void takeDigit(DateMaskItem &item, char32_t c)
{
    item.value = static_cast<uint16_t>(item.value * 10 + (c - '0'));
    if (item.digits < 255)   // a long run of digits never counts as a short one
        item.digits = static_cast<uint8_t>(item.digits + 1);
    item.parsed = true;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

char32_t firstChar(std::string_view s)
{
    if (s.empty())
        return 0;
    size_t i = 0;
    return DecodeUtf8Char(s, i);
}

// Characters of s; with upper, a to z become A to Z (nothing else changes).
void decodeInto(std::u32string &out, std::string_view s, bool upper)
{
    out.clear();
    for (size_t i = 0; i < s.size();) {
        char32_t c = DecodeUtf8Char(s, i);
        if (upper && c >= 'a' && c <= 'z')
            c -= 32;
        out += c;
    }
}

std::string asciiUpper(std::string_view s)
{
    std::string out(s);
    for (auto &ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 32);
    return out;
}

}   // namespace

void StrToSQLTimeStamp(SQLTimeStamp &result, std::string_view value, std::string_view format,
                       std::string_view timeSeparator)
{
    result = SQLTimeStamp{};
    DateMaskItem items[8];
    enum { Y, M, D, H, N, S, F, T };

    // Decoded once per thread into reused buffers: the parser runs per symbol.
    thread_local std::u32string v;
    thread_local std::u32string fmt;
    // The value is upper-cased so typed month names and AM/PM markers compare against the
    // upper-case format settings; the mask is not, so its letters keep their case.
    decodeInto(v, value, true);
    decodeInto(fmt, format, false);
    char32_t timeSep =
        firstChar(timeSeparator.empty() ? std::string_view(GetFormatSettings().TimeSeparator) : timeSeparator);
    if (timeSep == 0)
        timeSep = ':';

    size_t i = 0;
    while (i < v.size() && v[i] == U' ')
        ++i;
    size_t p = 0;
    bool ok = true;
    // Each step consumes one mask character and normally one value character. A value shorter than
    // the mask leaves later items unparsed while ok stays true, and value characters past the
    // mask's end are ignored.
    while (ok && i < v.size() && p < fmt.size()) {
        char32_t f = fmt[p++];
        if (f == ':')
            f = timeSep;
        char32_t c = v[i];
        if (isBlankChar(c))
            c = U' ';
        if (isBlankChar(f))
            f = U' ';
        const int li = letterIndex(f);
        if (li >= 0) {
            DateMaskItem &item = items[li];
            if (isDigit(c)) {
                takeDigit(item, c);
                // A lone letter (or the last of a run of one) takes up to two digits.
                const bool nextDiffers = p >= fmt.size() || fmt[p] != f;
                // Example: mask "D.M.Y" with value "5.12.24" gives D=5, M=12 and Y=24; with "DD"
                // each D takes exactly one digit, and a lone Y reads only "20" of "2024".
                if (item.digits == 1 && nextDiffers && i + 1 < v.size() && isDigit(v[i + 1])) {
                    ++i;
                    takeDigit(item, v[i]);
                }
            } else if (li == M || li == T) {
                AppendUtf8(item.StrValue, c);
            } else {
                ok = false;
            }
        } else if (c != f) {
            ok = false;
        }
        if (ok)
            ++i;
    }

    const FormatSettings &up = UpperFormatSettings();
    // The collected text matches the first upper-case long month name it is a prefix of, so "JAN"
    // gives 1 and "MAR" gives 3; no match sets 13.
    if (!items[M].StrValue.empty()) {
        uint16_t month = 13;
        for (int m = 0; m < 12; ++m) {
            if (startsWith(up.LongMonthNames[m], items[M].StrValue)) {
                month = static_cast<uint16_t>(m + 1);
                break;
            }
        }
        items[M].value = month;
    }
    if (!items[T].StrValue.empty()) {
        // Only first characters are compared: a PM marker adds 12 to hours 0 to 11 (3 becomes 15),
        // an AM marker takes 12 from hours above 11 (12 becomes 0). An empty marker string turns
        // its rule off.
        const char32_t c = UpperChar(firstChar(items[T].StrValue));
        const char32_t pm = firstChar(up.TimePMString);
        const char32_t am = firstChar(up.TimeAMString);
        if (pm != 0 && c == pm && items[H].value < 12)
            items[H].value = static_cast<uint16_t>(items[H].value + 12);
        if (am != 0 && c == am && items[H].value > 11)
            items[H].value = static_cast<uint16_t>(items[H].value - 12);
    }

    SQLTimeStamp ts;
    if (ok) {
        int year = items[Y].value;
        if (!items[Y].parsed) {
            year = CurrentYear();
        } else if (year >= 1 && year <= 99 && items[Y].digits <= 2) {
            // only a year written with one or two digits: "0050" is the year 50
            const int base = int(CurrentYear()) - up.TwoDigitYearCenturyWindow;
            // Example with current year 2024 and a window of 50: base is 1974, so 30 becomes 1930,
            // which is below base and so 2030, while 80 becomes 1980.
            year += (base / 100) * 100;
            if (year < base)
                year += 100;
        }
        ts.Year = static_cast<uint16_t>(year);
    } else {
        // A failed match still yields a result when the date pair (M and D) or the time pair (H
        // and N) was read in full. A half-read pair, both pairs missing or a month over 12 (an
        // unknown name gives 13) throws, leaving result all zero. The year here is taken as read,
        // with no default or window.
        const bool noDate = !items[M].parsed || !items[D].parsed;
        const bool noTime = !items[H].parsed || !items[N].parsed;
        if ((noDate && noTime) || items[M].parsed != items[D].parsed || items[H].parsed != items[N].parsed ||
            items[M].value > 12)
            throw std::runtime_error("'" + asciiUpper(value) +
                                     "' is not a valid date and/or time (format: " + std::string(format) + ")");
        ts.Year = items[Y].value;
    }
    ts.Month = items[M].value;
    ts.Day = items[D].value;
    ts.Hour = items[H].value;
    ts.Minute = items[N].value;
    ts.Second = items[S].value;
    ts.Fractions = items[F].value;
    result = ts;
}

bool SQLTimeStampToDateTime(const SQLTimeStamp &ts, double &result)
{
    if (ts.Year == 0 && ts.Month == 0 && ts.Day == 0 && ts.Hour == 0 && ts.Minute == 0 && ts.Second == 0 &&
        ts.Fractions == 0) {
        result = 0;
        return true;
    }
    if (ts.Year < 1 || ts.Year > 9999 || ts.Month < 1 || ts.Month > 12 || ts.Day < 1)
        return false;
    // DaysInMonth follows leap years, so 2023-02-29 is rejected and 2024-02-29 accepted; Fractions
    // count as milliseconds and must be 0 to 999.
    if (ts.Day > DaysInMonth(ts.Year, ts.Month) || ts.Hour > 23 || ts.Minute > 59 || ts.Second > 59 ||
        ts.Fractions > 999)
        return false;
    result = EncodeDateTime(ts.Year, ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second, ts.Fractions);
    return true;
}

}   // namespace orvo
