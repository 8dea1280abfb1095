// Checks of a table before a save: texts a format cannot store.
#include "tableexport/exportrows.h"

#include "tableexport/tableexport.h"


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

void CheckZeroBytes(const DatArray &dd, const std::string &tableName, ExportType type, const std::string &target)
{
    const int32_t nf = dd.FieldsCount();
    const std::string head = "Cannot save \"" + target + "\": ";
    const char *format = type == ExportType::Qvx ? "a QVX file" : "a QVD file";
    if (tableName.find('\0') != std::string::npos)
        throw ExportError(head + "the table name holds a zero byte, which " + format + " cannot store");
    std::vector<std::vector<char>> marks(static_cast<size_t>(nf));
    int32_t unusedIn = -1;
    for (int32_t c = 0; c < nf; ++c) {
        const QvdField &f = dd.Field(c);
        if (f.FieldName.find('\0') != std::string::npos)
            throw ExportError(head + "the name of field " + std::to_string(c + 1) + " holds a zero byte, which " +
                              format + " cannot store");
        for (int32_t k = 0; k < f.Values.Count(); ++k) {
            const std::string_view s = f.Values.StoredText(k);   // a number's text has none
            if (s.find('\0') != std::string_view::npos) {
                marks[size_t(c)].resize(size_t(f.Values.Count()), 0);
                marks[size_t(c)][size_t(k)] = 1;
                if (unusedIn < 0)
                    unusedIn = c;
            }
        }
    }
    if (unusedIn < 0)
        return;
    if (const auto cell = FirstCellHolding(dd, marks))
        throw ExportError(head + "row " + std::to_string(cell->Row + 1) + " of field \"" +
                          dd.Field(cell->Column).FieldName + "\" holds a zero byte, which " + format +
                          " cannot store");
    // a QVD file keeps the values no row uses as well
    if (type == ExportType::Qvd)
        throw ExportError(head + "a value of field \"" + dd.Field(unusedIn).FieldName +
                          "\" that no row uses holds a zero byte, which a QVD file cannot store");
}

} // namespace orvo
