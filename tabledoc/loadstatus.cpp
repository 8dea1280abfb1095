/*
 * Keeps the running statistics of one load. Reset starts the clock and sets Max. Each Update
 * passes the rows so far and the elapsed seconds to Apply, which fills the texts, may raise the
 * refresh interval, and returns the rate that Update keeps.
 */
#include "tabledoc/loadstatus.h"
#include "qlikfiles/qvdtext.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace orvo {

LoadStatus::LoadStatus()
    : Clock([] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); })
{
}

void LoadStatus::Reset(int64_t max)
{
    mRecords = 0;
    mRate = 0;
    mStart = Clock();
    mInfo = StatusInfo();
    mInfo.Max = max;
    mInfo.Position = 0;
}

void LoadStatus::Update(int64_t records, int64_t position)
{
    mRecords = records;
    mRate = Apply(mInfo, records, Clock() - mStart, mUpdateFrequency);
    mInfo.Position = position;
}

double LoadStatus::Apply(StatusInfo &info, int64_t records, double elapsedSeconds, int32_t &updateFrequency)
{
    // For example, 700000 rows in 2 s gives a rate of 350000. That is above 300000, so the
    // interval becomes nearbyint(175000) = 175000 rows.
    const double rate = elapsedSeconds == 0 ? 1.0 : std::trunc(double(records) / elapsedSeconds * 100) / 100;
    if (rate > 300000) {
        const double half = std::nearbyint(rate / 2);   // ties to even
        updateFrequency = half < 1 ? 1 : half > 2147483647.0 ? 2147483647 : int32_t(half);
    }
    info.RecSec = QvdNumberText(rate);
    info.Records = std::to_string(records);
    const int64_t secs = elapsedSeconds > 0 ? int64_t(elapsedSeconds) : 0;
    char buf[16];
    // Hours wrap at 24, so 90061 s shows as "01:01:01".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int((secs / 3600) % 24), int((secs / 60) % 60), int(secs % 60));
    info.Time = buf;
    return rate;
}

}   // namespace orvo
