#pragma once
// Calendar arithmetic: date-times are days since 1899-12-30 with the time
// of day as the fraction; civil dates, splitting, encoding and their text.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

constexpr int64_t UnixDateDelta = 25569;   // 1970-01-01 as a date-time

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t &year, unsigned &month, unsigned &day);
// Days of a month (1 to 12) of the proleptic Gregorian calendar; 0 for another month.
unsigned DaysInMonth(int64_t year, unsigned month);

struct DateTimeParts {
    int64_t Year = 0;
    unsigned Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// Splits a date-time as the run-time library does: the value rounded to
// milliseconds (halves to even), the whole days of that towards zero, the
// time from its absolute remainder (-1.99999999999 is day -2 at 00:00).
// False for values that are not finite or beyond a billion days.
bool SplitDateTime(double dateTime, DateTimeParts &parts);
// The date-time of calendar parts; before 1899-12-30 the time of day counts
// away from zero as well.
double EncodeDateTime(int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                      unsigned msec);
// Local date and time now, to the second.
double NowDateTime();
// "YYYY-MM-DD HH:NN:SS" or, withMsec, "YYYY-MM-DD HH:NN:SS.ZZZ" with
// `timeSeparator` between hour, minute and second.
void AppendDateTimeText(std::string &out, const DateTimeParts &parts, bool withMsec, std::string_view timeSeparator);

}   // namespace orvo
