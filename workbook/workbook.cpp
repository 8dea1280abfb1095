/*
 * Stores a sheet's cells compactly and opens a workbook by its first bytes. SheetBuilder appends
 * each text to one string after a length prefix and records a Place of row, column and offset, or
 * a shared-string index marked with kShared. Finish sorts and dedups the places only when they
 * arrived out of order, then sets the sheet's size. Sheet::Text finds a cell by binary search, and
 * textOf reads the length prefix backwards from the text's start. ReadSheet and OpenWorkbook turn
 * Damaged and bad_alloc into WorkbookError messages that name the file.
 */
#include "workbook/workbook.h"

#include "workbook/workbookparts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace orvo {

// Goes through SheetBuilder so that given cells get the same encoding, ordering and duplicate
// handling as cells read from a file; of two cells at one place, the later one wins.
Sheet::Sheet(std::vector<SheetCell> cells)
{
    SheetBuilder b;
    for (const SheetCell &c : cells)
        b.Add(c.row, c.column, c.text);
    *this = b.Finish();
}

std::string_view Sheet::textOf(const Place &p) const
{
    // A marked offset is an index into the shared table; the other bits give the index.
    if (p.text & kShared)
        return mShared->At(size_t(p.text & ~kShared));
    // The length is stored before the text (see SheetBuilder::Add).
    size_t at = size_t(p.text), length = 0;
    // A length of 300 is stored as the bytes 0x02 0xAC before the text. Reading backwards, 0xAC
    // gives 44 with the high bit set, then 0x02 gives 2 << 7 = 256 and ends the loop: 300.
    for (int shift = 0;; shift += 7) {
        const uint8_t b = uint8_t(mTexts[--at]);
        length |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return std::string_view(mTexts).substr(size_t(p.text), length);
}

std::optional<std::string_view> Sheet::Text(uint32_t row, uint32_t column) const
{
    // Binary search needs the places ordered by row and then column, which Finish ensures.
    const auto it = std::lower_bound(mPlaces.begin(), mPlaces.end(), std::pair(row, column),
                                     [](const Place &c, const std::pair<uint32_t, uint32_t> &at) {
                                         return c.row != at.first ? c.row < at.first : c.column < at.second;
                                     });
    if (it == mPlaces.end() || it->row != row || it->column != column)
        return std::nullopt;
    return textOf(*it);
}

SheetCellView Sheet::Cell(size_t index) const
{
    // The index is not checked; it must be below the number of cells.
    const Place &p = mPlaces[index];
    return {p.row, p.column, textOf(p)};
}

SheetBuilder::SheetBuilder(std::shared_ptr<const StringTable> shared)
{
    mSheet.mShared = std::move(shared);
}

void SheetBuilder::place(uint32_t row, uint32_t column, uint64_t text)
{
    std::vector<Sheet::Place> &places = mSheet.mPlaces;
    // mOrdered stays true only while each cell comes strictly after the one before; an equal place
    // also clears it, so that Finish removes the duplicate.
    if (mOrdered && !places.empty()) {
        const Sheet::Place &last = places.back();
        mOrdered = last.row != row ? last.row < row : last.column < column;
    }
    places.push_back({row, column, text});
}

void SheetBuilder::Add(uint32_t row, uint32_t column, std::string_view text)
{
    // The length first, in groups of 7 bits that are read backwards from the
    // text's start: the lowest group last, the high bit on all but the highest.
    std::string &texts = mSheet.mTexts;
    char groups[10];
    int n = 0;
    size_t length = text.size();
    do {
        groups[n++] = char(length & 0x7F);
        length >>= 7;
    } while (length);
    for (int i = n - 1; i >= 0; --i)
        texts += char(groups[i] | (i < n - 1 ? 0x80 : 0));
    // The recorded offset is the text's first byte, just after its prefix, which is where textOf
    // starts reading backwards.
    place(row, column, texts.size());
    texts.append(text);
}

void SheetBuilder::AddShared(uint32_t row, uint32_t column, uint32_t index)
{
    place(row, column, Sheet::kShared | index);
}

Sheet SheetBuilder::Finish()
{
    std::vector<Sheet::Place> &places = mSheet.mPlaces;
    const auto before = [](const Sheet::Place &a, const Sheet::Place &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Files list their cells in order: sort only when they do not.
    if (!mOrdered) {
        // stable_sort keeps file order among cells at one place, which the loop below needs to
        // keep the later one.
        std::stable_sort(places.begin(), places.end(), before);
        // Of two cells at one place the later one stays.
        auto out = places.begin();
        for (auto it = places.begin(); it != places.end(); ++it) {
            // (1,1,"a") followed by (1,1,"b") leaves a single (1,1,"b").
            if (out != places.begin() && !before(*(out - 1), *it))
                *(out - 1) = *it;
            else
                *out++ = *it;
        }
        places.erase(out, places.end());
    }
    for (const Sheet::Place &p : places) {
        // Sizes are one more than the largest zero-based index; a sheet with no cells is 0 by 0.
        mSheet.mRows = std::max(mSheet.mRows, p.row + 1);
        mSheet.mColumns = std::max(mSheet.mColumns, p.column + 1);
    }
    // Resets the builder's order flag once the sheet has been handed out.
    mOrdered = true;
    return std::move(mSheet);
}

Sheet Workbook::ReadSheet(size_t index)
{
    if (index >= mSheetNames.size())
        throw workbook::ReadError(mFileName, "it has no sheet number " + std::to_string(index + 1));
    // Only Damaged and bad_alloc are translated to name the sheet; other exceptions pass through
    // unchanged.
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

}   // namespace workbook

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
    // Up to 8 bytes are read; a shorter file leaves the rest of head zero, and got tells how many
    // arrived.
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw fail(std::strerror(errno));
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char *>(head), sizeof head);
    const size_t got = size_t(in.gcount());
    in.close();

    static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    try {
        // Eight fixed signature bytes send the file to the XLS reader. "PK" with 3,4 (a local file
        // header) or 5,6 (the end record of an empty archive) sends it to the package readers.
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
    // Anything else, including a file too short to hold a signature, is refused; a file with no
    // bytes gets its own message.
    throw fail(got == 0 ? "the file is empty" : "it is not an Excel workbook (XLS, XLSX, XLSM or XLSB)");
}

}   // namespace orvo
