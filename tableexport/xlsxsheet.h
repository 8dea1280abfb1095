#pragma once
// One sheet of an XLSX workbook written row by row through libxlsxwriter;
// shared by the table and grid exports. The library writes a file of its
// own: a locked temporary file next to the target (a killed save's is
// cleaned up like any other), with the library's temporary files beside it,
// copied into the save's sink once complete.

#include "toolkit/savefile.h"

#include <xlsxwriter.h>

#include <cstdint>
#include <string>

namespace orvo {

class XlsxSheet {
public:
    // Throws std::runtime_error when the workbook cannot be started.
    XlsxSheet(const std::string &target, const char *sheetName);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet &) = delete;
    XlsxSheet &operator=(const XlsxSheet &) = delete;

    lxw_workbook *Book() const { return mBook; }
    // Rows go in order (the sheet is written as it goes). Throw
    // std::runtime_error naming the row.
    void Text(uint32_t row, uint16_t column, const std::string &text, lxw_format *format = nullptr);
    void Number(uint32_t row, uint16_t column, double value, lxw_format *format = nullptr);
    // Writes the workbook, checks that its sheet arrived whole and copies it
    // into `out`. A failed write of the library's files gives the system's
    // reason (a full disk) where there is one.
    void Close(OutputSink &out);

private:
    [[noreturn]] void Fail(lxw_error e, const std::string &what);

    std::string mTarget, mPath, mFolder, mScratch;
    int mFd = -1;   // the locked temporary file the library writes
    lxw_workbook *mBook = nullptr;
    lxw_worksheet *mSheet = nullptr;
};

}   // namespace orvo
