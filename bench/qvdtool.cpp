// Developer tool for QVD and QVX files: dump, load, rewrite, gen.
#include "qvdtool_qvx.h"
#include "qvdtool_workbook.h"
#include "tsv.h"

#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdgen.h"
#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

using namespace orvo;

namespace {

// Printed to stderr with exit code 2 whenever the command or its argument count does not match.
const char kUsage[] =
    "usage:\n"
    "  qvdtool dump FILE            table as UTF-8 TSV of the shown texts (\\t \\n \\r \\\\ escaped, \\N null)\n"
    "  qvdtool load FILE            open as the editor does (counts and lengths included) and print\n"
    "                               the time of each of its steps\n"
    "  qvdtool rewrite IN OUT       open IN as the editor does and save it unedited as its Save As does,\n"
    "                               the format by OUT's extension (prints load and save times)\n"
    "  qvdtool gen OUT [options]    write a synthetic QVD\n"
    "  qvdtool genwide OUT FIELDS RECORDS   write a QVX of FIELDS fields whose values take no\n"
    "                               bytes, and RECORDS records of one byte\n"
    "  qvdtool sheets FILE [SHEET]  a workbook's sheets with sizes and read times, or one sheet as TSV\n"
    "gen options:\n"
    "  --rows N           rows (default 1000)\n"
    "  --fields N         fields (default 4)\n"
    "  --distinct A,B,..  distinct values per field, repeated over the fields (default 10)\n"
    "  --types A,B,..     symbol type per field: 1 int, 2 double, 4 text, 5 int+text, 6 double+text,\n"
    "                     repeated over the fields (default 4)\n"
    "  --order sorted|random   rows in symbol order or random (default random)\n"
    "  --nulls P          share of null cells, 0 to 1 (default 0: no nulls)\n"
    "  --seed N           random seed (default 1)\n"
    "example: qvdtool gen /tmp/t.qvd --rows 10000000 --fields 12 --types 1,2,4,5,6 \\\n"
    "           --distinct 2,10,100,1000,10000,100000,1000000 --order random\n";

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Size in bytes through stat, or 0 when stat fails, so the MB and MB/s figures print 0 instead of
// stopping the command.
int64_t fileSize(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// The opened file, its packed rows and the seconds spent on each of the three reads load performs.
struct Loaded {
    QvdFile q;
    QvdPackedRows rows;
    double header = 0, symbols = 0, rowsTime = 0;
};

// Checks first that the path exists and is a regular file, so a directory or device gets a plain
// message before any read; then header, symbol tables and records in that order, each timed on its
// own.
void load(const std::string &path, Loaded &l)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("no such file");
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("not a regular file");
    auto t = Clock::now();
    l.q.SetFileName(path);
    l.q.ReadHeader();
    l.header = since(t);
    t = Clock::now();
    l.q.ReadSymbolTables();
    l.symbols = since(t);
    t = Clock::now();
    // NoOfRecords was filled in by ReadHeader, so the header must be read before the records.
    l.rows = l.q.ReadRecords(l.q.NoOfRecords);
    l.rowsTime = since(t);
}

int dump(const std::string &path)
{
    Loaded l;
    load(path, l);
    const QvdFile &q = l.q;
    std::string out;
    // Reserves 2 MiB while the loop flushes once the text passes 1 MiB, so the buffer seldom has
    // to grow.
    out.reserve(1 << 21);
    for (int32_t j = 0; j < q.NumberOfFields(); ++j) {
        if (j)
            out += '\t';
        appendTsvEscaped(out, q.Fields[size_t(j)].FieldName);
    }
    out += '\n';
    for (int64_t r = 0; r < l.rows.Rows(); ++r) {
        for (int32_t j = 0; j < q.NumberOfFields(); ++j) {
            const QvdField &f = q.Fields[size_t(j)];
            if (j)
                out += '\t';
            // Index gives the row's symbol number for this field through its RowLayout; a negative
            // or too-large number prints as \N, the null mark.
            const int32_t i = l.rows.Index(r, f.RowLayout);
            if (i < 0 || i >= f.SymbolCount())
                out += "\\N";
            else
                appendTsvEscaped(out, f.SymbolText(i));
        }
        out += '\n';
        // Flushes past 1 << 20 = 1,048,576 bytes, so memory stays bounded for tables of any
        // length.
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // fflush together with ferror surface write errors such as a full disk or a closed pipe, which
    // otherwise go unreported and still return 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error(std::string("cannot write the dump: ") + std::strerror(errno));
    return 0;
}

// The editor's open, its steps timed by the texts it reports as it reaches them.
int loadCmd(const std::string &path)
{
    // OnStatusText fires when the editor reaches each step: the closure files the seconds since
    // the last status under the previous step's name, then restarts the clock for the new one;
    // with statuses A and B, the list gets (start, …) and (A, …), and B's time is taken when the
    // next status arrives.
    TableDocument doc;
    std::vector<std::pair<std::string, double>> steps;
    auto t = Clock::now();
    const auto start = t;
    std::string step = "start";
    doc.OnStatusText = [&](const std::string &text) {
        steps.emplace_back(step, since(t));
        step = text;
        t = Clock::now();
    };
    if (!doc.LoadData(path))
        throw std::runtime_error("not loaded");
    const double total = since(start);
    const double mb = double(fileSize(path)) / 1e6;
    std::printf("file      %s: %.1f MB, %lld rows, %d fields\n", path.c_str(), mb, (long long)doc.Rows().RowCount(),
                doc.Rows().FieldsCount());
    // "start" holds the time before the first status, which is not one of the editor's steps.
    for (const auto &[name, s] : steps)
        if (name != "start")
            std::printf("%-16s %8.3f s\n", name.c_str(), s);
    // The total > 0 test keeps a zero-length timing from dividing by zero.
    std::printf("load      %8.3f s  %8.1f MB/s\n", total, total > 0 ? mb / total : 0.0);
    return 0;
}

// Names the format that was written; Excel is told apart as XLS or XLSX by the path's extension
// through IsXlsFile.
const char *formatName(ExportType t, const std::string &path)
{
    switch (t) {
    case ExportType::Text: return "text";
    case ExportType::Xml: return "XML";
    case ExportType::Sql: return "SQL";
    case ExportType::Qvx: return "QVX";
    case ExportType::Qvd: return "QVD";
    case ExportType::Excel: return IsXlsFile(path) ? "XLS" : "XLSX";
    }
    // Reached only for a value outside the listed cases.
    return "?";
}

// A failure of a file other than the one the command names first.
struct FileFailure : std::runtime_error {
    // File names the file the error message should be reported against.
    FileFailure(std::string file, const std::string &what) : std::runtime_error(what), File(std::move(file)) {}
    std::string File;
};

// Opens IN as the editor does and saves it unedited as the editor's Save As
// does, the format chosen by OUT's extension.
int rewrite(const std::string &in, const std::string &outPath)
{
    TableDocument doc;
    auto t = Clock::now();
    if (!doc.LoadData(in))
        throw std::runtime_error("not loaded");
    const double load = since(t);
    const double inMb = double(fileSize(in)) / 1e6;
    std::printf("file      %s: %.1f MB, %lld rows, %d fields\n", in.c_str(), inMb, (long long)doc.Rows().RowCount(),
                doc.Rows().FieldsCount());
    std::printf("load      %8.3f s  %8.1f MB/s\n", load, load > 0 ? inMb / load : 0.0);
    t = Clock::now();
    SaveResult r;
    try {
        // SaveToFile errors are wrapped in FileFailure so main reports them against OUT and not
        // against IN.
        r = SaveToFile(doc, outPath);
    } catch (const std::exception &e) {
        throw FileFailure(outPath, e.what());
    }
    const double s = since(t);
    // The size is taken from the file name SaveToFile reports in its result, not from outPath.
    const double mb = double(fileSize(r.FileName)) / 1e6;
    std::printf("save      %8.3f s  %8.1f MB/s  (%s, %s, %.1f MB)\n", s, s > 0 ? mb / s : 0.0,
                formatName(r.Type, outPath), r.FileName.c_str(), mb);
    if (!r.Notice.empty())
        std::printf("notice    %s\n", r.Notice.c_str());
    return 0;
}

// A whole decimal number within [lo, hi]; anything else is refused with the option's name.
int64_t number(const std::string &opt, const char *s, int64_t lo, int64_t hi)
{
    // strtoll sets errno only on error, so errno is cleared first; end == s refuses empty text,
    // *end refuses trailing characters ("12x" stops at 'x'), and ERANGE refuses overflow.
    char *end = nullptr;
    errno = 0;
    const long long x = std::strtoll(s, &end, 10);
    if (end == s || *end || errno == ERANGE || x < lo || x > hi)
        throw std::runtime_error("option " + opt + ": '" + s + "' is not a whole number from " + std::to_string(lo) +
                                 " to " + std::to_string(hi));
    return x;
}

// Splits on commas and checks each item with number, so "2,10" gives {2, 10}, while "1,,2" or a
// trailing comma yields an empty item, which number refuses.
std::vector<int64_t> numberList(const std::string &opt, const char *s, int64_t lo, int64_t hi)
{
    std::vector<int64_t> v;
    std::string item;
    for (const char *p = s;; ++p) {
        if (*p && *p != ',') {
            item += *p;
            continue;
        }
        v.push_back(number(opt, item.c_str(), lo, hi));
        item.clear();
        // The end of the string is handled like a comma before the loop stops, so the last item is
        // still pushed.
        if (!*p)
            break;
    }
    return v;
}

int gen(const std::string &path, int argc, char **argv)
{
    // Only Rows and Fields get defaults here; every other setting keeps QvdGenSpec's own default
    // unless an option sets it.
    QvdGenSpec spec;
    spec.Rows = 1000;
    spec.Fields = 4;
    for (int i = 0; i < argc; ++i) {
        const std::string o = argv[i];
        // Every option takes a value, checked before ++i steps onto it.
        if (i + 1 >= argc)
            throw std::runtime_error("option " + o + " needs a value");
        const char *v = argv[++i];
        if (o == "--rows") {
            spec.Rows = number(o, v, 0, INT32_MAX);
        } else if (o == "--fields") {
            spec.Fields = int32_t(number(o, v, 1, 100000));
        } else if (o == "--distinct") {
            spec.Distinct.clear();
            for (int64_t d : numberList(o, v, 0, INT32_MAX))
                spec.Distinct.push_back(int32_t(d));
        } else if (o == "--types") {
            spec.Types.clear();
            // The range check allows 1 to 6; 3 is refused separately, leaving 1, 2, 4, 5 and 6.
            for (int64_t t : numberList(o, v, 1, 6)) {
                if (t == 3)
                    throw std::runtime_error("option --types: symbol types are 1, 2, 4, 5 and 6");
                spec.Types.push_back(uint8_t(t));
            }
        } else if (o == "--order" && (std::strcmp(v, "sorted") == 0 || std::strcmp(v, "random") == 0)) {
            spec.Sorted = std::strcmp(v, "sorted") == 0;
        } else if (o == "--nulls") {
            char *end = nullptr;
            spec.NullFraction = std::strtod(v, &end);
            // Written as !(x >= 0 && x <= 1) so NaN, which fails both comparisons, is refused as
            // well.
            if (end == v || *end || !(spec.NullFraction >= 0 && spec.NullFraction <= 1))
                throw std::runtime_error("option --nulls: '" + std::string(v) + "' is not a share from 0 to 1");
        } else if (o == "--seed") {
            spec.Seed = uint64_t(number(o, v, 0, INT64_MAX));
        } else {
            throw std::runtime_error("unknown option " + o + " " + v);
        }
    }
    auto t = Clock::now();
    QvdFile q;
    q.SetFileName(path);
    // QvdGenerate prepares q's symbols and returns the row source; that setup is timed as
    // "symbols" and the write as "save".
    const QvdRowSource rows = QvdGenerate(q, spec);
    const double setup = since(t);
    t = Clock::now();
    q.WriteFile(spec.Rows, rows);
    const double s = since(t);
    const double mb = double(fileSize(path)) / 1e6;
    std::printf("symbols   %8.3f s\nsave      %8.3f s  %8.1f MB/s  (%s, %.1f MB)\n", setup, s, s > 0 ? mb / s : 0.0,
                path.c_str(), mb);
    return 0;
}

// One line, whatever a field name in the message holds.
int failed(const std::string &file, const std::exception &e)
{
    // Control characters become spaces, so a field name holding a newline still gives a single
    // line on stderr.
    std::string m = e.what();
    for (char &c : m)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    std::fprintf(stderr, "qvdtool: %s: %s\n", file.c_str(), m.c_str());
    return 1;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string cmd = argv[1], path = argv[2];
    // The extension test is case-sensitive; only dump has a separate QVX path, and it sits outside
    // the try because qvxDump reports its own errors.
    const bool qvx = path.size() > 4 && path.compare(path.size() - 4, 4, ".qvx") == 0;
    if (qvx && cmd == "dump")
        return qvxDump(path);
    try {
        if (cmd == "dump")
            return dump(path);
        if (cmd == "load")
            return loadCmd(path);
        // Commands with the wrong number of arguments fall through every test and end at the usage
        // text with exit code 2.
        if (cmd == "rewrite" && argc == 4)
            return rewrite(path, argv[3]);
        if (cmd == "gen")
            return gen(path, argc - 3, argv + 3);
        if (cmd == "genwide" && argc == 5)
            return qvxGenWide(path, std::atoll(argv[3]), std::atoll(argv[4]));
        if (cmd == "sheets" && argc <= 4)
            return workbookSheets(path, argc == 4 ? argv[3] : nullptr);
    } catch (const FileFailure &e) {
        return failed(e.File, e);
    } catch (const std::exception &e) {
        return failed(path, e);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
