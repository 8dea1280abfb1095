// The editor's heavy paths, one per command, each timed in its own process so
// that bench/paired.sh can run two builds side by side:
//   bench_paths open FILE        open as the editor does; seconds and peak memory
//   bench_paths cells FILE       open, then a pass over every cell decoding its
//                                number (numbers and duals) or text (texts)
//   bench_paths save FILE OUT    open, then save to OUT as the editor does (fsync included)
//   bench_paths qvxparse FILE    read every QVX record and value, nothing kept
//   bench_paths undo FILE        a replace over every cell of one text field and a
//                                column deleted, each recorded as a step, then undone
//                                and redone: seconds, the step's bytes and the
//                                memory undo and redo add (bench/undo.sh)
//   bench_paths edits FILE on|off  200,000 single-cell edits, each recorded as a
//                                step kept in a history (on) or not (off)
// Lines are "name value unit" so that scripts can pick them up.
#include "qlikfiles/qvxfile.h"
#include "tabledoc/searchwalk.h"
#include "tabledoc/tabledocument.h"
#include "tabledoc/tablestep.h"
#include "tabledoc/textmatch.h"
#include "tableexport/tableexport.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace orvo;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// A memory figure of this process in KiB ("VmHWM:" the peak, "VmRSS:" now).
long statusKiB(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
long peakKiB()
{
    return statusKiB("VmHWM:");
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
    const RowStore &rowStore = doc.Rows();
    const int32_t nf = rowStore.FieldsCount();
    const int64_t rows = rowStore.RowCount();
    const int64_t batch = 65536 / std::max(nf, 1);
    std::vector<int32_t> idx(size_t(batch) * size_t(nf));
    std::vector<const QvdField *> fields;
    for (int32_t c = 0; c < nf; ++c)
        fields.push_back(&rowStore.Field(c));
    double best = 1e300;
    Sums s;
    for (int round = 0; round < 3; ++round) {
        s = Sums();
        const auto t = Clock::now();
        for (int64_t r0 = 0; r0 < rows; r0 += batch) {
            const int64_t n = std::min(batch, rows - r0);
            rowStore.ReadRows(r0, n, idx.data());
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

// The first display column of text symbols.
int32_t textColumn(const RowStore &rowStore)
{
    for (int32_t c = 0; c < rowStore.FieldsCount(); ++c)
        if (rowStore.Field(c).Values.Count() > 0 && rowStore.Field(c).Values.Kind(0) == 4)
            return c;
    throw std::runtime_error("no text field");
}

void undoRedo(RowStore &rowStore, TableStep &step, const char *what)
{
    long rss = statusKiB("VmRSS:");
    auto t = Clock::now();
    step.Undo(rowStore);
    std::printf("%s.undo %.3f s\n%s.undomem %ld KiB\n", what, since(t), what, statusKiB("VmRSS:") - rss);
    rss = statusKiB("VmRSS:");
    t = Clock::now();
    step.Redo(rowStore);
    std::printf("%s.redo %.3f s\n%s.redomem %ld KiB\n", what, since(t), what, statusKiB("VmRSS:") - rss);
}

int undoSteps(const std::string &path)
{
    TableDocument doc;
    open(doc, path);
    RowStore &rowStore = doc.Rows();
    const int32_t col = textColumn(rowStore);
    {
        TableStep step;
        step.KeepMarks(rowStore);
        rowStore.SetRecorder(&step);
        const auto t = Clock::now();
        MarkSearch(rowStore, col + 1, TextMatcher("*", false), true);
        SearchWalk walk;
        walk.Reset();
        walk.Replace = true;
        walk.ReplaceWith = "replaced";
        walk.StartX = walk.EndX = col + 1;
        walk.FindNextMarked(rowStore, {});
        rowStore.SetRecorder(nullptr);
        step.Finish(rowStore);
        std::printf("replace.run %.3f s\nreplace.cells %lld\nreplace.stepbytes %zu B\n", since(t),
                    (long long)step.CellsChanged(), step.Bytes());
        // the field's row indexes after the replace, as the pool holds them
        std::printf("replace.fieldbytes %zu B\n",
                    size_t(rowStore.RowCount()) * rowStore.PoolWidth(rowStore.FieldOrder()[size_t(col)]));
        undoRedo(rowStore, step, "replace");
    }
    {
        TableStep step;
        rowStore.SetRecorder(&step);
        auto t = Clock::now();
        rowStore.DeleteCols(col, 1);
        rowStore.SetRecorder(nullptr);
        step.Finish(rowStore);
        std::printf("deletecol.run %.3f s\ndeletecol.stepbytes %zu B\n", since(t), step.Bytes());
        undoRedo(rowStore, step, "deletecol");
    }
    return 0;
}

int edits(const std::string &path, bool record)
{
    TableDocument doc;
    open(doc, path);
    RowStore &rowStore = doc.Rows();
    const int32_t col = textColumn(rowStore);
    std::mt19937_64 rng(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back("edit " + std::to_string(i));
    std::vector<std::unique_ptr<TableStep>> history;
    const int n = 200000;
    const auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        const int64_t row = int64_t(rng() % uint64_t(rowStore.RowCount()));
        const std::string &text = texts[rng() % texts.size()];
        if (record) {
            auto step = std::make_unique<TableStep>();
            rowStore.SetRecorder(step.get());
            rowStore.SetCellValue(row, col, text);
            rowStore.SetRecorder(nullptr);
            step->Finish(rowStore);
            history.push_back(std::move(step));
        } else {
            rowStore.SetCellValue(row, col, text);
        }
    }
    std::printf("edits %.3f s\n", since(t));
    return 0;
}

}   // namespace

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
        if (cmd == "undo")
            return undoSteps(argv[2]);
        if (cmd == "edits" && argc > 3)
            return edits(argv[2], std::string(argv[3]) == "on");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_paths: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_paths open|cells|qvxparse|undo FILE | save FILE OUT | edits FILE on|off\n");
    return 2;
}
