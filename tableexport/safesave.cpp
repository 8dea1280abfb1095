// Target checks, backups and temporary files of a save.
#include "tableexport/safesave.h"

#include "tableexport/tableexport.h"
#include "toolkit/savefile.h"
#include "toolkit/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo::exportio {

namespace {

std::string quoted(const std::string &s)
{
    return "\"" + s + "\"";
}

[[noreturn]] void fail(const std::string &target, const std::string &why)
{
    throw ExportError("Cannot save " + quoted(target) + ": " + why);
}

std::string sysError(int err)
{
    return std::strerror(err);
}

// Why an existing target cannot be written, from FileInUseReason.
std::string inUseReason(int err, const struct stat &st)
{
    // err comes from FileInUseReason; for EACCES or EPERM the message says read-only only when the
    // mode has no write bit for owner, group or others (mask 0222).
    switch (err) {
    case EROFS: return "its folder is on a read-only file system";
    case EACCES:
    case EPERM:
        return (st.st_mode & 0222) == 0 ? "the file is read-only"
                                        : "you have no permission to write the file (" + sysError(err) + ")";
    case EWOULDBLOCK: return "the file is in use by another program";
    default: return sysError(err);
    }
}

// rename() that never replaces an existing file.
bool renameNoReplace(const std::string &from, const std::string &to, int &err)
{
    // RENAME_NOREPLACE fails with EEXIST when `to` exists. If the flag is unsupported (EINVAL,
    // ENOSYS), link() keeps that rule, since it also refuses an existing name. The later unlink's
    // result is ignored, so if it fails both names remain.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS)
        return false;
    // a file system without the flag: a second name, then the old one goes
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

bool sameFile(const std::string &path, unsigned long long dev, unsigned long long ino)
{
    struct stat st;
    // lstat means a symbolic link at `path` never counts as the same file.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev && st.st_ino == ino;
}

}   // namespace

std::string ResolveTarget(const std::string &fileName)
{
    if (fileName.empty())
        throw ExportError("Cannot save: no file name");
    std::string target = fileName;
    struct stat st;
    // Only a symbolic link is resolved, and realpath follows the whole chain. A dangling link
    // throws here instead of creating a file at the link's name.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char *real = ::realpath(target.c_str(), nullptr);
        if (!real)
            fail(fileName, "the link leads nowhere (" + sysError(errno) + ")");
        target = real;
        std::free(real);
    }
    // A missing target (ENOENT) is accepted as a new file; any other lstat failure throws.
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail(target, "it is a folder");
        if (!S_ISREG(st.st_mode))
            fail(target, "it is not a regular file");
        if (const int err = FileInUseReason(target))
            fail(target, inUseReason(err, st));
    } else if (errno != ENOENT) {
        fail(target, sysError(errno));
    }
    return target;
}

Backup::Backup(const std::string &target, std::time_t now) : mTarget(target)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(target, "no file to back up");
    // Device and inode are recorded so that Undo removes the backup name only while both names
    // still lead to this same file.
    mDev = st.st_dev;
    mIno = st.st_ino;
    // Names n = 0..999 are tried; EEXIST from link or the no-replace rename moves on to the next
    // n.
    for (int n = 0; n < 1000; ++n) {
        const std::string name = BackupName(target, now, n);
        if (::link(target.c_str(), name.c_str()) == 0) {
            mName = name;
            keep();
            return;
        }
        int err = errno;
        if (err == EEXIST)
            continue;
        // These errors mean the file system gives no second name, so the target is moved instead.
        if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == EXDEV) {
            // no second names here: the target itself is moved
            if (renameNoReplace(target, name, err)) {
                mName = name;
                mMoved = true;
                keep();
                return;
            }
            if (err == EEXIST)
                continue;
        }
        throw ExportError("Cannot make the backup " + quoted(name) + " of " + quoted(target) + ": " + sysError(err) +
                          "; nothing was saved");
    }
    throw ExportError("Cannot make a backup of " + quoted(target) + ": too many backups of this second");
}

void Backup::keep()
{
    // the backup's name (and a moved target's removed one) lasts only once
    // the folder is synced
    if (const int err = SyncFolderOf(mTarget)) {
        // Copied because Undo clears mName before the message is built.
        const std::string name = mName;
        Undo();
        throw ExportError("Cannot make the backup " + quoted(name) + " of " + quoted(mTarget) + ": " + sysError(err) +
                          "; nothing was saved");
    }
}

// The members are default-initialised first, then the move assignment fills them.
Backup::Backup(Backup &&other) noexcept
{
    *this = std::move(other);
}

Backup &Backup::operator=(Backup &&other) noexcept
{
    mTarget = std::move(other.mTarget);
    mName = std::move(other.mName);
    mMoved = other.mMoved;
    mDev = other.mDev;
    mIno = other.mIno;
    // Clearing the source's name makes its Undo do nothing, so only one object can undo this
    // backup.
    other.mName.clear();
    return *this;
}

void Backup::Undo() noexcept
{
    // An empty name means no backup was made, or it has already been undone or handed over.
    if (mName.empty())
        return;
    // A moved target is moved back only if nothing now exists at the target path, and even then
    // without replacing. A second name is unlinked only while both names are still the recorded
    // file.
    if (mMoved) {
        int err = 0;
        struct stat st;
        if (::lstat(mTarget.c_str(), &st) != 0)
            renameNoReplace(mName, mTarget, err);
    } else if (sameFile(mTarget, mDev, mIno) && sameFile(mName, mDev, mIno)) {
        ::unlink(mName.c_str());
    }
    mName.clear();
}

}   // namespace orvo::exportio
