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

std::string sysError() { return std::strerror(errno); }

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int makeUnique(std::string pattern, size_t suffixLen, std::string &path)
{
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkostemps(buf.data(), int(suffixLen), O_CLOEXEC);
    if (fd >= 0)
        path.assign(buf.data());
    return fd;
}

} // namespace

bool IsRegularFile(const std::string &path)
{
    struct stat st;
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

void Close(int fd) { ::close(fd); }

void RemoveQuietly(const std::string &path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

std::string ReserveTempFile(const char *prefix)
{
    const char *dir = std::getenv("TMPDIR");
    std::string d = (dir && *dir) ? dir : "/tmp";
    if (d.size() > 1 && d.back() == '/')
        d.pop_back();
    std::string path;
    const int fd = makeUnique(d + "/" + prefix + "XXXXXX", 0, path);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

int CreateSibling(const std::string &target, const char *suffix, std::string &path)
{
    const std::string s = suffix;
    // a target whose name nearly fills NAME_MAX still gets a temporary file:
    // the name is cut (at a character boundary) to leave room for the rest
    std::string base = baseName(target);
    const size_t room = 255 - std::min<size_t>(255, 1 + 7 + s.size());
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    const int fd = makeUnique(folderOf(target) + "/." + base + ".XXXXXX" + s, s.size(), path);
    if (fd < 0)
        throw std::runtime_error("Cannot create file " + target + " (" + sysError() + ")");
    return fd;
}

OutFile::OutFile(const std::string &target) : mTarget(target)
{
    mFd = CreateSibling(target, ".tmp", mTemp);
    mBuf.resize(BufferSize());
}

OutFile::~OutFile()
{
    if (mFd >= 0)
        ::close(mFd);
    if (!mDone)
        RemoveQuietly(mTemp);
}

void OutFile::flush()
{
    const uint8_t *p = mBuf.data();
    size_t left = mUsed;
    while (left > 0) {
        const ssize_t n = ::write(mFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("Cannot write file " + mTarget + " (" + sysError() + ")");
        p += n;
        left -= size_t(n);
    }
    mUsed = 0;
}

uint8_t *OutFile::Reserve(size_t size)
{
    if (mUsed + size > mBuf.size())
        flush();
    return mBuf.data() + mUsed;
}

void OutFile::Write(const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        if (mUsed == mBuf.size())
            flush();
        const size_t n = std::min(size, mBuf.size() - mUsed);
        std::memcpy(mBuf.data() + mUsed, p, n);
        mUsed += n;
        p += n;
        size -= n;
    }
}

void OutFile::Commit()
{
    flush();
    // the new file gets the target's permissions, or the usual ones for a new file
    struct stat st;
    mode_t mode;
    if (::stat(mTarget.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(mFd, mode);
    if (::fsync(mFd) != 0)
        throw std::runtime_error("Cannot write file " + mTarget + " (" + sysError() + ")");
    if (::close(mFd) != 0) {
        mFd = -1;
        throw std::runtime_error("Cannot write file " + mTarget + " (" + sysError() + ")");
    }
    mFd = -1;
    if (::rename(mTemp.c_str(), mTarget.c_str()) != 0)
        throw std::runtime_error("Cannot replace file " + mTarget + " (" + sysError() + ")");
    mDone = true;
}

} // namespace orvo::qvdio
