#pragma once
// One sheet of an XLSX workbook written row by row through libxlsxwriter,
// with the library's temporary files beside the target; shared by the table
// and grid exports.

#include <xlsxwriter.h>

#include <cstdint>
#include <string>

namespace orvo {

class XlsxSheet {
public:
    // Throws std::runtime_error when the workbook cannot be started.
    XlsxSheet(const std::string &path, const char *sheetName);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet &) = delete;
    XlsxSheet &operator=(const XlsxSheet &) = delete;

    lxw_workbook *Book() const { return mBook; }
    // Rows go in order (the sheet is written as it goes). Throw
    // std::runtime_error naming the row.
    void Text(uint32_t row, uint16_t column, const std::string &text, lxw_format *format = nullptr);
    void Number(uint32_t row, uint16_t column, double value, lxw_format *format = nullptr);
    // Writes the workbook and checks that its sheet arrived whole.
    void Close();

private:
    [[noreturn]] void Fail(lxw_error e, const std::string &what);

    std::string mPath, mFolder, mScratch;
    lxw_workbook *mBook = nullptr;
    lxw_worksheet *mSheet = nullptr;
};

} // namespace orvo
