#pragma once
// File access of the QVD classes: positioned reads into buffers we own, and
// the buffered output of the writer into a sink (a SaveFile for a file).

#include "toolkit/bytebuffer.h"
#include "toolkit/savefile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::qvdio {

bool IsRegularFile(const std::string &path);
int OpenRead(const std::string &path);   // throws "File open error: ..."
int64_t SizeOf(int fd);
// Exactly `count` bytes at `pos`, in large reads; throws "Read error" when short.
void ReadAt(int fd, void *buffer, size_t count, int64_t pos);
void Close(int fd);
void RemoveQuietly(const std::string &path);
// Reserves a uniquely named file "<prefix>XXXXXX" in the temporary folder
// ($TMPDIR or /tmp): the file is made and its name removed at once, so a
// killed process leaves nothing behind; the returned descriptor (-1 when
// none can be made) holds the reservation. Sets `path` to the name it had.
int ReserveTempFile(const char *prefix, std::string &path);

// Buffered output of the QVD writer into a sink.
class QvdOutput {
public:
    explicit QvdOutput(OutputSink &sink);
    QvdOutput(const QvdOutput &) = delete;
    QvdOutput &operator=(const QvdOutput &) = delete;

    void Write(const void *data, size_t size);
    static constexpr size_t BufferSize() { return size_t(4) << 20; }
    // Hands what is buffered to the sink.
    void Flush();

private:
    // Room for n more bytes (n <= BufferSize()): the buffer grows to its
    // full size before anything is handed on, so a small file costs little.
    void MakeRoom(size_t n);

    OutputSink &mSink;
    ByteBuffer mBuf;
    size_t mUsed = 0;
};

}   // namespace orvo::qvdio
