// The document: a new table, loading, failed loads, status and steps.
#include "support.h"

#include "qlikfiles/qvxfile.h"

#include <fstream>
#include <sys/stat.h>

using namespace doctest;

namespace {

const Cell N;

struct Recorder {
    std::vector<std::string> events;
    void attach(TableDocument &doc)
    {
        doc.OnStatusText = [this](const std::string &s) { events.push_back(s); };
        doc.OnYield = [this] { events.push_back("yield"); };
        doc.OnShowStatus = [this](const StatusInfo &) { ++shown; };
        doc.OnProgress = [this](const std::string &, int64_t, int64_t) { ++progress; };
        doc.OnChangeFile = [this](const std::string &f) { files.push_back(f); };
    }
    int shown = 0, progress = 0;
    std::vector<std::string> files;
};

void copyPrefix(const std::string &from, const std::string &to, double share)
{
    std::ifstream in(from, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(to, std::ios::binary).write(s.data(), std::streamsize(double(s.size()) * share));
}

// The state a failed load must leave alone.
struct Snapshot {
    std::string table, file, xml, mode;
    bool modified;
    std::vector<std::string> fields;
    Rows rows;
    explicit Snapshot(const TableDocument &d)
        : table(d.TableName), file(d.FileName()), xml(d.XmlHeader()), mode(d.LoadModeText()), modified(d.Modified()),
          fields(names(d.Rows())), rows(cells(d.Rows()))
    {
    }
    bool operator==(const Snapshot &) const = default;
};

}   // namespace

TEST(Document, ANewTableIsFourNullFieldsOfNineRows)
{
    TableDocument doc;
    EXPECT_EQ(doc.TableName, "Table");
    EXPECT_EQ(names(doc.Rows()), (std::vector<std::string>{"F1", "F2", "F3", "F4"}));
    EXPECT_EQ(cells(doc.Rows()), Rows(9, std::vector<Cell>(4)));
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.LoadModeText(), "Not Loaded");
    EXPECT_EQ(doc.FileName(), "");
    for (const QvdField *f : doc.Rows().ShownFields())
        EXPECT_EQ(f->NumberOfNulls, 9);
    doc.Rows().SetCellValue(8, 3, "x");
    EXPECT_EQ(doc.Rows().CellText(8, 3), "x");
    EXPECT_EQ(doc.Rows().Field(3).NumberOfNulls, 8);
}

TEST(Document, AQvdLoadReportsItsStepsAndStatistics)
{
    TempDir dir;
    const std::string path = dir / "Upper.QvD";   // the extension in any case
    writeQvd(path, {"A", "B"}, {{"a", "b"}, {"c", N}}, "Mine");
    TableDocument doc;
    Recorder rec;
    rec.attach(doc);
    ASSERT_TRUE(doc.LoadData(path));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"Reading Header", "yield", "Reading Values", "yield", "yield",
                                                    "Reading Data", "yield", "yield", "Done!"}));
    EXPECT_GT(rec.shown, 0);
    EXPECT_GT(rec.progress, 0);
    EXPECT_EQ(rec.files, std::vector<std::string>{path});
    EXPECT_EQ(doc.TableName, "Mine");
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.Loading());
    EXPECT_EQ(doc.LoadModeText(), "Full Load");
    EXPECT_EQ(doc.Status.Info().Records, "2");
    EXPECT_EQ(doc.Status.Info().Max, 2);
    EXPECT_EQ(doc.Status.Info().Position, 2);
    EXPECT_NE(doc.XmlHeader().find("<TableName>Mine</TableName>"), std::string::npos);
    EXPECT_EQ(cells(doc.Rows()), (Rows{{"a", "b"}, {"c", N}}));
    EXPECT_EQ(doc.Rows().Field(1).NumberOfNulls, 1);
    doc.Rows().SetCellValue(0, 0, "z");
    doc.SetModified(true);
    EXPECT_TRUE(doc.Modified());
}

