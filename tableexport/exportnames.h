#pragma once
// Export formats and how names and values are written into each text format.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// Export type codes; the numbers are the saved type codes of the frame.
enum class ExportType : int32_t { Text = 0, Xml = 1, Sql = 2, Qvx = 3, Qvd = 4, Excel = 5 };

// By the upper-cased extension: ".TXT", ".XML", ".SQL", ".QVX", ".XLS" and
// ".XLSX"; every other extension, and none, is QVD.
ExportType ExportTypeOf(std::string_view fileName);
// True for ".xls" (any case): the BIFF8 workbook rather than XLSX.
bool IsXlsFile(std::string_view fileName);

// One "]" at the end, then one "[" at the start removed.
std::string_view StripBrackets(std::string_view name);

// The element names of a row's fields: XmlElementName of each, made distinct
// where the rule gives two fields one name: the later ones get the smallest
// number from 2 on that makes a name no other field has ("a b", "a_b" give
// "a_b", "a_b2").
std::vector<std::string> XmlElementNames(const std::vector<std::string_view> &fieldNames);

// A field name as an XML element name. After StripBrackets the name is made
// a valid XML 1.0 name by one fixed rule: every character that may not stand
// in a name (a space, a control character, ':' and any other character
// outside XML's NameChar) becomes '_'; a first character that may stand in a
// name but not at its start (a digit, '-', '.') gets a '_' before it; an
// empty name is "_". Malformed UTF-8 bytes count as characters that may not
// stand in a name. A valid name is left unchanged: "Order Date" gives
// "Order_Date", "2019" gives "_2019", "a:b" gives "a_b".
std::string XmlElementName(std::string_view fieldName);

// Appends a value as XML text: "&", "<", ">", "'" and '"' as "&amp;",
// "&lt;", "&gt;", "&apos;" and "&quot;", CR as "&#13;" (a parser turns a raw
// CR into LF); characters XML 1.0 forbids in text
// (controls other than TAB, LF, CR; U+FFFE, U+FFFF) dropped; malformed UTF-8
// bytes become U+FFFD.
void AppendXmlText(std::string &out, std::string_view value);

// The column names of an INSERT, in the fields' order: StripBrackets of
// each, the later of names that differ only in ASCII letter case numbered as
// in XmlElementNames ("Id", "ID", "[x]", "x" give Id, ID2, x, x2), each then
// an SqlIdentifier. SQL names ignore letter case: without the numbers one
// column would be named twice.
std::vector<std::string> SqlColumnNames(const std::vector<std::string_view> &fieldNames);

// True for a name of ASCII letters, digits and '_' that does not start with
// a digit.
bool IsPlainSqlIdentifier(std::string_view name);
// True for a reserved word of SQL:2016 or a keyword of SQLite, in any letter
// case ("Order", "Index", "group").
bool IsSqlKeyword(std::string_view name);
// A plain identifier that is no keyword as it is; anything else in double
// quotes with every double quote doubled.
std::string SqlIdentifier(std::string_view name);
// Appends a value: "Null" for the empty text, else 'text' with every single
// quote doubled.
void AppendSqlValue(std::string &out, std::string_view value);

// Appends a value of the text export: '"', the text with every '"' doubled, '"'.
void AppendQuotedText(std::string &out, std::string_view value);

// Length of a UTF-8 text in UTF-16 code units (what Excel counts).
int64_t Utf16Length(std::string_view utf8);

}   // namespace orvo
