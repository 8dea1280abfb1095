// Export type by extension, XML and SQL names, value escaping, backup names.
#include "support.h"
#include "tableexport/exportnames.h"
#include "tableexport/tableexport.h"

#include <gtest/gtest.h>

using namespace orvo;

namespace {

TEST(ExportTypeOf, ByUpperCasedExtension)
{
    const std::pair<const char *, ExportType> cases[] = {
        {"a.txt", ExportType::Text},  {"A.TXT", ExportType::Text},    {"a.xml", ExportType::Xml},
        {"a.Sql", ExportType::Sql},   {"a.qvx", ExportType::Qvx},     {"a.qvd", ExportType::Qvd},
        {"a.xls", ExportType::Excel}, {"a.XLSX", ExportType::Excel},  {"a.csv", ExportType::Qvd},
        {"a", ExportType::Qvd},       {"dir.txt/a", ExportType::Qvd}, {"a.txt.bak", ExportType::Qvd},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(ExportTypeOf(name), type) << name;
    EXPECT_TRUE(IsXlsFile("a.XLS"));
    EXPECT_FALSE(IsXlsFile("a.xlsx"));
}

TEST(XmlElementName, FixedRule)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Order", "Order"},
        {"[Order]", "Order"},   // brackets as before
        {"[[x]]", "_x_"},       // one bracket of each side only
        {"Order Date", "Order_Date"},
        {"2019", "_2019"},
        {"-x", "_-x"},
        {".x", "_.x"},
        {" x", "_x"},
        {"a:b", "a_b"},
        {"a&b<c", "a_b_c"},
        {"", "_"},
        {"[]", "_"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},   // été is a name
        {"a\x01"
         "b",
         "a_b"},
        {"a\xFF"
         "b",
         "a_b"},   // a malformed byte
        {"a-b.c_d\xC2\xB7"
         "1",
         "a-b.c_d\xC2\xB7"
         "1"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(XmlElementName(in), out) << in;
}

TEST(XmlText, EscapesAndDropsForbiddenCharacters)
{
    const std::pair<const char *, const char *> cases[] = {
        {"plain", "plain"},
        {"a&b", "a&amp;b"},
        {"<x>", "&lt;x&gt;"},
        {"it's \"q\"", "it&apos;s &quot;q&quot;"},
        {"&amp;", "&amp;amp;"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr&#13;"},   // a raw CR would be read back as LF
        {"a\x01\x1F"
         "b\x7F",
         "ab\x7F"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF"
         "x",
         "x"},   // U+FFFE, U+FFFF
        {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"a\xC3"
         "b",
         "a\xEF\xBF\xBD"
         "b"},   // malformed byte
    };
    for (const auto &[in, out] : cases) {
        std::string s;
        AppendXmlText(s, in);
        EXPECT_EQ(s, out) << in;
    }
}

// Field names that the element name rule makes alike get numbers.
TEST(XmlElementNames, DistinctAfterTheRule)
{
    const std::pair<std::vector<std::string_view>, std::vector<std::string>> cases[] = {
        {{"a b", "a_b", "a:b"}, {"a_b", "a_b2", "a_b3"}},
        {{"x", "[x]", "x2"}, {"x", "x3", "x2"}},   // x2 is a field's own name
        {{"1", "_1", "A"}, {"_1", "_12", "A"}},
        {{"", "_"}, {"_", "_2"}},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(XmlElementNames(in), out);
}

// Names SQL would take for one column (letter case, brackets) get numbers;
// the order stays the fields'.
TEST(SqlNames, DistinctColumnNames)
{
    const std::pair<std::vector<std::string_view>, std::vector<std::string>> cases[] = {
        {{"Id", "ID", "[x]", "x"}, {"Id", "ID2", "x", "x2"}},
        {{"a", "A", "a2"}, {"a", "A3", "a2"}},   // a2 is a field's own name
        {{"Order", "ORDER", "a b", "A B"}, {"\"Order\"", "ORDER2", "\"a b\"", "\"A B2\""}},
        {{"\xC3\xA9", "\xC3\x89"}, {"\"\xC3\xA9\"", "\"\xC3\x89\""}},   // SQLite folds ASCII only
        {{"ZIP", "zip"}, {"ZIP", "zip2"}},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SqlColumnNames(in), out);
}

TEST(SqlNames, PlainOrQuoted)
{
    const std::pair<const char *, const char *> cases[] = {
        // words SQL reserves (and SQLite's keywords) are quoted in any letter case
        {"Order", "\"Order\""},
        {"Index", "\"Index\""},
        {"group", "\"group\""},
        {"TABLE", "\"TABLE\""},
        {"Orders", "Orders"},
        {"Value1", "Value1"},
        {"_x1", "_x1"},
        {"1x", "\"1x\""},
        {"a b", "\"a b\""},
        {"a\"b", "\"a\"\"b\""},
        {"Robert'); DROP TABLE x;--", "\"Robert'); DROP TABLE x;--\""},
        {"\xC3\xA9", "\"\xC3\xA9\""},
        {"", "\"\""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SqlIdentifier(in), out) << in;
}

TEST(Values, SqlAndText)
{
    std::string s;
    AppendSqlValue(s, "");
    AppendSqlValue(s, "O'Hara \"x\"");
    EXPECT_EQ(s, "Null'O''Hara \"x\"'");
    s.clear();
    AppendQuotedText(s, "a\"b\"\"");
    EXPECT_EQ(s, "\"a\"\"b\"\"\"\"\"");
}

TEST(BackupName, StampAndAlternatives)
{
    const std::time_t t = exporttest::localTime(2026, 12, 1, 9, 5, 7);
    EXPECT_EQ(BackupName("/d/t.txt", t), "/d/t.txt.20261201090507.bak");
    EXPECT_EQ(BackupName("/d/t.txt", t, 2), "/d/t.txt.20261201090507-2.bak");
}

TEST(Utf16Length, CountsCodeUnits)
{
    EXPECT_EQ(Utf16Length(""), 0);
    EXPECT_EQ(Utf16Length("ab"), 2);
    EXPECT_EQ(Utf16Length("\xC3\xA9"), 1);
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2);
}

}   // namespace
