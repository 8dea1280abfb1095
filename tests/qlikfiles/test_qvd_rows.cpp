// Packed rows: the decoding rule, the packer, generated tables written and
// read back, and the safety of saving.
#include "test_qvd_support.h"

#include "qlikfiles/qvdgen.h"

#include <random>

using namespace qvdtest;

namespace {

// Each case copies its row into a heap buffer and decodes one field with a layout from
// Make(offset, width, bias, symbols). Bits are read from the lowest bit of each byte upward. In
// "crosses a byte", offset 6 takes bits 6 and 7 of 0xC0 (1, 1) and bit 0 of 0x01 (1), giving 7.
// Bias -2 subtracts 2 from the raw value, so 0 and 1 come out null (-1) and 2 becomes symbol 0.
// Any result at or above the symbol count is -1.
TEST(QvdDecode, Rule)
{
    // Each case holds the row bytes, the field's bit offset, width and bias, the symbol count, and
    // the index expected back (-1 is null).
    struct Case {
        const char *what;
        std::vector<uint8_t> row;
        int offset, width, bias, symbols;
        int32_t want;
    } cases[] = {
        {"width 0 with a symbol", {}, 0, 0, 0, 1, 0},
        {"width 0 without symbols", {}, 0, 0, -2, 0, -1},
        {"plain", {0x02}, 0, 8, 0, 3, 2},
        {"bias -2: 0 is null", {0x00}, 0, 3, -2, 5, -1},
        {"bias -2: 1 is null", {0x01}, 0, 3, -2, 5, -1},
        {"bias -2: 2 is symbol 0", {0x02}, 0, 3, -2, 5, 0},
        {"at the symbol count", {0x05}, 0, 3, 0, 5, -1},
        {"crosses a byte", {0xC0, 0x01}, 6, 3, 0, 8, 7},
        {"all ones with bias -2 stays positive", {0xFF, 0xFF, 0xFF, 0xFF}, 0, 32, -2, INT32_MAX, -1},
        {"a 33-bit field", {0x80, 0x01, 0x00, 0x00, 0x00}, 7, 33, 0, INT32_MAX, 3},
        {"a 33-bit value past the symbols", {0x80, 0x01, 0x00, 0x00, 0x80}, 7, 33, 0, INT32_MAX, -1},
        {"bytes past the buffer count as 0", {0x00, 0x08}, 11, 20, 0, 10, 1},
    };
    // In the 33-bit cases, offset 7 picks bit 7 of 0x80 and bit 0 of 0x01, giving 3. The trailing
    // 0x80 sets field bit 32, so the value passes INT32_MAX and decodes as -1. In the 32-bit case,
    // all ones minus 2 must stay a wide positive number; if it wrapped to a negative int32 it
    // would not come out as -1.
    for (const auto &c : cases) {
        // an exact-size heap buffer: the sanitizer sees any read past it
        std::unique_ptr<uint8_t[]> buf(new uint8_t[c.row.size() + (c.row.empty() ? 1 : 0)]);
        std::copy(c.row.begin(), c.row.end(), buf.get());
        // The last case, "bytes past the buffer", starts at bit 11, which is bit 3 of 0x08, so the
        // field's low bit is 1. The 19 bits beyond the two bytes read as 0, giving 1, which is
        // under 10 symbols.
        const QvdRowLayout l = QvdRowLayout::Make(c.offset, c.width, c.bias, c.symbols);
        EXPECT_EQ(QvdDecodeIndex(buf.get(), c.row.size(), l), c.want) << c.what;
    }
    // a row number past the buffer decodes as zeros, never reads
    const uint8_t one[1] = {0x03};
    const QvdRowLayout l = QvdRowLayout::Make(0, 8, 0, 10);
    // The row overload takes the buffer, its size, the record byte size and a row number. Row 0
    // reads byte 0x03 as 3. Rows 5 and -1 lie outside the single byte, so both come out as the
    // zero value.
    EXPECT_EQ(QvdDecodeIndex(one, 1, 1, 0, l), 3);
    EXPECT_EQ(QvdDecodeIndex(one, 1, 1, 5, l), 0);
    EXPECT_EQ(QvdDecodeIndex(one, 1, 1, -1, l), 0);
}

// The run decoder of counts and row reads gives, row for row, what the
// single-cell rule gives: at the end of the buffer, past it, with rows of 0
// bytes, and for every bit position and width.
TEST(QvdDecode, RunsDecodeAsSingleCells)
{
    // A fixed seed keeps every round reproducible, and a failure message names the round and row
    // to replay.
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        // Record sizes run from 0 to 8 bytes, so rows of zero bytes also appear, one round in
        // nine.
        const int64_t rbs = round % 9;
        const int64_t rows = 1 + rng() % 40;
        const size_t size = size_t(std::max<int64_t>(0, rows * rbs - int64_t(rng() % 12)));   // the last rows cut short
        std::unique_ptr<uint8_t[]> buf(new uint8_t[size ? size : 1]);
        for (size_t i = 0; i < size; ++i)
            buf[i] = uint8_t(rng());
        // Widths reach 57 bits and offsets fall anywhere inside the record's bits. The field can
        // therefore run past the record, and values wider than 32 bits occur.
        const int width = int(rng() % 58);
        const int64_t offset = rbs ? int64_t(rng() % uint64_t(rbs * 8)) : 0;
        const QvdRowLayout l =
            QvdRowLayout::Make(offset, width, rng() % 2 ? -2 : 0, int32_t(rng() % 3 ? rng() % 5000 : INT32_MAX));
        // Both first and count go up to rows + 2. The requested run can then start or end past the
        // declared rows and past the buffer.
        const int64_t first = int64_t(rng() % uint64_t(rows + 3)), count = int64_t(rng() % uint64_t(rows + 3));
        // The sentinel -5 is never a decoded value, so any slot the callback skips shows up as a
        // mismatch below.
        std::vector<int32_t> got(size_t(count), -5);
        int64_t calls = 0;
        // The callback's first argument is the position within the run, not the absolute row. That
        // is why got[i] is compared with row first + i.
        QvdForEachIndex(buf.get(), size, rbs, first, count, l, [&](int64_t i, int32_t v) {
            got[size_t(i)] = v;
            ++calls;
        });
        // The callback must fire exactly once per requested row. Extra calls, as well as missing
        // ones, would change this count.
        ASSERT_EQ(calls, count);
        for (int64_t i = 0; i < count; ++i)
            ASSERT_EQ(got[size_t(i)], QvdDecodeIndex(buf.get(), size, rbs, first + i, l))
                << "round " << round << " row " << first + i;
    }
}

