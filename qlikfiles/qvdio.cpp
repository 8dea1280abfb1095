/*
 * Provides POSIX helpers for the QVD reader and writer, and QvdOutput, which gathers writes in a
 * buffer handed to an OutputSink. Failures of open, fstat and pread become std::runtime_error
 * carrying the strerror text. The results of close and unlink are ignored. The output buffer
 * starts at 64 KiB, doubles up to 4 MiB, and is passed on only once it is full or when Flush is
 * called.
 */
#include "qlikfiles/qvdio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo::qvdio {

namespace {

std::string sysError()
{
    // Must run before any other call can change errno.
    return std::strerror(errno);
}

}   // namespace

bool IsRegularFile(const std::string &path)
{
    struct stat st;
    // An empty path is false without a stat call; stat follows symbolic links.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRead(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("File open error: " + path + " (" + sysError() + ")");
    return fd;
}

int64_t SizeOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw std::runtime_error("File error (size): " + sysError());
    return int64_t(st.st_size);
}

void ReadAt(int fd, void *buffer, size_t count, int64_t pos)
{
    auto *p = static_cast<uint8_t *>(buffer);
    while (count > 0) {
        // Each pread asks for at most 1 GiB. An interrupted read is retried, and a read of 0 bytes
        // means the file ended before `count` bytes came.
        const size_t chunk = count < (size_t(1) << 30) ? count : (size_t(1) << 30);
        const ssize_t n = ::pread(fd, p, chunk, off_t(pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("Read error: " + sysError());
        if (n == 0)
            throw std::runtime_error("Read error: the file ends early");
        p += n;
        pos += n;
        count -= size_t(n);
    }
}

void Close(int fd)
{
    ::close(fd);
}

void RemoveQuietly(const std::string &path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

int ReserveTempFile(const char *prefix, std::string &path)
{
    const char *dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR means /tmp, and a trailing slash is trimmed except from "/".
    std::string d = (dir && *dir) ? dir : "/tmp";
    if (d.size() > 1 && d.back() == '/')
        d.pop_back();
    std::string pattern = d + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // On failure the path is cleared and -1 is returned.
        path.clear();
        return -1;
    }
    ::unlink(pattern.c_str());
    path = pattern;
    return fd;
}

QvdOutput::QvdOutput(OutputSink &sink) : mSink(sink), mBuf(size_t(64) << 10) {}

void QvdOutput::Flush()
{
    if (mUsed > 0)
        mSink.Write(mBuf.data(), mUsed);
    mUsed = 0;
}

void QvdOutput::MakeRoom(size_t n)
{
    if (mUsed + n <= mBuf.size())
        return;
    // The buffer grows before anything is flushed: with 64 KiB, 60 KiB used and n of 10 KiB it
    // becomes 128 KiB. Only at 4 MiB does it flush, after which n fits because n is at most
    // BufferSize.
    if (mBuf.size() < BufferSize()) {
        mBuf.resize(std::min(BufferSize(), std::max(mBuf.size() * 2, mUsed + n)));
        if (mUsed + n <= mBuf.size())
            return;
    }
    Flush();
}

void QvdOutput::Write(const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        // Large writes are copied in pieces of at most one buffer, flushing between them.
        MakeRoom(std::min(size, BufferSize()));
        const size_t n = std::min(size, mBuf.size() - mUsed);
        std::memcpy(mBuf.data() + mUsed, p, n);
        mUsed += n;
        p += n;
        size -= n;
    }
}

}   // namespace orvo::qvdio
