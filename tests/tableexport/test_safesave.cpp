// Backups, name checks, size limits, progress, and saves that fail without
// losing anything: a folder that cannot hold the file, a target that is a
// folder, a full disk, a backup that cannot be made.
#include "support.h"
#include "tableexport/tableexport.h"

#include "common/xlsxsheet.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace exporttest;

namespace {

// The seven target extensions every format-wide test below loops over; ReadOnlyFolder also uses
// std::size of this array as the count of files it expects left in its folder.
const char *const kExtensions[] = {"txt", "xml", "sql", "qvx", "qvd", "xls", "xlsx"};

// A fixed clock for SaveOptions::Now: its fields, year to second, come back packed as the fourteen
// digits of the stamp in each expected backup name, so tests can name backups exactly.
std::time_t fixedTime()
{
    return localTime(2026, 1, 2, 3, 4, 5);
}

// Two columns: A holds "row i", and B is "x" on even rows and null on odd ones (rows = 3 gives x,
// null, x).
void smallTable(TableDocument &doc, int rows = 3)
{
    Rows r;
    for (int i = 0; i < rows; ++i)
        r.push_back({Cell("row " + std::to_string(i)), i % 2 ? Cell() : Cell("x")});
    setTable(doc, {"A", "B"}, r);
}

class EveryFormat : public ::testing::TestWithParam<const char *> {};

// The old target holds "first", which is not a table at all, so the backup is checked to be a
// byte-for-byte copy rather than a re-export.
TEST_P(EveryFormat, BackupKeepsTheOldFileAndNeverOverwritesABackup)
{
    TempDir dir;
    const std::string t = dir / (std::string("t.") + GetParam());
    writeFile(t, "first");
    TableDocument doc;
    smallTable(doc);
    SaveOptions o;
    o.MakeBackup = true;
    o.Now = fixedTime;
    const SaveResult r1 = SaveToFile(doc, t, o);
    // The backup name is the full target name, a dot, the stamp from fixedTime and ".bak".
    EXPECT_EQ(r1.BackupName, t + ".20260102030405.bak");
    EXPECT_EQ(readFile(r1.BackupName), "first");
    const std::string written = readFile(t);
    EXPECT_NE(written, "first");

    // the same second again: a second backup beside the first
    writeFile(t, "second");
    const SaveResult r2 = SaveToFile(doc, t, o);
    // The same second again: the first backup's name is taken, so the next one gets a "-1" suffix
    // before ".bak".
    EXPECT_EQ(r2.BackupName, t + ".20260102030405-1.bak");
    EXPECT_EQ(readFile(r2.BackupName), "second");
    EXPECT_EQ(readFile(r1.BackupName), "first");

    // without the option the old file is replaced and no backup is made
    writeFile(t, "third");
    o.MakeBackup = false;
    EXPECT_EQ(SaveToFile(doc, t, o).BackupName, "");
    // Three entries are left (the target and the two backups), so the save without MakeBackup
    // added none.
    EXPECT_EQ(dir.list().size(), 3u);
}

// A file size limit stands in for a full disk: the save fails, the old target
// and its backups are as they were, and no partial file is left.
TEST_P(EveryFormat, FullDiskLosesNothing)
{
    TempDir dir;
    const std::string ext = GetParam();
    const std::string t = dir / ("t." + ext);
    writeFile(t, "old content");
    writeFile(t + ".20200101000000.bak", "older");
    TableDocument doc;
    Rows rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({Cell("value " + std::to_string(i)), Cell(std::string(40, char('a' + i % 26)))});
    setTable(doc, {"A", "B"}, rows);

    // The file size limit and the ignored signal are set in a forked child, so they never touch
    // the test runner itself.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // SIGXFSZ would kill the process once a write passes the limit; when it is ignored, the
        // write fails with EFBIG instead, and the save has to report that.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is 64 KiB, while the table holds 20,000 rows of about 50 bytes each.
        rlimit lim{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        SaveOptions o;
        o.MakeBackup = true;
        o.Now = fixedTime;
        int code = 1;
        try {
            SaveToFile(doc, t, o);
        } catch (const ExportError &e) {
            // the system's reason, not a library's or "Stream write error"
            const std::string m = e.what();
            // Exit code 0 only when the message names the target and also carries strerror(EFBIG);
            // codes 2 and 4 tell which of the two is missing.
            code = m.find(t) == std::string::npos ? 2 : m.find(std::strerror(EFBIG)) == std::string::npos ? 4 : 0;
        } catch (...) {
            code = 3;
        }
        // _exit skips atexit handlers and stdio flushing, so the child cannot run the runner's
        // shutdown work a second time.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: the message does not name the file, 3: not an "
                                         "ExportError, 4: the message does not give the system's reason";
    EXPECT_EQ(readFile(t), "old content");
    EXPECT_EQ(readFile(t + ".20200101000000.bak"), "older");
    // The listing is exact: only the old target and the older backup are left, so neither a
    // partial file nor the backup made during this save remains.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"t." + ext, "t." + ext + ".20200101000000.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(kExtensions));

TEST(FailedSave, TargetsThatCannotBeWritten)
{
    TempDir dir;
    writeFile(dir / "file", "a file, not a folder");
    std::filesystem::create_directory(dir / "folder.txt");
    writeFile(dir / "ro.txt", "read-only");
    ::chmod((dir / "ro.txt").c_str(), 0444);
    TableDocument doc;
    smallTable(doc);
    // The cases are a path below a plain file, a folder named like a target, a read-only file
    // (mode 0444) and an empty name. Each one gives a word that its message must contain.
    const std::pair<std::string, std::string> cases[] = {
        {dir / "file/t.txt", "Cannot"},         {dir / "file/t.qvd", "Cannot"}, {dir / "file/t.xlsx", "Cannot"},
        {dir / "folder.txt", "it is a folder"}, {dir / "ro.txt", "read-only"},  {"", "no file name"},
    };
    for (const auto &[target, why] : cases) {
        SaveOptions o;
        o.MakeBackup = true;
        try {
            SaveToFile(doc, target, o);
            ADD_FAILURE() << "saved " << target;
        } catch (const ExportError &e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
            if (!target.empty()) {
                // For the nested cases this looks for the part before "/t.", which is the plain
                // file posing as a folder. Any other target has no "/t.", so find gives npos and
                // substr keeps the whole path.
                EXPECT_NE(std::string(e.what()).find(target.substr(0, target.find("/t."))), std::string::npos)
                    << e.what();
            }
        }
    }
    EXPECT_EQ(readFile(dir / "file"), "a file, not a folder");
    EXPECT_EQ(readFile(dir / "ro.txt"), "read-only");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.txt"));
    // The failed saves left no temporary file or backup behind, even with MakeBackup on.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"file", "folder.txt", "ro.txt"}));
    // nothing of the failed saves stays open: the next one writes
    EXPECT_NO_THROW(SaveToFile(doc, dir / "ok.txt"));
}

TEST(FailedSave, BackupThatCannotBeMadeStopsTheSave)
{
    TempDir dir;
    const std::string t = dir / "t.txt";
    writeFile(t, "keep me");
    // every backup name of this second is taken
    for (int n = 0; n < 1000; ++n)
        writeFile(BackupName(t, fixedTime(), n), "");
    TableDocument doc;
    smallTable(doc);
    SaveOptions o;
    o.MakeBackup = true;
    o.Now = fixedTime;
    try {
        SaveToFile(doc, t, o);
        ADD_FAILURE() << "saved without a backup";
    } catch (const ExportError &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot make a backup"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(t), "keep me");
    // That is the target plus its 1000 backups, with nothing added by the refused save.
    EXPECT_EQ(dir.list().size(), 1001u);
}

// A target whose backup name would pass the 255-byte limit of a file name
// gets a shortened backup name that keeps its extension and date stamp.
TEST(SafeSave, LongTargetNameGetsAShortenedBackupName)
{
    TempDir dir;
    struct Case {
        std::string name, backup;
    };
    // The stamp is 19 bytes long, so a name of up to 236 bytes takes it and stays within 255.
    const std::string stamp = ".20260102030405.bak";
    // The first case has 244 bytes, which is 263 with the stamp, so the stem is cut to 232. In the
    // third case, cutting the stem to 232 bytes would keep only the first byte of "é", so the cut
    // falls back to 231. In the fourth, the 50-byte tail counts as part of the stem, which is cut
    // to 236 bytes: 200 + 1 + 35.
    const Case cases[] = {
        {std::string(240, 'n') + ".txt", std::string(232, 'n') + ".txt" + stamp},
        {std::string(255 - 19, 'f') + ".qvd", std::string(255 - 19 - 4, 'f') + ".qvd" + stamp},
        // a cut never splits a character (2-byte "é")
        {std::string(231, 'e') + "\xC3\xA9" + std::string(8, 'e') + ".xml", std::string(231, 'e') + ".xml" + stamp},
        // an extension longer than 16 bytes is no extension to keep
        {std::string(200, 'x') + "." + std::string(50, 'y'),
         std::string(200, 'x') + "." + std::string(35, 'y') + stamp},
        {std::string(236, 's'), std::string(236, 's') + stamp},   // fits as it is
    };
    TableDocument doc;
    smallTable(doc);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 8));
        const std::string t = dir / c.name;
        EXPECT_EQ(BackupName(t, fixedTime()), dir / c.backup);
        EXPECT_LE(c.backup.size(), 255u);
        writeFile(t, "keep me");
        SaveOptions o;
        o.MakeBackup = true;
        o.Now = fixedTime;
        SaveResult r;
        ASSERT_NO_THROW(r = SaveToFile(doc, t, o));
        EXPECT_EQ(r.BackupName, dir / c.backup);
        EXPECT_EQ(readFile(r.BackupName), "keep me");
        EXPECT_NE(readFile(t), "keep me");
        // the next backup of the same second has a free name too
        ASSERT_NO_THROW(r = SaveToFile(doc, t, o));
        // The second backup adds "-1", two more bytes, and its name must still fit.
        EXPECT_LE(std::filesystem::path(r.BackupName).filename().string().size(), 255u);
        EXPECT_NE(r.BackupName.find(".20260102030405-1.bak"), std::string::npos) << r.BackupName;
    }
}

TEST(SafeSave, LinkIsFollowedAndStaysALink)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    writeFile(dir / "real/t.txt", "old");
    std::filesystem::create_symlink(dir / "real/t.txt", dir / "link.txt");
    TableDocument doc;
    smallTable(doc);
    SaveOptions o;
    o.MakeBackup = true;
    o.Now = fixedTime;
    const SaveResult r = SaveToFile(doc, dir / "link.txt", o);
    // FileName reports the resolved target, not the link that was passed in.
    EXPECT_EQ(r.FileName, dir / "real/t.txt");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    // The TXT output starts with the quoted field names, separated by a tab and ended by CRLF,
    // read here through the link.
    EXPECT_EQ(readFile(dir / "link.txt").substr(0, 9), "\"A\"\t\"B\"\r\n");
    // The backup holds what the link pointed at before the save.
    EXPECT_EQ(readFile(r.BackupName), "old");
}

