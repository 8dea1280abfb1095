// Excel targets: size limits, the XLS writer and XLSX through libxlsxwriter.
#include "tableexport/exportrows.h"

#include "tableexport/tableexport.h"
#include "tableexport/xlswriter.h"

#include <cstdio>
#include <xlsxwriter.h>
#include <zip.h>

namespace orvo {

namespace {

constexpr int64_t kMaxCellChars = 32767;

std::string withCommas(int64_t n)
{
    std::string s = std::to_string(n);
    for (int i = int(s.size()) - 3; i > 0; i -= 3)
        s.insert(size_t(i), ",");
    return s;
}

const char *const kSheetName = "Data";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The text of an XLSX cell. The library writes control characters as
// "_xHHHH_"; a text that holds such a sequence itself gets its '_' written as
// "_x005F_", so that it reads back as it was.
const char *xlsxText(const std::string &text, std::string &scratch)
{
    size_t at = text.find("_x");
    if (at == std::string::npos)
        return text.c_str();
    scratch.clear();
    size_t from = 0;
    for (; at != std::string::npos; at = text.find("_x", at + 1)) {
        if (at + 7 > text.size() || text[at + 6] != '_' || !isHex(text[at + 2]) || !isHex(text[at + 3]) ||
            !isHex(text[at + 4]) || !isHex(text[at + 5]))
            continue;
        scratch.append(text, from, at - from);
        scratch += "_x005F";
        from = at;
    }
    scratch.append(text, from, std::string::npos);
    return scratch.c_str();
}

} // namespace

void CheckExcelLimits(const DatArray &dd, bool xls, const std::string &target)
{
    const char *kind = xls ? "an XLS sheet" : "an XLSX sheet";
    const int64_t maxRows = xls ? 65536 : 1048576;
    const int64_t maxCols = xls ? 256 : 16384;
    const std::string head = "Cannot save \"" + target + "\": ";
    if (dd.RowCount() + 1 > maxRows)
        throw ExportError(head + kind + " holds at most " + withCommas(maxRows) + " rows (the names row and " +
                          withCommas(maxRows - 1) + " rows of data); the table has " + withCommas(dd.RowCount()) +
                          " rows");
    if (dd.FieldsCount() > maxCols)
        throw ExportError(head + kind + " holds at most " + withCommas(maxCols) + " columns; the table has " +
                          withCommas(dd.FieldsCount()));
    const int32_t nf = dd.FieldsCount();
    std::vector<std::vector<char>> tooLong(static_cast<size_t>(nf));
    bool any = false;
    for (int32_t c = 0; c < nf; ++c) {
        const QvdField &f = dd.Field(c);
        if (Utf16Length(f.FieldName) > kMaxCellChars)
            throw ExportError(head + "the name of field " + std::to_string(c + 1) +
                              " is longer than the 32,767 characters a cell holds");
        for (int32_t k = 0; k < f.Values.Count(); ++k) {
            const std::string &s = f.Values.Record(k).StrValue;
            if (int64_t(s.size()) > kMaxCellChars && Utf16Length(s) > kMaxCellChars) {
                if (tooLong[size_t(c)].empty())
                    tooLong[size_t(c)].resize(size_t(f.Values.Count()), 0);
                tooLong[size_t(c)][size_t(k)] = 1;
                any = true;
            }
        }
    }
    if (!any)
        return;
    // only a long text that a cell holds stops the save
    const int64_t rows = dd.RowCount();
    std::vector<int32_t> idx(size_t(std::max(nf, 1)) * 4096);
    for (int64_t r0 = 0; r0 < rows; r0 += 4096) {
        const int64_t n = std::min<int64_t>(4096, rows - r0);
        dd.ReadRows(r0, n, idx.data());
        for (int64_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < nf; ++c) {
                const int32_t v = idx[size_t(r) * size_t(nf) + size_t(c)];
                if (v >= 0 && !tooLong[size_t(c)].empty() && tooLong[size_t(c)][size_t(v)])
                    throw ExportError(head + "row " + withCommas(r0 + r + 1) + " of field \"" +
                                      dd.Field(c).FieldName +
                                      "\" holds more than the 32,767 characters an Excel cell holds");
            }
    }
}

void WriteXls(const DatArray &dd, const std::string &path, ExportProgress &progress)
{
    const int32_t nf = dd.FieldsCount();
    const int64_t rows = dd.RowCount();
    XlsWriter w;
    std::vector<uint32_t> names(static_cast<size_t>(nf), XlsWriter::NoCell);
    uint64_t refs = 0;
    for (int32_t c = 0; c < nf; ++c)
        if (!dd.Field(c).FieldName.empty()) {
            names[size_t(c)] = w.AddString(dd.Field(c).FieldName);
            ++refs;
        }
    // the string table holds the texts the cells use
    std::vector<std::vector<uint32_t>> sst(static_cast<size_t>(nf));
    for (int32_t c = 0; c < nf; ++c)
        sst[size_t(c)].assign(size_t(dd.Field(c).Values.Count()), XlsWriter::NoCell);
    std::vector<int32_t> idx(static_cast<size_t>(std::max(nf, 1)));
    for (int64_t r = 0; r < rows; ++r) {
        dd.ReadRow(r, idx.data());
        for (int32_t c = 0; c < nf; ++c) {
            const int32_t v = idx[size_t(c)];
            if (v < 0)
                continue;
            uint32_t &s = sst[size_t(c)][size_t(v)];
            const std::string &text = dd.Field(c).Values.Record(v).StrValue;
            if (text.empty())
                continue;
            if (s == XlsWriter::NoCell)
                s = w.AddString(text);
            ++refs;
        }
    }
    w.CountReferences(refs);
    w.Write(path, kSheetName, uint32_t(rows + 1), uint32_t(nf), [&](uint32_t row, uint32_t *cells) {
        if (row == 0) {
            std::copy(names.begin(), names.end(), cells);
            return;
        }
        dd.ReadRow(int64_t(row) - 1, idx.data());
        for (int32_t c = 0; c < nf; ++c) {
            const int32_t v = idx[size_t(c)];
            cells[c] = v < 0 ? XlsWriter::NoCell : sst[size_t(c)][size_t(v)];
        }
        progress.Row();
    });
}

void WriteXlsx(const DatArray &dd, const std::string &path, ExportProgress &progress)
{
    const int32_t nf = dd.FieldsCount();
    // the library's temporary files go next to the target, not to /tmp
    const size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(1, '.') : path.substr(0, std::max<size_t>(slash, 1));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go out in order; strings inline
    options.tmpdir = folder.data();
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.c_str(), &options);
    if (!wb)
        throw std::runtime_error("Cannot create the workbook " + path);
    auto fail = [&](lxw_error e, const char *what) {
        lxw_workbook_free(wb);
        throw std::runtime_error(std::string(what) + ": " + lxw_strerror(e));
    };
    lxw_worksheet *ws = workbook_add_worksheet(wb, kSheetName);
    std::string scratch;
    if (!ws)
        fail(LXW_ERROR_MEMORY_MALLOC_FAILED, "Cannot add the sheet");
    for (int32_t c = 0; c < nf; ++c) {
        const std::string &name = dd.Field(c).FieldName;
        if (!name.empty())
            if (lxw_error e = worksheet_write_string(ws, 0, lxw_col_t(c), xlsxText(name, scratch), nullptr))
                fail(e, "Cannot write the names row");
    }
    lxw_row_t row = 0;
    const RowTexts texts(dd);
    ForEachRow(dd, progress, [&](const int32_t *idx) {
        ++row;
        for (int32_t c = 0; c < nf; ++c) {
            const std::string &text = texts.Text(size_t(c), idx[c]);
            if (text.empty())
                continue;
            if (lxw_error e = worksheet_write_string(ws, row, lxw_col_t(c), xlsxText(text, scratch), nullptr))
                fail(e, ("Cannot write row " + std::to_string(row)).c_str());
        }
    }, &texts);
    // the library does not report failed writes of its temporary files: the
    // rows' file is checked here, the sheet in the finished file below
    long sheetBytes = 0;
    if (FILE *rows = ws->optimize_tmpfile) {
        if (std::fflush(rows) != 0 || std::ferror(rows) || (sheetBytes = std::ftell(rows)) < 0)
            fail(LXW_ERROR_CREATING_TMPFILE, "Cannot write the workbook's temporary file");
    }
    if (lxw_error e = workbook_close(wb))
        throw std::runtime_error(std::string("Cannot write the workbook: ") + lxw_strerror(e));
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat_init(&st);
    const bool complete = z && zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0 &&
                          (st.valid & ZIP_STAT_SIZE) && st.size >= zip_uint64_t(sheetBytes);
    if (z)
        zip_discard(z);
    if (!complete)
        throw std::runtime_error("Cannot write the workbook: its sheet was not written completely");
}

} // namespace orvo
