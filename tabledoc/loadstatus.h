#pragma once
// The statistics of one load or export: elapsed time, rows so far, rows per
// second, and how often to refresh them.

#include "toolkit/types.h"

#include <cstdint>
#include <functional>

namespace orvo {

class LoadStatus {
public:
    // Rows between two refreshes at first; a fast run raises it (Update).
    static constexpr int32_t DefaultUpdateFrequency = 5000;

    // Seconds on a steady clock; tests replace it.
    std::function<double()> Clock;

    LoadStatus();

    // Rows and Position back to 0, Max to max, the texts cleared; the clock starts.
    void Reset(int64_t max);
    // The throughput rule at `records` rows, then Position set to position.
    void Update(int64_t records, int64_t position);
    void Update(int64_t records) { Update(records, records); }

    const StatusInfo &Info() const { return mInfo; }
    StatusInfo &Info() { return mInfo; }
    int64_t Records() const { return mRecords; }
    double Rate() const { return mRate; }
    int32_t UpdateFrequency() const { return mUpdateFrequency; }
    void SetUpdateFrequency(int32_t rows) { mUpdateFrequency = rows > 0 ? rows : 1; }

    // The rule on its own: rate = rows per second truncated to two decimals
    // (1 when no time has passed); above 300000 rows per second the refresh
    // interval becomes half the rate; Time is "hh:nn:ss" of the hours of the day.
    static double Apply(StatusInfo &info, int64_t records, double elapsedSeconds, int32_t &updateFrequency);

private:
    StatusInfo mInfo;
    int64_t mRecords = 0;
    double mStart = 0;
    double mRate = 0;
    int32_t mUpdateFrequency = DefaultUpdateFrequency;
};

}   // namespace orvo
