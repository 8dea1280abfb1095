// The QVD header: parsing, entities, the bit layout of the writer, and
// hostile or damaged headers.
#include "test_qvd_support.h"

using namespace qvdtest;

namespace {

// Holds one field header's elements as raw text, so a test can put malformed or out-of-range
// numbers into any element. The defaults are an 8-bit field at bit 0 with no symbols and type
// UNKNOWN.
struct F {
    std::string name = "A";
    std::string bitOffset = "0", bitWidth = "8", bias = "0", symbols = "0", offset = "0", length = "0";
    std::string type = "UNKNOWN";
    std::string tags;
    std::string comment;
};

// Builds one QvdFieldHeader with CRLF line ends. The texts go in unescaped, so callers can insert
// entities, markup or whitespace as they stand.
std::string fieldXml(const F &f)
{
    return "    <QvdFieldHeader>\r\n      <FieldName>" + f.name + "</FieldName>\r\n      <BitOffset>" + f.bitOffset +
           "</BitOffset>\r\n      <BitWidth>" + f.bitWidth + "</BitWidth>\r\n      <Bias>" + f.bias +
           "</Bias>\r\n      <NumberFormat>\r\n        <Type>" + f.type +
           "</Type>\r\n        <nDec>0</nDec>\r\n        <UseThou>0</UseThou>\r\n        <Fmt></Fmt>\r\n"
           "        <Dec></Dec>\r\n        <Thou></Thou>\r\n      </NumberFormat>\r\n      <NoOfSymbols>" +
           f.symbols + "</NoOfSymbols>\r\n      <Offset>" + f.offset + "</Offset>\r\n      <Length>" + f.length +
           "</Length>\r\n      <Comment>" + f.comment + "</Comment>\r\n      <Tags>" + f.tags +
           "</Tags>\r\n    </QvdFieldHeader>\r\n";
}

// Builds a whole table header with fixed creator values. The record byte size, record count and
// row index offset are raw text, and `extra` goes just before the closing tag.
std::string headerXml(const std::vector<F> &fields, const std::string &rbs, const std::string &records,
                      const std::string &offset, const std::string &extra = {})
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QvdTableHeader>\r\n"
                    "  <QvBuildNo>50504</QvBuildNo>\r\n  <CreatorDoc>doc</CreatorDoc>\r\n"
                    "  <CreateUtcTime>2017-04-19 13:06:33</CreateUtcTime>\r\n"
                    "  <SourceCreateUtcTime></SourceCreateUtcTime>\r\n  <SourceFileUtcTime></SourceFileUtcTime>\r\n"
                    "  <SourceFileSize>-1</SourceFileSize>\r\n  <StaleUtcTime></StaleUtcTime>\r\n"
                    "  <TableName>T</TableName>\r\n  <Fields>\r\n";
    for (const auto &f : fields)
        x += fieldXml(f);
    x += "  </Fields>\r\n  <Compression></Compression>\r\n  <RecordByteSize>" + rbs +
         "</RecordByteSize>\r\n  <NoOfRecords>" + records + "</NoOfRecords>\r\n  <Offset>" + offset +
         "</Offset>\r\n  <Length>0</Length>\r\n" + extra + "</QvdTableHeader>\r\n";
    return x;
}

// A one-field file with symbols "a", "b" (type 4) and one row per byte of `rows`.
std::string smallFile(F f, const std::string &rows,
                      const std::string &symbols = std::string("\x04"
                                                               "a\0\x04"
                                                               "b\0",
                                                               6))
{
    // A symbol count of "0" becomes "2" to match the two default symbols, and a zero length
    // becomes the size of the symbol bytes.
    f.symbols = f.symbols == "0" ? "2" : f.symbols;
    if (f.length == "0")
        f.length = std::to_string(symbols.size());
    // A record byte size of 1 gives one byte per row. The row index offset equals the symbol
    // bytes' size, so rows start right after the table, and a single zero byte ends the header.
    return headerXml({f}, "1", std::to_string(rows.size()), std::to_string(symbols.size())) + std::string(1, '\0') +
           symbols + rows;
}

