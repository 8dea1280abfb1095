#pragma once
// File helpers: names, the documents folder, appending, in-use and size checks.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orvo {

// Drops one closing then one opening double quote, expands "<CommonDocumentsDir>".
std::string NormalizeFileName(std::string_view fileName);
std::string ExpandCommonDocumentsDir(std::string_view s);

// Shell folder identifiers we know; 46 is the common documents folder,
// here the XDG documents folder.
constexpr int CSIDL_COMMON_DOCUMENTS = 46;
std::string GetSpecialFolder(int folderId);

// Appends the source's bytes to the target (created when missing).
// Throws std::runtime_error "Cannot open file "%s". %s" / "Cannot create file "%s". %s".
void AppendFile(std::string_view sourceName, std::string_view targetName);

// True when the file exists and cannot be opened for reading and writing
// exclusively (read-only, or locked by another process).
bool IsFileInUse(std::string_view fileName);
// Why IsFileInUse holds: 0 when it does not, else the error number of what
// stands in the way: EROFS (a read-only file system), EACCES (no write
// permission, or a file without any write bit), EWOULDBLOCK (another
// process holds a lock on it), or the open's other error.
int FileInUseReason(std::string_view fileName);

// open(2) as the in-use test and a save's temporary files call it; tests
// put a failing one in place. Returns the one it replaces (null: open(2)).
using OpenCall = int (*)(const char *path, int flags, mode_t mode);
OpenCall ReplaceOpenCall(OpenCall call);
int OpenFile(const char *path, int flags, mode_t mode = 0);

// Full 64-bit size; throws std::runtime_error when the file cannot be opened.
int64_t FileSizeOf(std::string_view fileName);

const char *PlatformSuffix();   // " (64bit)"

}   // namespace orvo
