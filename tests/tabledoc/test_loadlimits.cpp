// Files whose headers claim more than they hold: a load costs time and
// memory in proportion to the file, or the file is refused with its name.
#include "support.h"

using namespace doctest;

namespace {

// A QVD header over `fields` fields of one text symbol "x" each (and one
// field without symbols), rows of 0 bytes: a few kilobytes.
std::string widthZeroQvd(int fields, int64_t rows)
{
    std::string fx, symbols;
    for (int i = 0; i < fields; ++i) {
        const bool none = i == fields - 1;
        fx += "<QvdFieldHeader><FieldName>F" + std::to_string(i) +
              "</FieldName><BitOffset>0</BitOffset><BitWidth>0</BitWidth><Bias>0</Bias>"
              "<NumberFormat><Type>UNKNOWN</Type><nDec>0</nDec><UseThou>0</UseThou><Fmt></Fmt><Dec></Dec>"
              "<Thou></Thou></NumberFormat><NoOfSymbols>" +
              std::string(none ? "0" : "1") + "</NoOfSymbols><Offset>" + std::to_string(symbols.size()) +
              "</Offset><Length>" + std::string(none ? "0" : "3") +
              "</Length><Comment></Comment><Tags></Tags>"
              "</QvdFieldHeader>";
        if (!none)
            symbols += std::string("\x04x\x00", 3);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><QvdTableHeader><QvBuildNo>1"
           "</QvBuildNo><TableName>T</TableName><Fields>" +
           fx + "</Fields><Compression></Compression><RecordByteSize>0</RecordByteSize><NoOfRecords>" +
           std::to_string(rows) + "</NoOfRecords><Offset>" + std::to_string(symbols.size()) +
           "</Offset><Length>0</Length></QvdTableHeader>" + std::string(1, '\0') + symbols;
}

// Two billion rows of no bytes: counting takes a step per run of rows, not
// per row and field (it took 30 s with 16 fields, 100 s with 64), and the
// rows cost no memory of their own.
TEST(LoadLimits, RowsOfNoBytesCostNothing)
{
    TempDir dir;
    const int64_t rows = 2147483647;
    const std::string path = dir / "wide.qvd";
    orvotest::writeBytes(path, widthZeroQvd(16, rows));
    ASSERT_LT(fs::file_size(path), 8000u);
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    const RowStore &d = doc.Rows();
    ASSERT_EQ(d.RowCount(), rows);
    ASSERT_EQ(d.FieldsCount(), 16);
    EXPECT_LE(d.Map().BlockCount(), 2u);
    for (int32_t c = 0; c < 15; ++c) {
        EXPECT_EQ(d.Field(c).Values.UseCount(0), rows) << c;
        EXPECT_EQ(d.Field(c).NumberOfNulls, 0) << c;
    }
    EXPECT_EQ(d.Field(15).NumberOfNulls, rows);
    EXPECT_EQ(d.CellText(0, 0), "x");
    EXPECT_EQ(d.CellText(rows - 1, 14), "x");
    EXPECT_EQ(d.CellIndex(rows - 1, 15), -1);
    // an edit far down cuts a short piece out of the run
    doc.Rows().SetCellValue(rows - 2, 0, "y");
    EXPECT_EQ(d.CellText(rows - 2, 0), "y");
    EXPECT_EQ(d.CellText(rows - 1, 0), "x");
    EXPECT_EQ(d.Field(0).Values.UseCount(0), rows - 1);
}

}   // namespace

namespace {

// A QVX header of `fields` text fields of no bytes, then the records' bytes.
std::string noByteQvx(int fields, const std::string &records)
{
    std::string fx;
    for (int i = 0; i < fields; ++i)
        fx += "<QvxFieldHeader><FieldName>F" + std::to_string(i) +
              "</FieldName><Type>QVX_TEXT</Type><Extent>QVX_FIX</Extent><ByteWidth>0</ByteWidth></QvxFieldHeader>";
    return "<QvxTableHeader><TableName>T</TableName><UsesSeparatorByte>true</UsesSeparatorByte><Fields>" + fx +
           "</Fields></QvxTableHeader>" + std::string(1, '\0') + records;
}

// 2,000 fields whose values take no bytes over 100,000 one-byte records:
// 0.7 MB that took 0.9 GB and 10 s (a 4-byte index per cell). Such a field
// holds one value for every row, read and kept once.
TEST(LoadLimits, ValuesOfNoBytesCostNothing)
{
    TempDir dir;
    const std::string path = dir / "wide.qvx";
    orvotest::writeBytes(path, noByteQvx(2000, std::string(100000, '\x1E')));
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    RowStore &d = doc.Rows();
    ASSERT_EQ(d.RowCount(), 100000);
    ASSERT_EQ(d.FieldsCount(), 2000);
    EXPECT_EQ(d.PoolArrays(), 0u);
    for (int32_t c : {0, 999, 1999}) {
        ASSERT_EQ(d.Field(c).Values.Count(), 1);
        EXPECT_EQ(d.Field(c).Values.UseCount(0), 100000);
        EXPECT_EQ(d.Field(c).NumberOfNulls, 0);
        EXPECT_EQ(d.CellIndex(99999, c), 0);   // an empty text, not a null
    }
    // an edit gives that one field an index per row, and nothing else changes
    d.SetCellValue(5, 7, "x");
    EXPECT_EQ(d.PoolArrays(), 1u);
    EXPECT_EQ(d.CellText(5, 7), "x");
    EXPECT_EQ(d.CellIndex(4, 7), 0);
    EXPECT_EQ(d.CellIndex(5, 8), 0);
    d.CountValues();
    EXPECT_EQ(d.Field(7).Values.UseCount(0), 99999);
    EXPECT_EQ(d.Field(8).Values.UseCount(0), 100000);
}

// 100 fields of 50 texts of 10 bytes over 20,000 records (a 20 MB file, 2
// million cells of a byte each): the records read ahead of the table took
// up to 30 MB a batch whatever the table's size.
TEST(LoadLimits, RecordsReadAheadCostLittleBesideTheTable)
{
    constexpr int Fields = 100, Records = 20000;
    TempDir dir;
    std::string fx;
    for (int i = 0; i < Fields; ++i)
        fx += "<QvxFieldHeader><FieldName>F" + std::to_string(i) +
              "</FieldName><Type>QVX_TEXT</Type><Extent>QVX_FIX</Extent><ByteWidth>10</ByteWidth></QvxFieldHeader>";
    std::string file = "<QvxTableHeader><TableName>T</TableName><UsesSeparatorByte>true</UsesSeparatorByte><Fields>" +
                       fx + "</Fields></QvxTableHeader>" + std::string(1, '\0');
    file.reserve(file.size() + size_t(Records) * (Fields * 10 + 1) + 1);
    for (int r = 0; r < Records; ++r) {
        file += '\x1E';
        for (int i = 0; i < Fields; ++i)
            file += "value " + std::to_string(1000 + (r * 7 + i) % 50);
    }
    file += '\x1C';
    const std::string path = dir / "wide.qvx";
    orvotest::writeBytes(path, file);
    file = std::string();
    // the peak from here on: writing 5 to clear_refs resets it
    if (!std::ofstream("/proc/self/clear_refs").write("5", 1) || statusKiB("VmHWM") == 0)
        GTEST_SKIP() << "no memory figure here";
    const long before = statusKiB("VmRSS");
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    const double bytesPerCell = double(statusKiB("VmHWM") - before) * 1024.0 / (double(Fields) * Records);
    const RowStore &d = doc.Rows();
    ASSERT_EQ(d.RowCount(), Records);
    EXPECT_EQ(d.CellText(Records - 1, Fields - 1),
              "value " + std::to_string(1000 + ((Records - 1) * 7 + Fields - 1) % 50));
    EXPECT_EQ(d.Field(3).Values.Count(), 50);
    EXPECT_LE(bytesPerCell, 8.0);
}

// Fields of no bytes beside fields that vary: every record is read whole and
// the fields of no bytes keep the first record's value.
TEST(LoadLimits, FieldsOfNoBytesBesideFieldsThatVary)
{
    TempDir dir;
    std::string fx;
    const char *fields[][4] = {
        // type, extent, null representation, width
        {"QVX_TEXT", "QVX_FIX", "QVX_NULL_NEVER", "0"},
        {"QVX_TEXT", "QVX_FIX", "QVX_NULL_NEVER", "1"},
        {"QVX_PACKED_BCD", "QVX_FIX", "QVX_NULL_NEVER", "0"},
        {"QVX_TEXT", "QVX_FIX", "QVX_NULL_FLAG_SUPPRESS_DATA", "0"},   // its flag byte varies
        {"QVX_BLOB", "QVX_FIX", "QVX_NULL_NEVER", "0"},
    };
    int i = 0;
    for (const auto &f : fields)
        fx += "<QvxFieldHeader><FieldName>F" + std::to_string(i++) + "</FieldName><Type>" + f[0] + "</Type><Extent>" +
              f[1] + "</Extent><NullRepresentation>" + f[2] + "</NullRepresentation><ByteWidth>" + f[3] +
              "</ByteWidth></QvxFieldHeader>";
    const std::string path = dir / "mixed.qvx";
    orvotest::writeBytes(path, "<QvxTableHeader><TableName>T</TableName><UsesSeparatorByte>true</UsesSeparatorByte>"
                               "<Fields>" +
                                   fx + "</Fields></QvxTableHeader>" + std::string(1, '\0') +
                                   std::string("\x1E"
                                               "a"
                                               "\x00"
                                               "\x1E"
                                               "b"
                                               "\x01"
                                               "\x1E"
                                               "a"
                                               "\x00"
                                               "\x1C",
                                               10));
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    const RowStore &d = doc.Rows();
    ASSERT_EQ(d.RowCount(), 3);
    const std::vector<std::vector<std::string>> shown = {
        {"", "a", "0", "", ""}, {"", "b", "0", "", ""}, {"", "a", "0", "", ""}};
    for (int64_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 5; ++c)
            EXPECT_EQ(d.CellText(r, c), shown[size_t(r)][size_t(c)]) << r << "," << c;
    EXPECT_EQ(d.CellIndex(1, 3), -1);   // the flag of row 2 says null
    EXPECT_EQ(d.CellIndex(2, 3), 0);
    EXPECT_EQ(d.CellIndex(2, 0), 0);
    EXPECT_EQ(d.Field(3).NumberOfNulls, 1);
    EXPECT_EQ(d.Field(1).Values.Count(), 2);
}

}   // namespace