TEST(QvdPacker, PacksWhatTheDecoderReads)
{
    // These width lists cover fields that cross bytes and 32-bit words, exactly 32-bit fields, a
    // 33-bit field and zero-width fields. The last list, {0, 0}, gives a record of zero bytes.
    const std::vector<std::vector<int32_t>> layouts = {
        {7, 20, 13},  {7, 33},         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {32, 32, 32}, {0, 5, 0, 0, 3}, {31, 1, 30, 2, 29, 3, 28, 4},
        {8},          {0, 0},
    };
    std::mt19937_64 rng(7);
    for (const auto &widths : layouts) {
        const QvdRowPacker packer(widths.data(), widths.size());
        const size_t rbs = packer.RecordByteSize();
        std::vector<QvdRowLayout> layout;
        // The expected layout places the fields one after another from bit 0. The packer's record
        // size must then be the total width rounded up to whole bytes, for example 7 + 20 + 13 =
        // 40 bits, which is 5 bytes.
        int64_t off = 0;
        for (int32_t w : widths) {
            layout.push_back(QvdRowLayout::Make(off, w, 0, INT32_MAX));
            off += w;
        }
        EXPECT_EQ(rbs, size_t((off + 7) / 8));
        const int rows = 200;
        std::vector<uint8_t> data(rows * rbs);
        std::vector<std::vector<uint32_t>> values(rows, std::vector<uint32_t>(widths.size()));
        for (int r = 0; r < rows; ++r) {
            for (size_t j = 0; j < widths.size(); ++j) {
                // Values are capped at 30 bits, so they fit int32 and stay below the INT32_MAX
                // symbol count. Fields of 32 or 33 bits therefore keep their top bits zero.
                const int w = std::min(widths[j], 30);
                values[r][j] = w ? uint32_t(rng() & ((uint64_t(1) << w) - 1)) : 0;
                // Row 0 fills every field with all ones. This checks that no bit of a field spills
                // into its neighbour.
                if (r == 0 && w)
                    values[r][j] = uint32_t((uint64_t(1) << w) - 1);   // all ones
            }
            packer.Pack(values[r].data(), data.data() + r * rbs);
        }
        for (int r = 0; r < rows; ++r)
            for (size_t j = 0; j < widths.size(); ++j)
                ASSERT_EQ(QvdDecodeIndex(data.data(), data.size(), int64_t(rbs), r, layout[j]), int32_t(values[r][j]))
                    << "widths " << widths.size() << " row " << r << " field " << j;
    }
}

