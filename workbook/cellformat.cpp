/*
 * Decides from a number format code, or from a built-in format id, whether a value shows as a
 * number, date, time, date-time or duration, and turns serial day numbers into that text. The
 * serial is shifted for the workbook's date system before NumberText splits it. It also parses ISO
 * date-times and clock texts in the regional time separator back into days and fractions of a day.
 * The rest are text helpers shared by the workbook readers: error-code names, UTF-8 encoding of
 * code points, and decoding of _xHHHH_ escapes.
 */
#include "workbook/cellformat.h"

#include "qlikfiles/qvdtext.h"
#include "toolkit/calendar.h"
#include "toolkit/text.h"

#include <cmath>

namespace orvo::workbook {

namespace {

// A workbook's dates end with 9999-12-31.
constexpr int64_t kLastYear = 9999;

// Only ASCII letters are lowered; every other byte passes unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// substr clamps its length, so a match cut off by the end of s compares shorter and fails unless
// `what` is also cut.
bool startsWithNoCase(std::string_view s, size_t at, std::string_view what)
{
    return at <= s.size() && SameTextNoCase(s.substr(at, what.size()), what);
}

int hexValue(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The four hex digits of "_xHHHH_" at `at`; false when there is no such escape.
bool escapeAt(const std::string &s, size_t at, uint32_t &cp)
{
    // An escape is exactly seven characters: "_x", four hex digits and "_". For example, "_x0041_"
    // gives 0x41.
    if (at + 7 > s.size() || s.compare(at, 2, "_x") != 0 || s[at + 6] != '_')
        return false;
    cp = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int v = hexValue(s[i]);
        if (v < 0)
            return false;
        cp = cp * 16 + uint32_t(v);
    }
    return true;
}

// Exactly n decimal digits starting at `at`; false if the text is shorter or holds a non-digit.
bool digits(std::string_view s, size_t at, size_t n, unsigned &out)
{
    if (at + n > s.size())
        return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + unsigned(s[i] - '0');
    }
    return true;
}

// "HH:MM:SS(.fff)" at `at`; the fraction of a day.
bool parseTime(std::string_view s, size_t at, double &out)
{
    // Example: "12:30:15.5" gives (43200 + 1800 + 15 + 0.5) / 86400. Seconds and the fraction are
    // optional, and the fraction may have any number of digits.
    unsigned h = 0, m = 0, sec = 0;
    if (!digits(s, at, 2, h) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(s, at + 3, 2, m))
        return false;
    size_t p = at + 5;
    double frac = 0;
    if (p < s.size() && s[p] == ':') {
        if (!digits(s, p + 1, 2, sec))
            return false;
        p += 3;
        if (p < s.size() && s[p] == '.') {
            double scale = 0.1;
            for (++p; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p, scale /= 10)
                frac += (s[p] - '0') * scale;
        }
    }
    // A zone designator may follow; the value is taken as written.
    if (p < s.size() && s[p] != 'Z' && s[p] != '+' && s[p] != '-')
        return false;
    // Hour 24 and second 60 pass this check.
    if (h > 24 || m > 59 || sec > 60)
        return false;
    out = (h * 3600.0 + m * 60.0 + sec + frac) / 86400.0;
    return true;
}

void appendTwoDigits(std::string &s, int64_t n)
{
    s += char('0' + n / 10);
    s += char('0' + n % 10);
}

// "HH:NN:SS" with all the hours, ".ZZZ" when there are milliseconds.
std::string durationText(double days)
{
    // Beyond the days a date can have, a duration's hours would be noise.
    if (!std::isfinite(days) || std::fabs(days) > 1e9)
        return QvdNumberText(days);
    // The duration is rounded to whole milliseconds first; all later fields are cut from this
    // count.
    const int64_t total = int64_t(std::nearbyint(std::fabs(days) * 86400000.0));
    const std::string &separator = GetFormatSettings().TimeSeparator;
    // A minus sign is shown only when the rounded value is nonzero, so a tiny negative value shows
    // as zero hours with no sign.
    std::string s = days < 0 && total != 0 ? "-" : "";
    const int64_t hours = total / 3600000;
    // The hours are padded to at least two digits and never truncated. For example, 1.5 days gives
    // 129600000 ms and "36" hours, followed by the separator, "00", the separator and "00".
    if (hours < 10)
        s += '0';
    s += std::to_string(hours);
    s += separator;
    appendTwoDigits(s, total / 60000 % 60);
    s += separator;
    appendTwoDigits(s, total / 1000 % 60);
    // The milliseconds always take three digits: 5 ms gives ".005".
    if (const int64_t ms = total % 1000) {
        s += '.';
        s += char('0' + ms / 100);
        appendTwoDigits(s, ms % 100);
    }
    return s;
}

// "HH:NN:SS" or "HH:NN:SS.ZZZ" (the regional time separator): a time of day,
// or with `duration` also a sign and more hours than a day has.
bool clockTextToDays(std::string_view s, bool duration, double &out)
{
    // A sign is accepted only for durations.
    const bool negative = duration && !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    const std::string &separator = GetFormatSettings().TimeSeparator;
    const size_t w = separator.size();
    size_t hourDigits = 0;
    while (hourDigits < s.size() && s[hourDigits] >= '0' && s[hourDigits] <= '9')
        ++hourDigits;
    // Twelve digits of hours are past any duration a workbook shows.
    if (hourDigits < 2 || hourDigits > (duration ? 12u : 2u))
        return false;
    int64_t h = 0;
    for (size_t i = 0; i < hourDigits; ++i)
        h = h * 10 + (s[i] - '0');
    // Only the last two hour digits are left, so the fields after them sit at fixed offsets. For
    // example, with ":" and "123:04:05", s becomes "23:04:05", seconds is 6 and the size 8 fits,
    // giving h = 123.
    s.remove_prefix(hourDigits - 2);
    unsigned m = 0, sec = 0, ms = 0;
    const size_t seconds = 2 + w + 2 + w;
    if (s.substr(2, w) != separator || !digits(s, 2 + w, 2, m) || s.substr(4 + w, w) != separator ||
        !digits(s, seconds, 2, sec))
        return false;
    // The size must end exactly after the seconds, or after a dot and exactly three millisecond
    // digits.
    if (s.size() != seconds + 2 && (s.size() != seconds + 6 || s[seconds + 2] != '.' || !digits(s, seconds + 3, 3, ms)))
        return false;
    // Hours above 23 are rejected only for a time of day, and seconds above 59 are rejected for
    // both.
    if ((!duration && h > 23) || m > 59 || sec > 59)
        return false;
    out = (double(h) * 3600000.0 + m * 60000.0 + sec * 1000.0 + ms) / 86400000.0;
    if (negative)
        out = -out;
    return true;
}

}   // namespace

