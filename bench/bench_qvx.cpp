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

using namespace orvo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFields = 12;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void setNumber(TrValue &v, QwField &f, double d, const char *fmt)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, fmt, d);
    v.StrValue.assign(buf, size_t(n));
    f.FieldValue = d;
    f.HasFieldValue = true;
}

void writeTable(const std::string &path, long long records)
{
    static const std::array<const char *, 8> kCities = {"Berlin", "Lyon", "Porto", "Gda\xC5\x84sk",
                                                         "Malm\xC3\xB6", "Napoli", "Leeds", "Bergen"};
    static const std::array<const char *, 5> kStatus = {"open", "closed", "pending", "shipped", "returned"};
    QVXFile w;
    w.FileName = path;
    w.TableName = "Generated";
    w.SetNumberOfFields(kFields);
    const char *names[kFields] = {"OrderID", "CustomerNo", "Amount", "OrderDate", "City", "Status",
                                  "Quantity", "Discount", "Comment", "Weight", "ShippedAt", "Code"};
    for (int i = 0; i < kFields; ++i)
        w.Fields[size_t(i)].FieldName = names[i];
    w.SetDualType(true);
    for (int i : {1, 2, 6, 9})
        w.Fields[size_t(i)].ValFieldType = ZulFieldType::dftFloat;
    for (int i : {3, 10})
        w.Fields[size_t(i)].ValFieldType = ZulFieldType::dftDate;

    TrValues rec(kFields);
    const auto t0 = Clock::now();
    w.WriteHeader();
    unsigned rnd = 12345;
    for (long long r = 0; r < records; ++r) {
        rnd = rnd * 1103515245u + 12345u;
        char buf[32];
        auto id = std::to_chars(buf, buf + sizeof buf, 100000000 + r).ptr;
        rec[0].StrValue.assign("ORD-").append(buf, id);
        setNumber(rec[1], w.Fields[1], double(rnd % 50000), "%.0f");
        setNumber(rec[2], w.Fields[2], double(rnd % 1000000) / 100.0, "%.2f");
        const double day = 43831 + double(rnd % 2000);
        setNumber(rec[3], w.Fields[3], day, "%.0f");
        rec[4].StrValue = kCities[rnd % kCities.size()];
        rec[5].StrValue = kStatus[(rnd >> 8) % kStatus.size()];
        setNumber(rec[6], w.Fields[6], double(1 + (rnd >> 4) % 40), "%.0f");
        rec[7].ValueIsNull = r % 10 == 0;
        rec[7].StrValue = (rnd >> 12) % 2 ? "5%" : "10%";
        rec[8].StrValue = (rnd >> 3) % 4 ? "" : "Deliver to the back door, ring twice";
        setNumber(rec[9], w.Fields[9], double(rnd % 100000) / 1000.0, "%.3f");
        setNumber(rec[10], w.Fields[10], day + double((rnd >> 5) % 86400) / 86400.0, "%.6f");
        rec[11].StrValue.assign(1, char('A' + rnd % 26)).append(1, char('A' + (rnd >> 5) % 26));
        w.WriteRecord(rec);
    }
    w.FinishWriting();
    const double t = seconds(t0, Clock::now());
    std::printf("write: %lld records x %d fields, %.0f MB in %.3f s: %.0f records/second\n", records, kFields,
                double(std::filesystem::file_size(path)) / 1e6, t, double(records) / t);
}

void readTable(const std::string &path)
{
    const auto t0 = Clock::now();
    QVXFile f;
    f.FileName = path;
    f.ReadHeader();
    TrValues rec;
    f.PrepareRecord(rec);
    long long records = 0;
    size_t bytes = 0, nulls = 0;
    while (f.ReadRecord(rec)) {
        ++records;
        for (const TrValue &v : rec) {
            bytes += v.StrValue.size();
            nulls += v.ValueIsNull;
        }
    }
    f.CloseStreams();
    const double t = seconds(t0, Clock::now());
    std::printf("read:  %lld records (%zu text bytes, %zu nulls) in %.3f s: %.0f records/second\n", records,
                bytes, nulls, t, double(records) / t);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string path = argc > 1 ? argv[1] : "/tmp/orvo_bench_qvx.qvx";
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
