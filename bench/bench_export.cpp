// Saves a loaded table in each export format and prints seconds, MB/s and
// rows per second of every save.
//   bench_export TABLE.qvd [XLSX_TABLE.qvd] [OUT_DIR]
// TABLE is saved as QVD, QVX, text and SQL (and XML); XLSX_TABLE (a smaller
// table, as an XLSX sheet holds at most 1,048,576 rows) as XLSX and, when it
// fits, XLS. Output files go to OUT_DIR (default /tmp) and are removed.
// Make the tables with: qvdtool gen /tmp/t10m.qvd --rows 10000000 --fields 12 ...
#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

using namespace orvo;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

bool load(TableDocument &doc, const std::string &path)
{
    const auto t = Clock::now();
    if (!doc.LoadData(path))
        return false;
    std::printf("load %s: %lld rows x %d fields in %.2f s\n", path.c_str(), (long long)doc.Rows().RowCount(),
                doc.Rows().FieldsCount(), since(t));
    return true;
}

void save(TableDocument &doc, const std::string &dir, const char *ext)
{
    const std::string out = dir + "/orvo_bench_export." + ext;
    const auto t = Clock::now();
    const SaveResult r = SaveToFile(doc, out);
    const double s = since(t);
    const double mb = double(fs::file_size(out)) / 1e6;
    std::printf("  %-5s %10lld rows %9.1f MB %7.2f s %8.1f MB/s %10.0f rows/s\n", ext, (long long)r.Rows, mb, s, mb / s,
                double(r.Rows) / s);
    std::fflush(stdout);
    fs::remove(out);
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_export TABLE.qvd [XLSX_TABLE.qvd] [OUT_DIR]\n");
        return 2;
    }
    const std::string dir = argc > 3 ? argv[3] : "/tmp";
    try {
        {
            TableDocument doc;
            if (!load(doc, argv[1]))
                return 1;
            for (const char *ext : {"qvd", "qvx", "txt", "sql", "xml"})
                save(doc, dir, ext);
        }
        if (argc > 2) {
            TableDocument doc;
            if (!load(doc, argv[2]))
                return 1;
            save(doc, dir, "xlsx");
            if (doc.Rows().RowCount() < 65536)
                save(doc, dir, "xls");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
