#pragma once
// File access of the QVD classes: positioned reads into buffers we own, and
// an output file that is written under a unique temporary name in the
// target's folder and renamed over the target only when complete.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::qvdio {

bool IsRegularFile(const std::string &path);
int OpenRead(const std::string &path);          // throws "File open error: ..."
int64_t SizeOf(int fd);
// Exactly `count` bytes at `pos`, in large reads; throws "Read error" when short.
void ReadAt(int fd, void *buffer, size_t count, int64_t pos);
void Close(int fd);
void RemoveQuietly(const std::string &path);
// An empty, uniquely named file "<prefix>XXXXXX" in the temporary folder
// ($TMPDIR or /tmp); empty text when none can be made.
std::string ReserveTempFile(const char *prefix);
// A uniquely named empty file next to `target` (never an existing name);
// returns its descriptor and sets `path`. Throws "Cannot create file ...".
int CreateSibling(const std::string &target, const char *suffix, std::string &path);

class OutFile {
public:
    explicit OutFile(const std::string &target);
    ~OutFile();   // removes the temporary file unless committed
    OutFile(const OutFile &) = delete;
    OutFile &operator=(const OutFile &) = delete;

    void Write(const void *data, size_t size);
    // Room for `size` bytes in the buffer (size <= BufferSize()); Commit() after filling.
    uint8_t *Reserve(size_t size);
    void Advance(size_t size) { mUsed += size; }
    static constexpr size_t BufferSize() { return size_t(4) << 20; }
    // Flushes, syncs and renames over the target.
    void Commit();
    const std::string &TempPath() const { return mTemp; }

private:
    void flush();
    std::string mTarget, mTemp;
    int mFd = -1;
    std::vector<uint8_t> mBuf;
    size_t mUsed = 0;
    bool mDone = false;
};

} // namespace orvo::qvdio
