// qvdtool sheets: what the import wizard reads from a workbook.
#include "qvdtool_workbook.h"
#include "tsv.h"

#include "workbook/workbook.h"

#include <chrono>
#include <cstdio>

using namespace orvo;

int workbookSheets(const std::string &path, const char *sheet)
{
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    Clock::time_point t = Clock::now();
    // Errors from OpenWorkbook or ReadSheet are not caught here and reach main's handler, which
    // reports them against the path.
    const auto wb = OpenWorkbook(path);
    const std::vector<std::string> &names = wb->SheetNames();
    // With no sheet named, prints the open time (OpenWorkbook plus SheetNames) and then reads each
    // sheet in turn, timing every read on its own.
    if (!sheet) {
        std::printf("open      %8.3f s  %zu sheets\n", since(t), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            t = Clock::now();
            const Sheet s = wb->ReadSheet(i);
            std::printf("%-24s %8.3f s  %u rows  %u columns  %zu cells\n", names[i].c_str(), since(t), s.RowCount(),
                        s.ColumnCount(), s.CellCount());
        }
        return 0;
    }
    // Names are matched exactly, and the first sheet with that name is the one dumped.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != sheet)
            continue;
        const Sheet s = wb->ReadSheet(i);
        std::string out;
        for (uint32_t r = 0; r < s.RowCount(); ++r) {
            for (uint32_t c = 0; c < s.ColumnCount(); ++c) {
                if (c)
                    out += '\t';
                // Text gives no value where there is no cell, which prints as \N.
                if (const std::optional<std::string_view> text = s.Text(r, c))
                    appendTsvEscaped(out, *text);
                else
                    out += "\\N";
            }
            out += '\n';
            // Flushes past 1 MiB, so a large sheet never builds its whole dump in memory.
            if (out.size() > (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    // Reached only when no sheet has the name; the process then exits with 1.
    std::fprintf(stderr, "qvdtool: %s: no sheet \"%s\"\n", path.c_str(), sheet);
    return 1;
}
