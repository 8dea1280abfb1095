// qvdtool for QVX files: dump prints the shown text of every value as UTF-8
// TSV (escapes \t \n \r \\, \N for null).
#include "qvdtool_qvx.h"
#include "tsv.h"

#include "qlikfiles/qvxfile.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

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
        orvo::QvxFile f;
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
        orvo::RecordValues rec;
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
