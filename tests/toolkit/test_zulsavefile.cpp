// The file sink of a save: nothing of the target changes before Commit, a
// failed or abandoned save leaves no temporary file, and the writers that
// go through a sink see its errors.
#include "toolkit/zulfilewriter.h"
#include "toolkit/zulsavefile.h"

#include "tempdir.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
        ZulFileWriter w(m, ZulFileEncoding::ftUTF16LSB);
        w.WriteLine("a\xC3\xA9");
        w.WriteBytes(std::string(100000, 'z').data(), 100000);   // more than the buffer
        w.Close();
    }
    EXPECT_EQ(m.bytes.substr(0, 8), std::string("a\0\xE9\0\r\0\n\0", 8));
    EXPECT_EQ(m.bytes.size(), 8u + 100000u);

    // the sink's error comes through, with its reason
    MemorySink small(10);
    ZulFileWriter w(small, ZulFileEncoding::ftUTF8);
    w.Write(std::string(20, 'x'));
    try {
        w.Close();
        ADD_FAILURE();
    } catch (const SinkError &e) {
        EXPECT_TRUE(e.DiskFull());
    }
    EXPECT_NO_THROW(w.Close());
}

} // namespace
} // namespace orvo::testing
