// Developer tool for QVD and QVX files: dump, load, rewrite, gen.
#include "qvdtool_qvx.h"
#include "tsv.h"

#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdgen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

using namespace orvo;

namespace {

const char kUsage[] =
    "usage:\n"
    "  qvdtool dump FILE            table as UTF-8 TSV of the shown texts (\\t \\n \\r \\\\ escaped, \\N null)\n"
    "  qvdtool load FILE            load as the editor does and print the time of each phase\n"
    "  qvdtool rewrite IN OUT       read IN and write it unedited to OUT (prints load and save times)\n"
    "  qvdtool gen OUT [options]    write a synthetic QVD\n"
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

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int64_t fileSize(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

struct Loaded {
    QvdFile q;
    QvdPackedRows rows;
    double header = 0, symbols = 0, rowsTime = 0;
};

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
    l.q.ReadValuesORVO();
    l.symbols = since(t);
    t = Clock::now();
    l.rows = l.q.ReadRecords(l.q.NoOfRecords);
    l.rowsTime = since(t);
}

int dump(const std::string &path)
{
    Loaded l;
    load(path, l);
    const QvdFile &q = l.q;
    std::string out;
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
            const int32_t i = l.rows.Index(r, f.RowLayout);
            if (i < 0 || i >= f.SymbolCount())
                out += "\\N";
            else
                appendTsvEscaped(out, f.SymbolText(i));
        }
        out += '\n';
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void printLoad(const std::string &path, const Loaded &l)
{
    const double mb = double(fileSize(path)) / 1e6;
    const double total = l.header + l.symbols + l.rowsTime;
    std::printf("file      %s: %.1f MB, %lld rows, %d fields, RecordByteSize %lld\n", path.c_str(), mb,
                (long long)l.q.NoOfRecords, l.q.NumberOfFields(), (long long)l.q.RecordByteSize());
    std::printf("header    %8.3f s\n", l.header);
    std::printf("symbols   %8.3f s\n", l.symbols);
    std::printf("rows      %8.3f s\n", l.rowsTime);
    std::printf("load      %8.3f s  %8.1f MB/s\n", total, total > 0 ? mb / total : 0.0);
}

int loadCmd(const std::string &path)
{
    Loaded l;
    load(path, l);
    printLoad(path, l);
    return 0;
}

QvdRowSource rowsOf(const Loaded &l)
{
    return [&l](int64_t first, int64_t count, int32_t *out) {
        const int32_t nf = l.q.NumberOfFields();
        for (int64_t r = first; r < first + count; ++r) {
            const uint8_t *row = l.rows.Row(r);
            const size_t avail = l.rows.Avail(r);
            for (int32_t j = 0; j < nf; ++j)
                *out++ = QvdDecodeIndex(row, avail, l.q.Fields[size_t(j)].RowLayout);
        }
    };
}

int rewrite(const std::string &in, const std::string &outPath)
{
    Loaded l;
    load(in, l);
    printLoad(in, l);
    const auto t = Clock::now();
    l.q.SetFileName(outPath);
    l.q.WriteFile(l.rows.Rows(), rowsOf(l));
    const double s = since(t);
    const double mb = double(fileSize(outPath)) / 1e6;
    std::printf("save      %8.3f s  %8.1f MB/s  (%s, %.1f MB)\n", s, s > 0 ? mb / s : 0.0, outPath.c_str(), mb);
    return 0;
}

template <typename T> std::vector<T> parseList(const char *s)
{
    std::vector<T> v;
    for (const char *p = s; *p;) {
        char *end;
        const long long x = std::strtoll(p, &end, 10);
        if (end == p)
            throw std::runtime_error(std::string("bad list: ") + s);
        v.push_back(T(x));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            throw std::runtime_error(std::string("bad list: ") + s);
    }
    return v;
}

int gen(const std::string &path, int argc, char **argv)
{
    QvdGenSpec spec;
    spec.Rows = 1000;
    spec.Fields = 4;
    for (int i = 0; i < argc; ++i) {
        const std::string o = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("option " + o + " needs a value");
        const char *v = argv[++i];
        if (o == "--rows")
            spec.Rows = std::strtoll(v, nullptr, 10);
        else if (o == "--fields")
            spec.Fields = int32_t(std::strtol(v, nullptr, 10));
        else if (o == "--distinct")
            spec.Distinct = parseList<int32_t>(v);
        else if (o == "--types")
            spec.Types = parseList<uint8_t>(v);
        else if (o == "--order" && (std::strcmp(v, "sorted") == 0 || std::strcmp(v, "random") == 0))
            spec.Sorted = std::strcmp(v, "sorted") == 0;
        else if (o == "--nulls")
            spec.NullFraction = std::strtod(v, nullptr);
        else if (o == "--seed")
            spec.Seed = std::strtoull(v, nullptr, 10);
        else
            throw std::runtime_error("unknown option " + o + " " + v);
    }
    auto t = Clock::now();
    QvdFile q;
    q.SetFileName(path);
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

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string cmd = argv[1], path = argv[2];
    const bool qvx = path.size() > 4 && path.compare(path.size() - 4, 4, ".qvx") == 0;
    if (qvx && cmd == "dump")
        return qvxDump(path);
    if (qvx && cmd == "load")
        return qvxLoad(path);
    try {
        if (cmd == "dump")
            return dump(path);
        if (cmd == "load")
            return loadCmd(path);
        if (cmd == "rewrite" && argc == 4)
            return rewrite(path, argv[3]);
        if (cmd == "gen")
            return gen(path, argc - 3, argv + 3);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qvdtool: %s: %s\n", path.c_str(), e.what());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
