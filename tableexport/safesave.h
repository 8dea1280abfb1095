#pragma once
// The file side of a save: checking the target, keeping a backup, and a
// temporary file in the target's folder that replaces the target only when
// it is complete.

#include <ctime>
#include <string>

namespace orvo::exportio {

// The file to write for `fileName`: a symbolic link is followed to the file
// it names. Throws ExportError when the name is empty, names a folder or
// anything else that is not a regular file, or a file that is read-only or
// in use.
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
    std::string mTarget, mName;
    bool mMoved = false;
    unsigned long long mDev = 0, mIno = 0;
};

// A uniquely named empty file next to the target, removed on destruction
// unless committed.
class TempTarget {
public:
    explicit TempTarget(const std::string &target);   // throws ExportError
    ~TempTarget();
    TempTarget(const TempTarget &) = delete;
    TempTarget &operator=(const TempTarget &) = delete;

    const std::string &Path() const { return mPath; }
    // Syncs the file, gives it the target's permissions (or those of a new
    // file) and renames it over the target, which must still be a regular
    // file or absent. Throws ExportError.
    void Commit();

private:
    std::string mTarget, mPath;
    bool mDone = false;
};

} // namespace orvo::exportio
