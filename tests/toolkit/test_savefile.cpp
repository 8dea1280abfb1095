// The file sink of a save: nothing of the target changes before Commit, a
// failed or abandoned save leaves no temporary file, and the writers that
// go through a sink see its errors.
#include "toolkit/delimitedwriter.h"
#include "toolkit/files.h"
#include "toolkit/savefile.h"

#include "tempdir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvo::testing {
namespace {

class SaveFileTest : public TempDirTest {
protected:
    size_t entries() const
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
            ++n;
        return n;
    }
};

TEST_F(SaveFileTest, TargetChangesOnlyAtCommit)
{
    const std::string t = write("t.bin", "old");
    ::chmod(t.c_str(), 0640);
    {
        SaveFile f(t);
        EXPECT_EQ(std::filesystem::path(f.TempPath()).parent_path(), dir);
        EXPECT_EQ(std::filesystem::path(f.TempPath()).filename().string().substr(0, 7), ".t.bin.");
        f.Write("hello world", 11);
        f.WriteAt(0, "J", 1);
        EXPECT_EQ(f.Size(), 11u);
        EXPECT_THROW(f.WriteAt(10, "xy", 2), std::logic_error);
        EXPECT_EQ(read(t), "old");
        f.Commit();
        EXPECT_EQ(f.Notice(), "");
    }
    EXPECT_EQ(read(t), "Jello world");
    struct stat st;
    ASSERT_EQ(::stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 1u);

    // started again: only what follows the rewind stays
    {
        SaveFile f(t);
        f.Write("first pass", 10);
        f.Rewind();
        f.Write("second", 6);
        f.Commit();
    }
    EXPECT_EQ(read(t), "second");

    // given up: the target as it was, no temporary file
    {
        SaveFile f(t);
        f.Write("lost", 4);
    }
    EXPECT_EQ(read(t), "second");
    EXPECT_EQ(entries(), 1u);
}

// What each sync of a save saw: a folder or a file, and the target's content
// at that moment.
struct SyncSeen {
    bool folder;
    std::string target;
};
std::vector<SyncSeen> gSyncs;
std::string gSyncTarget;
int gFailSyncNo = -1;   // the sync (counted from 0) that fails with EIO

int recordingSync(int fd)
{
    struct stat st;
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    gSyncs.push_back({folder, orvotest::readBytes(gSyncTarget)});
    if (int(gSyncs.size()) - 1 == gFailSyncNo) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

class SyncTest : public SaveFileTest {
protected:
    void SetUp() override
    {
        SaveFileTest::SetUp();
        gSyncs.clear();
        gFailSyncNo = -1;
        mOld = ReplaceSyncCall(recordingSync);
    }
    void TearDown() override
    {
        ReplaceSyncCall(mOld);
        SaveFileTest::TearDown();
    }
    SyncCall mOld = nullptr;
};

// The file is synced before the rename and its folder after it: without the
// second, a crash right after the save can bring the old file back.
TEST_F(SyncTest, FileBeforeTheRenameFolderAfterIt)
{
    gSyncTarget = write("t.bin", "old");
    {
        SaveFile f(gSyncTarget);
        f.Write("new", 3);
        f.Commit();
    }
    ASSERT_EQ(gSyncs.size(), 2u);
    EXPECT_FALSE(gSyncs[0].folder);
    EXPECT_EQ(gSyncs[0].target, "old");
    EXPECT_TRUE(gSyncs[1].folder);
    EXPECT_EQ(gSyncs[1].target, "new");
}

// A failed sync of the file leaves the target as it was; a failed sync of
// the folder is reported although the new file is in place.
TEST_F(SyncTest, FailuresAreReported)
{
    gSyncTarget = write("t.bin", "old");
    gFailSyncNo = 0;
    {
        SaveFile f(gSyncTarget);
        f.Write("new", 3);
        try {
            f.Commit();
            ADD_FAILURE() << "a failed sync of the file passed";
        } catch (const SinkError &e) {
            EXPECT_EQ(e.Errno, EIO);
            EXPECT_EQ(std::string(e.what()), "Cannot write file " + gSyncTarget + " (" + std::strerror(EIO) + ")");
        }
    }
    EXPECT_EQ(read(gSyncTarget), "old");
    EXPECT_EQ(entries(), 1u);

    gSyncs.clear();
    gFailSyncNo = 1;
    {
        SaveFile f(gSyncTarget);
        f.Write("new", 3);
        try {
            f.Commit();
            ADD_FAILURE() << "a failed sync of the folder passed";
        } catch (const SinkError &e) {
            EXPECT_EQ(e.Errno, EIO);
            EXPECT_EQ(e.Reason(), std::string("the file was written, but its folder could not be synced (") +
                                      std::strerror(EIO) + ")");
        }
    }
    EXPECT_EQ(read(gSyncTarget), "new");
    EXPECT_EQ(entries(), 1u);
}

int gInterruptedSyncs = 0;   // how many syncs still fail with EINTR

int interruptedSync(int fd)
{
    if (gInterruptedSyncs > 0) {
        --gInterruptedSyncs;
        errno = EINTR;
        return -1;
    }
    return ::fsync(fd);
}

// An interrupted sync is tried again; a folder that is not there is an error.
TEST_F(SaveFileTest, SyncRetriesWhenInterrupted)
{
    const SyncCall old = ReplaceSyncCall(interruptedSync);
    const std::string t = write("t.bin", "old");
    for (const int interruptions : {1, 3}) {
        gInterruptedSyncs = interruptions;
        SaveFile f(t);
        f.Write("new", 3);
        EXPECT_NO_THROW(f.Commit());
        EXPECT_EQ(gInterruptedSyncs, 0);
        EXPECT_EQ(read(t), "new");
    }
    gInterruptedSyncs = 2;
    EXPECT_EQ(SyncFolderOf(t), 0);
    ReplaceSyncCall(old);
    EXPECT_EQ(SyncFolderOf(path("missing/t.bin")), ENOENT);
    EXPECT_EQ(entries(), 1u);
}

// The replaced file keeps every bit of its mode, the set-group-ID bit too.
TEST_F(SaveFileTest, ReplacedFileKeepsItsSetGroupIdBit)
{
    const std::string t = write("t.bin", "old");
    ASSERT_EQ(::chmod(t.c_str(), 02750), 0);
    struct stat st;
    ASSERT_EQ(::stat(t.c_str(), &st), 0);
    if ((st.st_mode & 07777) != 02750)
        GTEST_SKIP() << "the file system does not keep the set-group-ID bit";
    SaveFile f(t);
    f.Write("new", 3);
    f.Commit();
    ASSERT_EQ(::stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02750u);
}

// A killed save's temporary file (no lock) is gone before the next save of
// the same target writes a byte; one that a running save holds stays.
TEST_F(SaveFileTest, StaleTemporariesGoBeforeWriting)
{
    const std::string t = path("t.bin");
    SaveFile held(t);
    std::string stale;
    ::close(CreateSiblingFile(t, ".tmp", stale));   // closed: no lock, as after a kill
    orvotest::writeBytes(stale, std::string(4096, 'x'));
    SaveFile next(t);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(held.TempPath()));
    EXPECT_TRUE(std::filesystem::exists(next.TempPath()));
    EXPECT_EQ(next.Size(), 0u);
}