// A parameter of the generated-table suite: the test name and the spec of the table to build.
struct GenCase {
    const char *name;
    QvdGenSpec spec;
};

class QvdGenerated : public ::testing::TestWithParam<GenCase> {};

// The table is generated, written, then read back. The symbol counts, stored bytes and texts must
// match the writer's fields, and every cell must match QvdGenIndex for that row and field.
TEST_P(QvdGenerated, WritesAndReadsBackCellForCell)
{
    // The symbol texts compared below depend on the format settings, so they are pinned first.
    pinSettings();
    const QvdGenSpec &spec = GetParam().spec;
    TempDir dir;
    const fs::path path = dir / "g.qvd";
    QvdFile w;
    w.SetFileName(path.string());
    const QvdRowSource rows = QvdGenerate(w, spec);
    ASSERT_NO_THROW(w.WriteFile(spec.Rows, rows));

    Table t;
    ASSERT_NO_THROW(load(path, t));
    ASSERT_EQ(t.q.NoOfRecords, spec.Rows);
    ASSERT_EQ(t.q.NumberOfFields(), spec.Fields);
    for (int32_t j = 0; j < spec.Fields; ++j) {
        const QvdField &a = w.Fields[size_t(j)], &b = t.q.Fields[size_t(j)];
        ASSERT_EQ(b.SymbolCount(), a.SymbolCount());
        // symbolBytes rebuilds the read field's stored bytes symbol by symbol. These must equal
        // the writer's ValuesBuffer byte for byte.
        EXPECT_TRUE(symbolBytes(b) == a.ValuesBuffer) << "the symbols of " << b.FieldName << " hold their bytes";
        for (int32_t i = 0; i < a.SymbolCount(); ++i)
            ASSERT_EQ(b.SymbolText(i), a.SymbolText(i)) << b.FieldName << " symbol " << i;
    }
    for (int64_t r = 0; r < spec.Rows; ++r)
        for (int32_t j = 0; j < spec.Fields; ++j)
            ASSERT_EQ(t.index(r, j), QvdGenIndex(spec, r, j)) << "row " << r << " field " << j;
}

// Builds a spec. The field count is the longer of the distinct-count and type lists, and the other
// spec members keep their defaults.
QvdGenSpec gen(int64_t rows, std::vector<int32_t> distinct, std::vector<uint8_t> types, bool sorted, double nulls)
{
    QvdGenSpec s;
    s.Rows = rows;
    s.Fields = int32_t(std::max(distinct.size(), types.size()));
    s.Distinct = std::move(distinct);
    s.Types = std::move(types);
    s.Sorted = sorted;
    s.NullFraction = nulls;
    return s;
}

// The name lambda turns each case's name into the test's suffix, for example
// Tables/QvdGenerated.WritesAndReadsBackCellForCell/AllNull.
INSTANTIATE_TEST_SUITE_P(
    Tables, QvdGenerated,
    ::testing::Values(GenCase{"EachTypeWithNulls", gen(3000, {3, 200, 70000, 2, 1000}, {1, 2, 4, 5, 6}, false, 0.1)},
                      GenCase{"EachTypeSorted", gen(3000, {5, 300, 17, 9000, 2}, {6, 5, 4, 2, 1}, true, 0)},
                      GenCase{"ByteAnd32BitCrossings", gen(1500, {100, 1 << 17, 300}, {1, 4, 2}, false, 0)},
                      GenCase{"ManyNarrowFields", gen(700, {2, 3, 2, 5, 2, 9, 2, 17, 2}, {1, 4, 5}, false, 0.3)},
                      GenCase{"OneSymbolFieldsBesideOthers", gen(500, {1, 1000, 1, 2}, {4, 1, 5, 6}, false, 0)},
                      GenCase{"AllNull", gen(300, {10}, {4}, false, 1.0)},
                      // more than the writer's buffer holds: it grows, then hands on pieces
                      GenCase{"LargerThanTheWriteBuffer", gen(1000000, {70000, 1 << 17, 300}, {4, 1, 2}, false, 0.05)}),
    [](const auto &info) { return std::string(info.param.name); });