TEST(Document, AQvxLoadGoesThroughEveryOtherExtensionWithoutYielding)
{
    const fs::path src = fixturesDir() / "qvx" / "qvx_DateTimeQlik.qvx";
    if (!fs::exists(src))
        GTEST_SKIP() << "no fixtures";
    TempDir dir;
    for (const std::string name : {"a.qvx", "b.txt", "noext"}) {
        fs::copy_file(src, dir / name);
        TableDocument doc;
        Recorder rec;
        rec.attach(doc);
        ASSERT_TRUE(doc.LoadData(dir / name)) << name;
        EXPECT_EQ(rec.events, (std::vector<std::string>{"Reading Header", "Reading Data", "Done!"})) << name;
        EXPECT_EQ(doc.Rows().RowCount(), 9);
        EXPECT_EQ(doc.Status.Info().Max, 9);
        EXPECT_FALSE(doc.Modified());
    }
}

TEST(Document, AnEmptyNameOrALoadInProgressDoesNothing)
{
    TempDir dir;
    const std::string path = dir / "t.qvd";
    writeQvd(path, {"A"}, {{"a"}});
    TableDocument doc;
    doc.Status.Reset(77);
    EXPECT_FALSE(doc.LoadData(""));
    EXPECT_EQ(doc.Status.Info().Max, 77);   // not even a status reset

    bool tried = false;
    doc.OnYield = [&] {
        if (tried)
            return;
        tried = true;
        EXPECT_TRUE(doc.Loading());
        EXPECT_FALSE(doc.LoadData(path));
        doc.NewTable();   // ignored too
        // the previous table is still there to be shown
        EXPECT_EQ(doc.Rows().RowCount(), 9);
    };
    ASSERT_TRUE(doc.LoadData(path));
    EXPECT_EQ(cells(doc.Rows()), (Rows{{"a"}}));
}

struct BadFile {
    const char *name;
    std::function<void(const std::string &path)> make;
    const char *message;   // part of the error text
};

class FailedLoad : public ::testing::TestWithParam<BadFile> {};

// The document keeps its table, names and flags; nothing half-loaded shows.
TEST_P(FailedLoad, FailsClearlyAndKeepsTheDocument)
{
    TempDir dir;
    const std::string good = dir / "good.qvd";
    writeQvd(good, {"A", "B"}, {{"a", "b"}, {"c", "d"}}, "Good");
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(good));
    doc.Rows().SetCellValue(0, 0, "edited");
    doc.SetModified(true);
    const Snapshot before(doc);

    const std::string bad = dir / GetParam().name;
    if (!fs::exists(fixturesDir() / "qvx"))
        GTEST_SKIP() << "no fixtures";
    GetParam().make(bad);
    try {
        doc.LoadData(bad);
        FAIL() << "loaded";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
        // the message names the file it is about
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_FALSE(doc.Loading());
    doc.Rows().SetCellValue(1, 1, "still works");
    EXPECT_EQ(doc.Rows().CellText(1, 1), "still works");
}