// Writes `bytes` to a temporary file and runs the read steps in order. It returns the first
// exception's message, or "" when every step succeeds; `values` false skips the symbol tables.
std::string readError(const std::string &bytes, bool values = true)
{
    TempDir dir;
    writeBytes(dir / "t.qvd", bytes);
    QvdFile q;
    q.SetFileName((dir / "t.qvd").string());
    try {
        q.ReadHeader();
        if (values)
            q.ReadSymbolTables();
        q.ReadRecords(q.NoOfRecords);
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// Named, decimal and hex entities are decoded, while a bare "&" followed by a space is kept as
// text.
TEST(QvdHeaderParse, EntitiesAreDecoded)
{
    F f;
    f.name = "A&amp;B &lt;x&gt; &#65;&#x42; &quot;q&apos; 5 & 6";
    f.comment = "c&amp;d";
    f.tags = "<String>$a&amp;b</String>";
    QvdFile q;
    q.SetXmlHeader(headerXml({f}, "1", "0", "0"));
    ASSERT_EQ(q.NumberOfFields(), 1);
    EXPECT_EQ(q.Fields[0].FieldName, "A&B <x> AB \"q' 5 & 6");
    EXPECT_EQ(q.Fields[0].Comment, "c&d");
    EXPECT_EQ(q.Fields[0].Tags, "$a&b");
    EXPECT_EQ(q.CreatorDoc, "doc");
}

// The writer escapes &, < and > in field names, comments, the table name and the file name written
// as the Discriminator.
TEST(QvdHeaderParse, WrittenTextsAreEscapedAndReadBack)
{
    QvdFile q;
    q.SetFileName("/tmp/a&b<c>.qvd");
    q.TableName = "T&<>";
    q.SetNumberOfFields(1);
    q.Fields[0].FieldName = "A&B<C>";
    q.Fields[0].Comment = "x&y";
    q.Fields[0].Values.AddStringToArray("v");
    const std::string x = q.GetXmlHeader();
    EXPECT_NE(x.find("<FieldName>A&amp;B&lt;C&gt;</FieldName>"), std::string::npos);
    EXPECT_NE(x.find("<Discriminator>/tmp/a&amp;b&lt;c&gt;.qvd</Discriminator>"), std::string::npos);
    // The written header must parse again, and parsing it must give back the original texts.
    EXPECT_NO_THROW(qvdtest::QvdFile().SetXmlHeader(x));
    QvdFile r;
    r.SetXmlHeader(x);
    EXPECT_EQ(r.TableName, "T&<>");
    EXPECT_EQ(r.Fields[0].FieldName, "A&B<C>");
    EXPECT_EQ(r.Fields[0].Comment, "x&y");
}

// A bar inside names, comments or tags is kept as ordinary text, and the second field's own
// BitOffset of 8 is still parsed.
TEST(QvdHeaderParse, BarInNamesCommentsAndTagsIsText)
{
    F a, b;
    a.name = "left|right";
    a.comment = "one|two";
    a.tags = "<String>$x|y</String>";
    b.name = "B";
    b.bitOffset = "8";
    QvdFile q;
    q.SetXmlHeader(headerXml({a, b}, "2", "0", "0"));
    ASSERT_EQ(q.NumberOfFields(), 2);
    EXPECT_EQ(q.Fields[0].FieldName, "left|right");
    EXPECT_EQ(q.Fields[0].Comment, "one|two");
    EXPECT_EQ(q.Fields[0].Tags, "$x|y");
    EXPECT_EQ(q.Fields[1].FieldName, "B");
    EXPECT_EQ(q.Fields[1].BitOffset, 8);
}

TEST(QvdHeaderParse, TypesTagsAndDates)
{
    // The type name is matched case by case: lowercase "timestamp" stays UNKNOWN. DATE, TIME and
    // TIMESTAMP are dates, and MONEY becomes a date through its $timestamp tag. Tag texts are
    // joined by commas with the surrounding whitespace dropped, tag element names match in any
    // case, and FTypeName keeps the type text as written.
    struct Case {
        const char *type;
        const char *tags;
        QvdFieldAttrType ftype;
        bool isDate;
        const char *tagText;
    } cases[] = {
        {"timestamp", "", QvdFieldAttrType::qvdFAT_UNKNOWN, false, ""},
        {"DATE", "", QvdFieldAttrType::qvdFAT_DATE, true, ""},
        {"TIME", "", QvdFieldAttrType::qvdFAT_TIME, true, ""},
        {"TIMESTAMP", "", QvdFieldAttrType::qvdFAT_TIMESTAMP, true, ""},
        {"MONEY", "\r\n<String>$timestamp</String>\r\n", QvdFieldAttrType::qvdFAT_MONEY, true, "$timestamp"},
        {"INTEGER", "\r\n        <String>$numeric</String>\r\n        <String>$integer</String>\r\n      ",
         QvdFieldAttrType::qvdFAT_INTEGER, false, "$numeric,$integer"},
        {"weird", "<string>$ascii</STRING>", QvdFieldAttrType::qvdFAT_UNKNOWN, false, "$ascii"},
    };
    for (const auto &c : cases) {
        F f;
        f.type = c.type;
        f.tags = c.tags;
        QvdFile q;
        q.SetXmlHeader(headerXml({f}, "1", "0", "0"));
        EXPECT_EQ(q.Fields[0].FType, c.ftype) << c.type;
        EXPECT_EQ(q.Fields[0].IsDate, c.isDate) << c.type;
        EXPECT_EQ(q.Fields[0].Tags, c.tagText) << c.type;
        EXPECT_EQ(q.Fields[0].FTypeName, c.type);
    }
}

TEST(QvdHeaderParse, TableValues)
{
    QvdFile q;
    // Remembers the construction time so the test can see that the parsed time replaces it.
    const double made = q.CreateUtcTime;
    // 2147483647 is the largest value an int32 holds, and it must still be accepted as a record
    // count.
    std::string x = headerXml({}, "0", "2147483647", "12", "  <Comment>table note</Comment>\r\n");
    q.SetXmlHeader(x);
    EXPECT_EQ(q.NumberOfFields(), 0) << "an empty Fields element gives no fields";
    EXPECT_EQ(q.NoOfRecords, 2147483647);
    EXPECT_EQ(q.Offset, 12);
    EXPECT_EQ(q.QvBuildNo, 50504);
    EXPECT_EQ(q.SourceFileSize, -1);
    EXPECT_EQ(q.TableName, "T");
    EXPECT_EQ(q.TableComment, "table note");
    EXPECT_NE(q.CreateUtcTime, made);
    EXPECT_EQ(q.SourceCreateUtcTime, 0) << "an empty time keeps the member";

    // an empty CreateUtcTime keeps the construction time; a huge SourceFileSize is ignored
    QvdFile r;
    const double made2 = r.CreateUtcTime;
    r.SourceFileSize = 7;
    std::string y = x;
    // Removes the 19 characters of the time text, leaving an empty CreateUtcTime element.
    y.replace(y.find("2017-04-19 13:06:33"), 19, "");
    // Replaces the 18 characters "<SourceFileSize>-1" with a value above the int32 maximum.
    y.replace(y.find("<SourceFileSize>-1"), 18, "<SourceFileSize>3000000000");
    r.SetXmlHeader(y);
    EXPECT_EQ(r.CreateUtcTime, made2);
    EXPECT_EQ(r.SourceFileSize, 7);
}

// 2147483648 is one past the int32 maximum. A failing text is quoted in the message, and a field
// element also names the element, the 1-based field number and the field name. In the last case
// the missing elements read as empty text, which is rejected as ''.
TEST(QvdHeaderParse, RejectedNumbers)
{
    struct Case {
        std::string header;
        const char *message;
    } cases[] = {
        {headerXml({}, "0", "2147483648", "0"), "'2147483648' is not a valid integer value"},
        {headerXml({}, "x1", "0", "0"), "'x1' is not a valid integer value"},
        {headerXml({}, "+-1", "0", "0"), "'+-1' is not a valid integer value"},
        {[] {
             F f;
             f.bitWidth = "8b";
             return headerXml({f}, "1", "0", "0");
         }(),
         "'8b' is not a valid integer value (BitWidth of field 1 \"A\")"},
        {"<QvdTableHeader><QvBuildNo>1</QvBuildNo><Fields></QvdTableHeader>", "'' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        QvdFile q;
        try {
            q.SetXmlHeader(c.header);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Two hundred thousand empty field elements must fail on the first one's BitOffset. The capacity
// bound shows that fields are not made ahead for all the elements.
TEST(QvdHeaderParse, ManyEmptyFieldElementsFailAtTheFirst)
{
    std::string x = "<QvdTableHeader><QvBuildNo>1</QvBuildNo><Fields>";
    for (int i = 0; i < 200000; ++i)
        x += "<QvdFieldHeader></QvdFieldHeader>";
    x += "</Fields></QvdTableHeader>";
    QvdFile q;
    try {
        q.SetXmlHeader(x);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("(BitOffset of field 1 \"\")"), std::string::npos) << e.what();
    }
    EXPECT_LE(q.Fields.capacity(), 16u) << "no field is made for the pieces after the failing one";
}

// GetXmlHeader assigns each field's offset, width and bias from its symbol count and Bias. The
// last field is widened so a record fills whole bytes. In the first case, 5 symbols take 3 bits at
// bit 0; 0 symbols take width 0 and force Bias -2; 1 symbol needs 0 bits but is widened to 5 so
// that 3 + 0 + 5 = 8.
TEST(QvdHeaderBuild, BitLayout)
{
    struct Case {
        std::vector<int> symbols;
        std::vector<int> bias;
        std::vector<int> offsets, widths, biasAfter;
        int rbs;
    } cases[] = {
        {{5, 0, 1}, {0, 0, 0}, {0, 3, 3}, {3, 0, 5}, {0, -2, 0}, 1},
        {{5, 20}, {0, 0}, {0, 3}, {3, 5}, {0, 0}, 1},   // 3 + 5 bits: no widening
        {{5, 3}, {0, 0}, {0, 3}, {3, 5}, {0, 0}, 1},    // 3 + 2 bits: the last widened to 5
        {{1, 1}, {0, 0}, {0, 0}, {0, 8}, {0, 0}, 1},    // all widths 0: still a byte per row
        {{1}, {-2}, {0}, {8}, {-2}, 1},                 // 1 symbol with nulls: 2 bits, widened
        {{2, 2, 2}, {0, -2, 0}, {0, 1, 3}, {1, 2, 5}, {0, -2, 0}, 1},
        // with nulls the numbers stored run to n + 1: ceil(log2(n + 2)) bits
        {{6, 7, 14, 2}, {-2, -2, -2, 0}, {0, 3, 7, 11}, {3, 4, 4, 5}, {-2, -2, -2, 0}, 2},
        {{100, 1 << 20, 300}, {0, 0, 0}, {0, 7, 27}, {7, 20, 13}, {0, 0, 0}, 5},   // crosses 32 bits
    };
    for (const auto &c : cases) {
        QvdFile q;
        q.SetNumberOfFields(int32_t(c.symbols.size()));
        for (size_t j = 0; j < c.symbols.size(); ++j) {
            q.Fields[j].Bias = c.bias[j];
            q.Fields[j].Values.Reserve(c.symbols[j]);
            for (int i = 0; i < c.symbols[j]; ++i)
                q.Fields[j].Values.AddStringToArray(std::string());
        }
        // With 1000 records the table's data Length must be 1000 times the record byte size.
        // Matching it next to <Lineage> picks the table's Length instead of a field's.
        q.NoOfRecords = 1000;
        const std::string x = q.GetXmlHeader();
        for (size_t j = 0; j < c.symbols.size(); ++j) {
            EXPECT_EQ(q.Fields[j].BitOffset, c.offsets[j]) << j;
            EXPECT_EQ(q.Fields[j].BitWidth, c.widths[j]) << j;
            EXPECT_EQ(q.Fields[j].Bias, c.biasAfter[j]) << j;
        }
        EXPECT_EQ(q.RecordByteSize(), c.rbs);
        EXPECT_NE(x.find("<Length>" + std::to_string(1000 * c.rbs) + "</Length>\r\n<Lineage>"), std::string::npos);
    }
}

// Fixes every byte of a written header. Field A, a string with 3 symbols, takes 2 bits with text
// tags. B, a float with no symbols, takes width 0 with Bias -2. C, a date with 2 symbols and Bias
// -2, needs 2 bits but is widened to 6 so that 2 + 0 + 6 fills one byte. The Length of 7 is 7
// records × 1 byte, and QvBuildNo is written as 11271 whatever the object held.
TEST(QvdHeaderBuild, LayoutOfTheWrittenHeader)
{
    pinSettings();
    QvdFile q;
    q.SetFileName("/data/out.qvd");
    q.CreateUtcTime = 43861.5;
    q.TableName = "Sales";
    q.NoOfRecords = 7;
    q.Offset = 99;
    q.SetNumberOfFields(3);
    const ValueType kinds[] = {ValueType::dftString, ValueType::dftFloat, ValueType::dftDate};
    const int symbols[] = {3, 0, 2};
    for (int j = 0; j < 3; ++j) {
        QvdField &f = q.Fields[size_t(j)];
        f.FieldName = std::string(1, char('A' + j));
        f.ValFieldType = kinds[j];
        f.Offset = j * 10;
        f.FieldLength = 10;
        for (int i = 0; i < symbols[j]; ++i)
            f.Values.AddStringToArray(std::to_string(i));
    }
    q.Fields[2].Bias = -2;
    auto field = [](const char *name, int off, int width, int bias, const char *type, int n, int offset,
                    const std::vector<const char *> &tags) {
        std::string x = "<QvdFieldHeader>\r\n<FieldName>" + std::string(name) + "</FieldName>\r\n<BitOffset>" +
                        std::to_string(off) + "</BitOffset>\r\n<BitWidth>" + std::to_string(width) +
                        "</BitWidth>\r\n<Bias>" + std::to_string(bias) + "</Bias>\r\n<NumberFormat>\r\n<Type>" + type +
                        "</Type>\r\n<nDec>0</nDec>\r\n<UseThou>0</UseThou>\r\n<Fmt></Fmt>\r\n<Dec></Dec>\r\n"
                        "<Thou></Thou>\r\n</NumberFormat>\r\n<NoOfSymbols>" +
                        std::to_string(n) + "</NoOfSymbols>\r\n<Offset>" + std::to_string(offset) +
                        "</Offset>\r\n<Length>10</Length>\r\n"
                        "<Comment></Comment>\r\n<Tags>\r\n";
        for (const char *t : tags)
            x += "<String>" + std::string(t) + "</String>\r\n";
        return x + "</Tags>\r\n</QvdFieldHeader>\r\n";
    };
    const std::string want =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QvdTableHeader>\r\n"
        "<QvBuildNo>11271</QvBuildNo>\r\n<CreatorDoc></CreatorDoc>\r\n<CreateUtcTime>2020-01-31 "
        "12:00:00</CreateUtcTime>\r\n"
        "<SourceCreateUtcTime></SourceCreateUtcTime>\r\n<SourceFileUtcTime></SourceFileUtcTime>\r\n"
        "<SourceFileSize>-1</SourceFileSize>\r\n<StaleUtcTime></StaleUtcTime>\r\n<TableName>Sales</TableName>\r\n"
        "<Fields>\r\n" +
        field("A", 0, 2, 0, "UNKNOWN", 3, 0, {"$ascii", "$text"}) +
        field("B", 2, 0, -2, "MONEY", 0, 10, {"$numeric", "$integer"}) +
        field("C", 2, 6, -2, "TIMESTAMP", 2, 20, {"$numeric", "$integer", "$timestamp", "$date"}) +
        "</Fields>\r\n<Compression></Compression>\r\n<RecordByteSize>1</RecordByteSize>\r\n<NoOfRecords>7</"
        "NoOfRecords>\r\n"
        "<Offset>99</Offset>\r\n<Length>7</Length>\r\n<Lineage>\r\n<LineageInfo>\r\n"
        "<Discriminator>/data/out.qvd</Discriminator>\r\n<Statement></Statement>\r\n</LineageInfo>\r\n<LineageInfo>\r\n"
        "<Discriminator>INLINE</Discriminator>\r\n<Statement></Statement>\r\n</LineageInfo>\r\n</Lineage>\r\n"
        "<Comment></Comment>\r\n</QvdTableHeader>\r\n";
    EXPECT_EQ(q.GetXmlHeader(), want);
}

// 2097153 is 2^21 + 1 symbols, one more than 21 bits can number, so the width becomes 22.
TEST(QvdHeaderBuild, WidthOfManySymbols)
{
    QvdFile q;
    q.SetNumberOfFields(2);
    q.Fields[0].Values.Reserve(2097153);
    for (int i = 0; i < 2097153; ++i)
        q.Fields[0].Values.AddStringToArray(std::string());
    q.Fields[1].Values.AddStringToArray("x");
    q.GetXmlHeader();
    EXPECT_EQ(q.Fields[0].BitWidth, 22);
}

// A field read from a header keeps its type text and tags when written. Once KeepFormat is false,
// both are derived from ValFieldType, and dftDate gives TIMESTAMP with the $timestamp and $date
// tags.
TEST(QvdHeaderBuild, KeepsTheFormatOfAFieldReadFromAFileAndDerivesOthers)
{
    F f;
    f.type = "FIX";
    f.tags = "<String>$numeric</String><String>$key</String>";
    QvdFile q;
    q.SetXmlHeader(headerXml({f, F()}, "1", "0", "0"));
    q.Fields[1].KeepFormat = false;
    q.Fields[1].ValFieldType = ValueType::dftDate;
    const std::string x = q.GetXmlHeader();
    EXPECT_NE(x.find("<Type>FIX</Type>"), std::string::npos);
    EXPECT_NE(x.find("<String>$numeric</String>\r\n<String>$key</String>"), std::string::npos);
    EXPECT_NE(x.find("<Type>TIMESTAMP</Type>"), std::string::npos);
    EXPECT_NE(x.find("<String>$timestamp</String>\r\n<String>$date</String>"), std::string::npos);

    // a header written with bare line feeds and tabs keeps its tags as they are
    F g;
    // Tags parsed from a header with bare line feeds and tabs are written back one per CRLF line.
    g.tags = "\n\t<String>$numeric</String>\n\t<String>$integer</String>\n";
    QvdFile r;
    r.SetXmlHeader(headerXml({g}, "1", "0", "0"));
    const std::string y = r.GetXmlHeader();
    EXPECT_NE(y.find("<Tags>\r\n<String>$numeric</String>\r\n<String>$integer</String>\r\n</Tags>"), std::string::npos)
        << y;
}

TEST(QvdHeaderBuild, EndOfData)
{
    QvdFile q;
    q.SetNumberOfFields(3);
    q.Fields[0].BitOffset = 0;
    q.Fields[0].BitWidth = 3;
    q.Fields[1].BitOffset = 8;
    q.Fields[1].BitWidth = 5;
    q.Fields[2].BitOffset = 4;
    q.Fields[2].BitWidth = 2;
    // The expected 6 is the end of the last field (4 + 2), not the largest end among the fields (8
    // + 5 = 13).
    EXPECT_EQ(q.GetEndOfData(), 6);
}

TEST(QvdHeaderRead, FileEdges)
{
    TempDir dir;
    // no such file: nothing changes, no error
    QvdFile q;
    q.TableName = "kept";
    q.SetFileName((dir / "missing.qvd").string());
    // A missing file is not an error for ReadHeader: it leaves the members as they were, and
    // ReadSymbolTables then reports false.
    EXPECT_NO_THROW(q.ReadHeader());
    EXPECT_EQ(q.TableName, "kept");
    EXPECT_FALSE(q.ReadSymbolTables());

    // no zero byte: the whole file is header and the data start is its end
    const std::string h = headerXml({}, "0", "0", "0");
    writeBytes(dir / "nozero.qvd", h);
    QvdFile a;
    a.SetFileName((dir / "nozero.qvd").string());
    a.ReadHeader();
    // Without a zero byte the data start is the file size. With one, the data start is one past
    // it, and FileXmlHeader holds the text without that zero byte.
    EXPECT_EQ(a.DataStart(), int64_t(h.size()));
    writeBytes(dir / "zero.qvd", h + std::string(1, '\0'));
    QvdFile b;
    b.SetFileName((dir / "zero.qvd").string());
    b.ReadHeader();
    EXPECT_EQ(b.DataStart(), int64_t(h.size()) + 1);
    EXPECT_EQ(b.FileXmlHeader, h);
}

TEST(QvdHeaderRead, HostileHeadersFailCleanly)
{
    // The sanity file must read cleanly first, so each case below fails only because of its own
    // damage.
    const std::string ok = smallFile(F(), std::string("\x00\x01", 2));
    ASSERT_EQ(readError(ok), "");
    struct Case {
        std::string bytes;
        const char *message;
    } cases[] = {
        {"", "Read error"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "Not a QVD file"},
        {"<Other></Other>", "not <QvdTableHeader>"},
        {ok.substr(0, ok.size() - 1), "the file is truncated"},
        {[] {
             F f;
             f.bitWidth = "60";
             return smallFile(f, "a");
         }(),
         "BitWidth 60 is out of range"},
        {[] {
             F f;
             f.bitWidth = "-1";
             return smallFile(f, "a");
         }(),
         "BitWidth -1 is out of range"},
        {[] {
             F f;
             f.bitOffset = "-8";
             return smallFile(f, "a");
         }(),
         "BitOffset -8 is negative"},
        {[] {
             F f;
             f.bitWidth = "-2147483648";
             return smallFile(f, "a");
         }(),
         "BitWidth -2147483648 is out of range"},
        {[] {
             F f;
             f.bitOffset = "-2147483648";
             f.bitWidth = "2147483647";
             return smallFile(f, "a");
         }(),
         "is out of range"},
        {[] {
             // With a 1-byte record, a 4-bit offset plus 8 bits runs to bit 11, past the 8 bits of
             // the record.
             F f;
             f.bitOffset = "4";
             f.bitWidth = "8";
             return smallFile(f, "a");
         }(),
         "bits 4 to 11 lie outside the record of 1 bytes"},
        {[] {
             F f;
             f.offset = "99999999999";
             return smallFile(f, "a");
         }(),
         "ends past the end of the file"},
        {[] {
             F f;
             f.length = "2147483647";
             return smallFile(f, "a");
         }(),
         "ends past the end of the file"},
        {[] {
             F f;
             f.symbols = "-3";
             return smallFile(f, "a");
         }(),
         "NoOfSymbols is negative"},
        {[] {
             F f;
             f.symbols = "4";
             return smallFile(f, "a",
                              std::string("\x04"
                                          "a\0\x04"
                                          "b\0\x04\0",
                                          8));
         }(),
         "symbol 4 of 4 of field \"A\" lies past the end of its table"},
        {[] {
             F f;
             f.symbols = "2147483647";
             return smallFile(f, "a");
         }(),
         "2147483647 symbols cannot fit in 6 bytes"},
        {[] {
             F f;
             return smallFile(f, "a",
                              std::string("\x04"
                                          "a\0\x04"
                                          "bc",
                                          6));
         }(),
         "has a text without its closing zero byte"},
        {[] {
             // three fields that each claim the whole symbol stretch
             F a, b, c;
             // The three fields each claim the same 8-byte table, so 3 × 8 = 24 bytes are claimed
             // while the file has 8 symbol bytes plus 2 row bytes, or 10.
             a.symbols = b.symbols = c.symbols = "2";
             a.length = b.length = c.length = "8";
             b.name = "B";
             c.name = "C";
             b.bitWidth = c.bitWidth = "0";
             return headerXml({a, b, c}, "1", "2", "8") + std::string(1, '\0') +
                    std::string("\x04"
                                "a\0\x04"
                                "bcd\0",
                                8) +
                    std::string("\x00\x01", 2);
         }(),
         "the symbol tables take 24 bytes, more than the 10 data bytes of the file"},
        {[] {
             // two damaged tables: the first field's damage is the one named
             F a, b;
             // Both fields point at equally damaged tables, and the error must name field A, the
             // first one checked.
             a.symbols = b.symbols = "2";
             a.length = b.length = "6";
             b.name = "B";
             b.bitOffset = "8";
             b.offset = "6";
             const std::string table("\x04"
                                     "a\0\x04"
                                     "bc",
                                     6);
             return headerXml({a, b}, "2", "1", "12") + std::string(1, '\0') + table + table + std::string(2, '\0');
         }(),
         "symbol 2 of 2 of field \"A\" has a text without its closing zero byte"},
        {[] {
             F f;
             return smallFile(f, "a",
                              std::string("\x04"
                                          "a\0\x01"
                                          "bc",
                                          6));
         }(),
         "is cut off by the end of its table"},
        {[] {
             F f;
             return smallFile(f, "a",
                              std::string("\x04"
                                          "a\0\x02"
                                          "bcdefghi",
                                          11));
         }(),
         "is cut off by the end of its table"},
        {headerXml({}, "1", "-5", "0") + std::string(1, '\0'), "NoOfRecords is negative"},
        {headerXml({}, "-1", "5", "0") + std::string(1, '\0'), "RecordByteSize is negative"},
        {headerXml({}, "4", "2147483647", "0") + std::string(1, '\0'), "the file is truncated"},
        {headerXml({}, "1", "1", "-4") + std::string(1, '\0') + "x", "the row index offset is negative"},
    };
    for (const auto &c : cases) {
        const std::string e = readError(c.bytes);
        EXPECT_NE(e.find(c.message), std::string::npos) << "expected \"" << c.message << "\", got \"" << e << "\"";
    }
}

// After a good read, a header rejected on a second file must leave no usable state.
// ReadSymbolTables reports false, the values buffer is empty, ReadRecords throws and the record
// count reads 0.
TEST(QvdHeaderRead, ARejectedHeaderLeavesNothingToReadFrom)
{
    TempDir dir;
    QvdFile q;
    // a good file first, then one whose symbol table lies past its end
    writeBytes(dir / "good.qvd", smallFile(F(), std::string("\x00\x01", 2)));
    q.SetFileName((dir / "good.qvd").string());
    q.ReadHeader();
    F f;
    f.length = "2000000";
    f.symbols = "3";
    writeBytes(dir / "bad.qvd", smallFile(f, std::string("\x00\x01", 2)));
    q.SetFileName((dir / "bad.qvd").string());
    EXPECT_THROW(q.ReadHeader(), std::runtime_error);
    EXPECT_FALSE(q.ReadSymbolTables());
    EXPECT_TRUE(q.Fields[0].ValuesBuffer.empty());
    EXPECT_THROW(q.ReadRecords(10), std::runtime_error);
    EXPECT_EQ(q.FileNoOfRecords(), 0);
}

// Open descriptors of this process on the removed file `path`.
int heldDeleted(const std::string &path)
{
    int n = 0;
    for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec).string() == path + " (deleted)")
            ++n;
    }
    return n;
}

// A killed load must leave nothing in the temporary folder: the reserved
// file's name goes at once, a descriptor holds the reservation.
TEST(QvdHeaderRead, ReservedTemporaryFileLeavesNoNameBehind)
{
    std::string first, second;
    {
        QvdFile q;
        q.SetFileName("/nonexistent/a.qvd");
        // TmpFileName reserves a file, removes its name at once and keeps one descriptor open. The
        // file therefore does not exist by name, yet one deleted descriptor refers to it.
        first = q.TmpFileName();
        ASSERT_FALSE(first.empty());
        EXPECT_FALSE(fs::exists(first));
        EXPECT_EQ(heldDeleted(first), 1);
        EXPECT_NE(fs::path(first).filename().string().find("QVD"), std::string::npos);
        // Setting a new file name and asking again gives up the first reservation before holding
        // the second.
        q.SetFileName("/nonexistent/b.qvd");
        second = q.TmpFileName();
        EXPECT_EQ(heldDeleted(first), 0) << "the previous reservation is given up";
        EXPECT_EQ(heldDeleted(second), 1);
        EXPECT_FALSE(fs::exists(second));
    }
    EXPECT_EQ(heldDeleted(second), 0) << "the object gives up its reservation";
}

}   // namespace

namespace {

// Damaged copies of a real file: digits of the header changed, bytes of the
// data flipped, the file cut short. Every one loads or fails with an error;
// none reads past a buffer (the sanitizer build checks that).
TEST(QvdHeaderRead, MutatedFilesNeverCrash)
{
    // The damaged copies are made from this one file.
    const fs::path src = fixturesDir() / "qvd" / "sbentley_test_qvd_null.qvd";
    if (!fs::exists(src))
        GTEST_SKIP() << "no fixtures";
    const std::string orig = readBytes(src);
    // The zero byte ends the header. Digit positions are collected only before it, so header
    // mutations change numbers and leave the markup alone.
    const size_t headerEnd = orig.find('\0');
    std::vector<size_t> digits;
    for (size_t i = 0; i < headerEnd; ++i)
        if (orig[i] >= '0' && orig[i] <= '9')
            digits.push_back(i);
    TempDir dir;
    const fs::path path = dir / "m.qvd";
    // A fixed seed makes the 400 rounds mutate the same way on every run.
    uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    int failed = 0;
    for (int round = 0; round < 400; ++round) {
        std::string b = orig;
        // Rounds take the three kinds in turn. Kind 0 replaces three header digits with random
        // digits, kind 1 overwrites three data bytes after the zero byte, and kind 2 cuts the file
        // short.
        const int kind = round % 3;
        for (int k = 0; k < 3; ++k) {
            if (kind == 0)
                b[digits[next() % digits.size()]] = char('0' + next() % 10);
            else if (kind == 1)
                b[headerEnd + 1 + next() % (b.size() - headerEnd - 1)] = char(next());
        }
        if (kind == 2)
            b.resize(next() % b.size());
        writeBytes(path, b);
        Table t;
        try {
            load(path, t);
            // Formatting every cell runs the decode path, not only the load.
            for (int64_t r = 0; r < t.rows.Rows(); ++r)
                for (int32_t j = 0; j < t.q.NumberOfFields(); ++j)
                    t.shown(r, j);
        } catch (const std::exception &e) {
            // Each failure must carry a message of some length, not an empty or one-word text.
            EXPECT_GT(std::strlen(e.what()), 8u);
            ++failed;
        }
    }
    // At least one round must fail, which shows the mutations reach the file's checks.
    EXPECT_GT(failed, 0);
}

}   // namespace