// Fields of one value each need no bits, but other readers refuse rows of
// no bytes: a byte per row, as Qlik writes such tables.
TEST(QvdWriteRows, OneValuePerFieldTakesAByteARow)
{
    // Both fields hold one symbol and all cells are 0. The rows need no bits, yet the record byte
    // size must be 1.
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "z.qvd").string());
    QvdGenerate(w, gen(5, {1, 1}, {4, 1}, false, 0));
    const std::vector<int32_t> cells(10, 0);
    w.WriteFile(5, rowsOf(cells, 2));
    EXPECT_EQ(w.RecordByteSize(), 1);
    Table t;
    load(dir / "z.qvd", t);
    EXPECT_EQ(t.q.RecordByteSize(), 1);
    // The file is the header, the symbol tables (Offset bytes) and one byte for each of the 5
    // rows, with nothing after them.
    EXPECT_EQ(std::filesystem::file_size(dir / "z.qvd"), size_t(t.q.DataStart() + t.q.Offset + 5));
    ASSERT_EQ(t.rows.Rows(), 5);
    for (int64_t r = 0; r < 5; ++r) {
        EXPECT_EQ(t.shown(r, 0), "text value 0");
        EXPECT_EQ(t.shown(r, 1), "-7");
    }
}

TEST(QvdWriteRows, NullsForceBiasMinusTwo)
{
    // four symbols in two bits: with Bias 0 a null would be stored as 3, symbol 3
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "n.qvd").string());
    // The generated field has four symbols and no nulls, so it starts with Bias 0. The second cell
    // below is null.
    QvdGenerate(w, gen(4, {4}, {4}, false, 0));
    ASSERT_EQ(w.Fields[0].Bias, 0);
    const std::vector<int32_t> cells = {3, -1, 0, 3};
    w.WriteFile(4, rowsOf(cells, 1));
    // The scan the writer does before packing finds the null and switches the field to Bias -2.
    // Index 3 is then stored as 5 and null as 0, which needs three bits.
    EXPECT_EQ(w.Fields[0].Bias, -2);
    Table t;
    load(dir / "n.qvd", t);
    EXPECT_EQ(t.q.Fields[0].Bias, -2);
    EXPECT_EQ(t.index(0, 0), 3);
    EXPECT_EQ(t.index(1, 0), -1);
    EXPECT_EQ(t.index(2, 0), 0);

    // without the scan a null in a Bias 0 field fails the save and keeps the target
    QvdFile v;
    v.SetFileName((dir / "n.qvd").string());
    QvdGenerate(v, gen(4, {4}, {4}, false, 0));
    const std::string before = readBytes(dir / "n.qvd");
    try {
        // The fourth argument false skips that scan. The null then reaches the packer, which
        // refuses it.
        v.WriteFile(4, rowsOf(cells, 1), {}, false);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error &e) {
        // Rows in the message count from 1: the null at row index 1 is reported as "row 2".
        EXPECT_NE(std::string(e.what()).find("row 2, field \"F1_t4\": a null"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(dir / "n.qvd"), before);
    // The target still holds its earlier bytes, and the count of 1 shows that no temporary file
    // stays behind.
    EXPECT_EQ(dir.count(), 1u);
}

TEST(QvdWriteRows, OnlyBiasZeroOrMinusTwoIsWritten)
{
    // a Bias read from an odd file (1, -1) has no stored form: rows are packed
    // as plain indexes, so the header must say 0
    TempDir dir;
    // The three biases have no stored form. Each must be written as 0, with the cells read back as
    // the plain indexes given.
    for (int32_t bias : {1, -1, 7}) {
        QvdFile w;
        w.SetFileName((dir / "o.qvd").string());
        QvdGenerate(w, gen(4, {6, 3}, {4, 1}, false, 0));
        w.Fields[0].Bias = bias;
        const std::vector<int32_t> cells = {0, 0, 2, 1, 4, 2, 1, 0};
        w.WriteFile(4, rowsOf(cells, 2));
        Table t;
        load(dir / "o.qvd", t);
        EXPECT_EQ(t.q.Fields[0].Bias, 0) << bias;
        for (int64_t r = 0; r < 4; ++r)
            EXPECT_EQ(t.index(r, 0), cells[size_t(r) * 2]) << "bias " << bias << " row " << r;
    }
}

TEST(QvdWriteRows, ChangingBiasNeverReinterpretsPackedRows)
{
    // The check is that text shown through the layout captured at load does not move when the
    // field's Bias and symbols change afterwards.
    pinSettings();
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "b.qvd").string());
    QvdGenerate(w, gen(50, {6, 3}, {4, 1}, false, 0));
    w.WriteFile(50, QvdGenerate(w, gen(50, {6, 3}, {4, 1}, false, 0)));
    Table t;
    load(dir / "b.qvd", t);
    std::vector<std::string> before;
    for (int64_t r = 0; r < 50; ++r)
        before.push_back(t.shown(r, 0) + "|" + t.shown(r, 1));
    // an edit to null sets the field's Bias to -2; symbols are appended
    t.q.EditFieldValue(0, -1, "");
    t.q.AssignFieldValueString(1, "999");
    t.q.AssignFieldValueString(0, "new");
    EXPECT_EQ(t.q.Fields[0].Bias, -2);
    // Even after BitOffset and BitWidth are recomputed for writing, reads still go through the
    // loaded RowLayout, so every row shows as before.
    t.q.GetXmlHeader();   // recomputes BitOffset/BitWidth for writing
    for (int64_t r = 0; r < 50; ++r)
        EXPECT_EQ(t.shown(r, 0) + "|" + t.shown(r, 1), before[size_t(r)]) << r;
}