namespace {

void truncatedQvd(const std::string &path)
{
    Rows rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({std::to_string(i), "x" + std::to_string(i % 7)});
    const std::string whole = path + ".whole";
    writeQvd(whole, {"A", "B"}, rows);
    copyPrefix(whole, path, 0.9);
}

// A small file made by data/make_damaged_qvx.py.
void damagedQvx(const std::string &path)
{
    fs::copy_file(fs::path(TABLEDOC_TEST_DATA) / fs::path(path).filename(), path);
}

// A real file cut short inside its last record.
void truncatedQvx(const std::string &path)
{
    copyPrefix((fixturesDir() / "qvx" / "qvx_DateTimeQlik.qvx").string(), path, 1.0);
    fs::resize_file(path, fs::file_size(path) - 2);
}

}   // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoad,
    ::testing::Values(BadFile{"missing.qvd", [](const std::string &) {}, "does not exist"},
                      BadFile{"missing.qvx", [](const std::string &) {}, "does not exist"},
                      BadFile{"folder.qvd", [](const std::string &p) { fs::create_directory(p); }, "is not a file"},
                      BadFile{"folder.qvx", [](const std::string &p) { fs::create_directory(p); }, "is not a file"},
                      BadFile{"fifo.qvx", [](const std::string &p) { ::mkfifo(p.c_str(), 0600); }, "is not a file"},
                      BadFile{"empty.qvd", [](const std::string &p) { std::ofstream(p).flush(); }, "Read error"},
                      BadFile{"empty.qvx", [](const std::string &p) { std::ofstream(p).flush(); }, "the file is empty"},
                      BadFile{"garbage.qvd", [](const std::string &p) { std::ofstream(p) << "<QvdTableHeader><Bad"; },
                              ""},
                      BadFile{"truncated.qvd", truncatedQvd, ""},
                      BadFile{"truncated.qvx", truncatedQvx, "the file ends inside this value"},
                      // a byte of a double read as the next value's type: stop, not show numbers out of nothing
                      BadFile{"line-ends-converted.qvx", damagedQvx,
                              "record 2, field 2 \"B\": the value's type byte is 65, which no value has"}),
    [](const auto &info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '.', '_');
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// Texts that are not UTF-8 load with U+FFFD for each malformed sequence (a
// QVD saved from them holds UTF-8 only), and the load says so once.
TEST(Document, AQvxWithTextsThatAreNotUtf8LoadsThemMendedAndSaysSo)
{
    const std::string path = std::string(TABLEDOC_TEST_DATA) + "/texts-not-utf8.qvx";
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    EXPECT_EQ(cells(doc.Rows()), (Rows{{"Z\xC3\xBCrich", "ok"},
                                       {"Ph\xEF\xBF\xBDlipsburg", "ok"},
                                       {"a\xEF\xBF\xBD", "\xEF\xBF\xBD"
                                                         "b"}}));
    EXPECT_EQ(doc.LoadNotice(), "\"" + path +
                                    "\": 3 values held bytes that are not UTF-8; each such sequence now reads U+FFFD, "
                                    "the replacement character. The first: record 2, field 1 \"Name\".");
    // the next load has its own notice: none
    TempDir dir;
    const std::string good = dir / "good.qvd";
    writeQvd(good, {"A"}, {{"a"}});
    ASSERT_TRUE(doc.LoadData(good));
    EXPECT_EQ(doc.LoadNotice(), "");
}

TEST(Document, DamagedFixturesFailAndKeepTheNewTable)
{
    for (const char *name : {"pyqvd_damaged_old.qvd", "qvd4js_damaged.qvd"}) {
        const fs::path p = fixturesDir() / "qvd" / name;
        if (!fs::exists(p))
            GTEST_SKIP() << "no fixtures";
        TableDocument doc;
        EXPECT_THROW(doc.LoadData(p.string()), std::runtime_error) << name;
        EXPECT_EQ(names(doc.Rows()), (std::vector<std::string>{"F1", "F2", "F3", "F4"}));
        EXPECT_EQ(doc.Rows().RowCount(), 9);
        EXPECT_EQ(doc.LoadModeText(), "Not Loaded");
    }
}

TEST(Document, PartialLoadsKeepTheFirstThousandRows)
{
    TempDir dir;
    Rows rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({std::to_string(i)});
    const std::string big = dir / "big.qvd", small = dir / "small.qvd";
    writeQvd(big, {"A"}, rows);
    writeQvd(small, {"A"}, Rows(rows.begin(), rows.begin() + 10));
    TableDocument doc;
    doc.PartialLoad = true;
    ASSERT_TRUE(doc.LoadData(big));
    EXPECT_EQ(doc.Rows().RowCount(), 1000);
    EXPECT_EQ(doc.Rows().CellText(999, 0), "999");
    EXPECT_EQ(doc.LoadModeText(), "Partial Load");
    // the counts cover the rows loaded
    EXPECT_EQ(doc.Rows().Field(0).NumberOfUnusedValues, 4000);
    ASSERT_TRUE(doc.LoadData(small));
    EXPECT_EQ(doc.Rows().RowCount(), 10);
    doc.PartialLoad = false;
    ASSERT_TRUE(doc.LoadData(big));
    EXPECT_EQ(doc.Rows().RowCount(), 5000);
    EXPECT_EQ(doc.LoadModeText(), "Full Load");
}

