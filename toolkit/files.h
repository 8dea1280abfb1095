#pragma once
// File helpers: names, the documents folder, appending, in-use and size checks.

#include <cstdint>
#include <string>
#include <string_view>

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

// Full 64-bit size; throws std::runtime_error when the file cannot be opened.
int64_t FileSizeOf(std::string_view fileName);

const char *PlatformSuffix();   // " (64bit)"

} // namespace orvo
