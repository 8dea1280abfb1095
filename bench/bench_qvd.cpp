// QVD hot paths: a value of every record through AssignFieldValueString (the
// QVX load), cells decoded from packed rows (the grid), and a whole load and
// save of a generated file.

#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdgen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orvo;

namespace {

// 1,000,000 values drawn from `distinct` texts, assigned to one field.
void BM_AssignFieldValueString(benchmark::State &state)
{
    const int distinct = int(state.range(0));
    std::vector<std::string> values(1000000);
    std::mt19937 rng(3);
    for (auto &v : values)
        v = "customer " + std::to_string(rng() % uint32_t(distinct));
    for (auto _ : state) {
        QvdFile q;
        q.SetNumberOfFields(1);
        for (const auto &v : values)
            q.AssignFieldValueString(0, v);
        benchmark::DoNotOptimize(q.Fields[0].SymbolCount());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}
BENCHMARK(BM_AssignFieldValueString)->Arg(100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every cell of 1,000,000 rows of 12 fields, row by row.
void BM_DecodeCells(benchmark::State &state)
{
    // The twelve widths below add up to 136, which is eight times rbs, so rbs = 17 is the row size
    // in bytes that the layout fills exactly.
    const int64_t rows = 1000000, rbs = 17;
    QvdPackedRows data(rows, rbs);
    std::mt19937_64 rng(5);
    // The rows are filled with random bytes, so the decoded indexes are arbitrary; the sum only
    // exists to keep the decoding from being optimised away.
    for (size_t i = 0; i < data.Size(); ++i)
        data.Data()[i] = uint8_t(rng());
    std::vector<QvdRowLayout> layout;
    const int widths[12] = {1, 4, 7, 10, 14, 17, 20, 6, 13, 19, 5, 20};
    int64_t off = 0;
    for (int w : widths) {
        // Each field starts where the previous one ended. The third argument is -2 where the
        // offset is a multiple of 3 and 0 elsewhere: the first field, at 0, gets -2, and the
        // second, at 1, gets 0.
        layout.push_back(QvdRowLayout::Make(off, w, off % 3 ? 0 : -2, 1 << 19));
        off += w;
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t r = 0; r < rows; ++r) {
            const uint8_t *row = data.Row(r);
            const size_t avail = data.Avail(r);
            for (const auto &f : layout)
                sum += QvdDecodeIndex(row, avail, f);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Each iteration decodes rows × 12 cells, so items per second counts cells.
    state.SetItemsProcessed(state.iterations() * rows * 12);
}
BENCHMARK(BM_DecodeCells)->Unit(benchmark::kMillisecond);

// Load (header, symbols, rows) and save of a 1,000,000-row file of 12 fields.
void BM_LoadAndSave(benchmark::State &state)
{
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the name must be a writable
    // array, not a string literal.
    char dir[] = "/tmp/bench_qvd-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(dir) + "/in.qvd", out = std::string(dir) + "/out.qvd";
    QvdGenSpec spec;
    spec.Rows = 1000000;
    spec.Fields = 12;
    spec.Types = {1, 2, 4, 5, 6};
    spec.Distinct = {2, 10, 100, 1000, 10000, 100000, 1000000, 50, 5000, 500000, 20, 200000};
    {
        QvdFile g;
        g.SetFileName(in);
        g.WriteFile(spec.Rows, QvdGenerate(g, spec));
    }
    // The file is generated once before the loop. Each iteration then times a full read of header,
    // symbols and rows, plus a write of the copy.
    for (auto _ : state) {
        QvdFile q;
        q.SetFileName(in);
        q.ReadHeader();
        q.ReadSymbolTables();
        const QvdPackedRows rows = q.ReadRecords(q.NoOfRecords);
        q.SetFileName(out);
        // WriteFile pulls rows through the callback. For rows first to first+count-1 it must write
        // one index per field in field order, count × fields values in all.
        q.WriteFile(rows.Rows(), [&](int64_t first, int64_t count, int32_t *idx) {
            for (int64_t r = first; r < first + count; ++r)
                for (const auto &f : q.Fields)
                    *idx++ = QvdDecodeIndex(rows.Row(r), rows.Avail(r), f.RowLayout);
        });
    }
    // The early return above skips this cleanup, which only runs once mkdtemp has made the folder.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
}
// The count is fixed at three because each iteration loads and saves a whole million-row file.
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}   // namespace

BENCHMARK_MAIN();
