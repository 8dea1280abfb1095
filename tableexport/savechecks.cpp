// Checks of a table before a save: texts a format cannot store.
#include "tableexport/exportrows.h"

#include "tableexport/tableexport.h"
#include "toolkit/utf8.h"

#include <cstdio>

namespace orvo {

namespace {

std::string codePoint(char32_t c)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, c < 0x20 ? "the control character U+%04X" : "the character U+%04X", unsigned(c));
    return buf;
}

// The first byte of s that is not UTF-8, a zero byte unless `zeroBytes`, or
// a character that `forbidden` refuses, as the words of a message; empty
// when there is none.
template <class Forbidden>
std::string firstFault(std::string_view s, bool zeroBytes, Forbidden &&forbidden)
{
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0 && !zeroBytes)
            return "holds a zero byte";
        char32_t c = b;
        if (b < 0x80) {
            ++i;
        } else {
            const size_t at = i;
            c = DecodeUtf8Char(s, i);
            if (c == 0xFFFD && !(i - at == 3 && s.compare(at, 3, "\xEF\xBF\xBD") == 0))
                return "holds malformed UTF-8";
        }
        if (c != 0 && forbidden(c))
            return "holds " + codePoint(c);
    }
    return {};
}

}   // namespace

std::string ZeroByteFault(std::string_view text)
{
    return text.find('\0') == std::string_view::npos ? std::string() : std::string("holds a zero byte");
}

bool WrittenAsCountedTexts(const QvdField &f)
{
    bool zero = false;
    for (int32_t k = 0; k < f.Values.Count(); ++k) {
        if (f.Values.Kind(k) != QvdSymText || !f.Values.HasStoredText(k))
            return false;
        zero = zero || f.Values.StoredText(k).find('\0') != std::string_view::npos;
    }
    return zero;
}

std::string XlsTextFault(std::string_view text)
{
    // texts are counted UTF-16: a zero byte and control characters are kept
    return firstFault(text, true, [](char32_t) { return false; });
}

std::string XlsxTextFault(std::string_view text)
{
    // the library writes control characters as "_xHHHH_", but U+FFFE and
    // U+FFFF as they are, which no XML 1.0 text may hold
    return firstFault(text, false, [](char32_t c) { return c == 0xFFFE || c == 0xFFFF; });
}

std::string XmlTextFault(std::string_view text)
{
    // XML 1.0 has no way to write these, not even as references
    return firstFault(text, false, [](char32_t c) {
        return (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF;
    });
}

std::string TextFaultMessage(const std::string &target, const std::string &place, const std::string &fault,
                             const char *format)
{
    return "Cannot save \"" + target + "\": " + place + " " + fault + ", which " + format + " cannot store";
}

std::optional<CellPlace> FirstCellHolding(const RowStore &rowStore, const std::vector<std::vector<char>> &marks)
{
    const int64_t rows = rowStore.RowCount();
    const int32_t nf = rowStore.FieldsCount();
    std::vector<int32_t> idx(size_t(std::max(nf, 1)) * 4096);
    for (int64_t r0 = 0; r0 < rows; r0 += 4096) {
        const int64_t n = std::min<int64_t>(4096, rows - r0);
        rowStore.ReadRows(r0, n, idx.data());
        for (int64_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < nf; ++c) {
                const int32_t v = idx[size_t(r) * size_t(nf) + size_t(c)];
                if (v >= 0 && !marks[size_t(c)].empty() && marks[size_t(c)][size_t(v)])
                    return CellPlace{r0 + r, c, v};
            }
    }
    return std::nullopt;
}

void CheckStoredTexts(const RowStore &rowStore, const std::string &tableName, ExportType type, bool xls,
                      const std::string &target)
{
    const char *format = nullptr;
    TextFault fault = nullptr;
    switch (type) {
    case ExportType::Qvd:
        format = "a QVD file";
        fault = ZeroByteFault;
        break;
    case ExportType::Qvx:
        format = "a QVX file";
        fault = ZeroByteFault;
        break;
    case ExportType::Excel:
        format = xls ? "an XLS workbook" : "an XLSX workbook";
        fault = xls ? XlsTextFault : XlsxTextFault;
        break;
    case ExportType::Xml:
        format = "an XML file";
        fault = XmlTextFault;
        break;
    case ExportType::Text:
    case ExportType::Sql: return;
    }
    // a workbook holds the texts as shown (a number's too) and no table name;
    // the XML export checks its names where it makes elements of them; a QVD
    // file keeps the values no row uses as well
    const bool workbook = type == ExportType::Excel;
    const bool xml = type == ExportType::Xml;
    auto refuse = [&](const std::string &place, const std::string &what) {
        throw ExportError(TextFaultMessage(target, place, what, format));
    };
    if (!workbook && !xml)
        if (const std::string what = fault(tableName); !what.empty())
            refuse("the table name", what);
    const int32_t nf = rowStore.FieldsCount();
    std::vector<std::vector<char>> marks(static_cast<size_t>(nf));
    int32_t unusedIn = -1;
    std::string unusedFault, scratch;
    for (int32_t c = 0; c < nf; ++c) {
        const QvdField &f = rowStore.Field(c);
        if (const std::string what = xml ? std::string() : fault(f.FieldName); !what.empty())
            refuse("the name of field " + std::to_string(c + 1), what);
        if (type == ExportType::Qvx && WrittenAsCountedTexts(f))
            continue;
        for (int32_t k = 0; k < f.Values.Count(); ++k) {
            const std::string_view s = workbook ? f.Values.Text(k, scratch) : f.Values.StoredText(k);
            if (std::string what = fault(s); !what.empty()) {
                marks[size_t(c)].resize(size_t(f.Values.Count()), 0);
                marks[size_t(c)][size_t(k)] = 1;
                if (unusedIn < 0) {
                    unusedIn = c;
                    unusedFault = std::move(what);
                }
            }
        }
    }
    if (unusedIn < 0)
        return;
    if (const auto cell = FirstCellHolding(rowStore, marks)) {
        const std::string_view s = workbook ? rowStore.Field(cell->Column).Values.Text(cell->Value, scratch)
                                            : rowStore.Field(cell->Column).Values.StoredText(cell->Value);
        refuse("row " + std::to_string(cell->Row + 1) + " of field \"" + rowStore.Field(cell->Column).FieldName + "\"",
               fault(s));
    }
    if (type == ExportType::Qvd)
        refuse("a value of field \"" + rowStore.Field(unusedIn).FieldName + "\" that no row uses", unusedFault);
}

}   // namespace orvo