namespace {

// A QVX file of dual fields `names`; fill(i, rec) makes record i.
void writeQvx(const std::string &path, const std::vector<std::string> &names, int records,
              const std::function<void(int, RecordValues &)> &fill)
{
    QvxFile x;
    x.FileName = path;
    x.TableName = "T";
    x.SetNumberOfFields(int32_t(names.size()));
    for (size_t j = 0; j < names.size(); ++j)
        x.Fields[j].FieldName = names[j];
    x.SetDualType(true);
    x.WriteHeader();
    RecordValues rec(names.size());
    for (int i = 0; i < records; ++i) {
        fill(i, rec);
        x.WriteRecord(rec);
    }
    x.FinishWriting();
}

void writeQvxNumbers(const std::string &path, int records)
{
    writeQvx(path, {"N"}, records, [](int i, RecordValues &rec) { rec[0].StrValue = std::to_string(i + 1); });
}

}   // namespace

TEST(Document, APartialQvxLoadKeepsTheFirstThousandRecords)
{
    TempDir dir;
    for (int records : {5000, 10}) {
        const std::string path = dir / ("r" + std::to_string(records) + ".qvx");
        writeQvxNumbers(path, records);
        TableDocument doc;
        doc.PartialLoad = true;
        ASSERT_TRUE(doc.LoadData(path));
        const int64_t want = std::min(records, 1000);
        ASSERT_EQ(doc.Rows().RowCount(), want);
        EXPECT_EQ(doc.Rows().CellText(0, 0), "1");
        EXPECT_EQ(doc.Rows().CellText(want - 1, 0), std::to_string(want));
        EXPECT_EQ(doc.Status.Info().Records, std::to_string(want));
    }
}

// A QVX load reads records in batches and interns each batch's values on
// other threads, counting as it goes: values that repeat across batches stay
// one symbol, the rows keep their order, and the counts are those a count of
// the rows gives.
TEST(Document, AQvxOfManyBatchesLoadsInOrderWithItsCounts)
{
    TempDir dir;
    const std::string path = dir / "batches.qvx";
    constexpr int kRecords = 150001;
    writeQvx(path, {"Mod", "Text", "Id"}, kRecords, [](int i, RecordValues &rec) {
        rec[0].StrValue = std::to_string(i % 97);
        rec[1].ValueIsNull = i % 7 == 0;
        rec[1].StrValue = rec[1].ValueIsNull ? "" : "t" + std::to_string(i % 5000);
        rec[2].StrValue = std::to_string(i);
    });
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(path));
    RowStore &d = doc.Rows();
    ASSERT_EQ(d.RowCount(), kRecords);
    for (int i : {0, 1, 65535, 65536, 65537, 131072, kRecords - 1}) {
        EXPECT_EQ(d.CellText(i, 0), std::to_string(i % 97)) << i;
        EXPECT_EQ(d.CellText(i, 1), i % 7 == 0 ? "" : "t" + std::to_string(i % 5000)) << i;
        EXPECT_EQ(d.CellIndex(i, 1) < 0, i % 7 == 0) << i;
        EXPECT_EQ(d.CellText(i, 2), std::to_string(i)) << i;
    }
    EXPECT_EQ(d.Field(0).Values.Count(), 97);
    EXPECT_EQ(d.Field(1).Values.Count(), 5000);
    EXPECT_EQ(d.Field(2).Values.Count(), kRecords);
    EXPECT_EQ(d.Field(1).Bias, -2);
    EXPECT_EQ(d.Field(1).FieldMaxLength, 5);   // "t4999", measured batch by batch
    EXPECT_EQ(d.Field(2).FieldMaxLength, 6);
    const Counts loaded = counts(d);
    EXPECT_EQ(loaded.nulls[1], (kRecords + 6) / 7);
    d.CountValues();
    const Counts recounted = counts(d);
    EXPECT_EQ(loaded.uses, recounted.uses);
    EXPECT_EQ(loaded.nulls, recounted.nulls);
    EXPECT_EQ(loaded.unused, recounted.unused);
}

