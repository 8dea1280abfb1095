#pragma once
// The output side of every save: writers put their bytes into an OutputSink;
// SaveFile is the sink of a real save, a temporary file next to the target
// that replaces the target only when Commit() is called.
//
//     SaveFile out("/data/t.qvd");        // ".t.qvd.~orvo-XXXXXX.tmp", locked
//     out.Write(bytes, n); ...            // throws SinkError
//     out.Commit();                       // owner, mode, fsync, rename, fsync of the folder
//
// Destroying a SaveFile that was not committed removes its temporary file.
// A process killed mid-save leaves its temporary file behind, but no lock on
// it: the next save of the same target removes such files before it writes,
// so that what they hold of a full disk is free again. Only names with the
// program's marker, owned by the user, are taken for such files.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace orvo {

// A write or commit that failed. Errno holds the system's error number (0
// when there is none); Reason() is the short text of what went wrong,
// what() the same with the file's name.
class SinkError : public std::runtime_error {
public:
    SinkError(const std::string &what, std::string reason, int err)
        : std::runtime_error(what), Errno(err), mReason(std::move(reason))
    {
    }
    const std::string &Reason() const { return mReason; }
    // ENOSPC or EDQUOT.
    bool DiskFull() const;
    int Errno;

private:
    std::string mReason;
};

// "<what> <name> (<reason>)" for the system's error number `err`; the reason
// of a full disk or a read-only file system says so.
SinkError MakeSinkError(const std::string &what, const std::string &name, int err);

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Appends bytes.
    virtual void Write(const void *data, size_t size) = 0;
    // Overwrites bytes already written (pos + size <= Size()).
    virtual void WriteAt(uint64_t pos, const void *data, size_t size) = 0;
    // Drops every byte written: the writer starts again.
    virtual void Rewind() = 0;
    virtual uint64_t Size() const = 0;
    // The bytes become the target's content; before this nothing of the
    // target has changed.
    virtual void Commit() = 0;
    // After Commit(): what the user should know although the save
    // succeeded (an owner that could not be kept); else empty.
    virtual std::string Notice() const { return {}; }
};

class SaveFile : public OutputSink {
public:
    // Creates the temporary file; throws SinkError ("Cannot create file ...").
    explicit SaveFile(const std::string &target);
    ~SaveFile() override;
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    void Write(const void *data, size_t size) override;
    void WriteAt(uint64_t pos, const void *data, size_t size) override;
    void Rewind() override;
    uint64_t Size() const override { return mSize; }
    // Gives the file the target's owner, group and permissions (a new
    // target: the usual ones of a new file), syncs it, renames it over the
    // target, which must still be a regular file or absent, and syncs the
    // folder, without which a crash may bring the old file back. Throws
    // SinkError (after the rename: the new file is in place but may not
    // survive a crash).
    void Commit() override;
    std::string Notice() const override { return mNotice; }

    const std::string &Target() const { return mTarget; }
    const std::string &TempPath() const { return mTemp; }

private:
    [[noreturn]] void fail(const char *what, int err) const;
    void keepOwner(int fd, uid_t uid, gid_t gid);

    std::string mTarget, mTemp, mNotice;
    int mFd = -1;
    uint64_t mSize = 0;
    bool mDone = false;
};

// A uniquely named new file next to `target`: "." + its name + ".~orvo-" +
// six letters or digits + suffix, the name cut (at a character boundary)
// where the whole would pass the 255-byte limit of a file name. Returns its
// descriptor, locked (flock) from before any other process can see the file
// while it stays open, and sets `path`. Throws SinkError, also when the
// lock cannot be taken.
int CreateSiblingFile(const std::string &target, const char *suffix, std::string &path);

// fsync(fd), retried when interrupted; 0 or the error number. Every sync of
// a save goes through it.
int SyncDescriptor(int fd);
// Syncs the folder that holds `path` (its entries: a rename, a new or removed
// name); 0 or the error number.
int SyncFolderOf(const std::string &path);
// Puts `call` in the place of fsync for SyncDescriptor (tests make it fail);
// returns the one it replaces.
using SyncCall = int (*)(int fd);
SyncCall ReplaceSyncCall(SyncCall call);

// Removes the ".<name>.~orvo-XXXXXX.tmp" files of `target` that the user
// owns and no process holds open with a lock (those of killed saves).
// Returns how many went.
int RemoveStaleTemporaries(const std::string &target);

}   // namespace orvo