TEST(QvdWriteRows, ZeroRowSaveWritesTheDeclaredSymbolTables)
{
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "e.qvd").string());
    QvdGenerate(w, gen(0, {3, 2}, {4, 1}, false, 0));
    w.WriteFile(0, {});
    const std::string bytes = readBytes(dir / "e.qvd");
    // The header ends at the first zero byte. Everything after it is the symbol tables of both
    // fields in field order, with no row bytes because there are 0 rows.
    const size_t zero = bytes.find('\0');
    ASSERT_NE(zero, std::string::npos);
    const std::string tables = bytes.substr(zero + 1);
    const std::string want = std::string(w.Fields[0].ValuesBuffer.begin(), w.Fields[0].ValuesBuffer.end()) +
                             std::string(w.Fields[1].ValuesBuffer.begin(), w.Fields[1].ValuesBuffer.end());
    EXPECT_EQ(tables, want);
    Table t;
    load(dir / "e.qvd", t);
    EXPECT_EQ(t.q.NoOfRecords, 0);
    EXPECT_EQ(t.q.Offset, int64_t(want.size()));
    // The second field's table starts right after the first one, so its offset equals the first
    // table's byte count.
    EXPECT_EQ(t.q.Fields[1].Offset, int64_t(w.Fields[0].ValuesBuffer.size()));
    EXPECT_EQ(t.q.Fields[0].SymbolCount(), 0) << "no symbol table is read without rows";
}