// Rows are left out only when a partial load stops before the file's end;
// saving such a table over its file would lose them.
TEST(Document, RowsLeftOutOnlyWhenAPartialLoadStopsShort)
{
    struct Case {
        const char *ext;
        int rows;
        bool partial;
        bool leftOut;
    };
    const Case cases[] = {
        {".qvd", 999, true, false},   {".qvd", 1000, true, false},  {".qvd", 1001, true, true},
        {".qvd", 1001, false, false}, {".qvd", 0, true, false},     {".qvx", 1000, true, false},
        {".qvx", 1001, true, true},   {".qvx", 1001, false, false}, {".qvx", 10, true, false},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const std::string path = dir / ("r" + std::to_string(c.rows) + c.ext);
        if (!fs::exists(path)) {
            if (std::string(c.ext) == ".qvx") {
                writeQvxNumbers(path, c.rows);
            } else {
                Rows rows;
                for (int i = 0; i < c.rows; ++i)
                    rows.push_back({std::to_string(i)});
                writeQvd(path, {"A"}, rows);
            }
        }
        TableDocument doc;
        doc.PartialLoad = c.partial;
        ASSERT_TRUE(doc.LoadData(path)) << path;
        EXPECT_EQ(doc.RowsLeftOut(), c.leftOut) << path << (c.partial ? " partial" : " full");
        EXPECT_EQ(doc.Rows().RowCount(), c.partial ? std::min(c.rows, 1000) : c.rows) << path;
        doc.MarkSaved();   // the file now holds the table as it is
        EXPECT_FALSE(doc.RowsLeftOut());
    }
    EXPECT_FALSE(TableDocument().RowsLeftOut());   // a new table has no file
}

// What closing a table would lose: edits since it was made, loaded or saved.
TEST(Document, UnsavedEditsFollowEditsLoadsAndSaves)
{
    TempDir dir;
    const std::string path = dir / "t.qvd";
    writeQvd(path, {"A"}, {{"a"}});
    TableDocument doc;
    EXPECT_TRUE(doc.Modified());
    EXPECT_FALSE(doc.HasUnsavedEdits());   // a new table nobody touched
    const std::vector<std::pair<const char *, std::function<void()>>> edits = {
        {"cell edit", [&] { doc.SetModified(true); }},
        {"field renamed", [&] { doc.MarkEdited(); }},
        {"table renamed", [&] { doc.TableName = "Other"; }},
    };
    for (const auto &[what, edit] : edits) {
        ASSERT_TRUE(doc.LoadData(path));
        EXPECT_FALSE(doc.HasUnsavedEdits()) << what;
        edit();
        EXPECT_TRUE(doc.HasUnsavedEdits()) << what;
        doc.MarkSaved();
        EXPECT_FALSE(doc.HasUnsavedEdits()) << what;
        edit();
        doc.NewTable();
        EXPECT_FALSE(doc.HasUnsavedEdits()) << what;
    }
    // a failed load keeps the edits it did not replace
    doc.SetModified(true);
    EXPECT_THROW(doc.LoadData(dir / "missing.qvd"), std::runtime_error);
    EXPECT_TRUE(doc.HasUnsavedEdits());
}

// A QVX load refreshes every 5000 records with the share of the file read,
// in ten-thousandths; at the end Max and Position are the records.
TEST(Document, AQvxLoadShowsTheShareOfTheFileRead)
{
    TempDir dir;
    const std::string path = dir / "n.qvx";
    writeQvxNumbers(path, 12000);
    TableDocument doc;
    double now = 0;
    doc.Status.Clock = [&] { return now += 1; };   // slow enough to keep the interval
    std::vector<StatusInfo> shown;
    doc.OnShowStatus = [&](const StatusInfo &s) { shown.push_back(s); };
    ASSERT_TRUE(doc.LoadData(path));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Records, "5000");
    EXPECT_EQ(shown[1].Records, "10000");
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(shown[k].Max, 10000);
        EXPECT_GT(shown[k].Position, 3000 + 3500 * int64_t(k));
        EXPECT_LT(shown[k].Position, 4500 + 4000 * int64_t(k));
    }
    EXPECT_EQ(shown[2].Records, "12000");
    EXPECT_EQ(shown[2].Max, 12000);
    EXPECT_EQ(shown[2].Position, 12000);
}

