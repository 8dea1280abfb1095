// The date parser with its masks. Any mask and value may be refused with a
// message, never crash; a date that parses prints in the editor's value mask
// and parses back to itself (parse -> print -> parse), and a date number the
// grid shows as a date text reads back as the same text.
#include "qlikfiles/qvdtext.h"
#include "toolkit/dates.h"
#include "toolkit/text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr const char *kValueMask = "YYYY-MM-DD HH:NN:SS.FFF";

void check(bool ok, const char *what, const std::string &a, const std::string &b)
{
    if (ok)
        return;
    std::fprintf(stderr, "%s: \"%s\" / \"%s\"\n", what, a.c_str(), b.c_str());
    std::abort();
}

// In the value mask, with the regional time separator the mask's ':' stands for.
std::string print(const orvo::SQLTimeStamp &ts)
{
    const std::string sep = orvo::GetFormatSettings().TimeSeparator;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u%s%02u%s%02u.%03u", unsigned(ts.Year), unsigned(ts.Month),
                  unsigned(ts.Day), unsigned(ts.Hour), sep.c_str(), unsigned(ts.Minute), sep.c_str(),
                  unsigned(ts.Second), unsigned(ts.Fractions));
    return buf;
}

// A date text of the grid reads back as a number that shows the same text.
void textRoundTrip(double d)
{
    std::string text;
    if (!orvo::QvdDateText(d, text))
        return;
    double back = 0;
    check(orvo::QvdTextToDateTime(text, back), "a shown date does not parse", text, "");
    std::string again;
    check(orvo::QvdDateText(back, again) && again == text, "a shown date reads back as another", text, again);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // the regional separators the masks and texts go by (set only when they change)
    static int current = -1;
    const int regional = in.ConsumeIntegralInRange(0, 3);
    if (regional != current) {
        orvo::FormatSettings fs = orvo::DefaultFormatSettings();
        fs.TimeSeparator = regional & 1 ? "." : ":";
        fs.DecimalSeparator = regional & 2 ? "," : ".";
        orvo::SetFormatSettings(fs);
        current = regional;
    }

    textRoundTrip(in.ConsumeFloatingPoint<double>());
    const std::string mask = in.ConsumeRandomLengthString(64);
    const std::string value = in.ConsumeRandomLengthString(256);
    for (const std::string &m : {mask, std::string(kValueMask)}) {
        orvo::SQLTimeStamp ts;
        try {
            orvo::StrToSQLTimeStamp(ts, value, m);
        } catch (const std::runtime_error &) {
            continue;
        }
        double d = 0;
        if (!orvo::SQLTimeStampToDateTime(ts, d))
            continue;
        // a valid date prints in the value mask and parses back to itself
        const std::string text = print(ts);
        orvo::SQLTimeStamp back;
        try {
            orvo::StrToSQLTimeStamp(back, text, kValueMask);
        } catch (const std::runtime_error &) {
            check(false, "a printed date does not parse", text, "");
        }
        check(print(back) == text, "a printed date parses as another", text, print(back));
        textRoundTrip(d);
    }
    return 0;
}
