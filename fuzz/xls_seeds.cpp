// Writes the seeds of the XLS harness into a folder: the Workbook streams of
// the given XLS files (those that have one) and of one written by the
// editor's own XLS writer.
//     fuzz_xls_seeds FOLDER FILE.xls...
#include "tableexport/xlswriter.h"
#include "workbook/biffrecords.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool save(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && ok;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: fuzz_xls_seeds FOLDER FILE.xls...\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::string own = dir + "/own.xls";
    orvo::XlsWriter w;
    const uint32_t text = w.AddString("text");
    w.CountReferences(3);
    w.WriteCells(own, "S", 3, 3, [&](uint32_t r, orvo::XlsCell *cells) {
        cells[0] = {orvo::XlsCell::Text, text, 0};
        cells[1] = {orvo::XlsCell::Number, 0, r * 1.5};
        cells[2] = {orvo::XlsCell::Date, 0, 45356.0 + r};
    });
    std::vector<std::string> files{own};
    files.insert(files.end(), argv + 2, argv + argc);
    int failed = 0;
    for (const std::string &file : files) {
        std::string stream;
        try {
            stream = orvo::workbook::XlsWorkbookStream(file);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: no seed (%s)\n", file.c_str(), e.what());   // a damaged test file
            continue;
        }
        const std::string seed = dir + "/" + std::filesystem::path(file).stem().string() + ".biff";
        if (!save(seed, stream)) {
            std::fprintf(stderr, "%s: cannot be written\n", seed.c_str());
            ++failed;
        }
    }
    std::filesystem::remove(own);
    return failed ? 1 : 0;
}
