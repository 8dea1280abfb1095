// Export type by extension; names and values in the text formats.
#include "tableexport/exportnames.h"

#include "toolkit/utf8.h"

#include <cstring>
#include <unordered_set>

namespace orvo {

namespace {

std::string upperExtension(std::string_view fileName)
{
    // Only '/' separates directories, and the dot is searched for in the base name only, so
    // "dir.v2/out" has no extension while "dir.v2/out.xlsx" gives ".XLSX".
    const size_t slash = fileName.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(base.substr(dot));
    for (char &c : ext)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return ext;
}

// The XML 1.0 NameStartChar ranges without ':'.
bool isNameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// The XML 1.0 NameChar ranges without ':'.
bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// XML 1.0 Char, apart from the surrogates UTF-8 cannot carry.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}   // namespace

ExportType ExportTypeOf(std::string_view fileName)
{
    const std::string ext = upperExtension(fileName);
    // Any other extension, or none at all, means QVD, e.g. "a.csv" gives Qvd.
    if (ext == ".TXT")
        return ExportType::Text;
    if (ext == ".XML")
        return ExportType::Xml;
    if (ext == ".SQL")
        return ExportType::Sql;
    if (ext == ".QVX")
        return ExportType::Qvx;
    if (ext == ".XLS" || ext == ".XLSX")
        return ExportType::Excel;
    return ExportType::Qvd;
}

bool IsXlsFile(std::string_view fileName)
{
    return upperExtension(fileName) == ".XLS";
}

std::string_view StripBrackets(std::string_view name)
{
    // Each bracket is removed on its own, so "[Sales]" gives "Sales" and "[x" gives "x".
    if (!name.empty() && name.back() == ']')
        name.remove_suffix(1);
    if (!name.empty() && name.front() == '[')
        name.remove_prefix(1);
    return name;
}

std::string XmlElementName(std::string_view fieldName)
{
    const std::string_view name = StripBrackets(fieldName);
    std::string out;
    out.reserve(name.size() + 1);
    bool first = true;
    // Each code point is either kept or replaced by one '_', e.g. "2nd qty" becomes "_2nd_qty":
    // '2' may not start a name, so a '_' goes before it, and the space is replaced.
    for (size_t i = 0; i < name.size();) {
        const size_t at = i;
        const char32_t c = DecodeUtf8Char(name, i);
        // a U+FFFD decoded from a malformed byte is not the character itself
        const bool malformed = c == 0xFFFD && !(i - at == 3 && name.substr(at, 3) == "\xEF\xBF\xBD");
        const bool keep = !malformed && isNameChar(c);
        if (first && keep && !isNameStart(c))
            out += '_';   // a digit, '-' or '.' may not start a name
        first = false;
        if (keep)
            out.append(name.substr(at, i - at));
        else
            out += '_';
    }
    // An empty name, or "[]", becomes "_".
    if (out.empty())
        out.push_back('_');
    return out;
}

namespace {

// XML element names are compared exactly, case included.
std::string sameName(std::string_view s)
{
    return std::string(s);
}

// Names as SQL compares them: ASCII letters in one case (SQLite folds no others).
std::string sqlNameKey(std::string_view s)
{
    std::string k(s);
    for (char &c : k)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return k;
}

// Of names that `key` makes equal, the later ones get the smallest number
// from 2 on that gives a key no other name has, by the rule or numbered.
std::vector<std::string> numberRepeats(std::vector<std::string> names, std::string (*key)(std::string_view))
{
    std::unordered_set<std::string> taken;
    for (const std::string &n : names)
        taken.insert(key(n));
    std::unordered_set<std::string> given;
    for (std::string &name : names) {
        const std::string base = name;
        // a suffix never takes a name another field has by the rule itself
        for (int n = 2; given.count(key(name)); ++n) {
            name = base + std::to_string(n);
            if (taken.count(key(name)))
                name = base;   // try the next number
        }
        given.insert(key(name));
    }
    return names;
}

}   // namespace

std::vector<std::string> XmlElementNames(const std::vector<std::string_view> &fieldNames)
{
    std::vector<std::string> names;
    names.reserve(fieldNames.size());
    for (const std::string_view f : fieldNames)
        names.push_back(XmlElementName(f));
    // Repeats are found after the names were made valid, so "a b" and "a_b" both become "a_b" and
    // the second is numbered "a_b2".
    return numberRepeats(std::move(names), sameName);
}

std::vector<std::string> SqlColumnNames(const std::vector<std::string_view> &fieldNames)
{
    std::vector<std::string> names;
    names.reserve(fieldNames.size());
    for (const std::string_view f : fieldNames)
        names.emplace_back(StripBrackets(f));
    names = numberRepeats(std::move(names), sqlNameKey);
    for (std::string &n : names)
        n = SqlIdentifier(n);
    return names;
}

void AppendXmlText(std::string &out, std::string_view value)
{
    size_t i = 0;
    while (i < value.size()) {
        // runs of plain ASCII go through in one piece
        size_t j = i;
        while (j < value.size()) {
            const auto b = static_cast<unsigned char>(value[j]);
            if (b >= 0x80 || (b < 0x20 && b != 0x9 && b != 0xA) || b == '&' || b == '<' || b == '>' || b == '\'' ||
                b == '"')
                break;
            ++j;
        }
        out.append(value.substr(i, j - i));
        if (j == value.size())
            return;
        i = j;
        const auto b = static_cast<unsigned char>(value[i]);
        switch (b) {
        case '&':
            out += "&amp;";
            ++i;
            continue;
        case '<':
            out += "&lt;";
            ++i;
            continue;
        case '>':
            out += "&gt;";
            ++i;
            continue;
        case '\'':
            out += "&apos;";
            ++i;
            continue;
        case '"':
            out += "&quot;";
            ++i;
            continue;
        // CR is written as a character reference, because XML parsers turn a literal CR into LF.
        case '\r':
            out += "&#13;";
            ++i;
            continue;
        default: break;
        }
        // Control bytes other than tab, LF and CR are dropped.
        if (b < 0x80) {   // a forbidden control character
            ++i;
            continue;
        }
        const size_t at = i;
        // DecodeUtf8Char moves i past the sequence; U+FFFD, whether decoded from bad bytes or
        // present in the text, is written as its UTF-8 bytes, and code points outside XML Char are
        // dropped.
        const char32_t c = DecodeUtf8Char(value, i);
        if (c == 0xFFFD)
            out += "\xEF\xBF\xBD";
        else if (isXmlChar(c))
            out.append(value.substr(at, i - at));
    }
}

bool IsPlainSqlIdentifier(std::string_view name)
{
    // Plain means ASCII letters, digits and '_' only, not starting with a digit.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string SqlIdentifier(std::string_view name)
{
    // Anything else, keywords included, is double-quoted with inner quotes doubled, e.g. a"b
    // becomes "a""b".
    if (IsPlainSqlIdentifier(name) && !IsSqlKeyword(name))
        return std::string(name);
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

void appendDoubled(std::string &out, std::string_view value, char quote)
{
    out += quote;
    // most values hold no quote: one pass to look, one append
    size_t q = 0;
    while (q < value.size() && value[q] != quote)
        ++q;
    // The quote-free prefix goes out in one append; from the first quote on, each quote is
    // doubled, e.g. O'Brien becomes 'O''Brien'.
    out.append(value.data(), q);
    for (; q < value.size(); ++q) {
        if (value[q] == quote)
            out += quote;
        out += value[q];
    }
    out += quote;
}

}   // namespace

void AppendSqlValue(std::string &out, std::string_view value)
{
    // An empty text is written as Null, not as ''.
    if (value.empty())
        out += "Null";
    else
        appendDoubled(out, value, '\'');
}

void AppendQuotedText(std::string &out, std::string_view value)
{
    appendDoubled(out, value, '"');
}

// ASCII bytes count one unit; other code points count two when at or above U+10000 (a surrogate
// pair), else one; e.g. "a€😀" gives 1 + 1 + 2 = 4.
int64_t Utf16Length(std::string_view utf8)
{
    int64_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            ++i;
            ++n;
            continue;
        }
        n += DecodeUtf8Char(utf8, i) >= 0x10000 ? 2 : 1;
    }
    return n;
}

}   // namespace orvo