// Example: "[h]:mm" gives Duration, "mm:ss" gives Time, "yyyy-mm-dd" gives Date, and "General"
// gives Number. An unclosed quote or bracket ends the scan with what has been seen so far.
NumberKind KindOfFormatCode(std::string_view code)
{
    bool date = false, time = false, month = false, elapsed = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break;   // the first section (positive numbers) decides
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos)
                break;
            i = end;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i;   // escaped character, width of a character, fill character
            continue;
        }
        if (c == '[') {
            const size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos)
                break;
            const std::string_view inner = code.substr(i + 1, end - i - 1);
            // A bracket counts as elapsed time only when it holds one letter h, m or s repeated,
            // such as [hh] or [mm]. Any other bracketed content is skipped.
            if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string_view::npos &&
                (lower(inner[0]) == 'h' || lower(inner[0]) == 'm' || lower(inner[0]) == 's'))
                elapsed = true;   // hours, minutes or seconds past a day
            i = end;
            continue;
        }
        // These markers are skipped so that their letters, such as the m of am/pm, are not
        // counted.
        if (startsWithNoCase(code, i, "am/pm")) {
            i += 4;
            continue;
        }
        if (startsWithNoCase(code, i, "a/p")) {
            i += 2;
            continue;
        }
        switch (lower(c)) {
        case 'd':
        case 'y': date = true; break;
        case 'h':
        case 's': time = true; break;
        case 'm':
            month = true;   // minutes when the format shows a time
            break;
        default: break;
        }
    }
    // When h, s or an elapsed bracket is seen, an m counts as minutes, so month no longer matters.
    if (time || elapsed)
        return date ? NumberKind::DateTime : elapsed ? NumberKind::Duration : NumberKind::Time;
    return date || month ? NumberKind::Date : NumberKind::Number;
}

// Any id not listed shows as a number.
NumberKind KindOfBuiltInFormat(uint32_t id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return NumberKind::Date;
    if (id == 22)
        return NumberKind::DateTime;
    if (id == 46)   // [h]:mm:ss
        return NumberKind::Duration;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47 || id == 55 || id == 56)
        return NumberKind::Time;
    return NumberKind::Number;
}

