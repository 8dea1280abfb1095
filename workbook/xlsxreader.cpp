// XLSX and XLSM workbooks: SpreadsheetML parts in a zip package. The
// workbook and its styles are small and read whole; the sheets and shared
// strings grow with the cells and are streamed.
#include "workbook/packageworkbook.h"
#include "workbook/xmlstream.h"
#include "toolkit/text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orvo::workbook {

namespace {

// Succeeds only when the whole string is decimal digits fitting in 32 bits. A sign, a trailing
// character, an empty string or a value above 4294967295 gives false.
bool parseUnsigned(std::string_view s, uint32_t &out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The power of ten of a number's first significant digit ("0.05e3" -> 1),
// for a number that from_chars found well formed.
int64_t decimalMagnitude(std::string_view s)
{
    // Trace "0.05e3": the leading 0 is not significant, the point is seen, "0" adds one zero and
    // "5" is the first significant digit, so whole is 0. That gives -1 - 1 = -2, and with exponent
    // 3 the result is 1. "123.4" gives whole 3 and so 2.
    int64_t whole = 0, zeros = 0, exponent = 0;   // zeros: after the point, before the first significant digit
    bool point = false, significant = false;
    size_t i = s[0] == '-' ? 1 : 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point = true;
            continue;
        }
        // Once a nonzero digit is seen every later integer digit counts, so "100" has whole 3 and
        // magnitude 2.
        significant = significant || s[i] != '0';
        if (!point && significant)
            ++whole;
        else if (point && !significant)
            ++zeros;
    }
    if (i < s.size()) {
        const bool negative = i + 1 < s.size() && s[i + 1] == '-';
        // The exponent stops growing past 100000, so a long run of exponent digits cannot overflow
        // while its sign and size still decide the result.
        for (++i; i < s.size(); ++i)
            if (s[i] >= '0' && s[i] <= '9' && exponent < 100000)
                exponent = exponent * 10 + (s[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return (whole > 0 ? whole - 1 : -zeros - 1) + exponent;
}

bool parseNumber(std::string_view s, double &out)
{
    // from_chars takes neither surrounding blanks nor a leading '+', so both are removed here
    // first.
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // Trailing characters, such as "12abc", make the number invalid even though from_chars read a
    // prefix.
    if (s.empty() || r.ptr != s.data() + s.size())
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Writers that round the largest double to 16 digits go just past it:
        // too large reads as infinity and too small as zero, as other readers do.
        out = decimalMagnitude(s) <= 0 ? 0.0 : s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    return r.ec == std::errc();
}

// The text of a shared string item or an inline string, gathered while it
// streams by: its own <t> and the <t> of its runs; phonetic runs (<rPh>) are
// not part of the text.
class RichText {
public:
    // depth is the item element's own depth; runs and texts are found relative to it.
    void Begin(int depth)
    {
        mItemDepth = depth;
        // -1 marks "not inside"; Active() is true from Begin until the item's End.
        mRunDepth = mTextDepth = -1;
        mText.clear();
    }
    bool Active() const { return mItemDepth >= 0; }
    void Start(std::string_view name, int depth)
    {
        // Only <r> directly under the item and <t> directly under the item or such a run collect
        // text. The <t> inside <rPh> sits under a non-run child, so it is skipped.
        if (name == "r" && depth == mItemDepth + 1)
            mRunDepth = depth;
        else if (name == "t" && (depth == mItemDepth + 1 || (mRunDepth >= 0 && depth == mRunDepth + 1)))
            mTextDepth = depth;
    }
    // True when the item itself ends: Value() is its text.
    bool End(int depth)
    {
        // Inner ends are checked first. Ends of other nested elements match none of the depths and
        // change nothing.
        if (depth == mTextDepth)
            mTextDepth = -1;
        else if (depth == mRunDepth)
            mRunDepth = -1;
        else if (depth == mItemDepth) {
            mItemDepth = -1;
            // Decoded once on the gathered text, because Text may split the item's characters into
            // any number of pieces.
            DecodeXmlEscapes(mText);
            return true;
        }
        return false;
    }
    void Text(std::string_view text)
    {
        if (mTextDepth >= 0)
            mText.append(text);
    }
    const std::string &Value() const { return mText; }

private:
    int mItemDepth = -1, mRunDepth = -1, mTextDepth = -1;
    std::string mText;
};

// The <si> items of a shared strings part.
class SharedStringsXml final : public XmlStream {
public:
    explicit SharedStringsXml(StringTable &out) : mOut(out) {}

private:
    void Start(std::string_view name, int depth, const char **) override
    {
        // Inside an item every start goes to RichText. <si> counts only as a direct child of the
        // root.
        if (mItem.Active())
            mItem.Start(name, depth);
        else if (depth == 1 && name == "si")
            mItem.Begin(depth);
    }
    void End(std::string_view, int depth) override
    {
        // Items are appended in document order, so a cell's shared string number is the item's
        // position in the part.
        if (mItem.Active() && mItem.End(depth))
            mOut.Append(mItem.Value());
    }
    void Text(std::string_view text) override { mItem.Text(text); }

    StringTable &mOut;
    RichText mItem;
};

class XlsxWorkbook final : public PackageWorkbook {
public:
    XlsxWorkbook(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart)
        : PackageWorkbook(file, std::move(pkg))
    {
        Package::XmlPart book;
        // The workbook part is read whole as a pugi DOM, unlike the streamed sheets.
        mPkg->ReadXml(mainPart, book);
        const pugi::xml_node root = book.doc.document_element();
        if (LocalName(root.name()) != "workbook")
            throw Damaged("its main part " + mainPart + " is no workbook");
        const char *d1904 = Attribute(Child(root, "workbookPr"), "date1904").value();
        // Only "1" or "true" selects the 1904 date system; any other value keeps the 1900 system.
        mDate1904 = std::strcmp(d1904, "1") == 0 || std::strcmp(d1904, "true") == 0;

        // Sheets name their parts by relationship id (the local name "id"), so the main part's
        // relationships are read before the sheets are added.
        ReadRelationships(mainPart);
        for (pugi::xml_node s : Child(root, "sheets").children())
            if (LocalName(s.name()) == "sheet")
                AddSheet(s.attribute("name").value(), Attribute(s, "id").value());
    }

protected:
    Sheet ReadCells(size_t index) override
    {
        const std::string &part = SheetPart(index);
        // A fresh SheetXml per call streams the part; nothing of an earlier sheet is kept.
        SheetXml sheet(*this);
        sheet.Parse(*mPkg, part);
        return sheet.Finish();
    }

private:
    // The <c> cells in the <row>s of a sheet part's <sheetData>.
    class SheetXml final : public XmlStream {
    public:
        explicit SheetXml(XlsxWorkbook &book) : mBook(book), mCells(book.SharedStrings()) {}
        Sheet Finish() { return mCells.Finish(); }

    private:
        enum class Type { Number, Shared, Text, Error, Boolean, Date, Inline };

        // Nesting is tracked by depth, innermost level first: sheetData under the root, row under
        // sheetData, c under row, and v or is under c. Only the first sheetData is read. A cell
        // takes only its first v, or its first is for inline strings. Other children such as <f>
        // match nothing, so their text is not kept.
        void Start(std::string_view name, int depth, const char **attributes) override
        {
            if (mCellDepth >= 0) {
                if (mInline.Active())
                    mInline.Start(name, depth);
                else if (depth == mCellDepth + 1 && name == "v" && mType != Type::Inline && !mHasValue)
                    mHasValue = mInValue = true;
                else if (depth == mCellDepth + 1 && name == "is" && mType == Type::Inline && !mHasValue)
                    mInline.Begin(depth);
            } else if (mRowDepth >= 0) {
                if (depth == mRowDepth + 1 && name == "c")
                    startCell(depth, attributes);
            } else if (mDataDepth >= 0) {
                if (depth == mDataDepth + 1 && name == "row")
                    startRow(depth, attributes);
            } else if (depth == 1 && name == "sheetData" && !mDataDone) {
                mDataDepth = depth;
            }
        }

        void End(std::string_view, int depth) override
        {
            // While an inline string is open, ends go to RichText until the whole <is> item
            // closes.
            if (mCellDepth >= 0) {
                if (mInline.Active()) {
                    if (mInline.End(depth)) {
                        mValue = mInline.Value();
                        mHasValue = true;
                    }
                } else if (depth == mCellDepth + 1) {
                    // Any child of the cell ending, <v> or <f> alike, clears mInValue.
                    mInValue = false;
                } else if (depth == mCellDepth) {
                    endCell();
                    mCellDepth = -1;
                }
            } else if (depth == mRowDepth) {
                mRowDepth = -1;
            } else if (depth == mDataDepth) {
                mDataDepth = -1;
                mDataDone = true;
            }
        }

        // Text outside <v> goes to RichText, which drops it unless an inline <t> is open.
        void Text(std::string_view text) override
        {
            if (mInValue)
                mValue.append(text);
            else
                mInline.Text(text);
        }

        void startRow(int depth, const char **attributes)
        {
            mRowDepth = depth;
            mRow = mNextRow;
            // Checked before reading r, so after a row numbered kMaxRows no row is accepted, even
            // one with its own r.
            if (mRow >= kMaxRows)
                throw Damaged("a row follows the last row of a sheet");
            if (const char *r = AttributeValue(attributes, "r")) {
                uint32_t n = 0;
                if (!parseUnsigned(r, n) || n < 1 || n > kMaxRows)
                    throw Damaged("the row number \"" + std::string(r) + "\" is invalid");
                // r is 1-based and mRow is 0-based. Rows without r follow the previous one: after
                // r="3" (index 2) an unnumbered row gets index 3.
                mRow = n - 1;
            }
            mNextRow = mRow + 1;
            mNextColumn = 0;
        }

        void startCell(int depth, const char **attributes)
        {
            mCellDepth = depth;
            mCellRow = mRow;
            mCellColumn = mNextColumn;
            if (const char *r = AttributeValue(attributes, "r")) {
                // An explicit reference sets both row and column, and its row may differ from the
                // enclosing <row>. ParseCellReference does the range check here.
                if (!ParseCellReference(r, mCellRow, mCellColumn))
                    throw Damaged("the cell reference \"" + std::string(r) + "\" is invalid");
            } else if (mCellColumn >= kMaxColumns) {
                throw Damaged("a cell of row " + std::to_string(mRow + 1) + " follows the last column of a sheet");
            }
            // A cell without r takes the next column: after "C5" (column 2) an unnumbered cell
            // gets column 3.
            mNextColumn = mCellColumn + 1;
            const char *t = AttributeValue(attributes, "t");
            const std::string_view type = t ? t : "";
            mType = type == "s"           ? Type::Shared
                    : type == "str"       ? Type::Text
                    : type == "e"         ? Type::Error
                    : type == "b"         ? Type::Boolean
                    : type == "d"         ? Type::Date
                    : type == "inlineStr" ? Type::Inline
                                          : Type::Number;
            uint32_t style = 0;
            const char *s = AttributeValue(attributes, "s");
            // A missing or non-numeric s gives the plain Number kind; otherwise the kind comes
            // from the style's number format.
            mKind = s && parseUnsigned(s, style) ? mBook.KindOf(style) : NumberKind::Number;
            mValue.clear();
            mHasValue = mInValue = false;
        }

        void endCell()
        {
            // A formula without its result (as openpyxl writes them) has no value.
            if (!mHasValue || (mValue.empty() && mType != Type::Text && mType != Type::Inline))
                return;
            switch (mType) {
            case Type::Inline: add(mValue); break;
            case Type::Shared: {
                uint32_t i = 0;
                if (!parseUnsigned(mValue, i))
                    throw Damaged("the shared string number \"" + mValue + "\" does not exist");
                mBook.AddShared(mCells, mCellRow, mCellColumn, i);
                break;
            }
            case Type::Text:
            case Type::Error:
                // Shared strings and inline strings are decoded by RichText; str and error values
                // are decoded here.
                DecodeXmlEscapes(mValue);
                add(mValue);
                break;
            // Only "1" and "true" read as TRUE; anything else, such as "0" or "yes", reads as
            // FALSE.
            case Type::Boolean: add(mValue == "1" || mValue == "true" ? "TRUE" : "FALSE"); break;
            case Type::Date: {
                double serial = 0;
                if (!IsoDateTimeToSerial(mValue, serial))
                    throw Damaged("the date \"" + mValue + "\" is invalid");
                NumberKind kind = mKind;
                if (kind == NumberKind::Number)
                    kind = serial == double(int64_t(serial)) ? NumberKind::Date : NumberKind::DateTime;
                add(NumberText(serial, kind));
                break;
            }
            case Type::Number: {
                double d = 0;
                if (!parseNumber(mValue, d))
                    throw Damaged("the number \"" + mValue + "\" is invalid");
                // The workbook's 1904 flag goes to SerialText so that date-styled numbers use the
                // right epoch.
                add(SerialText(d, mKind, mBook.mDate1904));
                break;
            }
            }
        }

        void add(std::string_view text) { mCells.Add(mCellRow, mCellColumn, text); }

        XlsxWorkbook &mBook;
        SheetBuilder mCells;
        // Depth of the open sheetData, row and cell element, or -1 when none is open.
        int mDataDepth = -1, mRowDepth = -1, mCellDepth = -1;
        bool mDataDone = false;
        // mRow is the 0-based index of the current row. mNextRow and mNextColumn are where
        // unnumbered rows and cells go.
        uint32_t mRow = 0, mNextRow = 0, mNextColumn = 0;
        // The cell being read.
        uint32_t mCellRow = 0, mCellColumn = 0;
        Type mType = Type::Number;
        NumberKind mKind = NumberKind::Number;
        // mHasValue: a <v> or a complete <is> was seen for this cell. mInValue: character data is
        // inside that <v>.
        bool mHasValue = false, mInValue = false;
        std::string mValue;
        RichText mInline;
    };

    void LoadSharedStrings(const std::string &part, StringTable &out) override
    {
        SharedStringsXml strings(out);
        strings.Parse(*mPkg, part);
    }

    void LoadStyles(const std::string &part) override
    {
        Package::XmlPart styles;
        mPkg->ReadXml(part, styles);
        const pugi::xml_node root = styles.doc.document_element();
        std::unordered_map<uint32_t, NumberKind> custom;
        // Custom formats are keyed by numFmtId, and their format code decides the kind. Entries
        // whose numFmtId is not a number are skipped.
        for (pugi::xml_node f : Child(root, "numFmts").children()) {
            uint32_t id = 0;
            if (LocalName(f.name()) == "numFmt" && parseUnsigned(f.attribute("numFmtId").value(), id))
                custom[id] = KindOfFormatCode(f.attribute("formatCode").value());
        }
        std::vector<uint32_t> formats;
        // Each <xf> is pushed, so its position in the list is the style number that a cell's s
        // attribute names.
        for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
            uint32_t id = 0;   // General when the number is missing
            if (LocalName(xf.name()) == "xf") {
                parseUnsigned(xf.attribute("numFmtId").value(), id);
                formats.push_back(id);
            }
        }
        SetCellFormats(custom, formats);
    }
};

}   // namespace

bool ParseCellReference(std::string_view ref, uint32_t &row, uint32_t &column)
{
    size_t i = 0;
    uint32_t col = 0;
    // Up to three letters, in either case, are read as a bijective base-26 column: "AB12" gives
    // 1*26 + 2 = 28, so column 27 and row 11. A fourth letter or a '$' makes the row part fail.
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
    // The root relationships name the main part, and the first officeDocument one wins.
    for (const Package::Relationship &r : pkg->Relationships(""))
        if (IsRelationshipOf(r.type, "officeDocument")) {
            main = r.target;
            break;
        }
    // The known part names are tried only when the target is missing or absent. If neither exists,
    // the relationship's target is kept.
    if (main.empty() || !pkg->Has(main)) {
        for (const char *guess : {"xl/workbook.xml", "xl/workbook.bin"})
            if (pkg->Has(guess)) {
                main = guess;
                break;
            }
    }
    if (main.empty())
        throw WorkbookError("Cannot open \"" + file + "\": it is not an Excel workbook (XLS, XLSX, XLSM or XLSB).");
    // A main part ending in ".bin" is the binary workbook; every other name is read as
    // SpreadsheetML.
    if (main.size() > 4 && main.compare(main.size() - 4, 4, ".bin") == 0)
        return OpenXlsb(file, std::move(pkg), main);
    return OpenXlsx(file, std::move(pkg), main);
}

std::unique_ptr<Workbook> OpenXlsx(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart)
{
    return std::make_unique<XlsxWorkbook>(file, std::move(pkg), mainPart);
}

}   // namespace orvo::workbook
