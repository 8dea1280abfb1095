// Searching and replacing on a generated table of 10,000,000 rows whose
// first field holds 1,000,000 distinct values ("text value N", each in about
// ten random rows).
//
//   bench_search [DIR]      (default /tmp; the file is made when missing)
//
// 1. case-insensitive and wildcard searches of that field (each value tested
//    once, on every core), and of all fields;
// 2. the walk to the first mark and through a table without marks;
// 3. replace-all over about 100,000 marked cells.
#include "qlikfiles/qvdgen.h"
#include "tabledoc/tabledocument.h"
#include "tabledoc/searchwalk.h"
#include "tabledoc/parallel.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace orvo;

namespace {

using Clock = std::chrono::steady_clock;
// Seconds since t as a double; the steady clock keeps wall-clock adjustments out of the timings.
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Sums Selected over every value in the field's symbol tree; the search report calls it with
// column 0, the first field.
int64_t markedValues(const RowStore &d, int32_t col)
{
    int64_t n = 0;
    const SymbolTree &v = d.Field(col).Values;
    for (int32_t i = 0; i < v.Count(); ++i)
        n += v.Selected(i);
    return n;
}

// UnMarkAll first, so each search starts from an unmarked table; only MarkSearch is inside the
// timing, not the count or the printing.
void search(RowStore &d, int32_t fieldItem, const char *text, bool caseSensitive)
{
    d.UnMarkAll();
    const auto t = Clock::now();
    const bool found = MarkSearch(d, fieldItem, TextMatcher(text, caseSensitive));
    const double s = since(t);
    std::printf("  %-24s %-4s %-9s %8.3f s  found %-3s (%lld values of field 1 marked)\n",
                (std::string("\"") + text + "\"").c_str(), caseSensitive ? "cs" : "ci",
                fieldItem == 0 ? "all" : "field 1", s, found ? "yes" : "no", (long long)markedValues(d, 0));
}

}   // namespace

int main(int argc, char **argv)
{
    // DIR is taken as given; the fixed file name below means a later run reuses the table made by
    // an earlier one instead of generating 10,000,000 rows again.
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string path = dir + "/search_10m_1m.qvd";
    try {
        QvdGenSpec spec;
        spec.Rows = 10000000;
        spec.Fields = 4;
        // Types and Distinct go field by field: field 1 is type 4 (text) with 1,000,000 distinct
        // values and is the field every search and walk below targets.
        spec.Types = {4, 1, 4, 2};
        spec.Distinct = {1000000, 1000, 100, 10000};
        // The file is only generated when the path is missing, so an existing file is used as it
        // is, whatever spec made it.
        if (!std::filesystem::exists(path)) {
            std::printf("generating %s ...\n", path.c_str());
            QvdFile q;
            q.SetFileName(path);
            q.WriteFile(spec.Rows, QvdGenerate(q, spec));
        }
        TableDocument doc;
        auto t = Clock::now();
        // A failed load becomes an exception so the catch at the end prints it and returns 1.
        if (!doc.LoadData(path))
            throw std::runtime_error("not loaded");
        RowStore &d = doc.Rows();
        std::printf("loaded %lld rows x %d fields, field 1 of %d values, in %.2f s (%u threads)\n",
                    (long long)d.RowCount(), d.FieldsCount(), d.Field(0).Values.Count(), since(t), WorkerCount());

        std::printf("searches (the index is built by the first):\n");
        // The same search twice in a row: the first one also pays for building the index, and the
        // second shows the cost without it.
        search(d, 1, "text value 123456", true);
        search(d, 1, "text value 123456", true);
        search(d, 1, "TEXT VALUE 123456", false);
        search(d, 1, "*VALUE 12?45*", false);
        search(d, 1, "text value 1????", true);
        // Values of field 1 have the form "text value N" and end in a digit, so this pattern
        // ending in 'b' times a search of that field that matches no value.
        search(d, 1, "*a*a*a*b", true);
        // fieldItem 0 searches every field; the printed count still covers only the first field.
        search(d, 0, "*1?3*", false);

        std::printf("walks:\n");
        SearchWalk walk;
        SearchWalk::Hooks hooks;
        int64_t selected = 0;
        // Each found cell is counted and handed back to the walk through CellSelected.
        hooks.Select = [&](int64_t r, int32_t c) {
            ++selected;
            walk.CellSelected(r, c);
        };
        MarkSearch(d, 1, TextMatcher("text value 999999", true));
        walk.Reset();
        // StartX and EndX bound the walk's columns; both at 1 keep it to field 1.
        walk.StartX = walk.EndX = 1;
        t = Clock::now();
        int finds = 0;
        // Counts finds until FindNextMarked returns false; the timing covers every find plus the
        // final call that ends the walk.
        while (walk.FindNextMarked(d, hooks))
            ++finds;
        std::printf("  every mark of one value (%d cells) and the rewind, one walk each: %.3f s\n", finds, since(t));
        // With every mark cleared, the next walk has nothing to stop at and crosses all rows of
        // all fields, which is what it times.
        d.UnMarkAll();
        walk.Reset();
        walk.StartX = 1;
        walk.EndX = d.FieldsCount();
        t = Clock::now();
        walk.FindNextMarked(d, hooks);
        std::printf("  a walk over a table without marks: %.3f s\n", since(t));

        std::printf("replace-all:\n");
        MarkSearch(d, 1, TextMatcher("text value 1????", true));
        walk.Reset();
        walk.Replace = true;
        walk.ReplaceWith = "replaced";
        walk.StartX = walk.EndX = 1;
        int64_t replaced = 0;
        int questions = 0;
        // Confirm answers ReplaceAll, and the printout counts how many times the walk asked.
        hooks.Confirm = [&] {
            ++questions;
            return ReplaceAction::ReplaceAll;
        };
        hooks.Replaced = [&](int64_t, int32_t) { ++replaced; };
        t = Clock::now();
        walk.FindNextMarked(d, hooks);
        std::printf("  %lld cells replaced (%d question) in %.3f s\n", (long long)replaced, questions, since(t));
        t = Clock::now();
        // CountValues runs on the edited table and is timed apart from the replace.
        d.CountValues();
        std::printf("  counts of the edited table: %.3f s\n", since(t));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
