// Every fixture Qlik wrote, loaded fully and partially into a document: the
// rows against the expected CSV (nulls, row count, names) and against the
// file read directly (shown texts), and the counts against the rows.
#include "support.h"
#include "toolkit/text.h"

#include "../qlikfiles/test_qvd_support.h"   // the expected CSV reader
#include "qlikfiles/qvxfile.h"

using namespace doctest;

namespace {

// The expected CSV: header names, then per row which cells are null.
struct Expected {
    // The header row of the CSV.
    std::vector<std::string> names;
    // One entry per data row and cell, true where the CSV holds a null.
    std::vector<std::vector<bool>> nulls;
};

Expected readExpected(const fs::path &path)
{
    const auto csv = qvdtest::readCsv(path);
    Expected e;
    // An empty CSV gives no names and no rows.
    if (csv.empty())
        return e;
    for (const auto &c : csv[0])
        e.names.push_back(c.text);
    for (size_t r = 1; r < csv.size(); ++r) {
        e.nulls.emplace_back();
        for (const auto &c : csv[r])
            e.nulls.back().push_back(c.null);
    }
    return e;
}

// The shown texts of the file read straight through the file classes.
Rows directQvd(const fs::path &path, int64_t rows)
{
    QvdFile q;
    q.SetFileName(path.string());
    q.ReadHeader();
    q.ReadSymbolTables();
    // ReadRecords takes the row count, and the rows are then walked with packed.Rows().
    const QvdPackedRows packed = q.ReadRecords(rows);
    Rows out(size_t(packed.Rows()));
    for (int64_t r = 0; r < packed.Rows(); ++r)
        for (const QvdField &f : q.Fields) {
            // A negative symbol index marks a null cell.
            const int32_t i = packed.Index(r, f.RowLayout);
            out[size_t(r)].push_back(i < 0 ? Cell() : Cell(f.SymbolText(i)));
        }
    return out;
}

Rows directQvx(const fs::path &path, int64_t rows)
{
    QvxFile x;
    x.FileName = path.string();
    x.ReadHeader();
    RecordValues rec;
    // The record is prepared once, before the loop that reads into it.
    x.PrepareRecord(rec);
    Rows out;
    // Reading stops at rows, so a partial load is compared only with the rows it loaded.
    while (int64_t(out.size()) < rows && x.ReadRecord(rec)) {
        out.emplace_back();
        for (const RecordValue &v : rec)
            out.back().push_back(v.ValueIsNull ? Cell() : Cell(v.StrValue));
    }
    return out;
}

struct Case {
    std::string name;
    bool qvx;
    bool partial;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    std::error_code ec;
    for (const char *kind : {"qvd", "qvx"}) {
        std::vector<std::string> names;
        // The error code turns a missing folder into no cases instead of a throw; only files with
        // an expected CSV are used.
        for (const auto &e : fs::directory_iterator(fixturesDir() / kind, ec))
            if (fs::exists(fixturesDir() / "expected" / (e.path().stem().string() + ".csv")))
                names.push_back(e.path().stem().string());
        // Sorted, because directory order is unspecified and the test list should stay stable.
        std::sort(names.begin(), names.end());
        for (const auto &n : names)
            for (bool partial : {false, true})
                out.push_back({n, std::string(kind) == "qvx", partial});
    }
    return out;
}

class Fixture : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { SetFormatSettings(DefaultFormatSettings()); }
};

}   // namespace

TEST_P(Fixture, LoadsTheRowsOfTheFile)
{
    const Case &c = GetParam();
    const fs::path path = fixturesDir() / (c.qvx ? "qvx" : "qvd") / (c.name + (c.qvx ? ".qvx" : ".qvd"));
    const Expected want = readExpected(fixturesDir() / "expected" / (c.name + ".csv"));
    TableDocument doc;
    doc.PartialLoad = c.partial;
    ASSERT_TRUE(doc.LoadData(path.string()));
    const RowStore &d = doc.Rows();
    // A partial load is expected to stop at 1000 rows.
    const int64_t rows = c.partial ? std::min<int64_t>(int64_t(want.nulls.size()), 1000) : int64_t(want.nulls.size());
    ASSERT_EQ(d.RowCount(), rows);
    ASSERT_EQ(names(d), want.names);
    EXPECT_EQ(doc.LoadModeText(), c.partial ? "Partial Load" : "Full Load");
    EXPECT_EQ(doc.Status.Info().Records, std::to_string(rows));

    const Rows got = cells(d);
    const Rows direct = c.qvx ? directQvx(path, rows) : directQvd(path, rows);
    ASSERT_EQ(direct.size(), got.size());
    int failures = 0;
    // The row loop stops once 10 failures are reached, so a broken file does not flood the output.
    for (int64_t r = 0; r < rows && failures < 10; ++r)
        for (size_t j = 0; j < want.names.size(); ++j) {
            const Cell &g = got[size_t(r)][j];
            // A cell must equal the direct read, and its null state must match the CSV.
            const bool ok = g == direct[size_t(r)][j] && !g == want.nulls[size_t(r)][j];
            // A null cell is printed as \N.
            EXPECT_TRUE(ok) << "row " << r << " field " << want.names[j] << ": " << g.value_or("\\N");
            failures += !ok;
        }

    // the counts agree with the rows loaded
    for (int32_t j = 0; j < d.FieldsCount(); ++j) {
        const QvdField &f = d.Field(j);
        int64_t nulls = 0, used = 0, unused = 0;
        for (const auto &row : got)
            nulls += !row[size_t(j)];
        // Every row's cell is either null or counted once in some symbol's use count, so used +
        // nulls must equal the row count.
        for (int32_t i = 0; i < f.Values.Count(); ++i) {
            used += f.Values.UseCount(i);
            unused += f.Values.UseCount(i) == 0;
        }
        EXPECT_EQ(f.NumberOfNulls, nulls) << f.FieldName;
        EXPECT_EQ(used + nulls, rows) << f.FieldName;
        EXPECT_EQ(f.NumberOfUnusedValues, unused) << f.FieldName;
        EXPECT_GE(f.FieldMaxLength, int32_t(f.FieldName.size() > 0 ? 1 : 0));
    }
    // the lengths a QVX load measures batch by batch are those of all its
    // symbols at once
    std::vector<int32_t> lengths;
    for (int32_t j = 0; j < d.FieldsCount(); ++j)
        lengths.push_back(d.Field(j).FieldMaxLength);
    // CalculateLength measures again over all the symbols, and each field must get the length the
    // load gave it.
    doc.Rows().CalculateLength();
    for (int32_t j = 0; j < d.FieldsCount(); ++j)
        EXPECT_EQ(d.Field(j).FieldMaxLength, lengths[size_t(j)]) << d.Field(j).FieldName;
}

// Test names are built from the file name and mode, with every character that is not a letter or
// digit made '_'.
INSTANTIATE_TEST_SUITE_P(Files, Fixture, ::testing::ValuesIn(cases()), [](const auto &info) {
    std::string n = info.param.name + (info.param.partial ? "_partial" : "_full");
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});
// With no fixture files there are no cases, and gtest is told not to report that as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Fixture);
