// Text, XML and SQL exports byte for byte.
#include "support.h"
#include "tableexport/tableexport.h"

#include <pugixml.hpp>

#include <cstdlib>

using namespace exporttest;

namespace {

// One export case: the field names, the rows and the table name to load, then the exact bytes each
// of the text, XML and SQL exports must write. An xml value that starts with '!' instead holds the
// message that refuses the XML export.
struct TextCase {
    const char *name;
    std::vector<std::string> fields;
    Rows rows;
    std::string table;
    std::string text, xml, sql;
};

// A table with no rows still gets the opening and closing tags, each ended by CR LF, and no Row
// element.
const std::string kNoRowsXml = "<TableTag>\r\n</TableTag>\r\n";

std::vector<TextCase> textCases()
{
    // The expected bytes show the rules. Text quotes every name and value and doubles inner double
    // quotes. SQL doubles single quotes and writes Null for both a null and an empty cell. XML
    // writes either as an empty element. In the last case SQL renames the later of names that
    // match ignoring case, "ID" to ID2. XML keeps "ID" because element names are case-sensitive.
    // Both strip the brackets of "[x]" to x, so the plain "x" after it becomes x2.
    return {
        {"plain",
         {"A", "B"},
         {{Cell("1"), Cell("x")}, {Cell("2"), Cell("y")}},
         "T",
         "\"A\"\t\"B\"\r\n\"1\"\t\"x\"\r\n\"2\"\t\"y\"\r\n",
         "<TableTag>\r\n<Row><A>1</A><B>x</B></Row>\r\n<Row><A>2</A><B>y</B></Row>\r\n</TableTag>\r\n",
         "Insert into T\r\n (A,B)\r\n Values \r\n ('1','x');\r\n"
         "Insert into T\r\n (A,B)\r\n Values \r\n ('2','y');\r\n"},
        {"all null",
         {"A", "B"},
         {{Cell(), Cell()}, {Cell(), Cell("")}},
         "T",
         "\"A\"\t\"B\"\r\n\"\"\t\"\"\r\n\"\"\t\"\"\r\n",
         "<TableTag>\r\n<Row><A/><B/></Row>\r\n<Row><A/><B/></Row>\r\n</TableTag>\r\n",
         "Insert into T\r\n (A,B)\r\n Values \r\n (Null,Null);\r\n"
         "Insert into T\r\n (A,B)\r\n Values \r\n (Null,Null);\r\n"},
        {"no rows", {"A", "B"}, {}, "T", "\"A\"\t\"B\"\r\n", kNoRowsXml, ""},
        {"quotes",
         {"V"},
         {{Cell("say \"hi\" it's")}},
         "T",
         "\"V\"\r\n\"say \"\"hi\"\" it's\"\r\n",
         "<TableTag>\r\n<Row><V>say &quot;hi&quot; it&apos;s</V></Row>\r\n</TableTag>\r\n",
         "Insert into T\r\n (V)\r\n Values \r\n ('say \"hi\" it''s');\r\n"},
        {"tab and line breaks stay inside the quotes",
         {"V"},
         {{Cell("a\tb\r\nc")}},
         "T",
         "\"V\"\r\n\"a\tb\r\nc\"\r\n",
         "<TableTag>\r\n<Row><V>a\tb&#13;\nc</V></Row>\r\n</TableTag>\r\n",
         "Insert into T\r\n (V)\r\n Values \r\n ('a\tb\r\nc');\r\n"},
        {"brackets",
         {"[Order]", "x]"},
         {{Cell("<&>"), Cell("1")}},
         "T",
         "\"[Order]\"\t\"x]\"\r\n\"<&>\"\t\"1\"\r\n",
         "<TableTag>\r\n<Row><Order>&lt;&amp;&gt;</Order><x>1</x></Row>\r\n</TableTag>\r\n",
         "Insert into T\r\n (\"Order\",x)\r\n Values \r\n ('<&>','1');\r\n"},
        {"names that are not plain",
         {"Order Date", "2x", "a\"b"},
         {{Cell("d"), Cell("e"), Cell("f")}},
         "My Table",
         "\"Order Date\"\t\"2x\"\t\"a\"\"b\"\r\n\"d\"\t\"e\"\t\"f\"\r\n",
         "<TableTag>\r\n<Row><Order_Date>d</Order_Date><_2x>e</_2x><a_b>f</a_b></Row>\r\n</TableTag>\r\n",
         "Insert into \"My Table\"\r\n (\"Order Date\",\"2x\",\"a\"\"b\")\r\n Values \r\n ('d','e','f');\r\n"},
        {"forbidden xml characters and utf-8",
         {"N"},
         {{Cell("\xC3\xA9\x01"
                "x\x1F")}},
         "T",
         "\"N\"\r\n\"\xC3\xA9\x01x\x1F\"\r\n",
         "!row 1 of field \"N\" holds the control character U+0001, which an XML file cannot store",
         "Insert into T\r\n (N)\r\n Values \r\n ('\xC3\xA9\x01x\x1F');\r\n"},
        {"characters xml cannot hold in a later row",
         {"A", "B"},
         {{Cell("a"), Cell("b")},
          {Cell("a"), Cell("\xEF\xBF\xBF")},
          {Cell("c\x01"
                "d"),
           Cell("b")}},
         "T",
         "\"A\"\t\"B\"\r\n\"a\"\t\"b\"\r\n\"a\"\t\"\xEF\xBF\xBF\"\r\n\"c\x01"
         "d\"\t\"b\"\r\n",
         "!row 2 of field \"B\" holds the character U+FFFF, which an XML file cannot store",
         "Insert into T\r\n (A,B)\r\n Values \r\n ('a','b');\r\n"
         "Insert into T\r\n (A,B)\r\n Values \r\n ('a','\xEF\xBF\xBF');\r\n"
         "Insert into T\r\n (A,B)\r\n Values \r\n ('c\x01"
         "d','b');\r\n"},
        {"malformed utf-8 xml cannot hold",
         {"N"},
         {{Cell("Ph\x97lipsburg")}},
         "T",
         "\"N\"\r\n\"Ph\x97lipsburg\"\r\n",
         "!row 1 of field \"N\" holds malformed UTF-8, which an XML file cannot store",
         "Insert into T\r\n (N)\r\n Values \r\n ('Ph\x97lipsburg');\r\n"},
        {"table name xml cannot hold",
         {"A"},
         {{Cell("1")}},
         "T\x01",
         "\"A\"\r\n\"1\"\r\n",
         "<TableTag>\r\n<Row><A>1</A></Row>\r\n</TableTag>\r\n",
         "Insert into \"T\x01\"\r\n (A)\r\n Values \r\n ('1');\r\n"},
        {"names alike but for letter case or brackets",
         {"Id", "ID", "[x]", "x"},
         {{Cell("1"), Cell("2"), Cell("3"), Cell("4")}},
         "T",
         "\"Id\"\t\"ID\"\t\"[x]\"\t\"x\"\r\n\"1\"\t\"2\"\t\"3\"\t\"4\"\r\n",
         "<TableTag>\r\n<Row><Id>1</Id><ID>2</ID><x>3</x><x2>4</x2></Row>\r\n</TableTag>\r\n",
         "Insert into T\r\n (Id,ID2,x,x2)\r\n Values \r\n ('1','2','3','4');\r\n"},
    };
}

// The fixture adds nothing; each case arrives through GetParam.
class TextExport : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextExport, BytesOfEachFormat)
{
    const TextCase &c = GetParam();
    TableDocument doc;
    // The table name is passed so the SQL statements and the text cases see it.
    setTable(doc, c.fields, c.rows, c.table);
    TempDir dir;
    // Only the path is given, so the format comes from the extension, and the returned Type
    // confirms which exporter ran.
    EXPECT_EQ(SaveToFile(doc, dir / "t.txt").Type, ExportType::Text);
    EXPECT_EQ(readFile(dir / "t.txt"), c.text);
    // an XML text starting with "!" is the message that refuses the export
    const bool refused = c.xml.rfind('!', 0) == 0;
    // A refused XML export must throw ExportError rather than write a file, and the next check on
    // the folder makes sure no partial t.xml is left behind.
    if (refused) {
        try {
            SaveToFile(doc, dir / "t.xml");
            ADD_FAILURE() << "the XML export was not refused";
        } catch (const ExportError &e) {
            // The message is "Cannot save", the quoted path, a colon, then the case's text with
            // its leading '!' removed by substr(1).
            EXPECT_EQ(e.what(), "Cannot save \"" + std::string(dir / "t.xml") + "\": " + c.xml.substr(1));
        }
    } else {
        EXPECT_EQ(SaveToFile(doc, dir / "t.xml").Type, ExportType::Xml);
        EXPECT_EQ(readFile(dir / "t.xml"), c.xml);
    }
    // SQL is exported even after a refused XML export, so a failure leaves the document usable for
    // other formats.
    EXPECT_EQ(SaveToFile(doc, dir / "t.sql").Type, ExportType::Sql);
    EXPECT_EQ(readFile(dir / "t.sql"), c.sql);
    // nothing else is left in the folder
    const std::vector<std::string> left =
        refused ? std::vector<std::string>{"t.sql", "t.txt"} : std::vector<std::string>{"t.sql", "t.txt", "t.xml"};
    // No temporary or leftover file may stay in the folder. The expected names are listed in
    // alphabetical order.
    EXPECT_EQ(dir.list(), left);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// "all null" gives "all_null". The cast to unsigned char keeps isalnum defined for the bytes of
// UTF-8 text.
INSTANTIATE_TEST_SUITE_P(Cases, TextExport, ::testing::ValuesIn(textCases()), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(TextExportOrder, ColumnsInDisplayOrderAndDeletedColumnsLeftOut)
{
    TableDocument doc;
    setTable(doc, {"A", "B", "C"}, {{Cell("a"), Cell("b"), Cell("c")}});
    // The export must follow the display order, not the order the fields were created in.
    doc.Rows().MoveColumn(2, 0);                // C A B
    // After the move, display index 2 is B, so deleting one column from there leaves C then A.
    ASSERT_TRUE(doc.Rows().DeleteCols(2, 1));   // C A
    TempDir dir;
    SaveToFile(doc, dir / "t.txt");
    EXPECT_EQ(readFile(dir / "t.txt"), "\"C\"\t\"A\"\r\n\"c\"\t\"a\"\r\n");
}

TEST(TextExportOrder, EditedRowsOfANewTable)
{
    TableDocument doc;   // the new table: F1 .. F4, nine null rows
    // Row and column are zero-based, so this sets F2 of the second of the nine rows.
    doc.Rows().SetCellValue(1, 1, "x y");
    TempDir dir;
    SaveToFile(doc, dir / "t.sql");
    const std::string sql = readFile(dir / "t.sql");
    // The default table name "Table" is a keyword, so it is written quoted, while plain names like
    // F1 stay bare.
    const std::string head = "Insert into \"Table\"\r\n (F1,F2,F3,F4)\r\n Values \r\n (";
    std::string expected;
    for (int r = 0; r < 9; ++r)
        expected += head + (r == 1 ? "Null,'x y',Null,Null);\r\n" : "Null,Null,Null,Null);\r\n");
    EXPECT_EQ(sql, expected);
}

}   // namespace

namespace {

// Every field a dual written as text: 0x1E, then per field 0x04, the UTF-8
// text and a zero byte, or the null marker 0x00 alone; 0x1C after the last record.
TEST(QvxExport, RecordBytes)
{
    TableDocument doc;
    setTable(doc, {"A", "B"}, {{Cell("A"), Cell("B")}, {Cell("\xC3\xA9"), Cell()}});
    TempDir dir;
    SaveToFile(doc, dir / "t.qvx");
    const std::string bytes = readFile(dir / "t.qvx");
    // The QVX file starts with an XML header ended by a zero byte; the records follow it.
    const size_t end = bytes.find('\0');
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(bytes.substr(0, end).find("<TableName>T</TableName>"), std::string::npos);
    // The length 14 is needed because the literal holds zero bytes that would end a C string
    // early. It counts 2 + 3 + 2 + 6 + 1 bytes.
    EXPECT_EQ(bytes.substr(end + 1), std::string("\x1E\x04"
                                                 "A\0\x04"
                                                 "B\0"
                                                 "\x1E\x04\xC3\xA9\0\0"
                                                 "\x1C",
                                                 14));
    setTable(doc, {"A"}, {});
    SaveToFile(doc, dir / "e.qvx");
    const std::string empty = readFile(dir / "e.qvx");
    // With no rows, only the header's closing zero byte and the end mark 0x1C remain.
    EXPECT_EQ(empty.substr(empty.find('\0')), std::string("\0\x1C", 2));
}

}   // namespace

namespace {

// Runs `create`, the export dir/t.sql and `select` in an SQLite database in
// memory; what it printed, or its error with "failed: " before it.
std::string runInSqlite(const TempDir &dir, const std::string &create, const std::string &select)
{
    // The script has three lines: the CREATE, a .read of the exported file, then the SELECT.
    writeFile(dir / "script", create + "\n.read " + std::string(dir / "t.sql") + "\n" + select + "\n");
    const std::string out = dir / "out";
    // -bail stops at the first failing statement and makes sqlite3 return nonzero. 2>&1 puts the
    // error text in the same file as the output, so the caller sees it.
    const int rc = std::system(
        ("sqlite3 -batch -bail :memory: < '" + std::string(dir / "script") + "' > '" + out + "' 2>&1").c_str());
    return (rc == 0 ? "" : "failed: ") + readFile(out);
}

// Field names that are SQL keywords are quoted: the statements run in SQLite.
TEST(SqlExport, KeywordNamesExecuteInSqlite)
{
    // The check runs only where the sqlite3 program can be started; otherwise the test is skipped,
    // not failed.
    if (std::system("sqlite3 -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no sqlite3 program";
    TableDocument doc;
    setTable(
        doc, {"Index", "Order", "group", "a b", "plain"},
        {{Cell("1"), Cell("it's"), Cell(), Cell("x"), Cell("p")}, {Cell("2"), Cell("b"), Cell("g"), Cell(), Cell("q")}},
        "Table");
    TempDir dir;
    SaveToFile(doc, dir / "t.sql");
    // coalesce turns each null into the text NULL so it shows in the output. sqlite3 separates the
    // columns with '|' by default. "it's" coming back whole shows the doubled quote was read as
    // one.
    EXPECT_EQ(runInSqlite(dir, "CREATE TABLE \"Table\" (\"Index\", \"Order\", \"group\", \"a b\", plain);",
                          "SELECT \"Index\", \"Order\", coalesce(\"group\", 'NULL'), coalesce(\"a b\", 'NULL'), "
                          "plain FROM \"Table\";"),
              "1|it's|NULL|x|p\n2|b|g|NULL|q\n");
}

// Names alike but for letter case or brackets name distinct columns, in
// the fields' order: SQLite takes every value into its own column.
TEST(SqlExport, NamesAlikeButForCaseExecuteInSqlite)
{
    if (std::system("sqlite3 -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no sqlite3 program";
    TableDocument doc;
    setTable(doc, {"Id", "ID", "[x]", "x", "a b", "A B"},
             {{Cell("1"), Cell("2"), Cell("3"), Cell("4"), Cell("5"), Cell("6")}}, "T");
    TempDir dir;
    SaveToFile(doc, dir / "t.sql");
    // SQLite column names ignore case, so Id and ID could not both exist. The CREATE uses the
    // names the export must produce, so any other name makes an INSERT fail and the result start
    // with "failed: ".
    EXPECT_EQ(runInSqlite(dir, "CREATE TABLE T (Id, ID2, x, x2, \"a b\", \"A B2\");", "SELECT * FROM T;"),
              "1|2|3|4|5|6\n");
}

// A CR in a value comes back from an XML parser as a CR; fields whose names
// the element rule makes alike keep distinct elements.
TEST(XmlExport, CarriageReturnsAndAlikeNamesReadBack)
{
    TableDocument doc;
    // "a b" becomes the element a_b, so the field really named "a_b" must take a_b2.
    setTable(doc, {"a b", "a_b", "c"}, {{Cell("x\ry"), Cell("line1\r\nline2"), Cell("\r")}});
    TempDir dir;
    SaveToFile(doc, dir / "t.xml");
    pugi::xml_document xml;
    // XML parsers turn a raw CR into LF, so a CR comes back as CR only if the export wrote it
    // escaped.
    ASSERT_TRUE(xml.load_file(std::string(dir / "t.xml").c_str()));
    const pugi::xml_node row = xml.child("TableTag").child("Row");
    EXPECT_STREQ(row.child("a_b").text().get(), "x\ry");
    EXPECT_STREQ(row.child("a_b2").text().get(), "line1\r\nline2");
    EXPECT_STREQ(row.child("c").text().get(), "\r");
}

}   // namespace
