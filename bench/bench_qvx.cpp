// Writes a generated QVX table (default 1,000,000 records x 12 dual fields)
// and reads it back, printing records per second of both.
//   bench_qvx [FILE [RECORDS]]      FILE defaults to /tmp/orvo_bench_qvx.qvx
#include "qlikfiles/qvxfile.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

using namespace orvo;
using Clock = std::chrono::steady_clock;

namespace {

// This sets the width of every record: Sample sizes its values from it, and writeTable names
// exactly this many fields.
constexpr int kFields = 12;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One generated record: its texts and the numbers of its numeric duals.
struct Sample {
    RecordValues rec = RecordValues(kFields);
    // Only the entries that setNumber fills are read, and only for the float and date fields; the
    // rest stay zero.
    std::array<double, kFields> number{};
};

void setNumber(Sample &s, int field, double d, const char *fmt)
{
    char buf[64];
    // snprintf returns the count of characters written, not counting the terminator. Assigning
    // exactly n bytes keeps the trailing zero out of the text.
    const int n = std::snprintf(buf, sizeof buf, fmt, d);
    s.rec[size_t(field)].StrValue.assign(buf, size_t(n));
    s.number[size_t(field)] = d;
}

// A pool of distinct records, so that the timed loop measures writing, not formatting.
std::vector<Sample> makeSamples(size_t count)
{
    static const std::array<const char *, 8> kCities = {"Berlin",       "Lyon",   "Porto", "Gda\xC5\x84sk",
                                                        "Malm\xC3\xB6", "Napoli", "Leeds", "Bergen"};
    static const std::array<const char *, 5> kStatus = {"open", "closed", "pending", "shipped", "returned"};
    std::vector<Sample> samples(count);
    // A fixed seed gives the same samples on every run, so the timings of two runs compare the
    // same data.
    unsigned rnd = 12345;
    for (size_t r = 0; r < count; ++r) {
        Sample &s = samples[r];
        // This is one linear congruential step per sample. The fields below take different shifts
        // and moduli of the same value, so they do not repeat together.
        rnd = rnd * 1103515245u + 12345u;
        setNumber(s, 1, double(rnd % 50000), "%.0f");
        setNumber(s, 2, double(rnd % 1000000) / 100.0, "%.2f");
        const double day = 43831 + double(rnd % 2000);
        setNumber(s, 3, day, "%.0f");
        s.rec[4].StrValue = kCities[rnd % kCities.size()];
        s.rec[5].StrValue = kStatus[(rnd >> 8) % kStatus.size()];
        setNumber(s, 6, double(1 + (rnd >> 4) % 40), "%.0f");
        // Samples 0, 10, 20 and so on mark field 7 as null, yet its text is still set.
        s.rec[7].ValueIsNull = r % 10 == 0;
        s.rec[7].StrValue = (rnd >> 12) % 2 ? "5%" : "10%";
        // Three samples in four, those where (rnd >> 3) % 4 is nonzero, get an empty comment; the
        // fourth gets the long text.
        s.rec[8].StrValue = (rnd >> 3) % 4 ? "" : "Deliver to the back door, ring twice";
        setNumber(s, 9, double(rnd % 100000) / 1000.0, "%.3f");
        // A fraction of a day in steps of 1/86400 is added to the same day as field 3, and printed
        // with six decimals.
        setNumber(s, 10, day + double((rnd >> 5) % 86400) / 86400.0, "%.6f");
        // The code is two capital letters, each picked from A to Z by a different part of rnd.
        s.rec[11].StrValue.assign(1, char('A' + rnd % 26)).append(1, char('A' + (rnd >> 5) % 26));
    }
    return samples;
}

void writeTable(const std::string &path, long long records)
{
    QvxFile w;
    w.FileName = path;
    w.TableName = "Generated";
    w.SetNumberOfFields(kFields);
    const char *names[kFields] = {"OrderID",  "CustomerNo", "Amount",  "OrderDate", "City",      "Status",
                                  "Quantity", "Discount",   "Comment", "Weight",    "ShippedAt", "Code"};
    for (int i = 0; i < kFields; ++i)
        w.Fields[size_t(i)].FieldName = names[i];
    w.SetDualType(true);
    const std::array<int, 4> floats = {1, 2, 6, 9};
    const std::array<int, 2> dates = {3, 10};
    for (int i : floats)
        w.Fields[size_t(i)].ValFieldType = ValueType::dftFloat;
    for (int i : dates)
        w.Fields[size_t(i)].ValFieldType = ValueType::dftDate;
    for (QvxField &f : w.Fields)
        f.HasFieldValue = true;

    // Records cycle through 4096 samples: record r takes sample r % 4096, so record 4096 reuses
    // sample 0 except for its ID.
    std::vector<Sample> samples = makeSamples(4096);
    // The clock starts before WriteHeader, so the time includes the header and FinishWriting as
    // well as the records.
    const auto t0 = Clock::now();
    w.WriteHeader();
    for (long long r = 0; r < records; ++r) {
        Sample &s = samples[size_t(r) % samples.size()];
        char buf[32];
        // to_chars writes the digits with no terminator, and ptr marks their end. For r = 0 the ID
        // is "ORD-100000000".
        auto id = std::to_chars(buf, buf + sizeof buf, 100000000 + r).ptr;
        s.rec[0].StrValue.assign("ORD-").append(buf, id);
        // For each record, the numeric side of every float and date field is set on the writer's
        // own fields, while the text side comes from s.rec.
        for (int i : floats)
            w.Fields[size_t(i)].FieldValue = s.number[size_t(i)];
        for (int i : dates)
            w.Fields[size_t(i)].FieldValue = s.number[size_t(i)];
        w.WriteRecord(s.rec);
    }
    w.FinishWriting();
    const double t = seconds(t0, Clock::now());
    std::printf("write: %lld records x %d fields, %.0f MB in %.3f s: %.0f records/second\n", records, kFields,
                double(std::filesystem::file_size(path)) / 1e6, t, double(records) / t);
}

void readTable(const std::string &path)
{
    const auto t0 = Clock::now();
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    RecordValues rec;
    // PrepareRecord shapes rec from the header once; every ReadRecord then refills the same
    // values.
    f.PrepareRecord(rec);
    long long records = 0;
    size_t bytes = 0, nulls = 0;
    while (f.ReadRecord(rec)) {
        ++records;
        for (const RecordValue &v : rec) {
            bytes += v.StrValue.size();
            nulls += v.ValueIsNull;
        }
    }
    f.CloseStreams();
    const double t = seconds(t0, Clock::now());
    std::printf("read:  %lld records (%zu text bytes, %zu nulls) in %.3f s: %.0f records/second\n", records, bytes,
                nulls, t, double(records) / t);
}

}   // namespace

int main(int argc, char **argv)
{
    const std::string path = argc > 1 ? argv[1] : "/tmp/orvo_bench_qvx.qvx";
    // atoll gives 0 for a non-numeric argument, in which case only the header is written and every
    // record loop is empty.
    const long long records = argc > 2 ? std::atoll(argv[2]) : 1000000;
    try {
        writeTable(path, records);
        readTable(path);
        readTable(path);   // again, with the file in the page cache
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_qvx: %s\n", e.what());
        return 1;
    }
    return 0;
}
