// Row store and table loading on generated QVD files.
//
//   bench_rowstore [DIR]      (default /tmp; the files are made when missing)
//
// 1. a full load of 10,000,000 rows x 12 fields until counts and lengths are
//    complete;
// 2. every cell of 1,000 random rows (ns per cell);
// 3. 10,000 edits spread over a field of 1,000,000 distinct sorted values;
// 4. 10,000 rows inserted one by one into the middle of that table.
#include "qlikfiles/qvdgen.h"
#include "tabledoc/tabledocument.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

using namespace orvo;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void generate(const std::string &path, const QvdGenSpec &spec)
{
    // The file is kept whenever it exists, whatever the spec. After a change to a spec, the old
    // file must be deleted to take effect.
    if (std::filesystem::exists(path))
        return;
    std::printf("generating %s ...\n", path.c_str());
    const auto t = Clock::now();
    QvdFile q;
    q.SetFileName(path);
    q.WriteFile(spec.Rows, QvdGenerate(q, spec));
    std::printf("  %.2f s, %.1f MB\n", since(t), double(std::filesystem::file_size(path)) / 1e6);
}

double load(TableDocument &doc, const std::string &path)
{
    auto t = Clock::now();
    auto step = t;
    std::string last = "start";
    // Each status change prints the time since the previous one under the previous label, so a
    // line names the phase that just ended. The first line says "start", and the phase after the
    // last status is never printed.
    doc.OnStatusText = [&](const std::string &s) {
        std::printf("    %-16s %8.3f s\n", last.c_str(), since(step));
        step = Clock::now();
        last = s;
    };
    if (!doc.LoadData(path))
        throw std::runtime_error("not loaded");
    const double s = since(t);
    // The callback holds references to this function's locals, so it must not outlive this call.
    doc.OnStatusText = nullptr;
    return s;
}

void randomReads(TableDocument &doc, const char *label)
{
    RowStore &d = doc.Rows();
    // The fixed seed picks the same 1,000 rows on every call, so the packed and edited reads time
    // the same rows.
    std::mt19937_64 rng(11);
    std::vector<int64_t> rows(1000);
    for (auto &r : rows)
        r = int64_t(rng() % uint64_t(d.RowCount()));
    size_t bytes = 0;
    const int rounds = 50;
    const auto t = Clock::now();
    for (int k = 0; k < rounds; ++k)
        for (int64_t r : rows)
            for (int32_t c = 0; c < d.FieldsCount(); ++c)
                bytes += d.CellText(r, c).size();
    const double s = since(t);
    // This counts 50 rounds × 1,000 rows × fields; with 12 fields that is 600,000 cells.
    const double cellsRead = double(rounds) * 1000.0 * d.FieldsCount();
    std::printf("  read every cell of 1,000 random rows (%s): %.1f ns per cell (%zu bytes)\n", label,
                s / cellsRead * 1e9, bytes);
}

}   // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string big = dir + "/rowstore_10m_x12.qvd";
    const std::string sorted = dir + "/rowstore_1m_sorted.qvd";
    try {
        QvdGenSpec bigSpec;
        bigSpec.Rows = 10000000;
        bigSpec.Fields = 12;
        bigSpec.Types = {1, 2, 4, 5, 6};
        bigSpec.Distinct = {2, 10, 100, 1000, 10000, 100000, 1000000};
        bigSpec.NullFraction = 0.01;
        generate(big, bigSpec);

        QvdGenSpec sortedSpec;
        sortedSpec.Rows = 1000000;
        sortedSpec.Fields = 4;
        sortedSpec.Types = {4, 1, 4, 2};
        sortedSpec.Distinct = {1000000, 100, 10, 1000};
        sortedSpec.Sorted = true;
        generate(sorted, sortedSpec);

        {
            TableDocument doc;
            std::printf("full load of 10,000,000 rows x 12 fields:\n");
            const double s = load(doc, big);
            std::printf("  total until counts and lengths are complete: %.3f s (%.1f M rows/s)\n", s,
                        double(doc.Rows().RowCount()) / s / 1e6);
            randomReads(doc, "packed");
            // one edit in every block makes every row of the map an explicit reference
            const auto t = Clock::now();
            // The edits go to rows 0, 4096, 8192 and so on. The count printed is RowCount rounded
            // up to a multiple of 4096, divided by 4096: 10,000,000 rows give 2,442 edits.
            for (int64_t r = 0; r < doc.Rows().RowCount(); r += 4096)
                doc.Rows().SetCellValue(r, 2, "x");
            std::printf("  %lld edits, one per 4096 rows: %.3f s\n", (long long)((doc.Rows().RowCount() + 4095) / 4096),
                        since(t));
            randomReads(doc, "after edits");
        }

        TableDocument doc;
        std::printf("table of 1,000,000 rows, field A of 1,000,000 distinct sorted values:\n");
        std::printf("  load %.3f s\n", load(doc, sorted));
        RowStore &d = doc.Rows();
        const int64_t n = d.RowCount();

        auto t = Clock::now();
        double first = 0;
        for (int i = 0; i < 10000; ++i) {
            // With n = 1,000,000 the edits hit every 100th row, 0 to 999,900, each with a text
            // used nowhere else.
            d.SetCellValue(int64_t(i) * (n / 10000), 0, "new value " + std::to_string(i));
            if (i == 0)
                first = since(t);   // builds the text index of the symbols once
        }
        double s = since(t);
        std::printf("  10,000 edits to new values spread over the field: %.3f s (first edit %.3f s, then %.2f us "
                    "per edit)\n",
                    s, first, (s - first) / 9999 * 1e6);

        t = Clock::now();
        for (int i = 0; i < 10000; ++i)
            d.SetCellValue(int64_t(i) * (n / 10000) + 1, 0, d.Field(0).Values.TextOf((i * 7919) % 1000000));
        s = since(t);
        std::printf("  10,000 edits to existing values spread over the field: %.3f s (%.1f us per edit)\n", s,
                    s / 1e4 * 1e6);

        t = Clock::now();
        for (int i = 0; i < 10000; ++i)
            d.InsertRow(d.RowCount() / 2);
        s = since(t);
        std::printf("  10,000 rows inserted one by one into the middle: %.3f s (%.2f us per row)\n", s, s / 1e4 * 1e6);

        t = Clock::now();
        const int64_t mid = d.RowCount() / 3;
        // mid stays fixed, so each new row lands just after the one inserted before it.
        for (int i = 0; i < 10000; ++i)
            d.InsertRow(mid + i);
        s = since(t);
        std::printf("  10,000 rows inserted as a paste does (consecutive places): %.3f s\n", s);

        t = Clock::now();
        // This is a full recount after all the edits and inserts, timed on its own.
        d.CountValues();
        std::printf("  counts of the edited table: %.3f s\n", since(t));
        randomReads(doc, "edited table");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
