// The file sink of a save, its temporary files and their clean-up.
#include "toolkit/savefile.h"

#include "toolkit/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvo {

namespace {

constexpr size_t kNameMax = 255;
// In every temporary name: no file a user made is taken for a killed save's.
constexpr std::string_view kMarker = ".~orvo-";
constexpr size_t kUniqueChars = 6;
constexpr std::string_view kUniqueAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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
// name + marker + unique characters + suffix would pass the limit of a
// file name.
std::string siblingBase(const std::string &target, size_t suffixLen)
{
    std::string base = baseName(target);
    const size_t room = kNameMax - std::min(kNameMax, 1 + kMarker.size() + kUniqueChars + suffixLen);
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
    if (err == EROFS)
        return "its folder is on a read-only file system";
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
    return kUniqueAlphabet.find(c) != std::string_view::npos;
}

// Fresh from the system each time: a generator's state would be shared by
// forked processes, whose saves would then all try the same names.
std::string uniqueChars()
{
    std::random_device random;
    uint64_t bits = (uint64_t(random()) << 32) | random();
    std::string s(kUniqueChars, ' ');
    for (char &c : s) {
        c = kUniqueAlphabet[bits % kUniqueAlphabet.size()];
        bits /= kUniqueAlphabet.size();
    }
    return s;
}

// A new file named `path`, locked before a clean-up of another save can
// take it for a killed save's; -1 and `err` (EEXIST: try another name).
int createLocked(const std::string &folder, const std::string &path, int &err)
{
    // unnamed until locked, where the file system can do that
    int fd = OpenFile(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            err = errno;
            ::close(fd);
            return -1;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return fd;
        err = errno;
        ::close(fd);
        if (err == EEXIST)
            return -1;
        // no /proc: a named file as below
    }
    fd = OpenFile(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    // Seen before it is locked: a clean-up may have removed it in between,
    // and then the name no longer leads to it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            err = EEXIST;   // a clean-up holds it and removes it
        else
            ::unlink(path.c_str());
        return -1;
    }
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        ::close(fd);
        err = EEXIST;
        return -1;
    }
    return fd;
}

}   // namespace

bool SinkError::DiskFull() const
{
    return Errno == ENOSPC || Errno == EDQUOT;
}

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
    const std::string folder = folderOf(target);
    const std::string head = folder + "/." + siblingBase(target, std::strlen(suffix)) + std::string(kMarker);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        const std::string name = head + uniqueChars() + suffix;
        const int fd = createLocked(folder, name, err);
        if (fd >= 0) {
            path = name;
            return fd;
        }
    }
    throw MakeSinkError("Cannot create file", target, err);
}

int RemoveStaleTemporaries(const std::string &target)
{
    static constexpr std::string_view kSuffix = ".tmp";
    const std::string folder = folderOf(target);
    const std::string prefix = "." + siblingBase(target, kSuffix.size()) + std::string(kMarker);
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
    const uid_t user = ::geteuid();
    int removed = 0;
    for (const std::string &name : candidates) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held, named;
        // a file some process holds keeps its lock; a killed save's has none
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == user &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino && ::unlink(path.c_str()) == 0)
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
    // removed while still locked: once closed, another save's clean-up may
    // remove it and a new file may take its name
    if (!mDone && !mTemp.empty())
        ::unlink(mTemp.c_str());
    if (mFd >= 0)
        ::close(mFd);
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
    mNotice =
        "\"" + mTarget + "\" was saved, but " +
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

}   // namespace orvo
