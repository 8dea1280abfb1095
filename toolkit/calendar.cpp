// Calendar arithmetic (calendar.h): civil dates, date-times and their text.

#include "toolkit/calendar.h"

#include <cmath>
#include <ctime>

namespace orvo {

namespace {

// SplitDateTime and EncodeDateTime work in whole milliseconds of this day length.
constexpr int64_t kMsPerDay = 86400000;

// Writes v in decimal, zero-padded to at least `digits` digits, with the sign ahead of the
// padding: -5 with 4 digits gives "-0005". The cap of 20 is the most digits a 64-bit unsigned
// value has.
void putDigits(std::string &out, int64_t v, int digits)
{
    char buf[24];
    int n = 0;
    const bool neg = v < 0;
    uint64_t u = neg ? uint64_t(-v) : uint64_t(v);
    do {
        buf[n++] = char('0' + u % 10);
        u /= 10;
    } while (u > 0 && n < 20);
    while (n < digits)
        buf[n++] = '0';
    if (neg)
        out += '-';
    while (n > 0)
        out += buf[--n];
}

}   // namespace

// Counts days from 1970-01-01 in the proleptic Gregorian calendar. The year is shifted to start in
// March, so a leap day falls last. Example 2000-03-01: era 5, yoe 0, doy 0, so 5*146097 - 719468 =
// 11017.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil: 11017 gives 2000, 3, 1.
void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int64_t(yoe) + era * 400 + (m <= 2);
}

// Returns 0 for a month outside 1..12.
unsigned DaysInMonth(int64_t y, unsigned m)
{
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Rounds the serial to whole milliseconds. The day part truncates toward zero and the time comes
// from the magnitude. Example -1.25: total -108000000, whole -1, ms 21600000, so 06:00 on day -1.
// This mirrors EncodeDateTime. Non-finite values and those beyond 1e9 days are refused.
bool SplitDateTime(double v, DateTimeParts &p)
{
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    const int64_t total = int64_t(std::nearbyint(v * double(kMsPerDay)));
    const int64_t whole = total / kMsPerDay;
    const int64_t ms = (total < 0 ? -total : total) % kMsPerDay;
    CivilFromDays(whole - UnixDateDelta, p.Year, p.Month, p.Day);
    p.Hour = unsigned(ms / 3600000);
    p.Minute = unsigned(ms / 60000 % 60);
    p.Second = unsigned(ms / 1000 % 60);
    p.MSec = unsigned(ms % 1000);
    return true;
}

double EncodeDateTime(int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                      unsigned msec)
{
    const double date = double(DaysFromCivil(year, month, day) + UnixDateDelta);
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / double(kMsPerDay);
    // For dates below the epoch the time is subtracted, so day -1 at 06:00 gives -1.25, which
    // SplitDateTime splits back the same way.
    return date >= 0 ? date + time : date - time;
}

double NowDateTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r gives whole seconds only, so the milliseconds are 0.
    localtime_r(&t, &tm);
    return EncodeDateTime(int64_t(tm.tm_year) + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday),
                          unsigned(tm.tm_hour), unsigned(tm.tm_min), unsigned(tm.tm_sec), 0);
}

// Writes "YYYY-MM-DD", a space, then the time with the given separator, and optionally ".mmm":
// with ':' this gives "2024-03-05 18:30:15.250".
void AppendDateTimeText(std::string &out, const DateTimeParts &p, bool withMsec, std::string_view timeSeparator)
{
    putDigits(out, p.Year, 4);
    out += '-';
    putDigits(out, p.Month, 2);
    out += '-';
    putDigits(out, p.Day, 2);
    out += ' ';
    putDigits(out, p.Hour, 2);
    out += timeSeparator;
    putDigits(out, p.Minute, 2);
    out += timeSeparator;
    putDigits(out, p.Second, 2);
    if (withMsec) {
        out += '.';
        putDigits(out, p.MSec, 3);
    }
}

}   // namespace orvo
