#pragma once
// The date parser: a text read against a date mask (Y M D H N S F T) into
// a time stamp, and the time stamp as a date-time.

#include <cstdint>
#include <string_view>

namespace orvo {

// Result of the date parser. Fractions are milliseconds as typed digits.
struct SQLTimeStamp {
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    uint32_t Fractions = 0;
};

// Parses Value against a mask of the letters Y M D H N S F T (':' is the
// regional time separator, or `timeSeparator` when one is given: file
// headers hold their times with ':' whatever the region). Throws
// std::runtime_error "'%s' is not a valid date and/or time (format: %s)".
void StrToSQLTimeStamp(SQLTimeStamp &result, std::string_view value, std::string_view format,
                       std::string_view timeSeparator = {});

// Days since 1899-12-30 with the time as the fraction (Fractions taken as
// milliseconds); an all-zero time stamp gives 0. Returns false when the
// date is not a valid calendar date.
bool SQLTimeStampToDateTime(const SQLTimeStamp &ts, double &result);

}   // namespace orvo
