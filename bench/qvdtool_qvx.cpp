// qvdtool for QVX files: dump prints the shown text of every value as UTF-8
// TSV (escapes \t \n \r \\, \N for null); load times header and records
// read as the editor reads them, each value turned into a symbol index.
#include "qvdtool_qvx.h"
#include "tsv.h"

#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdintern.h"
#include "qlikfiles/qvxfile.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kNullIndex = 0xFFFFFFFF;   // a null cell's index in the row store

int fail(const std::string &path, const std::exception &e)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qvdtool: %s: %s\n", path.c_str(), e.what());
    return 1;
}

} // namespace

int qvxDump(const std::string &path)
{
    static char outBuf[1 << 16];
    std::setvbuf(stdout, outBuf, _IOFBF, sizeof outBuf);
    try {
        orvo::QVXFile f;
        f.FileName = path;
        f.ReadHeader();
        std::string line;
        for (int i = 0; i < f.NumberOfFields(); ++i) {
            if (i)
                line += '\t';
            appendTsvEscaped(line, f.Fields[size_t(i)].FieldName);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        orvo::TrValues rec;
        f.PrepareRecord(rec);
        while (f.ReadRecord(rec)) {
            line.clear();
            for (size_t i = 0; i < rec.size(); ++i) {
                if (i)
                    line += '\t';
                if (rec[i].ValueIsNull)
                    line += "\\N";
                else
                    appendTsvEscaped(line, rec[i].StrValue);
            }
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        f.CloseStreams();
    } catch (const std::exception &e) {
        return fail(path, e);
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qvdtool: cannot write the dump\n");
        return 1;
    }
    return 0;
}

int qvxLoad(const std::string &path)
{
    using Clock = std::chrono::steady_clock;
    try {
        const auto t0 = Clock::now();
        orvo::QVXFile f;
        f.FileName = path;
        f.ReadHeader();
        // As the editor loads: each value becomes the symbol of its kind in
        // a QVD table, each record one row of symbol indexes.
        const int32_t nf = f.NumberOfFields();
        orvo::QvdFile q;
        q.SetNumberOfFields(nf);
        for (int32_t i = 0; i < nf; ++i) {
            q.Fields[size_t(i)].FieldName = f.Fields[size_t(i)].FieldName;
            q.Fields[size_t(i)].IsDate = orvo::IsDateFormat(f.Fields[size_t(i)].FType);
        }
        orvo::QvdSymbolInterner interner(q);
        std::vector<uint32_t> rows;
        const auto t1 = Clock::now();
        long long records = 0;
        while (f.ReadRecord()) {
            ++records;
            for (int32_t i = 0; i < nf; ++i) {
                const std::string &sym = f.Fields[size_t(i)].Symbol;
                rows.push_back(sym.empty() ? kNullIndex : uint32_t(interner.Intern(i, sym)));
            }
        }
        f.CloseStreams();
        const auto t2 = Clock::now();
        const double header = std::chrono::duration<double>(t1 - t0).count();
        const double body = std::chrono::duration<double>(t2 - t1).count();
        long long symbols = 0;
        for (const orvo::QvdField &fld : q.Fields)
            symbols += fld.Values.Count();
        std::printf("fields: %d\nrecords: %lld\ndistinct values: %lld\n", nf, records, symbols);
        std::printf("header: %.3f s\nrecords: %.3f s\ntotal: %.3f s\n", header, body, header + body);
        std::printf("records/second: %.0f\n", body > 0 ? double(records) / body : 0.0);
    } catch (const std::exception &e) {
        return fail(path, e);
    }
    return 0;
}