TEST(SafeSave, NewFileGetsUsualPermissionsAndOldFileKeepsItsOwn)
{
    TempDir dir;
    TableDocument doc;
    smallTable(doc);
    writeFile(dir / "p.txt", "x");
    ::chmod((dir / "p.txt").c_str(), 0640);
    SaveToFile(doc, dir / "p.txt");
    struct stat st;
    ASSERT_EQ(::stat((dir / "p.txt").c_str(), &st), 0);
    // Replacing an existing file keeps its mode, 0640 here, rather than applying the umask.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // the set-group-ID bit too (a shared folder's files keep their group by it)
    ::chmod((dir / "p.txt").c_str(), 02640);
    SaveToFile(doc, dir / "p.txt");
    ASSERT_EQ(::stat((dir / "p.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    // umask has no call that only reads it, so it is set and then put back, to learn the current
    // mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    SaveToFile(doc, dir / "n.txt");
    ASSERT_EQ(::stat((dir / "n.txt").c_str(), &st), 0);
    // A new file gets 0666 minus the umask, as a plain creat would give it.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(FieldNames, DuplicatesEmptyNamesAndTheTableName)
{
    TableDocument doc;
    TempDir dir;
    setTable(doc, {"A", "a", "B"}, {{Cell("1"), Cell("2"), Cell("3")}});
    // Names are compared case-sensitively, so "A" and "a" are no problem.
    EXPECT_FALSE(CheckFieldNames(doc));   // A and a are different names
    setTable(doc, {"X", "A", "B", "A"}, {});
    auto p = CheckFieldNames(doc);
    ASSERT_TRUE(p);
    // The duplicate is reported at the first of the pair (column 1, not 3).
    EXPECT_EQ(p->Column, 1);
    EXPECT_EQ(p->Message, "Field: A is duplicated, Please currect it first!");
    setTable(doc, {"X", ""}, {});
    p = CheckFieldNames(doc);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Column, 1);
    // Column is zero-based, but the message counts fields from 1.
    EXPECT_EQ(p->Message, "Field 2 has no name, Please name it first!");
    setTable(doc, {"X"}, {}, "");
    p = CheckFieldNames(doc);
    ASSERT_TRUE(p);
    // A missing table name belongs to no column, so Column is -1.
    EXPECT_EQ(p->Column, -1);
    EXPECT_EQ(p->Message, "The table has no name, Please name it first!");
    // a save refuses each of them before touching anything
    for (const char *ext : kExtensions) {
        // Only the empty table name is wrong now, and it still stops every format.
        EXPECT_THROW(SaveToFile(doc, dir / (std::string("t.") + ext)), ExportError);
    }
    EXPECT_TRUE(dir.list().empty());
}

TEST(ExcelLimits, CheckedBeforeWriting)
{
    TempDir dir;
    TableDocument doc;
    setTable(doc, {"A"}, {});
    // 65,535 data rows plus the names row make 65,536, which is exactly the XLS maximum, so this
    // save passes.
    doc.Rows().AppendNullRows(65535);   // with the names row: 65,536 rows, the most an XLS sheet has
    EXPECT_NO_THROW(SaveToFile(doc, dir / "ok.xls"));
    // One more row goes over the limit: the save is refused with the row count, and no file is
    // made.
    doc.Rows().AppendNullRows(1);
    try {
        SaveToFile(doc, dir / "big.xls");
        ADD_FAILURE();
    } catch (const ExportError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot save \"" + std::string(dir / "big.xls") +
                                             "\": an XLS sheet holds at most 65,536 rows (the names row and "
                                             "65,535 rows of data); the table has 65,536 rows");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "big.xls"));

    // 257 columns are one more than an XLS sheet takes, but an XLSX sheet accepts them.
    std::vector<std::string> wide;
    for (int i = 0; i < 257; ++i)
        wide.push_back("C" + std::to_string(i));
    setTable(doc, wide, {});
    EXPECT_THROW(SaveToFile(doc, dir / "wide.xls"), ExportError);
    EXPECT_NO_THROW(SaveToFile(doc, dir / "wide.xlsx"));
    const orvotest::XlsxSheet wideBack = orvotest::readXlsxSheet(dir / "wide.xlsx");
    EXPECT_EQ(wideBack.error, "");
    ASSERT_EQ(wideBack.cells.size(), 1u);
    ASSERT_EQ(wideBack.cells[0].size(), 257u);
    EXPECT_EQ(wideBack.cells[0][256], "C256");

    // a long text stops the save only when a cell holds it
    setTable(doc, {"A", "B"}, {{Cell("short"), Cell("b")}, {Cell(std::string(32767, 'x')), Cell("b")}});
    EXPECT_NO_THROW(SaveToFile(doc, dir / "edge.xlsx"));
    const orvotest::XlsxSheet edgeBack = orvotest::readXlsxSheet(dir / "edge.xlsx");
    EXPECT_EQ(edgeBack.error, "");
    ASSERT_EQ(edgeBack.cells.size(), 3u);
    EXPECT_EQ(edgeBack.cells[2], (std::vector<std::string>{std::string(32767, 'x'), "b"}));
    // 32,768 characters is one past the 32,767 that the previous table saved; the message names
    // the row counted from 1 after the names row, so cell index 1 is "row 2".
    setTable(doc, {"A", "B"}, {{Cell("short"), Cell("b")}, {Cell(std::string(32768, 'x')), Cell("b")}});
    try {
        SaveToFile(doc, dir / "long.xlsx");
        ADD_FAILURE();
    } catch (const ExportError &e) {
        EXPECT_NE(std::string(e.what()).find("row 2 of field \"A\""), std::string::npos) << e.what();
    }
    doc.Rows().SetCellValue(1, 0, "now short");
    // With the long text gone, the same table saves even as XLS.
    EXPECT_NO_THROW(SaveToFile(doc, dir / "long.xls"));
}

TEST(Progress, RefreshesEveryTenthOfTheRowsAndAtTheEnd)
{
    TableDocument doc;
    smallTable(doc, 35);
    double now = 0;
    // Each clock read advances one second, so the status rate never stretches the refresh interval
    // beyond a tenth of the rows.
    doc.Status.Clock = [&] { return now += 1.0; };   // one row a second: the rate never raises the interval
    std::vector<int64_t> positions;
    doc.OnShowStatus = [&](const StatusInfo &i) { positions.push_back(i.Position); };
    TempDir dir;
    for (const char *ext : kExtensions) {
        SCOPED_TRACE(ext);
        positions.clear();
        const SaveResult r = SaveToFile(doc, dir / (std::string("p.") + ext));
        EXPECT_EQ(r.Rows, 35);
        // 35 / 10 = 3.5 rounds to 4
        EXPECT_EQ(positions, (std::vector<int64_t>{4, 8, 12, 16, 20, 24, 28, 32, 35}));
        EXPECT_EQ(doc.Status.Info().Max, 35);
    }
    std::vector<std::string> steps;
    doc.OnStatusText = [&](const std::string &s) { steps.push_back(s); };
    SaveToFile(doc, dir / "s.xlsx");
    // Only the start and end texts are sent, each naming the target.
    EXPECT_EQ(steps, (std::vector<std::string>{"Writing File: " + (dir / "s.xlsx"),
                                               "Done Writing File: " + (dir / "s.xlsx")}));
}

TEST(FailedSave, NothingIsWrittenWhileTheTableLoads)
{
    const fs::path src = fixturesDir() / "qvd/ae_GeoData.qvd";
    if (!fs::exists(src))
        GTEST_SKIP() << "no fixtures";
    TempDir dir;
    TableDocument doc;
    int refused = 0;
    // Status texts fire while LoadData runs, so each save attempted from here meets a table that
    // is still loading and must throw.
    doc.OnStatusText = [&](const std::string &) {
        try {
            SaveToFile(doc, dir / "t.txt");
        } catch (const ExportError &) {
            ++refused;
        }
    };
    ASSERT_TRUE(doc.LoadData(src.string()));
    // At least one attempt was made, and each one was refused, since no file shows up in the
    // folder.
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(dir.list().empty());
}

TEST(PlainSave, QvxLoadedUnderAnotherNameIsSavedAsQvx)
{
    const fs::path src = fixturesDir() / "qvx/qvx_DateTimeQlik.qvx";
    if (!fs::exists(src))
        GTEST_SKIP() << "no fixtures";
    TempDir dir;
    fs::copy_file(src, dir / "data.txt");
    // Owner read and write let the save replace this copy of the fixture.
    fs::permissions(dir / "data.txt", fs::perms::owner_read | fs::perms::owner_write);
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(dir / "data.txt"));
    // The file ends in .txt, but the plain-save type follows what was loaded, QVX here.
    EXPECT_EQ(PlainSaveType(doc), ExportType::Qvx);
    SaveOptions o;
    o.Type = PlainSaveType(doc);
    SaveToFile(doc, doc.FileName(), o);
    TableDocument back;
    ASSERT_TRUE(back.LoadData(dir / "data.txt"));
    EXPECT_EQ(texts(back), texts(doc));

    TableDocument fresh;
    // A fresh table with no file defaults to QVD, and so does a QVD with an upper-case extension.
    EXPECT_EQ(PlainSaveType(fresh), ExportType::Qvd);
    fs::copy_file(fixturesDir() / "qvd/ae_GeoData.qvd", dir / "g.QVD");
    fs::permissions(dir / "g.QVD", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(fresh.LoadData(dir / "g.QVD"));
    EXPECT_EQ(PlainSaveType(fresh), ExportType::Qvd);
}

}   // namespace

