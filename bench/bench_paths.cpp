// The editor's heavy paths, one per command, each timed in its own process so
// that bench/paired.sh can run two builds side by side:
//   bench_paths open FILE        open as the editor does; seconds and peak memory
//   bench_paths cells FILE       open, then a pass over every cell decoding its
//                                number (numbers and duals) or text (texts)
//   bench_paths save FILE OUT    open, then save to OUT as the editor does (fsync included)
//   bench_paths qvxparse FILE    read every QVX record and value, nothing kept
// Lines are "name value unit" so that scripts can pick them up.
#include "qlikfiles/qvxfile.h"
#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace orvo;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Peak resident memory of this process in KiB.
long peakKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double open(TableDocument &doc, const std::string &path)
{
    const auto t = Clock::now();
    if (!doc.LoadData(path))
        throw std::runtime_error("not loaded");
    return since(t);
}

// What a pass reads of one cell: a number, or a text's length and first byte.
struct Sums {
    double numbers = 0;
    uint64_t texts = 0;
    int64_t nulls = 0;
};

#ifdef ORVO_SYMBOL_ARRAYS
// The symbol arrays: a kind byte, then the number or the stored text.
inline void readCell(const QvdField &f, int32_t i, Sums &s)
{
    if (f.Values.Kind(i) == 4) {
        const std::string_view t = f.Values.StoredText(i);
        s.texts += t.size() + (t.empty() ? 0 : uint8_t(t[0]));
    } else {
        s.numbers += f.Values.Number(i);
    }
}
#else
// Symbol records: the record, then its bytes for the kind and number.
inline void readCell(const QvdField &f, int32_t i, Sums &s)
{
    const TreeRecord &r = f.Values.Record(i);
    const uint8_t *b = f.ValuesBuffer.data() + r.RecordId;
    if (b[0] == 4) {
        const std::string &t = r.StrValue;
        s.texts += t.size() + (t.empty() ? 0 : uint8_t(t[0]));
    } else if (b[0] == 1 || b[0] == 5) {
        int32_t v;
        std::memcpy(&v, b + 1, 4);
        s.numbers += v;
    } else {
        double v;
        std::memcpy(&v, b + 1, 8);
        s.numbers += v;
    }
}
#endif

int cells(const std::string &path)
{
    TableDocument doc;
    const double o = open(doc, path);
    const RowStore &dd = doc.Rows();
    const int32_t nf = dd.FieldsCount();
    const int64_t rows = dd.RowCount();
    const int64_t batch = 65536 / std::max(nf, 1);
    std::vector<int32_t> idx(size_t(batch) * size_t(nf));
    std::vector<const QvdField *> fields;
    for (int32_t c = 0; c < nf; ++c)
        fields.push_back(&dd.Field(c));
    double best = 1e300;
    Sums s;
    for (int round = 0; round < 3; ++round) {
        s = Sums();
        const auto t = Clock::now();
        for (int64_t r0 = 0; r0 < rows; r0 += batch) {
            const int64_t n = std::min(batch, rows - r0);
            dd.ReadRows(r0, n, idx.data());
            const int32_t *p = idx.data();
            for (int64_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < nf; ++c, ++p) {
                    if (*p < 0)
                        ++s.nulls;
                    else
                        readCell(*fields[size_t(c)], *p, s);
                }
        }
        best = std::min(best, since(t));
    }
    std::printf("open %.3f s\ncells %.3f s\ncellrate %.1f Mcells/s\nchecksum %.6g %llu %lld\n", o, best,
                double(rows) * nf / best / 1e6, s.numbers, (unsigned long long)s.texts, (long long)s.nulls);
    return 0;
}

int openCmd(const std::string &path)
{
    TableDocument doc;
    const double o = open(doc, path);
    std::printf("open %.3f s\nrows %lld\npeak %ld KiB\n", o, (long long)doc.Rows().RowCount(), peakKiB());
    return 0;
}

int save(const std::string &path, const std::string &out)
{
    TableDocument doc;
    const double o = open(doc, path);
    SaveOptions opt;
    opt.MakeBackup = false;
    const auto t = Clock::now();
    SaveToFile(doc, out, opt);
    const double s = since(t);
    const double mb = double(std::filesystem::file_size(out)) / 1e6;
    std::printf("open %.3f s\nsave %.3f s\nsaverate %.1f MB/s\n", o, s, mb / s);
    return 0;
}

int qvxparse(const std::string &path)
{
    const auto t = Clock::now();
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    long long records = 0;
    size_t bytes = 0;
#ifdef ORVO_SYMBOL_ARRAYS
    // each value as the bytes of its symbol, as an open reads them
    while (f.ReadRecord()) {
        ++records;
        for (const QvxField &v : f.Fields)
            bytes += v.Symbol.size();
    }
#else
    RecordValues rec;
    f.PrepareRecord(rec);
    while (f.ReadRecord(rec)) {
        ++records;
        for (const RecordValue &v : rec)
            bytes += v.ValueIsNull ? 0 : v.StrValue.size() + 1;
    }
#endif
    f.CloseStreams();
    std::printf("qvxparse %.3f s\nrecords %lld\nbytes %zu\n", since(t), records, bytes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string cmd = argc > 2 ? argv[1] : "";
    try {
        if (cmd == "open")
            return openCmd(argv[2]);
        if (cmd == "cells")
            return cells(argv[2]);
        if (cmd == "save" && argc > 3)
            return save(argv[2], argv[3]);
        if (cmd == "qvxparse")
            return qvxparse(argv[2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_paths: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_paths open|cells|qvxparse FILE | save FILE OUT\n");
    return 2;
}