TEST(LoadStatus, ThroughputRule)
{
    StatusInfo s;
    int32_t freq = 5000;
    EXPECT_EQ(LoadStatus::Apply(s, 10, 0, freq), 1.0);   // no time has passed
    EXPECT_EQ(s.RecSec, "1");
    EXPECT_EQ(s.Records, "10");
    EXPECT_EQ(s.Time, "00:00:00");
    EXPECT_EQ(freq, 5000);
    EXPECT_DOUBLE_EQ(LoadStatus::Apply(s, 1000, 3, freq), 333.33);   // truncated
    EXPECT_EQ(freq, 5000);
    LoadStatus::Apply(s, 600001, 1, freq);
    EXPECT_EQ(freq, 300000);   // 300000.5 to the even neighbour
    LoadStatus::Apply(s, 1, 25 * 3600 + 61, freq);
    EXPECT_EQ(s.Time, "01:01:01");   // hours of the day

    LoadStatus st;
    double now = 100;
    st.Clock = [&] { return now; };
    st.Reset(50);
    now = 102;
    st.Update(40, 7);
    EXPECT_EQ(st.Info().RecSec, "20");
    EXPECT_EQ(st.Info().Position, 7);
    EXPECT_EQ(st.Info().Max, 50);
    EXPECT_EQ(st.Info().Time, "00:00:02");
}

TEST(Document, AQuotedFileNameLoads)
{
    TempDir dir;
    const std::string path = dir / "q.qvd";
    writeQvd(path, {"A"}, {{"a"}, {"b"}});
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData("\"" + path + "\""));
    EXPECT_EQ(cells(doc.Rows()), (Rows{{"a"}, {"b"}}));
}

// A QVX load keeps a row's index of a field in one byte while the field has
// fewer than 255 symbols, two below 65535, else four: a field that passes
// those counts late in the file widens on the way and keeps every value, and
// a small file's fields of few symbols take a byte a row.
TEST(Document, AQvxFieldsIndexesWidenAsItsSymbolsGrow)
{
    struct Case {
        int records;
        int lateFrom;                 // field "Late" repeats 200 values up to here, then every value is new
        int mixedValues;              // field "Mixed": nulls and this many values
        std::vector<size_t> widths;   // Small, Late, Mixed
    };
    const Case cases[] = {
        {1000, 1000, 100, {1, 1, 1}},
        {120000, 50000, 1000, {1, 4, 2}},
        {120000, 119800, 1000, {1, 2, 2}},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const auto late = [&](int i) {
            return i < c.lateFrom ? "l" + std::to_string(i % 200) : "n" + std::to_string(i);
        };
        const auto mixed = [&](int i) { return i % 3 == 0 ? std::string() : std::to_string(i % c.mixedValues); };
        const std::string path = dir / ("w" + std::to_string(c.records) + "_" + std::to_string(c.lateFrom) + ".qvx");
        writeQvx(path, {"Small", "Late", "Mixed"}, c.records, [&](int i, RecordValues &rec) {
            rec[0].StrValue = "s" + std::to_string(i % 7);
            rec[1].StrValue = late(i);
            rec[2].StrValue = mixed(i);
            rec[2].ValueIsNull = rec[2].StrValue.empty();
        });
        TableDocument doc;
        ASSERT_TRUE(doc.LoadData(path));
        const RowStore &d = doc.Rows();
        ASSERT_EQ(d.RowCount(), c.records);
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(d.PoolWidth(j), c.widths[size_t(j)]) << path << " field " << j;
        int wrong = 0;
        for (int i = 0; i < c.records; ++i)
            wrong += d.CellText(i, 0) != "s" + std::to_string(i % 7) || d.CellText(i, 1) != late(i) ||
                     d.CellText(i, 2) != mixed(i) || (d.CellIndex(i, 2) < 0) != mixed(i).empty();
        EXPECT_EQ(wrong, 0) << path;
    }
}
