// Saves whose output fails on the way: a sink that fails at byte N (a full
// disk) and one that fails at the rename, for every target format; files of
// killed saves; targets that cannot be written; the owner of a replaced file.
#include "support.h"
#include "tableexport/tableexport.h"
#include "toolkit/files.h"
#include "toolkit/savefile.h"
#include "workbook/workbook.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace exporttest;

namespace {

const char *const kExtensions[] = {"txt", "xml", "sql", "qvx", "qvd", "xls", "xlsx"};

std::time_t fixedTime()
{
    return localTime(2026, 1, 2, 3, 4, 5);
}

// A real SaveFile whose writes fail once `failAt` bytes went through
// (ENOSPC), or whose commit fails before the rename.
class FaultySink : public OutputSink {
public:
    FaultySink(const std::string &target, uint64_t failAt, bool failAtRename)
        : mFile(target), mFailAt(failAt), mFailAtRename(failAtRename)
    {
    }
    void Write(const void *data, size_t size) override
    {
        if (mFile.Size() + size > mFailAt) {
            const size_t part = size_t(mFailAt - std::min(mFailAt, mFile.Size()));
            mFile.Write(data, part);   // a disk fills up in the middle of a write
            throw MakeSinkError("Cannot write file", mFile.Target(), ENOSPC);
        }
        mFile.Write(data, size);
    }
    void WriteAt(uint64_t pos, const void *data, size_t size) override { mFile.WriteAt(pos, data, size); }
    void Rewind() override { mFile.Rewind(); }
    uint64_t Size() const override { return mFile.Size(); }
    void Commit() override
    {
        if (mFailAtRename)
            throw MakeSinkError("Cannot replace file", mFile.Target(), EXDEV);
        mFile.Commit();
    }
    const std::string &TempPath() const { return mFile.TempPath(); }

private:
    SaveFile mFile;
    uint64_t mFailAt;
    bool mFailAtRename;
};

void sampleTable(TableDocument &doc)
{
    Rows rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({Cell("value " + std::to_string(i % 700)), i % 5 ? Cell(std::to_string(i * 7)) : Cell()});
    setTable(doc, {"A", "B"}, rows);
}

// Runs body(fd) in a child process and returns what it wrote to fd.
std::string inChild(const std::function<void(int fd)> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        _exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, size_t(n));
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return got;
}

void put(int fd, const std::string &s)
{
    (void)!::write(fd, s.data(), s.size());
}

struct Fault {
    const char *name;
    double at;   // share of the file's size where the write fails
    bool rename;
    bool sync = false;   // the sync of the written file fails instead
};

// fsync that fails for files (EIO) and works for folders.
int failingFileSync(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        return ::fsync(fd);
    errno = EIO;
    return -1;
}

// Puts a sync call in place for one scope.
class ScopedSync {
public:
    explicit ScopedSync(SyncCall call) : mOld(call ? ReplaceSyncCall(call) : nullptr), mSet(call != nullptr) {}
    ~ScopedSync()
    {
        if (mSet)
            ReplaceSyncCall(mOld);
    }

private:
    SyncCall mOld;
    bool mSet;
};

class FaultInEveryFormat : public ::testing::TestWithParam<const char *> {};

