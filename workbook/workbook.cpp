#include "workbook/workbook.h"

#include "workbook/workbookparts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace orvo {

Sheet::Sheet(std::vector<SheetCell> cells)
    : mCells(std::move(cells))
{
    const auto before = [](const SheetCell &a, const SheetCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Files list their cells in order: sort only when they do not.
    const bool ordered = std::adjacent_find(mCells.begin(), mCells.end(), [&](const SheetCell &a, const SheetCell &b) {
                             return !before(a, b);
                         }) == mCells.end();
    if (!ordered) {
        std::stable_sort(mCells.begin(), mCells.end(), before);
        // Of two cells at one place the later one stays.
        auto out = mCells.begin();
        for (auto it = mCells.begin(); it != mCells.end(); ++it) {
            if (out != mCells.begin() && !before(*(out - 1), *it))
                *(out - 1) = std::move(*it);
            else if (out++ != it)
                *(out - 1) = std::move(*it);
        }
        mCells.erase(out, mCells.end());
    }
    for (const SheetCell &c : mCells) {
        mRows = std::max(mRows, c.row + 1);
        mColumns = std::max(mColumns, c.column + 1);
    }
}

const std::string *Sheet::Text(uint32_t row, uint32_t column) const
{
    const auto it = std::lower_bound(mCells.begin(), mCells.end(), std::pair(row, column),
                                     [](const SheetCell &c, const std::pair<uint32_t, uint32_t> &at) {
                                         return c.row != at.first ? c.row < at.first : c.column < at.second;
                                     });
    return it != mCells.end() && it->row == row && it->column == column ? &it->text : nullptr;
}

Sheet Workbook::ReadSheet(size_t index)
{
    if (index >= mSheetNames.size())
        throw workbook::ReadError(mFileName, "it has no sheet number " + std::to_string(index + 1));
    try {
        return ReadCells(index);
    } catch (const workbook::Damaged &e) {
        throw workbook::ReadError(mFileName, "the sheet \"" + mSheetNames[index] + "\" is damaged (" + e.what() + ")");
    } catch (const std::bad_alloc &) {
        throw workbook::ReadError(mFileName, "not enough memory for the sheet \"" + mSheetNames[index] + "\"");
    }
}

namespace workbook {

WorkbookError ReadError(const std::string &file, const std::string &reason)
{
    return WorkbookError("Cannot read the workbook \"" + file + "\": " + reason + ".");
}

} // namespace workbook

std::unique_ptr<Workbook> OpenWorkbook(const std::string &fileName)
{
    namespace fs = std::filesystem;
    const auto fail = [&](const std::string &reason) {
        return WorkbookError("Cannot open \"" + fileName + "\": " + reason + ".");
    };
    std::error_code ec;
    if (fileName.empty())
        throw WorkbookError("No file name was given.");
    if (!fs::exists(fileName, ec))
        throw fail("the file does not exist");
    if (!fs::is_regular_file(fileName, ec))
        throw fail("it is not a file");
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw fail(std::strerror(errno));
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char *>(head), sizeof head);
    const size_t got = size_t(in.gcount());
    in.close();

    static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    try {
        if (got == 8 && std::memcmp(head, kOle2, 8) == 0)
            return workbook::OpenXls(fileName);
        if (got >= 4 && head[0] == 'P' && head[1] == 'K' &&
            ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6)))
            return workbook::OpenPackage(fileName);
    } catch (const workbook::Damaged &e) {
        throw fail(std::string("the workbook is damaged (") + e.what() + ")");
    } catch (const std::bad_alloc &) {
        throw fail("not enough memory");
    }
    throw fail(got == 0 ? "the file is empty" : "it is not an Excel workbook (XLS, XLSX, XLSM or XLSB)");
}

} // namespace orvo
