// XLSX sheets through libxlsxwriter.
#include "tableexport/xlsxsheet.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>
#include <cstdio>
#include <stdexcept>
#include <zip.h>

namespace orvo {

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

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

std::string rowName(uint32_t row)
{
    return row == 0 ? "the names row" : "row " + std::to_string(row);
}

// A failed write of the library's files shows as the system's error (a full
// disk) where there is one, else as the library's.
[[noreturn]] void throwLibraryError(int err, lxw_error e, const std::string &what, const std::string &target)
{
    if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO)
        throw MakeSinkError("Cannot write file", target, err);
    throw std::runtime_error(what + ": " + lxw_strerror(e));
}

}   // namespace

XlsxSheet::XlsxSheet(const std::string &target, const char *sheetName) : mTarget(target)
{
    mFd = CreateSiblingFile(target, ".tmp", mPath);
    // the library's temporary files go next to the target, not to /tmp
    const size_t slash = mPath.rfind('/');
    mFolder = slash == std::string::npos ? std::string(1, '.') : mPath.substr(0, std::max<size_t>(slash, 1));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go out in order; strings inline
    options.tmpdir = mFolder.data();
    options.use_zip64 = LXW_TRUE;
    mBook = workbook_new_opt(mPath.c_str(), &options);
    if (!mBook) {
        const int err = errno;
        ::close(mFd);
        ::unlink(mPath.c_str());
        throwLibraryError(err, LXW_ERROR_CREATING_XLSX_FILE, "Cannot create the workbook " + target, target);
    }
    mSheet = workbook_add_worksheet(mBook, sheetName);
    if (!mSheet) {
        lxw_workbook_free(mBook);
        ::close(mFd);
        ::unlink(mPath.c_str());
        throw std::runtime_error(std::string("Cannot add the sheet: ") + lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
    }
}

XlsxSheet::~XlsxSheet()
{
    if (mBook)
        lxw_workbook_free(mBook);
    ::close(mFd);
    ::unlink(mPath.c_str());
}

void XlsxSheet::Fail(lxw_error e, const std::string &what)
{
    const int err = errno;
    lxw_workbook_free(mBook);
    mBook = nullptr;
    throwLibraryError(err, e, what, mTarget);
}

void XlsxSheet::Text(uint32_t row, uint16_t column, const std::string &text, lxw_format *format)
{
    if (lxw_error e = worksheet_write_string(mSheet, row, column, xlsxText(text, mScratch), format))
        Fail(e, "Cannot write " + rowName(row));
}

void XlsxSheet::Number(uint32_t row, uint16_t column, double value, lxw_format *format)
{
    if (lxw_error e = worksheet_write_number(mSheet, row, column, value, format))
        Fail(e, "Cannot write " + rowName(row));
}

void XlsxSheet::Close(OutputSink &out)
{
    // the library does not report failed writes of its temporary files: the
    // rows' file is checked here, the sheet in the finished file below
    long sheetBytes = 0;
    if (FILE *rows = mSheet->optimize_tmpfile) {
        errno = 0;
        if (std::fflush(rows) != 0 || std::ferror(rows) || (sheetBytes = std::ftell(rows)) < 0)
            Fail(LXW_ERROR_CREATING_TMPFILE, "Cannot write the workbook's temporary file");
    }
    lxw_workbook *book = mBook;
    mBook = nullptr;   // closing frees it, also on failure
    errno = 0;
    if (lxw_error e = workbook_close(book))
        throwLibraryError(errno, e, "Cannot write the workbook", mTarget);
    int err = 0;
    zip_t *z = zip_open(mPath.c_str(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat_init(&st);
    const bool complete = z && zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
                          st.size >= zip_uint64_t(sheetBytes);
    if (z)
        zip_discard(z);
    if (!complete)
        throw std::runtime_error("Cannot write the workbook: its sheet was not written completely");

    std::vector<uint8_t> buf(size_t(1) << 20);
    out.Rewind();
    for (int64_t pos = 0;;) {
        const ssize_t n = ::pread(mFd, buf.data(), buf.size(), off_t(pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw MakeSinkError("Cannot read file", mPath, errno);
        if (n == 0)
            break;
        out.Write(buf.data(), size_t(n));
        pos += n;
    }
}

}   // namespace orvo
