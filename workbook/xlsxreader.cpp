// XLSX and XLSM workbooks: SpreadsheetML parts in a zip package.
#include "workbook/packageworkbook.h"
#include "toolkit/zultools.h"

#include <charconv>
#include <cstring>

namespace orvo::workbook {

namespace {

bool parseUnsigned(std::string_view s, uint32_t &out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseNumber(std::string_view s, double &out)
{
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The text of a shared string item or an inline string: its own <t> and the
// <t> of its runs; phonetic runs (<rPh>) are not part of the text.
std::string richText(pugi::xml_node item)
{
    std::string out;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        const std::string_view name = LocalName(n.name());
        if (name == "t")
            out += n.text().get();
        else if (name == "r")
            out += Child(n, "t").text().get();
    }
    DecodeXmlEscapes(out);
    return out;
}

class XlsxWorkbook final : public PackageWorkbook {
public:
    XlsxWorkbook(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart)
        : PackageWorkbook(file, std::move(pkg))
    {
        Package::XmlPart book;
        mPkg->ReadXml(mainPart, book);
        const pugi::xml_node root = book.doc.document_element();
        if (LocalName(root.name()) != "workbook")
            throw Damaged("its main part " + mainPart + " is no workbook");
        const char *d1904 = Attribute(Child(root, "workbookPr"), "date1904").value();
        mDate1904 = std::strcmp(d1904, "1") == 0 || std::strcmp(d1904, "true") == 0;

        ReadRelationships(mainPart);
        for (pugi::xml_node s : Child(root, "sheets").children())
            if (LocalName(s.name()) == "sheet")
                AddSheet(s.attribute("name").value(), Attribute(s, "id").value());
    }

protected:
    Sheet ReadCells(size_t index) override
    {
        Package::XmlPart sheet;
        mPkg->ReadXml(SheetPart(index), sheet);
        std::vector<SheetCell> cells;
        uint32_t nextRow = 0;
        for (pugi::xml_node row : Child(sheet.doc.document_element(), "sheetData").children()) {
            if (LocalName(row.name()) != "row")
                continue;
            uint32_t rowIndex = nextRow;
            if (rowIndex >= kMaxRows)
                throw Damaged("a row follows the last row of a sheet");
            if (const pugi::xml_attribute r = row.attribute("r")) {
                uint32_t n = 0;
                if (!parseUnsigned(r.value(), n) || n < 1 || n > kMaxRows)
                    throw Damaged("the row number \"" + std::string(r.value()) + "\" is invalid");
                rowIndex = n - 1;
            }
            nextRow = rowIndex + 1;
            uint32_t nextColumn = 0;
            for (pugi::xml_node c : row.children()) {
                if (LocalName(c.name()) != "c")
                    continue;
                SheetCell cell{rowIndex, nextColumn, {}};
                if (const pugi::xml_attribute r = c.attribute("r")) {
                    if (!ParseCellReference(r.value(), cell.row, cell.column))
                        throw Damaged("the cell reference \"" + std::string(r.value()) + "\" is invalid");
                } else if (cell.column >= kMaxColumns) {
                    throw Damaged("a cell of row " + std::to_string(rowIndex + 1) + " follows the last column of a sheet");
                }
                nextColumn = cell.column + 1;
                if (cellText(c, cell.text))
                    cells.push_back(std::move(cell));
            }
        }
        return Sheet(std::move(cells));
    }

private:
    // False for a cell without a value.
    bool cellText(pugi::xml_node c, std::string &out) const
    {
        const std::string_view type = c.attribute("t").value();
        const pugi::xml_node v = Child(c, "v");
        if (type == "inlineStr") {
            const pugi::xml_node is = Child(c, "is");
            if (!is)
                return false;
            out = richText(is);
            return true;
        }
        if (!v)
            return false;
        const char *value = v.text().get();
        // A formula without its result (as openpyxl writes them) has no value.
        if (!*value && type != "str")
            return false;
        if (type == "s") {
            uint32_t i = 0;
            if (!parseUnsigned(value, i))
                i = uint32_t(-1);
            out = Shared(i, "\"" + std::string(value) + "\"");
        } else if (type == "str" || type == "e") {
            out = value;
            DecodeXmlEscapes(out);
        } else if (type == "b") {
            out = std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0 ? "TRUE" : "FALSE";
        } else if (type == "d") {
            double serial = 0;
            if (!IsoDateTimeToSerial(value, serial))
                throw Damaged("the date \"" + std::string(value) + "\" is invalid");
            NumberKind kind = kindOf(c);
            if (kind == NumberKind::Number)
                kind = serial == double(int64_t(serial)) ? NumberKind::Date : NumberKind::DateTime;
            out = NumberText(serial, kind);
        } else {
            double d = 0;
            if (!parseNumber(value, d))
                throw Damaged("the number \"" + std::string(value) + "\" is invalid");
            out = SerialText(d, kindOf(c), mDate1904);
        }
        return true;
    }

    NumberKind kindOf(pugi::xml_node c) const
    {
        uint32_t xf = 0;
        return parseUnsigned(c.attribute("s").value(), xf) ? KindOf(xf) : NumberKind::Number;
    }

    void LoadSharedStrings(const std::string &part) override
    {
        Package::XmlPart strings;
        mPkg->ReadXml(part, strings);
        for (pugi::xml_node si : strings.doc.document_element().children())
            if (LocalName(si.name()) == "si")
                mShared.push_back(richText(si));
    }

    void LoadStyles(const std::string &part) override
    {
        Package::XmlPart styles;
        mPkg->ReadXml(part, styles);
        const pugi::xml_node root = styles.doc.document_element();
        std::unordered_map<uint32_t, NumberKind> custom;
        for (pugi::xml_node f : Child(root, "numFmts").children()) {
            uint32_t id = 0;
            if (LocalName(f.name()) == "numFmt" && parseUnsigned(f.attribute("numFmtId").value(), id))
                custom[id] = KindOfFormatCode(f.attribute("formatCode").value());
        }
        std::vector<uint32_t> formats;
        for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
            uint32_t id = 0; // General when the number is missing
            if (LocalName(xf.name()) == "xf") {
                parseUnsigned(xf.attribute("numFmtId").value(), id);
                formats.push_back(id);
            }
        }
        SetCellFormats(custom, formats);
    }
};

} // namespace

bool ParseCellReference(std::string_view ref, uint32_t &row, uint32_t &column)
{
    size_t i = 0;
    uint32_t col = 0;
    for (; i < ref.size() && i < 3; ++i) {
        const char c = ref[i];
        const char up = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (up < 'A' || up > 'Z')
            break;
        col = col * 26 + uint32_t(up - 'A' + 1);
    }
    uint32_t r = 0;
    if (i == 0 || col > kMaxColumns || !parseUnsigned(ref.substr(i), r) || r < 1 || r > kMaxRows)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

std::unique_ptr<Workbook> OpenPackage(const std::string &file)
{
    auto pkg = std::make_unique<Package>(file);
    std::string main;
    for (const Package::Relationship &r : pkg->Relationships(""))
        if (IsRelationshipOf(r.type, "officeDocument")) {
            main = r.target;
            break;
        }
    if (main.empty() || !pkg->Has(main)) {
        for (const char *guess : {"xl/workbook.xml", "xl/workbook.bin"})
            if (pkg->Has(guess)) {
                main = guess;
                break;
            }
    }
    if (main.empty())
        throw WorkbookError("Cannot open \"" + file + "\": it is not an Excel workbook (XLS, XLSX, XLSM or XLSB).");
    if (main.size() > 4 && main.compare(main.size() - 4, 4, ".bin") == 0)
        return OpenXlsb(file, std::move(pkg), main);
    return OpenXlsx(file, std::move(pkg), main);
}

std::unique_ptr<Workbook> OpenXlsx(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart)
{
    return std::make_unique<XlsxWorkbook>(file, std::move(pkg), mainPart);
}

} // namespace orvo::workbook