TEST(QvdWriteRows, FailedSaveKeepsTheTargetAndLeavesNothing)
{
    TempDir dir;
    const fs::path target = dir / "keep.qvd";
    writeBytes(target, "precious");
    QvdFile w;
    w.SetFileName(target.string());
    // There are 200000 rows with five symbols. Row 150000 yields index 77, out of range, deep
    // enough into the rows that rows before it have already been handled.
    QvdGenerate(w, gen(200000, {5}, {4}, false, 0));
    const auto bad = [](int64_t first, int64_t count, int32_t *out) {
        for (int64_t r = first; r < first + count; ++r)
            *out++ = r == 150000 ? 77 : 1;
    };
    try {
        w.WriteFile(200000, bad);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error &e) {
        // The message counts rows from 1, so row index 150000 is named "row 150001".
        EXPECT_NE(std::string(e.what()).find("row 150001, field \"F1_t4\": symbol index 77 is out of range"),
                  std::string::npos)
            << e.what();
    }
    // The target keeps its old contents, and the folder holds only it: nothing half-written
    // remains.
    EXPECT_EQ(readBytes(target), "precious");
    EXPECT_EQ(dir.count(), 1u);
}

TEST(QvdWriteRows, SaveOverTheFileThatWasRead)
{
    TempDir dir;
    const fs::path path = dir / "same.qvd";
    QvdFile w;
    w.SetFileName(path.string());
    const QvdGenSpec spec = gen(300, {7, 40}, {4, 2}, false, 0.2);
    w.WriteFile(spec.Rows, QvdGenerate(w, spec));

    Table t;
    load(path, t);
    // A new symbol is appended to field 0, and its index sits in Indexes[0]. Row 0's first cell is
    // pointed at it below.
    t.q.AssignFieldValueString(0, "added");
    std::vector<int32_t> cells;
    for (int64_t r = 0; r < spec.Rows; ++r)
        for (int32_t j = 0; j < 2; ++j)
            cells.push_back(t.index(r, j));
    cells[0] = int32_t(t.q.Indexes[0]);
    // The overload with a path writes there but leaves the object's own file name unchanged. The
    // loaded rows must still be readable from the open file afterwards.
    t.q.WriteFile(path.string(), spec.Rows, rowsOf(cells, 2));
    EXPECT_EQ(t.q.FileName(), path.string());
    // the open file still reads as it was
    EXPECT_EQ(t.q.ReadRecords(spec.Rows).Rows(), spec.Rows);
    t.q.WriteFile((dir / "other.qvd").string(), spec.Rows, rowsOf(cells, 2));
    EXPECT_EQ(t.q.FileName(), path.string());
    // Writing the copy to other.qvd adds exactly one file, so no temporary files are left from
    // either save.
    EXPECT_EQ(dir.count(), 2u);

    Table u;
    load(path, u);
    EXPECT_EQ(u.shown(0, 0), "added");
    for (int64_t r = 1; r < spec.Rows; ++r)
        for (int32_t j = 0; j < 2; ++j)
            ASSERT_EQ(u.shown(r, j), t.shown(r, j));
    // The header written records the target path in its Discriminator element.
    EXPECT_NE(u.q.FileXmlHeader.find("<Discriminator>" + path.string() + "</Discriminator>"), std::string::npos);
}

TEST(QvdWriteRows, RowByRowThroughTemporaryFiles)
{
    pinSettings();
    TempDir dir;
    // names that the temporary files of the old scheme would have taken
    const fs::path target = dir / "x.qvdvm";
    writeBytes(dir / "x.qvdv", "other");
    writeBytes(target, "old");
    QvdFile w;
    w.SetFileName(target.string());
    QvdGenerate(w, gen(0, {4, 3}, {4, 2}, false, 0));
    w.StartWriting();
    EXPECT_NE(w.ValuesMapFileName(), target.string());
    EXPECT_EQ(fs::path(w.ValuesMapFileName()).parent_path(), dir.path);
    for (int r = 0; r < 10; ++r) {
        // Every third row sets field 1 to 0xFFFFFFFF, which reads back as null (-1).
        w.Indexes = {uint32_t(r % 4), r % 3 == 0 ? 0xFFFFFFFFu : uint32_t(r % 3)};
        w.WriteRecord();
    }
    // The record count is set after writing the rows, before FinishWriting assembles the file.
    w.NoOfRecords = 10;
    w.FinishWriting();
    EXPECT_EQ(readBytes(dir / "x.qvdv"), "other");
    EXPECT_EQ(dir.count(), 2u) << "the row-values file is gone";
    Table t;
    load(target, t);
    ASSERT_EQ(t.rows.Rows(), 10);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(t.index(r, 0), r % 4);
        EXPECT_EQ(t.index(r, 1), r % 3 == 0 ? -1 : r % 3);
    }

    // more rows declared than written
    QvdFile v;
    v.SetFileName((dir / "y.qvd").string());
    QvdGenerate(v, gen(0, {4}, {4}, false, 0));
    v.StartWriting();
    v.Indexes = {1};
    v.WriteRecord();
    // The count is raised to 3 while only one row was written. Finishing must fail with a message
    // starting "Read error" and must not create y.qvd.
    v.NoOfRecords = 3;
    try {
        v.FinishWriting();
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Read error", 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "y.qvd"));
}

