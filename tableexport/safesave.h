#pragma once
// The file side of a save: checking the target and keeping a backup (the
// temporary file that replaces the target is a SaveFile, savefile.h).

#include <ctime>
#include <string>

namespace orvo::exportio {

// The file to write for `fileName`: a symbolic link is followed to the file
// it names. Throws ExportError when the name is empty, names a folder or
// anything else that is not a regular file, or a file that cannot be
// written (the message says why: a read-only file system, a read-only file,
// no permission, in use by another program).
std::string ResolveTarget(const std::string &fileName);

// The old target kept under its backup name (BackupName of tableexport.h,
// never over an existing file). Made as a second name of the file, so the
// target stays in place until the new file replaces it; where the file
// system has no second names, the target is moved.
class Backup {
public:
    Backup() = default;
    // Throws ExportError when no backup can be made.
    Backup(const std::string &target, std::time_t now);
    Backup(Backup &&other) noexcept;
    Backup &operator=(Backup &&other) noexcept;
    ~Backup() = default;

    const std::string &Name() const { return mName; }
    // After a failed save: the state before the backup comes back (a moved
    // target is moved back; a second name that still names the untouched
    // target is removed).
    void Undo() noexcept;

private:
    void keep();

    std::string mTarget, mName;
    bool mMoved = false;
    unsigned long long mDev = 0, mIno = 0;
};

}   // namespace orvo::exportio
