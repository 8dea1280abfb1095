// A QVD save writes from the table's own symbols: an unedited table's row
// index goes out as it was read, anything else is packed again, in blocks
// side by side, to the same bytes one thread writes.
#include "support.h"

#include "qlikfiles/qvdgen.h"
#include "tableexport/tableexport.h"

using namespace exporttest;

namespace {

// The packed rows of a QVD file as they stand in it.
std::string rowBytes(const std::string &path)
{
    QvdFile q;
    q.SetFileName(path);
    q.ReadHeader();
    const QvdPackedRows rows = q.ReadRecords(q.FileNoOfRecords());
    return std::string(reinterpret_cast<const char *>(rows.Data()), rows.Size());
}

// A file with nulls whose null cells of the first field are stored as 1
// rather than 0 (with Bias -2 both read as null), as other writers may leave
// them: a copied row index keeps the 1, a packed one writes 0.
std::string oddNullsFile(const TempDir &dir)
{
    const std::string path = dir / "oddnulls.qvd";
    QvdGenSpec spec;
    spec.Rows = 1000;
    spec.Fields = 2;
    spec.Distinct = {3, 50};   // 3 + 6 bits: two bytes a row
    spec.Types = {4, 1};
    spec.NullFraction = 0.3;
    QvdFile g;
    g.SetFileName(path);
    g.WriteFile(spec.Rows, QvdGenerate(g, spec));
    EXPECT_EQ(g.RecordByteSize(), 2);
    EXPECT_EQ(g.Fields[0].BitOffset, 0);
    EXPECT_EQ(g.Fields[0].Bias, -2);
    std::string bytes = readFile(path);
    const size_t rows = bytes.size() - size_t(spec.Rows) * 2;
    int odd = 0;
    for (int64_t r = 0; r < spec.Rows; ++r)
        if (QvdGenIndex(spec, r, 0) < 0) {
            bytes[rows + size_t(r) * 2] = char(uint8_t(bytes[rows + size_t(r) * 2]) | 1);
            ++odd;
        }
    EXPECT_GT(odd, 100);
    writeFile(path, bytes);
    return path;
}

TEST(QvdSave, AnUnchangedTableKeepsItsRowIndexAsRead)
{
    TempDir dir;
    const std::string in = oddNullsFile(dir);
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(in));
    const Rows before = cells(doc);
    const std::string out = dir / "same.qvd";
    SaveToFile(doc, out);
    EXPECT_TRUE(rowBytes(out) == rowBytes(in));   // the nulls stored as 1 too

    // columns in another order, an edited cell, a deleted row, a hidden
    // column: packed again from the cells
    struct Change {
        const char *what;
        void (*apply)(RowStore &);
    };
    const Change changes[] = {
        {"moved column", [](RowStore &d) { d.MoveColumn(1, 0); }},
        {"edited cell", [](RowStore &d) { d.SetCellValue(5, 1, d.GetCellValue(6, 1)); }},
        {"deleted row", [](RowStore &d) { d.DeleteRows(0, 1); }},
        {"hidden column", [](RowStore &d) { ASSERT_TRUE(d.DeleteCols(1, 1)); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        TableDocument d;
        ASSERT_TRUE(d.LoadData(in));
        c.apply(d.Rows());
        const Rows want = cells(d);
        const std::string path = dir / "changed.qvd";
        SaveToFile(d, path);
        EXPECT_FALSE(rowBytes(path) == rowBytes(in));
        TableDocument back;
        ASSERT_TRUE(back.LoadData(path));
        EXPECT_EQ(cells(back), want);
    }
    EXPECT_EQ(cells(doc), before);
}

// Writes a generated table with or without blocks packed side by side.
std::string written(const TempDir &dir, const QvdGenSpec &spec, bool parallel, const char *name, int32_t bias = 0)
{
    const std::string path = dir / name;
    QvdFile q;
    q.CreateUtcTime = 40000;
    q.SetFileName(path);
    const QvdRowSource rows = QvdGenerate(q, spec);
    for (QvdField &f : q.Fields)
        f.Bias = bias;   // nulls in a field without Bias -2: written again with it
    q.ParallelRows = parallel;
    q.WriteFile(spec.Rows, rows);
    return path;
}

TEST(QvdSave, BlocksPackedSideBySideGiveTheSameFile)
{
    TempDir dir;
    QvdGenSpec spec;
    spec.Rows = 700001;   // many blocks, the last one short
    spec.Fields = 5;
    spec.Distinct = {2, 1000, 70000, 1, 300};
    spec.Types = {1, 4, 2, 5, 6};
    for (const double nulls : {0.0, 0.05}) {
        spec.NullFraction = nulls;
        // the same header but for the file's name, then the same bytes
        std::string one = readFile(written(dir, spec, false, "one.qvd"));
        std::string many = readFile(written(dir, spec, true, "two.qvd"));
        const size_t name = one.find("one.qvd");
        ASSERT_NE(name, std::string::npos);
        one.replace(name, 3, "two");
        EXPECT_TRUE(one == many) << "nulls " << nulls;
        EXPECT_EQ(one.find("<Bias>-2</Bias>") != std::string::npos, nulls > 0);
    }
}

// Faults in the rows name the first row that has one, whichever block meets it first.
TEST(QvdSave, AFaultNamesItsFirstRow)
{
    TempDir dir;
    const std::string path = dir / "bad.qvd";
    struct Case {
        const char *what;
        bool scanForNulls;
        int32_t bad;   // what the two bad rows hold
        const char *message;
    };
    const Case cases[] = {
        {"index out of range", true, 7, "Cannot write row 70001, field \"F1\": symbol index 7 is out of range"},
        {"null refused", false, -1, "Cannot write row 70001, field \"F1\": a null in a field whose Bias is not -2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QvdFile q;
        q.SetFileName(path);
        q.SetNumberOfFields(1);
        q.Fields[0].FieldName = "F1";
        q.Fields[0].Values.AddStringToArray("a");
        q.ParallelRows = true;
        const int32_t bad = c.bad;
        try {
            q.WriteFile(
                400000,
                [bad](int64_t first, int64_t count, int32_t *out) {
                    for (int64_t r = first; r < first + count; ++r)
                        *out++ = r == 70000 || r == 350000 ? bad : 0;
                },
                {}, c.scanForNulls);
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(fs::exists(path));
    }
}

}   // namespace