namespace {

// A name that nearly fills a folder entry (255 bytes) is saved in every
// format: the temporary files next to it get shorter names.
TEST(SafeSave, LongestFileNames)
{
    TempDir dir;
    TableDocument doc;
    smallTable(doc);
    for (const char *ext : kExtensions) {
        SCOPED_TRACE(ext);
        // two-byte characters, so that a cut could fall inside one
        std::string stem = "a";
        // The stem grows in two-byte steps while the name stays within 255 bytes. For "txt" it
        // stops at 251 bytes, which gives a 255-byte name; for "xlsx" it stops at 249, which gives
        // 254.
        while (stem.size() + 1 + std::strlen(ext) + 2 <= 255)
            stem += "\xC3\xA9";
        const std::string t = dir / (stem + "." + ext);
        ASSERT_LE(fs::path(t).filename().string().size(), 255u);
        writeFile(t, "old");
        EXPECT_NO_THROW(SaveToFile(doc, t));
        EXPECT_NE(readFile(t), "old");
        // Each target is removed, so the final check shows that no temporary file outlived any
        // save.
        fs::remove(t);
    }
    EXPECT_TRUE(dir.list().empty());
}

}   // namespace

namespace {

// A folder the user may not write to: every format, with and without a
// backup, fails with a message naming the file, and the old files stay.
TEST(FailedSave, ReadOnlyFolder)
{
    TempDir dir;
    // Mode 0755 on the test folder lets the unprivileged child reach "ro".
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const std::string ro = dir / "ro";
    fs::create_directory(ro);
    for (const char *ext : kExtensions) {
        const std::string t = ro + "/t." + ext;
        writeFile(t, "old");
        ::chmod(t.c_str(), 0666);
    }
    ::chmod(ro.c_str(), 0555);
    TableDocument doc;
    smallTable(doc);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // root writes anywhere: the save runs as another user
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(4);
        int code = 0;
        for (const char *ext : kExtensions)
            for (const bool backup : {false, true}) {
                const std::string t = ro + "/t." + ext;
                SaveOptions o;
                o.MakeBackup = backup;
                try {
                    SaveToFile(doc, t, o);
                    code = 1;
                } catch (const ExportError &e) {
                    if (std::string(e.what()).find(t) == std::string::npos)
                        code = 2;
                } catch (...) {
                    code = 3;
                }
            }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ::chmod(ro.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: the message does not name the file, 3: not an ExportError";
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(ro))
        left.push_back(e.path().filename().string());
    // Exactly the seven original files remain, with no backups or temporary files beside them.
    EXPECT_EQ(left.size(), std::size(kExtensions));
    for (const char *ext : kExtensions)
        EXPECT_EQ(readFile(ro + "/t." + ext), "old") << ext;
}

}   // namespace
