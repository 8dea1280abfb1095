// qvdtool for QVX files: dump prints the shown text of every value as UTF-8
// TSV (escapes \t \n \r \\, \N for null).
#include "qvdtool_qvx.h"
#include "tsv.h"

#include "qlikfiles/qvxfile.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// stdout is flushed first, so the rows already dumped come out before the error on stderr.
int fail(const std::string &path, const std::exception &e)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qvdtool: %s: %s\n", path.c_str(), e.what());
    return 1;
}

}   // namespace

int qvxDump(const std::string &path)
{
    // Each record is one fwrite, so stdout is given a 64 KiB fully buffered area; it is static
    // because stdout keeps using it after this function returns.
    static char outBuf[1 << 16];
    std::setvbuf(stdout, outBuf, _IOFBF, sizeof outBuf);
    try {
        orvo::QvxFile f;
        f.FileName = path;
        f.ReadHeader();
        std::string line;
        // The first line lists the field names, escaped like values.
        for (int i = 0; i < f.NumberOfFields(); ++i) {
            if (i)
                line += '\t';
            appendTsvEscaped(line, f.Fields[size_t(i)].FieldName);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        orvo::RecordValues rec;
        // PrepareRecord sets up rec once, and each ReadRecord refills it until it returns false at
        // the end of the data.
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
    // The final flush is checked, since buffered write errors only appear here.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "qvdtool: cannot write the dump\n");
        return 1;
    }
    return 0;
}

int qvxGenWide(const std::string &path, long long fields, long long records)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "qvdtool: %s: cannot create it\n", path.c_str());
        return 1;
    }
    std::string h = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QvxTableHeader>\r\n"
                    "<MajorVersion>1</MajorVersion>\r\n<MinorVersion>0</MinorVersion>\r\n"
                    "<TableName>Wide</TableName>\r\n<UsesSeparatorByte>true</UsesSeparatorByte>\r\n<Fields>\r\n";
    char name[32];
    for (long long i = 0; i < fields; ++i) {
        std::snprintf(name, sizeof name, "F%07lld", i + 1);
        h += "<QvxFieldHeader><FieldName>";
        h += name;
        h += "</FieldName><Type>QVX_TEXT</Type><Extent>QVX_FIX</Extent><ByteWidth>0</ByteWidth></QvxFieldHeader>\r\n";
    }
    h += "</Fields>\r\n</QvxTableHeader>\r\n";
    // A NUL byte closes the XML header before the record bytes start.
    h += '\0';
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    // Each record is a single 0x1E separator byte, written in 64 KiB chunks; 100,000 records give
    // one chunk of 65,536 bytes and then 34,464.
    const std::string chunk(1 << 16, '\x1E');
    for (long long left = records; ok && left > 0; left -= (long long)chunk.size()) {
        const size_t n = size_t(left < (long long)chunk.size() ? left : (long long)chunk.size());
        ok = std::fwrite(chunk.data(), 1, n, f) == n;
    }
    // fclose is checked too, because a write failure of buffered data can show up only when the
    // file is closed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "qvdtool: %s: write failed\n", path.c_str());
        return 1;
    }
    std::printf("fields %lld\nrecords %lld\n", fields, records);
    return 0;
}
