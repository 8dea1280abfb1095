// The QVX header as written and parsed, and how a header read fails.
#include "test_qvx_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace orvo;
using namespace qvxtest;

namespace {

// A header written with no records is followed by a single NUL byte, and the file contains nothing
// else.
TEST(QvxHeader, DualTableWritesItsFieldElementsAndOneTerminator)
{
    QvxFile f;
    f.FileName = tempPath("ab.qvx");
    f.TableName = "T";
    f.SetNumberOfFields(2);
    f.Fields[0].FieldName = "A";
    f.Fields[1].FieldName = "B";
    // Switching to dual type keeps the field names that were already set, because both names
    // appear in the written header.
    f.SetDualType(true);
    f.WriteHeader();
    f.CloseStreams();
    const std::string bytes = readFile(f.FileName);
    const std::string header = f.GetXmlHeader();
    ASSERT_EQ(bytes, header + std::string(1, '\0'));
    // rfind(..., 0) == 0 checks that the header starts with the XML declaration and the table
    // element, each line ending in CRLF.
    EXPECT_EQ(header.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QvxTableHeader>\r\n", 0),
              0u);
    // The whole element is matched verbatim: element order, CRLF endings, empty format elements
    // and both endian flags all have to stay exactly as written for this to pass.
    const std::string fieldA =
        "<QvxFieldHeader>\r\n<FieldName>A</FieldName>\r\n<Type>QVX_QV_DUAL</Type>\r\n"
        "<Extent>QVX_QV_SPECIAL</Extent>\r\n<NullRepresentation>QVX_NULL_NEVER</NullRepresentation>\r\n"
        "<LittleEndian>false</LittleEndian>\r\n<CodePage>65001</CodePage>\r\n<ByteWidth>0</ByteWidth>\r\n"
        "<FixPointDecimals>0</FixPointDecimals>\r\n<FieldFormat>\r\n<Type>UNKNOWN</Type>\r\n<nDec>0</nDec>\r\n"
        "<UseThou>0</UseThou>\r\n<Fmt></Fmt>\r\n<Dec></Dec>\r\n<Thou></Thou>\r\n</FieldFormat>\r\n"
        "<BigEndian>false</BigEndian>\r\n</QvxFieldHeader>\r\n";   // duals are little-endian, as Qlik writes them
    EXPECT_NE(header.find(fieldA), std::string::npos) << header;
    EXPECT_NE(header.find("<UsesSeparatorByte>true</UsesSeparatorByte>\r\n<BlockSize>0</BlockSize>\r\n<Fields>\r\n"),
              std::string::npos);
    std::filesystem::remove(f.FileName);
}

// Changing the field count rebuilds every field with its defaults: text type, counted extent, code
// page 65001 and byte width 2. This happens even after a name and dual type were set.
TEST(QvxHeader, SettingTheFieldCountResetsEveryField)
{
    QvxFile f;
    f.SetNumberOfFields(2);
    f.Fields[0].FieldName = "A";
    f.SetDualType(true);
    f.SetNumberOfFields(3);
    ASSERT_EQ(f.NumberOfFields(), 3);
    for (const QvxField &fld : f.Fields) {
        EXPECT_EQ(fld.FieldName, "");
        EXPECT_EQ(fld.FieldType, QvFieldType::qvQVX_TEXT);
        EXPECT_EQ(fld.Extent, QvFieldExtent::qvQVX_COUNTED);
        EXPECT_EQ(fld.CodePage, 65001);
        EXPECT_EQ(fld.ByteWidth, 2);
    }
}

// The locale is pinned so that number and time formatting in the header text does not depend on
// the machine running the test.
TEST_F(PinnedLocale, HeaderTextRoundTripsItsValues)
{
    QvxFile w;
    w.TableName = "Sales & <Costs>";
    // The time is stored as a day count and written as a timestamp text; its half day becomes
    // 12:00:00 in the header.
    w.CreateUtcTime = 43831.5;
    w.UsesSeparatorByte = false;
    w.BlockSize = 7;
    w.SetNumberOfFields(1);
    w.Fields[0].FieldName = "Len";
    w.Fields[0].FieldType = QvFieldType::qvQVX_SIGNED_INTEGER;
    w.Fields[0].Extent = QvFieldExtent::qvQVX_FIX;
    w.Fields[0].ByteWidth = 8;
    w.Fields[0].FixPointDecimals = -2;
    w.Fields[0].FType = QvFieldAttrType::qvFAT_INTERVAL;
    w.Fields[0].Fmt = "h:mm";
    const std::string text = w.GetXmlHeader();
    EXPECT_NE(text.find("<CreateUtcTime>2020-01-01 12:00:00</CreateUtcTime>"), std::string::npos);
    // The characters &, < and > in names are escaped when written and decoded when read back.
    EXPECT_NE(text.find("<TableName>Sales &amp; &lt;Costs&gt;</TableName>"), std::string::npos);

    QvxFile r;
    r.SetXmlHeader(text);
    EXPECT_EQ(r.TableName, "Sales & <Costs>");
    EXPECT_EQ(r.CreateUtcTime, 43831.5);
    EXPECT_FALSE(r.UsesSeparatorByte);
    EXPECT_EQ(r.BlockSize, 7);
    ASSERT_EQ(r.NumberOfFields(), 1);
    EXPECT_EQ(r.Fields[0].FieldType, QvFieldType::qvQVX_SIGNED_INTEGER);
    // FTypeName keeps the type text exactly as it appeared in the header.
    EXPECT_EQ(r.Fields[0].FTypeName, "QVX_SIGNED_INTEGER");
    EXPECT_EQ(r.Fields[0].ByteWidth, 8);
    EXPECT_EQ(r.Fields[0].FixPointDecimals, -2);
    EXPECT_EQ(r.Fields[0].FType, QvFieldAttrType::qvFAT_INTERVAL);
    EXPECT_EQ(r.Fields[0].Fmt, "h:mm");
    // Writing again after parsing reproduces the first text byte for byte.
    EXPECT_EQ(r.GetXmlHeader(), text);
}

// Each missing or unparsable element falls back to its own default and does not affect the other
// fields.
TEST(QvxHeader, MissingOrBadElementsTakeTheirDefaultsOneByOne)
{
    QvxFile f;
    // No CodePage/FixPointDecimals on the first field (other writers omit them),
    // a bad CreateUtcTime and a Type in small letters.
    f.SetXmlHeader("<QvxTableHeader><CreateUtcTime>yesterday</CreateUtcTime><TableName>X</TableName>"
                   "<UsesSeparatorByte>1</UsesSeparatorByte><Fields>"
                   "<QvxFieldHeader><FieldName>a</FieldName><Type>QVX_IEEE_REAL</Type><Extent>QVX_FIX</Extent>"
                   "<ByteWidth>8</ByteWidth></QvxFieldHeader>"
                   "<qvxfieldheader><FieldFormat><Type>DATE</Type></FieldFormat><FieldName>b</FieldName>"
                   "<Type>qvx_text</Type><Extent>QVX_ZERO_TERMINATED</Extent><CodePage>1200</CodePage>"
                   "<FixPointDecimals>x</FixPointDecimals></qvxfieldheader></Fields></QvxTableHeader>");
    // An unparsable CreateUtcTime becomes 0.
    EXPECT_EQ(f.CreateUtcTime, 0);
    EXPECT_EQ(f.TableName, "X");
    // "1" is accepted as true.
    EXPECT_TRUE(f.UsesSeparatorByte);
    // The field element in small letters is still counted as a field, so only the field Type value
    // is case-sensitive.
    ASSERT_EQ(f.NumberOfFields(), 2);
    EXPECT_EQ(f.Fields[0].FieldType, QvFieldType::qvQVX_IEEE_REAL);
    EXPECT_EQ(f.Fields[0].ByteWidth, 8);
    EXPECT_EQ(f.Fields[0].CodePage, 65001);
    EXPECT_EQ(f.Fields[0].FixPointDecimals, 0);
    EXPECT_EQ(f.Fields[1].FieldName, "b");
    // The unrecognised Type leaves the text default in place, while the raw text is still kept in
    // FTypeName.
    EXPECT_EQ(f.Fields[1].FieldType, QvFieldType::qvQVX_TEXT);   // small letters are not recognised
    EXPECT_EQ(f.Fields[1].FTypeName, "qvx_text");
    EXPECT_EQ(f.Fields[1].Extent, QvFieldExtent::qvQVX_ZERO_TERMINATED);
    EXPECT_EQ(f.Fields[1].CodePage, 1200);
    // The FieldFormat element comes before the field's own Type, yet each Type is assigned to its
    // own member.
    EXPECT_EQ(f.Fields[1].FType, QvFieldAttrType::qvFAT_DATE);   // the format's Type, not the field's
}

// Qlik writes its headers with an XML writer: names come escaped. A header
// of a writer that did not escape keeps its stray '&'.
TEST(QvxHeader, EntitiesInNamesAreDecoded)
{
    // Named, decimal and hex entities are decoded, and numeric ones come out as UTF-8; a bare '&'
    // with no entity after it is kept as is.
    QvxFile f;
    f.SetXmlHeader("<QvxTableHeader><TableName>R&amp;D &lt;2020&gt; &#233;t&#xE9; A&B</TableName><Fields>"
                   "<QvxFieldHeader><FieldName>Price &amp; Tax</FieldName><FieldFormat><Type>REAL</Type>"
                   "<Fmt>#&apos;##0</Fmt><Thou>&quot;</Thou></FieldFormat></QvxFieldHeader></Fields></QvxTableHeader>");
    EXPECT_EQ(f.TableName, "R&D <2020> \xC3\xA9t\xC3\xA9 A&B");
    ASSERT_EQ(f.NumberOfFields(), 1);
    EXPECT_EQ(f.Fields[0].FieldName, "Price & Tax");
    EXPECT_EQ(f.Fields[0].Fmt, "#'##0");
    EXPECT_EQ(f.Fields[0].Thou, "\"");
    // Writing escapes the decoded '&' again.
    EXPECT_NE(f.GetXmlHeader().find("<FieldName>Price &amp; Tax</FieldName>"), std::string::npos);
}

// Each parse starts from an empty state. Fields, UsesSeparatorByte and MajorVersion take nothing
// from the previous header, and a header with no field list leaves no fields and no table name.
TEST(QvxHeader, ASecondParseNeverKeepsTheFirstOnesLayout)
{
    QvxFile f;
    f.SetXmlHeader(headerXml({Spec{"a"}, Spec{"b"}, Spec{"c"}}, true));
    ASSERT_EQ(f.NumberOfFields(), 3);
    f.SetXmlHeader("<QvxTableHeader><TableName>Y</TableName><Fields><QvxFieldHeader>"
                   "<FieldName>only</FieldName></QvxFieldHeader></Fields></QvxTableHeader>");
    ASSERT_EQ(f.NumberOfFields(), 1);
    EXPECT_EQ(f.Fields[0].FieldName, "only");
    EXPECT_FALSE(f.UsesSeparatorByte);
    EXPECT_EQ(f.MajorVersion, "");
    f.SetXmlHeader("<QvxTableHeader>");
    EXPECT_EQ(f.NumberOfFields(), 0);
    EXPECT_EQ(f.TableName, "");
}

TEST(QvxHeader, ReadingASecondFileReplacesTheFirstFilesFields)
{
    Spec a{"a"}, b{"b"};
    a.type = b.type = "QVX_SIGNED_INTEGER";
    a.extent = b.extent = "QVX_FIX";
    a.byteWidth = b.byteWidth = 1;
    // Each file is a header, a NUL terminator and then two one-byte values.
    const std::string first = writeFile("first.qvx", headerXml({a, b}, false) + '\0' + "\x01\x02");
    const std::string broken =
        writeFile("broken.qvx", std::string("<QvxTableHeader><TableName>Z</TableName>") + '\0' + "\x01\x02");
    QvxFile f;
    f.FileName = first;
    f.ReadHeader();
    EXPECT_EQ(f.NumberOfFields(), 2);
    f.FileName = broken;
    // A read that fails clears the layout of the previous file, so a later ReadRecord finds no
    // fields and returns false.
    EXPECT_THAT(errorOf([&] { f.ReadHeader(); }), ::testing::HasSubstr("declares no fields"));
    EXPECT_EQ(f.NumberOfFields(), 0);
    RecordValues rec;
    EXPECT_FALSE(f.ReadRecord(rec));
}

TEST(QvxHeader, ReadHeaderFailures)
{
    QvxFile f;
    f.FileName = tempPath("does-not-exist.qvx");
    // Messages are compared exactly: a missing path, then an empty file, then a path that exists
    // but is not a regular file.
    EXPECT_EQ(errorOf([&] { f.ReadHeader(); }), "Cannot open file \"" + f.FileName + "\": it does not exist");
    f.FileName = writeFile("empty.qvx", "");
    EXPECT_EQ(errorOf([&] { f.ReadHeader(); }), "Cannot open file \"" + f.FileName + "\": the file is empty");
    // a folder, a FIFO or a device is no file to read
    const std::string fifo = tempPath("fifo.qvx");
    ::unlink(fifo.c_str());
    // The FIFO is unlinked before it is created so that one left behind by an earlier run does not
    // make mkfifo fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A directory, a FIFO and a device all produce the same "not a file" message.
    for (const std::string &p : {std::filesystem::temp_directory_path().string(), fifo, std::string("/dev/null")}) {
        f.FileName = p;
        EXPECT_EQ(errorOf([&] { f.ReadHeader(); }), "Cannot open file \"" + p + "\": it is not a file");
    }
    ::unlink(fifo.c_str());
    f.FileName = writeFile("binary.qvx", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    // Only the exception type is checked here; the message is not fixed.
    EXPECT_THROW(f.ReadHeader(), std::runtime_error);
    // A file cut inside its field list: no partial layout is taken for the table.
    const std::string whole = headerXml({Spec{"a"}, Spec{"b"}, Spec{"c"}}, true);
    // The file is cut just before the third field's name, with no terminator, so the parse has to
    // notice the unclosed list.
    f.FileName = writeFile("cut.qvx", whole.substr(0, whole.find("<FieldName>c")));
    EXPECT_THAT(errorOf([&] { f.ReadHeader(); }), ::testing::HasSubstr("cut short"));
    // The two complete fields before the cut are not kept.
    EXPECT_EQ(f.NumberOfFields(), 0);
}

// Past 64 MB without the header's end: a header of too many fields says so,
// other bytes are no QVX file.
TEST(QvxHeader, AHeaderLargerThanTheReaderTakesIsToldFromNoHeader)
{
    // One field element is repeated, with no closing tag, until the text passes 65 MB, beyond the
    // 64 MB the reader takes.
    std::vector<Spec> many(1, Spec{"F"});
    const std::string field = fieldXml(many[0]);
    std::string big = headerXml(many, true);
    big.resize(big.find("</Fields>"));
    // Reserving space up front lets the append loop run without reallocating.
    big.reserve((size_t(65) << 20) + field.size());
    while (big.size() < (size_t(65) << 20))
        big += field;
    // Junk of the same size without any header markup must produce the different "not a QVX file"
    // message.
    const std::string junk(big.size(), 'x');
    QvxFile f;
    f.FileName = writeFile("wide.qvx", big);
    EXPECT_EQ(errorOf([&] { f.ReadHeader(); }),
              "Cannot open \"" + f.FileName +
                  "\": its header is larger than 64 MB, the most the editor reads (too many fields)");
    f.FileName = writeFile("junk.qvx", junk);
    EXPECT_EQ(errorOf([&] { f.ReadHeader(); }), "\"" + f.FileName + "\" is not a QVX file: no end of its header");
    EXPECT_EQ(f.NumberOfFields(), 0);
}

// When there is no NUL terminator, the whole file is taken as the header text.
TEST(QvxHeader, AFileWithoutTerminatorIsAllHeaderAndHasNoRecords)
{
    const std::string path = writeFile("noterm.qvx", headerXml({Spec{"x"}}, true));
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    EXPECT_EQ(f.NumberOfFields(), 1);
    EXPECT_EQ(f.FileXmlHeader, headerXml({Spec{"x"}}, true));
    RecordValues rec;
    EXPECT_FALSE(f.ReadRecord(rec));
    // The record number stays at 1 because no record was read.
    EXPECT_EQ(f.CurrentRecordNo(), 1);
}

}   // namespace