TEST_P(FaultInEveryFormat, OldTargetAndBackupStayAndNothingIsLeft)
{
    const std::string ext = GetParam();
    TableDocument doc;
    sampleTable(doc);
    uint64_t size = 0;
    {
        TempDir probe;
        SaveToFile(doc, probe / ("t." + ext));
        size = std::filesystem::file_size(probe / ("t." + ext));
    }
    ASSERT_GT(size, 256u);
    // an XLSX file's size changes by a few bytes with its time stamps
    const Fault faults[] = {
        {"first byte", 0, false}, {"second byte", 1.0 / double(size), false},
        {"middle", 0.5, false},   {"near the end", double(size - 64) / double(size), false},
        {"rename", 2, true},      {"sync", 2, false, true},
    };
    for (const Fault &f : faults) {
        for (const bool backupOn : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (backupOn ? ", with a backup" : ""));
            TempDir dir;
            const std::string t = dir / ("t." + ext);
            writeFile(t, "old content");
            writeFile(t + ".20200101000000.bak", "older");
            std::string tempPath;
            SaveOptions o;
            o.MakeBackup = backupOn;
            o.Now = fixedTime;
            o.Sink = [&](const std::string &target) {
                auto s = std::make_unique<FaultySink>(target, uint64_t(f.at * double(size)), f.rename);
                tempPath = s->TempPath();
                return s;
            };
            try {
                const ScopedSync sync(f.sync ? failingFileSync : nullptr);
                SaveToFile(doc, t, o);
                ADD_FAILURE() << "the save reported success";
            } catch (const ExportError &e) {
                const std::string m = e.what();
                EXPECT_NE(m.find("Cannot save \"" + t + "\""), std::string::npos) << m;
                if (f.sync)
                    EXPECT_EQ(m, "Cannot save \"" + t + "\": " + std::strerror(EIO));
                else if (f.rename)
                    EXPECT_NE(m.find(std::strerror(EXDEV)), std::string::npos) << m;
                else
                    EXPECT_EQ(m, "Cannot save \"" + t + "\": the disk is full (" + std::strerror(ENOSPC) + ")");
            }
            EXPECT_FALSE(tempPath.empty());
            EXPECT_EQ(readFile(t), "old content");
            EXPECT_EQ(readFile(t + ".20200101000000.bak"), "older");
            EXPECT_EQ(dir.list(), (std::vector<std::string>{"t." + ext, "t." + ext + ".20200101000000.bak"}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FaultInEveryFormat, ::testing::ValuesIn(kExtensions));

// The temporary file a killed save leaves: a child makes one and dies
// without cleaning up; a file some process still writes keeps its lock.
TEST(StaleTemporaries, NextSaveRemovesWhatNoProcessHolds)
{
    TempDir dir;
    TableDocument doc;
    sampleTable(doc);
    for (const char *ext : kExtensions) {
        SCOPED_TRACE(ext);
        const std::string name = std::string("t.") + ext;
        const std::string t = dir / name;
        std::vector<std::string> killed;
        for (int k = 0; k < 2; ++k) {
            killed.push_back(inChild([&](int fd) {
                auto *f = new SaveFile(t);   // never destroyed: the process dies mid-save
                f->Write("partial", 7);
                put(fd, f->TempPath());
                ::kill(::getpid(), SIGKILL);
            }));
            EXPECT_TRUE(std::filesystem::exists(killed.back()));
        }
        // one still being written (its lock held here), and names that are
        // not this target's temporary files
        SaveFile busy(t);
        const std::vector<std::string> others = {"." + name + ".tmp",         "." + name + ".ABC12.tmp",
                                                 ".x" + name + ".ABC123.tmp", "." + name + ".ABC123.bak",
                                                 "." + name + ".AB-123.tmp",  "." + name + ".ABC123.tmp",
                                                 "." + name + ".backup.tmp",  "." + name + ".draft1.tmp"};
        for (const std::string &o : others)
            writeFile(dir / o, "keep");
        SaveToFile(doc, t);
        for (const std::string &k : killed)
            EXPECT_FALSE(std::filesystem::exists(k)) << k;
        EXPECT_TRUE(std::filesystem::exists(busy.TempPath()));
        for (const std::string &o : others)
            EXPECT_EQ(readFile(dir / o), "keep") << o;
        for (const std::string &o : others)
            std::filesystem::remove(dir / o);
    }
}

// A long target's temporary names are cut; its killed saves' files are
// found all the same.
TEST(StaleTemporaries, LongTargetName)
{
    TempDir dir;
    const std::string t = dir / (std::string(250, 'L') + ".qvd");
    std::string stale;
    ::close(CreateSiblingFile(t, ".tmp", stale));   // closed: no lock, as after a kill
    EXPECT_LE(std::filesystem::path(stale).filename().string().size(), 255u);
    TableDocument doc;
    sampleTable(doc);
    SaveToFile(doc, t);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(dir.list().size(), 1u);
}

// Every open for writing in this folder fails with this error (0: none).
std::string gRefusedFolder;
int gRefusedWith = 0;
int refusingOpen(const char *path, int flags, mode_t mode)
{
    if (gRefusedWith && std::string(path).rfind(gRefusedFolder, 0) == 0 && (flags & O_ACCMODE) != O_RDONLY) {
        errno = gRefusedWith;
        return -1;
    }
    return ::open(path, flags, mode);
}

// A target that cannot be written is refused with what stands in the way,
// before anything is written.
TEST(SaveRefuses, TargetThatCannotBeWrittenSaysWhy)
{
    const struct {
        const char *name;
        int openError;
        mode_t mode;   // 0: no target yet
        bool locked;
        std::string reason;
    } cases[] = {
        {"read-only file system", EROFS, 0644, false, "its folder is on a read-only file system"},
        {"read-only file system, new file", EROFS, 0, false, "its folder is on a read-only file system"},
        {"no permission", EACCES, 0644, false,
         std::string("you have no permission to write the file (") + std::strerror(EACCES) + ")"},
        {"read-only file", 0, 0444, false, "the file is read-only"},
        {"locked", 0, 0644, true, "the file is in use by another program"},
        {"other", ETXTBSY, 0644, false, std::strerror(ETXTBSY)},
    };
    TableDocument doc;
    sampleTable(doc);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string t = dir / "t.qvd";
        if (c.mode) {
            writeFile(t, "old content");
            ASSERT_EQ(::chmod(t.c_str(), c.mode), 0);
        }
        const int lock = c.locked ? ::open(t.c_str(), O_RDONLY) : -1;
        if (c.locked) {
            ASSERT_EQ(::flock(lock, LOCK_SH), 0);
        }
        gRefusedFolder = dir.path.string();
        gRefusedWith = c.openError;
        const OpenCall old = ReplaceOpenCall(refusingOpen);
        try {
            SaveToFile(doc, t);
            ADD_FAILURE() << "saved";
        } catch (const ExportError &e) {
            EXPECT_EQ(std::string(e.what()), "Cannot save \"" + t + "\": " + c.reason);
        }
        ReplaceOpenCall(old);
        if (lock >= 0)
            ::close(lock);
        if (c.mode) {
            EXPECT_EQ(readFile(t), "old content");
        }
        EXPECT_EQ(dir.list(), c.mode ? std::vector<std::string>{"t.qvd"} : std::vector<std::string>{});
    }
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// Saving over another user's file (as root here) keeps its owner and group,
// so its owner can still open a 0600 file.
TEST(SaveOwner, ReplacedFileKeepsItsOwnerAndGroup)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to own files of another user";
    TempDir dir;
    TableDocument doc;
    sampleTable(doc);
    for (const char *ext : kExtensions) {
        SCOPED_TRACE(ext);
        const std::string t = dir / (std::string("o.") + ext);
        writeFile(t, "old");
        ASSERT_EQ(::chown(t.c_str(), 12345, 23456), 0);
        ASSERT_EQ(::chmod(t.c_str(), 0600), 0);
        const SaveResult r = SaveToFile(doc, t);
        EXPECT_EQ(r.Notice, "");
        struct stat st;
        ASSERT_EQ(::stat(t.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_NE(readFile(t), "old");
    }
}

// A user who may write another user's file but not give it away: the file
// is saved and the user is told whose it is now.
TEST(SaveOwner, OwnerThatCannotBeKeptIsReported)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to act as two users";
    TempDir dir;
    ::chmod(dir.path.c_str(), 0777);
    const std::string t = dir / "shared.txt";
    writeFile(t, "old");
    ASSERT_EQ(::chown(t.c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(t.c_str(), 0666), 0);
    TableDocument doc;
    sampleTable(doc);
    const std::string got = inChild([&](int fd) {
        if (::setgid(54321) != 0 || ::setuid(54321) != 0)
            return put(fd, "cannot change user");
        try {
            put(fd, "saved: " + SaveToFile(doc, t).Notice);
        } catch (const std::exception &e) {
            put(fd, std::string("failed: ") + e.what());
        }
    });
    EXPECT_NE(got.find("saved: "), std::string::npos) << got;
    EXPECT_NE(got.find("\"" + t + "\" was saved, but its owner"), std::string::npos) << got;
    EXPECT_NE(got.find("could not be kept"), std::string::npos) << got;
    EXPECT_NE(readFile(t), "old");
}

// QVD and QVX end every text at a zero byte: such a text is refused with the
// row and field that hold it, not cut; formats that keep it save it.
TEST(SaveRefuses, TextsHoldingAZeroByte)
{
    TempDir dir;
    TableDocument doc;
    const std::string zero("a\0b", 3);
    setTable(doc, {"A", "B"}, {{Cell("x"), Cell("y")}, {Cell("x"), Cell(zero)}, {Cell(zero), Cell("y")}});
    for (const char *ext : {"qvd", "qvx"}) {
        const std::string t = dir / (std::string("z.") + ext);
        try {
            SaveToFile(doc, t);
            ADD_FAILURE() << ext;
        } catch (const ExportError &e) {
            EXPECT_NE(std::string(e.what()).find("row 2 of field \"B\" holds a zero byte"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(t));
    }
    EXPECT_NO_THROW(SaveToFile(doc, dir / "z.txt"));
    EXPECT_NE(readFile(dir / "z.txt").find(zero), std::string::npos);

    // names, and a value no row uses (a QVD keeps every value)
    setTable(doc, {"A", std::string("B\0C", 3)}, {{Cell("x"), Cell("y")}});
    EXPECT_THROW(SaveToFile(doc, dir / "n.qvd"), ExportError);
    setTable(doc, {"A"}, {{Cell("x")}}, std::string("T\0", 2));
    EXPECT_THROW(SaveToFile(doc, dir / "n.qvx"), ExportError);
    setTable(doc, {"A"}, {{Cell(zero)}});
    doc.Rows().SetCellValue(0, 0, "x");
    try {
        SaveToFile(doc, dir / "u.qvd");
        ADD_FAILURE();
    } catch (const ExportError &e) {
        EXPECT_NE(std::string(e.what()).find("that no row uses holds a zero byte"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(SaveToFile(doc, dir / "u.qvx"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"u.qvx", "z.txt"}));
}

// Counted QVX texts holding zero bytes load whole; a QVX save writes them
// whole (as counted texts) and a QVD save, whose texts end at a zero byte,
// refuses them naming row and field.
TEST(SaveKeeps, QvxTextsHoldingAZeroByte)
{
    TempDir dir;
    const std::string src = dir / "src.qvx";
    {
        std::ofstream o(src, std::ios::binary);
        o << "<QvxTableHeader><TableName>T</TableName><UsesSeparatorByte>true</UsesSeparatorByte><Fields>"
             "<QvxFieldHeader><FieldName>A</FieldName><Type>QVX_TEXT</Type><Extent>QVX_COUNTED</Extent>"
             "<NullRepresentation>QVX_NULL_NEVER</NullRepresentation><CodePage>65001</CodePage>"
             "<ByteWidth>1</ByteWidth></QvxFieldHeader>"
             "<QvxFieldHeader><FieldName>B</FieldName><Type>QVX_QV_DUAL</Type><Extent>QVX_QV_SPECIAL</Extent>"
             "</QvxFieldHeader></Fields></QvxTableHeader>"
          << std::string("\0\x1E\x03"
                         "a\0b\x04x\0",
                         9)
          << std::string("\x1E\x01"
                         "a\x01\x07\0\0\0",
                         8)
          << std::string("\x1E\x01\0\x00\x1E\x00\x04y\0\x1C", 10);
    }
    const std::vector<std::vector<std::string>> symbols = {
        {std::string("\x04"
                     "a\0b\0",
                     5),
         std::string("\x04x\0", 3)},
        {std::string("\x04"
                     "a\0",
                     3),
         std::string("\x01\x07\0\0\0", 5)},
        {std::string("\x04\0\0", 3), ""},
        {std::string("\x04\0", 2), std::string("\x04y\0", 3)},
    };
    const auto expectSymbols = [&](const TableDocument &doc) {
        ASSERT_EQ(doc.Rows().RowCount(), 4);
        for (int64_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 2; ++c)
                EXPECT_EQ(symbolOf(doc.Rows(), r, c), symbols[size_t(r)][size_t(c)]) << r << " " << c;
    };
    TableDocument doc;
    ASSERT_TRUE(doc.LoadData(src));
    expectSymbols(doc);

    const std::string qvx = dir / "z.qvx";
    SaveToFile(doc, qvx);
    TableDocument back;
    ASSERT_TRUE(back.LoadData(qvx));
    expectSymbols(back);
    // saved again, it is written the same (counted once more)
    SaveToFile(back, dir / "z2.qvx");
    const auto records = [](const std::string &bytes) { return bytes.substr(bytes.find("</QvxTableHeader>")); };
    EXPECT_EQ(records(readFile(dir / "z2.qvx")), records(readFile(qvx)));

    try {
        SaveToFile(doc, dir / "z.qvd");
        ADD_FAILURE();
    } catch (const ExportError &e) {
        EXPECT_NE(std::string(e.what()).find("row 1 of field \"A\" holds a zero byte"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "z.qvd"));
}

// A workbook is given no text its format cannot store: malformed UTF-8 (XLSX
// would write the bytes raw, an XML no program opens; XLS would store U+FFFD
// instead) and, in XLSX, a zero byte (the sheet's texts end there), U+FFFE
// and U+FFFF. Such a text is refused naming its row and field, the target
// left as it was; control characters and a real U+FFFD are kept and read
// back by the workbook reader.
TEST(SaveRefuses, WorkbookTextsTheFormatCannotStore)
{
    const std::string zero("a\0b", 3), controls = "\x01\x1F\x0B\x7F tab\t \xEF\xBF\xBD \xF0\x9F\x98\x80 _x0041_";
    const struct {
        std::string text;
        const char *ext;
        const char *refused;   // the end of the message; none: saved and read back
    } cases[] = {
        {"a\xFF"
         "b",
         "xlsx", "holds malformed UTF-8, which an XLSX workbook cannot store"},
        {"a\xFF"
         "b",
         "xls", "holds malformed UTF-8, which an XLS workbook cannot store"},
        {"ab\xC3", "xlsx", "holds malformed UTF-8"},         // a sequence cut short
        {"\xED\xA0\x80", "xlsx", "holds malformed UTF-8"},   // a surrogate
        {"\xC0\xAF", "xls", "holds malformed UTF-8"},        // an overlong form
        {zero, "xlsx", "holds a zero byte, which an XLSX workbook cannot store"},
        {"a\xEF\xBF\xBE", "xlsx", "holds the character U+FFFE"},
        {"a\xEF\xBF\xBF", "xlsx", "holds the character U+FFFF"},
        {controls, "xlsx", nullptr},
        {controls, "xls", nullptr},
        {"a\xEF\xBF\xBE", "xls", nullptr},
    };
    TempDir dir;
    TableDocument doc;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ext + (" " + testing::PrintToString(c.text)));
        setTable(doc, {"A", "B"}, {{Cell("x"), Cell("y")}, {Cell("x"), Cell(c.text)}});
        const std::string t = dir / (std::string("w.") + c.ext);
        writeFile(t, "old");
        if (c.refused) {
            try {
                SaveToFile(doc, t);
                ADD_FAILURE() << "saved";
            } catch (const ExportError &e) {
                EXPECT_NE(std::string(e.what()).find("\"" + t + "\": row 2 of field \"B\" " + c.refused),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(readFile(t), "old");
            continue;
        }
        SaveToFile(doc, t);
        const orvo::Sheet sheet = orvo::OpenWorkbook(t)->ReadSheet(0);
        ASSERT_TRUE(sheet.Text(2, 1).has_value());
        EXPECT_EQ(*sheet.Text(2, 1), c.text);
    }

    // field names as well; a value no row uses is not written
    setTable(doc, {"A", "B\xFF"}, {{Cell("x"), Cell("y")}});
    for (const char *ext : {"xls", "xlsx"})
        try {
            SaveToFile(doc, dir / (std::string("n.") + ext));
            ADD_FAILURE() << ext;
        } catch (const ExportError &e) {
            EXPECT_NE(std::string(e.what()).find("the name of field 2 holds malformed UTF-8"), std::string::npos)
                << e.what();
        }
    setTable(doc, {"A"}, {{Cell(zero)}});
    doc.Rows().SetCellValue(0, 0, "x");
    EXPECT_NO_THROW(SaveToFile(doc, dir / "u.xlsx"));
    // the workbook the Excel command hands to the spreadsheet program
    setTable(doc, {"A"}, {{Cell("a\xFF")}});
    EXPECT_THROW(WriteWorkbook(doc.Rows(), dir / "c.xlsx"), ExportError);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"u.xlsx", "w.xls", "w.xlsx"}));
}

// A QVX file without fields is one the editor itself refuses to open.
TEST(SaveRefuses, QvxWithoutFields)
{
    TempDir dir;
    TableDocument doc;
    setTable(doc, {}, {});
    try {
        SaveToFile(doc, dir / "e.qvx");
        ADD_FAILURE();
    } catch (const ExportError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot save \"" + (dir / "e.qvx") + "\": a QVX file needs at least one field");
    }
    EXPECT_TRUE(dir.list().empty());
}

}   // namespace
