// The file sink of a save, its temporary files and their clean-up.
#include "toolkit/savefile.h"


#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvo {

namespace {

constexpr size_t kNameMax = 255;
constexpr size_t kUniqueChars = 6;   // the XXXXXX of mkostemps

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

// The target's name as it stands in its temporary names: cut where "." +
// name + ".XXXXXX" + suffix would pass the limit of a file name.
std::string siblingBase(const std::string &target, size_t suffixLen)
{
    std::string base = baseName(target);
    const size_t room = kNameMax - std::min(kNameMax, 2 + kUniqueChars + suffixLen);
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    return base;
}

std::string reasonOf(int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return std::string("the disk is full (") + std::strerror(err) + ")";
    return err ? std::strerror(err) : "write error";
}

std::string userName(uid_t uid)
{
    if (const passwd *pw = ::getpwuid(uid))
        return pw->pw_name;
    return "user " + std::to_string(uid);
}

SyncCall gSyncCall = ::fsync;

bool isUniqueChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool SinkError::DiskFull() const { return Errno == ENOSPC || Errno == EDQUOT; }

SinkError MakeSinkError(const std::string &what, const std::string &name, int err)
{
    return SinkError(what + " " + name + " (" + reasonOf(err) + ")", reasonOf(err), err);
}

int SyncDescriptor(int fd)
{
    for (;;) {
        if (gSyncCall(fd) == 0)
            return 0;
        if (errno != EINTR)
            return errno ? errno : EIO;
    }
}

SyncCall ReplaceSyncCall(SyncCall call)
{
    const SyncCall old = gSyncCall;
    gSyncCall = call ? call : ::fsync;
    return old;
}

int SyncFolderOf(const std::string &path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = SyncDescriptor(fd);
    ::close(fd);
    return err;
}

int CreateSiblingFile(const std::string &target, const char *suffix, std::string &path)
{
    const std::string s = suffix;
    std::string pattern = folderOf(target) + "/." + siblingBase(target, s.size()) + "." +
                          std::string(kUniqueChars, 'X') + s;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkostemps(buf.data(), int(s.size()), O_CLOEXEC);
    if (fd < 0)
        throw MakeSinkError("Cannot create file", target, errno);
    // the lock tells a later save that this file is not a killed save's
    ::flock(fd, LOCK_EX | LOCK_NB);
    path.assign(buf.data());
    return fd;
}

int RemoveStaleTemporaries(const std::string &target)
{
    static constexpr std::string_view kSuffix = ".tmp";
    const std::string folder = folderOf(target);
    const std::string prefix = "." + siblingBase(target, kSuffix.size()) + ".";
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return 0;
    std::vector<std::string> candidates;
    while (const dirent *e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() != prefix.size() + kUniqueChars + kSuffix.size() || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - kSuffix.size()) != kSuffix)
            continue;
        const std::string_view unique = name.substr(prefix.size(), kUniqueChars);
        if (std::all_of(unique.begin(), unique.end(), isUniqueChar))
            candidates.emplace_back(name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string &name : candidates) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held, named;
        // a file some process holds keeps its lock; a killed save's has none
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

SaveFile::SaveFile(const std::string &target) : mTarget(target)
{
    // killed saves' files first: a disk they filled has room again
    RemoveStaleTemporaries(target);
    mFd = CreateSiblingFile(target, ".tmp", mTemp);
}

SaveFile::~SaveFile()
{
    if (mFd >= 0)
        ::close(mFd);
    if (!mDone && !mTemp.empty())
        ::unlink(mTemp.c_str());
}

void SaveFile::fail(const char *what, int err) const
{
    throw MakeSinkError(what, mTarget, err);
}

void SaveFile::Write(const void *data, size_t size)
{
    if (mFd < 0)
        fail("Cannot write file", EBADF);
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::write(mFd, p, std::min<size_t>(size, size_t(1) << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("Cannot write file", n < 0 ? errno : ENOSPC);
        p += n;
        size -= size_t(n);
        mSize += uint64_t(n);
    }
}

void SaveFile::WriteAt(uint64_t pos, const void *data, size_t size)
{
    if (mFd < 0)
        fail("Cannot write file", EBADF);
    if (pos > mSize || size > mSize - pos)
        throw std::logic_error("SaveFile::WriteAt past the bytes written");
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(mFd, p, size, off_t(pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("Cannot write file", n < 0 ? errno : ENOSPC);
        p += n;
        pos += uint64_t(n);
        size -= size_t(n);
    }
}

void SaveFile::Rewind()
{
    if (mFd < 0)
        fail("Cannot write file", EBADF);
    if (::ftruncate(mFd, 0) != 0 || ::lseek(mFd, 0, SEEK_SET) != 0)
        fail("Cannot write file", errno);
    mSize = 0;
}

void SaveFile::keepOwner(int fd, uid_t uid, gid_t gid)
{
    struct stat own;
    if (::fstat(fd, &own) != 0 || (own.st_uid == uid && own.st_gid == gid))
        return;
    if (::fchown(fd, uid, gid) == 0)
        return;
    const int err = errno;
    // the group alone may still be ours to give
    const bool group = own.st_gid == gid || ::fchown(fd, uid_t(-1), gid) == 0;
    if (own.st_uid == uid && group)
        return;
    mNotice = "\"" + mTarget + "\" was saved, but " +
              (own.st_uid != uid ? "its owner " + userName(uid) + (group ? "" : " and group") : std::string("its group")) +
              " could not be kept (" + std::strerror(err) + "): it now belongs to " + userName(own.st_uid) + ".";
}

void SaveFile::Commit()
{
    if (mFd < 0 || mDone)
        fail("Cannot write file", EBADF);
    struct stat st;
    mode_t mode;
    if (::lstat(mTarget.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw SinkError("Cannot replace " + mTarget + ": it is no longer a regular file",
                            "it is no longer a regular file", 0);
        mode = st.st_mode & 07777;
        keepOwner(mFd, st.st_uid, st.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // after the owner: a change of owner clears the set-id bits
    ::fchmod(mFd, mode);
    if (const int err = SyncDescriptor(mFd))
        fail("Cannot write file", err);
    // renamed while the lock is held: no clean-up of another save takes it
    if (::rename(mTemp.c_str(), mTarget.c_str()) != 0)
        fail("Cannot replace file", errno);
    mDone = true;
    ::close(mFd);
    mFd = -1;
    RemoveStaleTemporaries(mTarget);
    // the rename (and the removals) last only once the folder is synced
    if (const int err = SyncFolderOf(mTarget)) {
        const std::string reason =
            std::string("the file was written, but its folder could not be synced (") + std::strerror(err) + ")";
        throw SinkError("Cannot sync the folder of " + mTarget + " (" + std::strerror(err) + ")", reason, err);
    }
}

} // namespace orvo
