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
              "</Offset><Length>" + std::string(none ? "0" : "3") + "</Length><Comment></Comment><Tags></Tags>"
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
    QvDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    const DatArray &d = doc.DD();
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
    doc.DD().SetCellValue(rows - 2, 0, "y");
    EXPECT_EQ(d.CellText(rows - 2, 0), "y");
    EXPECT_EQ(d.CellText(rows - 1, 0), "x");
    EXPECT_EQ(d.Field(0).Values.UseCount(0), rows - 1);
}

} // namespace