// Only a killed save's own temporary goes: a name with the program's
// marker, of this target, owned by the user and locked by no process.
TEST_F(SaveFileTest, StaleTemporariesAreOnlyThoseOfKilledSaves)
{
    const std::string t = path("t.bin");
    const auto killedSave = [](const std::string &target) {
        std::string name;
        ::close(CreateSiblingFile(target, ".tmp", name));   // closed: no lock, as after a kill
        return std::filesystem::path(name).filename().string();
    };
    const std::string killed = killedSave(t);
    const std::string otherTargets = killedSave(path("u.bin"));
    const std::string otherUsers = killedSave(t);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path(otherUsers).c_str(), 12345, 12345), 0);
    }
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {killed, true},
        {otherTargets, false},
        {otherUsers, !root},
        // the user's own files, however much they look like temporaries
        {".t.bin.backup.tmp", false},
        {".t.bin.draft1.tmp", false},
        {".t.bin.ABC123.tmp", false},
        {".t.bin.~orvo-ABC12.tmp", false},
        {".t.bin.~orvo-ABC1234.tmp", false},
        {".t.bin.~orvo-AB-123.tmp", false},
        {".t.bin.~orvo-ABC123.bak", false},
    };
    for (const auto &c : cases) {
        if (!std::filesystem::exists(path(c.name)))
            write(c.name, "keep");
    }
    SaveFile f(t);
    f.Write("new", 3);
    f.Commit();
    for (const auto &c : cases)
        EXPECT_EQ(std::filesystem::exists(path(c.name)), !c.removed) << c.name;
    EXPECT_EQ(read(t), "new");
}

// A temporary locked when a save starts and released before its commit (a
// save that was killed meanwhile) is gone after the commit.
TEST_F(SaveFileTest, TemporaryReleasedDuringASaveGoesAtItsCommit)
{
    const std::string t = path("t.bin");
    std::string other;
    const int held = CreateSiblingFile(t, ".tmp", other);
    SaveFile f(t);
    EXPECT_TRUE(std::filesystem::exists(other));
    ::close(held);
    f.Write("new", 3);
    f.Commit();
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(entries(), 1u);
}