TEST(QvdReadRows, BuffersAndProgress)
{
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "p.qvd").string());
    // The third field has 0 distinct values, so all its cells are null.
    const QvdGenSpec spec = gen(100, {300, 5, 0}, {4, 1, 4}, false, 0);
    w.WriteFile(100, QvdGenerate(w, spec));

    QvdFile q;
    q.SetFileName((dir / "p.qvd").string());
    q.ReadHeader();
    std::vector<std::string> calls;
    // The progress callback receives a label, the field's position and the last position. With
    // three fields it is called with 0/2, 1/2 and 2/2.
    q.ReadSymbolTables([&](const std::string &s, int64_t pos, int64_t max) {
        calls.push_back(s + " " + std::to_string(pos) + "/" + std::to_string(max));
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"Reading: F1_t4 0/2", "Reading: F2_t1 1/2", "Reading: F3_t4 2/2"}));
    CArray grown;
    // Reading into a CArray grows it to exactly rows × record byte size.
    EXPECT_EQ(q.ReadRecords(grown, 100), 100);
    EXPECT_EQ(grown.size(), size_t(100 * q.RecordByteSize()));
    std::vector<uint8_t> small(10);
    // A caller's buffer of 10 bytes is too small for 100 rows and is refused before any read.
    EXPECT_THROW(q.ReadRecords(small.data(), small.size(), 100), std::invalid_argument);
    const QvdPackedRows rows = q.ReadRecords(100);
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), rows.Data()));
    for (int64_t r = 0; r < 100; ++r)
        EXPECT_EQ(rows.Index(r, q.Fields[2].RowLayout), -1);
}

}   // namespace

// Rows read in pieces while the symbol tables are decoded: the same bytes and
// symbols as the reads one after the other, for all rows and for a first part
// that ends inside a piece.
TEST(QvdReadRows, TablesAndRowsSideBySide)
{
    // Three million rows are enough for the row bytes to span several read pieces, as the check on
    // the size confirms.
    TempDir dir;
    QvdFile w;
    w.SetFileName((dir / "s.qvd").string());
    const QvdGenSpec spec = gen(3000000, {70000, 1 << 17, 300, 2}, {4, 1, 2, 5}, false, 0.05);
    w.WriteFile(spec.Rows, QvdGenerate(w, spec));

    QvdFile one;
    one.SetFileName((dir / "s.qvd").string());
    one.ReadHeader();
    one.ReadSymbolTables();
    const QvdPackedRows all = one.ReadRecords(spec.Rows);
    ASSERT_GT(all.Size(), size_t(16) << 20) << "rows of several pieces";
    // The second count, half the rows plus 3, ends inside a piece. The combined read must stop
    // there and still decode all symbol tables.
    for (const int64_t want : {spec.Rows, spec.Rows / 2 + 3}) {
        QvdFile q;
        q.SetFileName((dir / "s.qvd").string());
        q.ReadHeader();
        const QvdPackedRows rows = q.ReadValuesAndRecords(want);
        ASSERT_EQ(rows.Rows(), want);
        EXPECT_TRUE(std::equal(rows.Data(), rows.Data() + rows.Size(), all.Data()));
        for (size_t j = 0; j < q.Fields.size(); ++j) {
            ASSERT_EQ(q.Fields[j].SymbolCount(), one.Fields[j].SymbolCount());
            // Symbols are sampled every 997th index to keep the check fast on fields with up to
            // 131072 symbols.
            for (int32_t i = 0; i < q.Fields[j].SymbolCount(); i += 997)
                ASSERT_EQ(q.Fields[j].SymbolText(i), one.Fields[j].SymbolText(i));
        }
    }
}
