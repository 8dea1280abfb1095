// Checks of a table before a save: texts a format cannot store.
#include "tableexport/exportrows.h"

#include "tableexport/tableexport.h"

#include <cstdio>


namespace orvo {

std::optional<CellPlace> FirstCellHolding(const DatArray &dd, const std::vector<std::vector<char>> &marks)
{
    const int64_t rows = dd.RowCount();
    const int32_t nf = dd.FieldsCount();
    std::vector<int32_t> idx(size_t(std::max(nf, 1)) * 4096);
    for (int64_t r0 = 0; r0 < rows; r0 += 4096) {
        const int64_t n = std::min<int64_t>(4096, rows - r0);
        dd.ReadRows(r0, n, idx.data());
        for (int64_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < nf; ++c) {
                const int32_t v = idx[size_t(r) * size_t(nf) + size_t(c)];
                if (v >= 0 && !marks[size_t(c)].empty() && marks[size_t(c)][size_t(v)])
                    return CellPlace{r0 + r, c};
            }
    }
    return std::nullopt;
}

namespace {

// Marks the values whose stored text `holds` (a number's text has none);
// returns the first field with a marked value, or -1.
template <class P>
int32_t markTexts(const DatArray &dd, std::vector<std::vector<char>> &marks, P &&holds)
{
    const int32_t nf = dd.FieldsCount();
    marks.assign(static_cast<size_t>(nf), {});
    int32_t first = -1;
    for (int32_t c = 0; c < nf; ++c) {
        const ZulBinaryTree &v = dd.Field(c).Values;
        for (int32_t k = 0; k < v.Count(); ++k) {
            if (holds(v.StoredText(k))) {
                marks[size_t(c)].resize(size_t(v.Count()), 0);
                marks[size_t(c)][size_t(k)] = 1;
                if (first < 0)
                    first = c;
            }
        }
    }
    return first;
}

std::string cellMessage(const std::string &target, const DatArray &dd, const CellPlace &cell, const std::string &what,
                        const char *format)
{
    return "Cannot save \"" + target + "\": row " + std::to_string(cell.Row + 1) + " of field \"" +
           dd.Field(cell.Column).FieldName + "\" holds " + what + ", which " + format + " cannot store";
}

// The first character of `s` that XML 1.0 cannot represent, as the message
// names it (a control character other than TAB, LF and CR, U+FFFE, U+FFFF);
// empty when none.
std::string nonXmlChar(std::string_view s)
{
    char code[8];
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0)
            return "a zero byte";
        if (b < 0x20 && b != 0x9 && b != 0xA && b != 0xD) {
            std::snprintf(code, sizeof code, "%04X", unsigned(b));
            return std::string("the control character U+") + code;
        }
        // EF BF BE and EF BF BF
        if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
            return s[i + 2] == '\xBE' ? "the character U+FFFE" : "the character U+FFFF";
    }
    return {};
}

} // namespace

void CheckXmlTexts(const DatArray &dd, const std::string &target)
{
    std::vector<std::vector<char>> marks;
    if (markTexts(dd, marks, [](std::string_view s) { return !nonXmlChar(s).empty(); }) < 0)
        return;
    const auto cell = FirstCellHolding(dd, marks);
    if (!cell)
        return;   // only values no row uses: the export has no place for them
    std::vector<int32_t> row(static_cast<size_t>(dd.FieldsCount()));
    dd.ReadRows(cell->Row, 1, row.data());
    const std::string what = nonXmlChar(dd.Field(cell->Column).Values.StoredText(row[size_t(cell->Column)]));
    throw ExportError(cellMessage(target, dd, *cell, what, "an XML file"));
}

void CheckZeroBytes(const DatArray &dd, const std::string &tableName, ExportType type, const std::string &target)
{
    const int32_t nf = dd.FieldsCount();
    const std::string head = "Cannot save \"" + target + "\": ";
    const char *format = type == ExportType::Qvx ? "a QVX file" : "a QVD file";
    if (tableName.find('\0') != std::string::npos)
        throw ExportError(head + "the table name holds a zero byte, which " + format + " cannot store");
    for (int32_t c = 0; c < nf; ++c)
        if (dd.Field(c).FieldName.find('\0') != std::string::npos)
            throw ExportError(head + "the name of field " + std::to_string(c + 1) + " holds a zero byte, which " +
                              format + " cannot store");
    std::vector<std::vector<char>> marks;
    const int32_t unusedIn =
        markTexts(dd, marks, [](std::string_view s) { return s.find('\0') != std::string_view::npos; });
    if (unusedIn < 0)
        return;
    if (const auto cell = FirstCellHolding(dd, marks))
        throw ExportError(cellMessage(target, dd, *cell, "a zero byte", format));
    // a QVD file keeps the values no row uses as well
    if (type == ExportType::Qvd)
        throw ExportError(head + "a value of field \"" + dd.Field(unusedIn).FieldName +
                          "\" that no row uses holds a zero byte, which a QVD file cannot store");
}

} // namespace orvo
