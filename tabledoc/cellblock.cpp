// Rectangles of cells to and from clipboard text.
#include "tabledoc/cellblock.h"

#include <algorithm>
#include <exception>

namespace orvo {

std::string CellBlockText(const RowStore &rowStore, int64_t top, int32_t left, int64_t bottom, int32_t right)
{
    // The rectangle is clamped to the store; one lying wholly outside yields an empty text.
    top = std::max<int64_t>(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, rowStore.RowCount() - 1);
    right = std::min(right, rowStore.FieldsCount() - 1);
    std::string out;
    if (top > bottom || left > right)
        return out;
    const size_t width = size_t(right - left + 1);
    // Each column's symbol table is looked up once, not per cell.
    std::vector<const SymbolTree *> symbols(width);
    for (size_t c = 0; c < width; ++c)
        symbols[c] = &rowStore.Field(left + int32_t(c)).Values;
    std::string scratch;
    // Rows are read in batches of about 65536 cell indices: with 10 columns, 6553 rows per
    // ReadBlock.
    const int64_t batch = std::max<int64_t>(1, int64_t(65536 / width));
    std::vector<int32_t> idx(size_t(batch) * width);
    for (int64_t r0 = top; r0 <= bottom; r0 += batch) {
        const int64_t n = std::min(batch, bottom - r0 + 1);
        rowStore.ReadBlock(r0, n, left, right, idx.data());
        const int32_t *i = idx.data();
        for (int64_t r = 0; r < n; ++r) {
            for (size_t c = 0; c < width; ++c, ++i) {
                // A negative index is a null cell, written as nothing between its separators.
                if (*i >= 0)
                    out += symbols[c]->Text(*i, scratch);
                out += c + 1 < width ? "\t" : "\r\n";
            }
        }
    }
    // At least one cell was written, so the text ends in CR LF, which is dropped here.
    out.resize(out.size() - 2);   // no break after the last line
    return out;
}

std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        // CR LF is one break; a lone CR or LF is one each, so "a\r\rb" gives "a", "" and "b".
        from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

PasteResult PasteCellBlock(RowStore &rowStore, int64_t top, int32_t left, std::string_view text)
{
    PasteResult res;
    top = std::max<int64_t>(top, 0);
    left = std::max(left, 0);
    const std::vector<std::string_view> lines = TextLines(text);
    res.Lines = int64_t(lines.size());
    if (lines.empty())
        return res;
    // Missing rows are appended once for all lines before any cell is set.
    if (top + res.Lines > rowStore.RowCount()) {
        res.RowsAdded = top + res.Lines - rowStore.RowCount();
        rowStore.SetRowCount(top + res.Lines);
    }
    std::string part;
    for (int64_t i = 0; i < res.Lines; ++i) {
        const std::string_view line = lines[size_t(i)];
        const int32_t parts = int32_t(std::count(line.begin(), line.end(), '\t')) + 1;
        // Columns are added line by line as needed, so a longer later line can add more after
        // earlier lines went in.
        while (left + parts > rowStore.FieldsCount()) {
            rowStore.InsertCol(rowStore.FieldsCount());
            ++res.ColumnsAdded;
        }
        res.Columns = std::max(res.Columns, parts);
        size_t from = 0;
        for (int32_t j = 0; j < parts; ++j) {
            // For the last part find returns npos, so it runs to the line's end: "a\t" gives "a"
            // and "".
            const size_t tab = std::min(line.find('\t', from), line.size());
            part.assign(line.substr(from, tab - from));
            from = tab + 1;
            try {
                rowStore.SetCellValue(top + i, left + j, part);
            } catch (const std::exception &e) {
                // Rows and columns already added stay, and their counts remain in the result when
                // the paste stops here.
                res.Error = e.what();
                res.ErrorRow = top + i;
                res.ErrorColumn = left + j;
                return res;
            }
        }
    }
    return res;
}

void ClearCellBlock(RowStore &rowStore, int64_t top, int32_t left, int64_t bottom, int32_t right)
{
    top = std::max<int64_t>(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, rowStore.RowCount() - 1);
    right = std::min(right, rowStore.FieldsCount() - 1);
    for (int64_t r = top; r <= bottom; ++r)
        for (int32_t c = left; c <= right; ++c)
            if (!rowStore.CellText(r, c).empty())
                rowStore.SetCellValue(r, c, std::string());
}

}   // namespace orvo