// What a clean-up of another save does right after a temporary file is
// opened: where the file can already be seen but is not locked yet, it is
// taken for a killed save's.
std::string gCleanedTarget;
bool gNoUnnamedFiles = false;
bool gCleanUpStillHolds = false;   // caught after its unlink, before its close
int gCleanUpsLeft = 0;
int gCleanedUp = 0;   // files the clean-up removed
int gHeldByCleanUp = -1;
int openThenCleanUp(const char *path, int flags, mode_t mode)
{
    if (gNoUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(path, flags, mode);
    if (fd < 0 || !(flags & (O_CREAT | O_TMPFILE)) || gCleanUpsLeft == 0)
        return fd;
    --gCleanUpsLeft;
    if (!gCleanUpStillHolds) {
        gCleanedUp += RemoveStaleTemporaries(gCleanedTarget);
    } else if ((flags & O_CREAT) && (gHeldByCleanUp = ::open(path, O_RDONLY)) >= 0 &&
               ::flock(gHeldByCleanUp, LOCK_EX | LOCK_NB) == 0 && ::unlink(path) == 0) {
        ++gCleanedUp;
    }
    return fd;
}

// Two saves of one target at once: the clean-up of the second never takes
// the first one's file, with or without unnamed files.
TEST_F(SaveFileTest, CleanUpOfASecondSaveLeavesTheFirstOnesFile)
{
    gCleanedTarget = path("t.bin");
    const struct {
        const char *name;
        bool unnamed;
        bool stillHolds;
        int cleanedUp;   // a named file seen unlocked is taken and replaced by another
    } cases[] = {
        {"unnamed until locked", true, false, 0},
        {"named, then locked", false, false, 1},
        {"named, locked by the clean-up", false, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gNoUnnamedFiles = !c.unnamed;
        gCleanUpStillHolds = c.stillHolds;
        gCleanUpsLeft = 1;
        gCleanedUp = 0;
        const OpenCall old = ReplaceOpenCall(openThenCleanUp);
        try {
            SaveFile f(gCleanedTarget);
            f.Write("new", 3);
            EXPECT_TRUE(std::filesystem::exists(f.TempPath()));
            f.Commit();
        } catch (const SinkError &e) {
            ADD_FAILURE() << e.what();
        }
        ReplaceOpenCall(old);
        if (gHeldByCleanUp >= 0)
            ::close(gHeldByCleanUp);
        gHeldByCleanUp = -1;
        EXPECT_EQ(gCleanUpsLeft, 0);
        EXPECT_EQ(gCleanedUp, c.cleanedUp);
        EXPECT_EQ(read(gCleanedTarget), "new");
        EXPECT_EQ(entries(), 1u);
        std::filesystem::remove(gCleanedTarget);
    }
}

TEST_F(SaveFileTest, CommitRefusesATargetThatIsNoLongerAFile)
{
    const std::string t = path("t.bin");
    {
        SaveFile f(t);
        f.Write("x", 1);
        std::filesystem::create_directory(t);
        try {
            f.Commit();
            ADD_FAILURE();
        } catch (const SinkError &e) {
            EXPECT_EQ(e.Reason(), "it is no longer a regular file");
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(t));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SaveFileTest, CreateFailsWithTheSystemsReason)
{
    try {
        SaveFile f(path("missing/t.bin"));
        ADD_FAILURE();
    } catch (const SinkError &e) {
        EXPECT_EQ(e.Errno, ENOENT);
        EXPECT_NE(std::string(e.what()).find(path("missing/t.bin")), std::string::npos) << e.what();
        EXPECT_FALSE(e.DiskFull());
    }
    const SinkError full = MakeSinkError("Cannot write file", "x", ENOSPC);
    EXPECT_TRUE(full.DiskFull());
    EXPECT_EQ(full.Reason(), std::string("the disk is full (") + std::strerror(ENOSPC) + ")");
}

// A sink that keeps what it gets and fails once it holds `limit` bytes.
class MemorySink : public OutputSink {
public:
    explicit MemorySink(size_t limit = SIZE_MAX) : mLimit(limit) {}
    void Write(const void *data, size_t size) override
    {
        if (bytes.size() + size > mLimit)
            throw MakeSinkError("Cannot write file", "m", ENOSPC);
        bytes.append(static_cast<const char *>(data), size);
    }
    void WriteAt(uint64_t pos, const void *data, size_t size) override
    {
        bytes.replace(size_t(pos), size, static_cast<const char *>(data), size);
    }
    void Rewind() override { bytes.clear(); }
    uint64_t Size() const override { return bytes.size(); }
    void Commit() override {}
    std::string bytes;

private:
    size_t mLimit;
};

TEST_F(SaveFileTest, TextWriterIntoASink)
{
    MemorySink m;
    {
        DelimitedTextWriter w(m, TextEncoding::ftUTF16LSB);
        w.WriteLine("a\xC3\xA9");
        w.WriteBytes(std::string(100000, 'z').data(), 100000);   // more than the buffer
        w.Close();
    }
    EXPECT_EQ(m.bytes.substr(0, 8), std::string("a\0\xE9\0\r\0\n\0", 8));
    EXPECT_EQ(m.bytes.size(), 8u + 100000u);

    // the sink's error comes through, with its reason
    MemorySink small(10);
    DelimitedTextWriter w(small, TextEncoding::ftUTF8);
    w.Write(std::string(20, 'x'));
    try {
        w.Close();
        ADD_FAILURE();
    } catch (const SinkError &e) {
        EXPECT_TRUE(e.DiskFull());
    }
    EXPECT_NO_THROW(w.Close());
}

}   // namespace
}   // namespace orvo::testing