std::string NumberText(double value, NumberKind kind)
{
    if (kind == NumberKind::Duration)
        return durationText(value);
    DateTimeParts p;
    // A value that SplitDateTime cannot split, or that falls outside years 1 to 9999, falls back
    // to the number text.
    if (kind == NumberKind::Number || !SplitDateTime(value, p) || p.Year < 1 || p.Year > kLastYear)
        return QvdNumberText(value);
    std::string s;
    const std::string &separator = GetFormatSettings().TimeSeparator;
    // A time whose day splits to 1899-12-30 shows only its time part, after the first 11
    // characters, with milliseconds only when there are some. Other days keep the full text.
    if (kind == NumberKind::Time && p.Year == 1899 && p.Month == 12 && p.Day == 30 && value >= 0) {
        AppendDateTimeText(s, p, p.MSec != 0, separator);
        return s.substr(11);
    }
    AppendDateTimeText(s, p, true, separator);
    return kind == NumberKind::Date ? s.substr(0, 10) : s;
}

bool TimeTextToDays(std::string_view s, double &out)
{
    return clockTextToDays(s, false, out);
}

bool DurationTextToDays(std::string_view s, double &out)
{
    return clockTextToDays(s, true, out);
}

std::string SerialText(double serial, NumberKind kind, bool date1904)
{
    // These kinds are not date-based, and a time of day below 1 has no date to shift.
    if (kind == NumberKind::Number || kind == NumberKind::Duration ||
        (kind == NumberKind::Time && serial >= 0 && serial < 1))
        return NumberText(serial, kind);
    // Serial 60, the 29th that never was, shows as the 28th; times alone (below 1) stay.
    if (date1904)
        serial += 1462;
    else if (serial >= 1 && serial < 60)
        serial += 1;
    // Example for the 1900 system: serial 59 is shifted to 60, and 60 itself is not shifted, so
    // both reach NumberText as 60. In the 1904 system, every date is moved by 1462.
    return NumberText(serial, kind);
}

// Accepts "YYYY-MM-DD", optionally followed by 'T' or a space and a time, or a time alone. A time
// alone gives just its fraction of a day.
bool IsoDateTimeToSerial(std::string_view s, double &out)
{
    unsigned y = 0, m = 0, d = 0;
    if (digits(s, 0, 4, y) && s.size() >= 10 && s[4] == '-' && digits(s, 5, 2, m) && s[7] == '-' &&
        digits(s, 8, 2, d)) {
        // The day must exist (2023-02-30 would roll over into March).
        if (d < 1 || d > DaysInMonth(y, m))
            return false;
        const int64_t days = DaysFromCivil(y, m, d);
        double time = 0;
        // After the date, only a separator and a valid time may follow; anything else makes the
        // whole text fail.
        if (s.size() > 10) {
            if (s[10] != 'T' && s[10] != ' ')
                return false;
            if (!parseTime(s, 11, time))
                return false;
        }
        out = double(days + UnixDateDelta) + time;
        return true;
    }
    double time = 0;
    if (!parseTime(s, 0, time))
        return false;
    out = time;
    return true;
}

// Any code not listed gives "#ERROR!".
std::string ErrorText(uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#ERROR!";
    }
}

void AppendCodePoint(std::string &out, uint32_t cp)
{
    // Values past U+10FFFF and lone surrogate halves are written as U+FFFD, so the output is
    // always a valid UTF-8 sequence for each call.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void DecodeXmlEscapes(std::string &s)
{
    size_t at = s.find("_x");
    // Text with no "_x" is returned untouched, without a copy.
    if (at == std::string::npos)
        return;
    std::string out;
    out.reserve(s.size());
    size_t from = 0;
    for (; at != std::string::npos; at = s.find("_x", at)) {
        uint32_t cp = 0, lo = 0;
        if (!escapeAt(s, at, cp)) {
            // A "_x" that does not start an escape stays in the text, since `from` is not moved
            // past it.
            at += 2;
            continue;
        }
        out.append(s, from, at - from);
        at += 7;
        // UTF-16 pairs join; a lone half becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && escapeAt(s, at, lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
            // Example: "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600 and
            // consumes 14 characters.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            at += 7;
        }
        AppendCodePoint(out, cp);
        from = at;
    }
    // The text after the last escape is copied as it stands.
    out.append(s, from, std::string::npos);
    s = std::move(out);
}

}   // namespace orvo::workbook
