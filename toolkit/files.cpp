// File helpers (files.h): names, the documents folder, appending, the
// in-use test and sizes.

#include "toolkit/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvo {

namespace {

// Replaced wherever it occurs by ExpandCommonDocumentsDir; the match is exact and case-sensitive.
constexpr std::string_view kCommonDocumentsDir = "<CommonDocumentsDir>";

// Closes a descriptor when the scope ends.
struct Fd {
    // Negative means there is nothing to close; code that closes by hand sets it to -1 so the
    // destructor does not close it again.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// HOME wins when it is set and non-empty; otherwise the password entry of the effective user is
// read with a 16384-byte buffer. Returns empty when neither yields a directory.
std::string homeDir()
{
    if (const char *h = std::getenv("HOME"); h && *h)
        return h;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *res = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
        return res->pw_dir;
    return {};
}

// Strips trailing '/' but never the last character, so "/" stays "/" and "/home/u//" becomes
// "/home/u".
std::string withoutTrailingSeparator(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// "$HOME/Documents" style value of user-dirs.dirs.
std::string expandHome(std::string v, const std::string &home)
{
    // Quotes are removed only when both ends carry one, as in KEY="value" lines.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    // Only a leading $HOME or ${HOME} is replaced: with home "/home/u", "$HOME/Docs" gives
    // "/home/u/Docs"; a HOME later in the value stays as written.
    if (v.rfind("$HOME", 0) == 0)
        v = home + v.substr(5);
    else if (v.rfind("${HOME}", 0) == 0)
        v = home + v.substr(7);
    return v;
}

// Tries three sources in order. First the XDG_DOCUMENTS_DIR variable, then the first
// XDG_DOCUMENTS_DIR line of user-dirs.dirs under XDG_CONFIG_HOME or ~/.config that expands to
// something, then home plus "/Documents". Returns empty when there is no home.
std::string xdgDocumentsDir()
{
    const std::string home = homeDir();
    if (const char *e = std::getenv("XDG_DOCUMENTS_DIR"); e && *e)
        return withoutTrailingSeparator(expandHome(e, home));
    std::string config;
    if (const char *c = std::getenv("XDG_CONFIG_HOME"); c && *c)
        config = c;
    else if (!home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            const std::string key = "XDG_DOCUMENTS_DIR=";
            if (line.rfind(key, 0) == 0) {
                std::string v = expandHome(line.substr(key.size()), home);
                if (!v.empty())
                    return withoutTrailingSeparator(v);
            }
        }
    }
    if (home.empty())
        return {};
    return withoutTrailingSeparator(home) + "/Documents";
}

std::string sysError(int err)
{
    return std::strerror(err);
}

}   // namespace

std::string GetSpecialFolder(int folderId)
{
    constexpr int kPersonal = 5;   // the user's documents
    // Both identifiers give the same folder; any other identifier gives an empty string.
    if (folderId == CSIDL_COMMON_DOCUMENTS || folderId == kPersonal)
        return xdgDocumentsDir();
    return {};
}

// The folder is looked up once, at the first token, and never for a string without one. With
// folder "/home/u/Documents", "<CommonDocumentsDir>/a.txt" becomes "/home/u/Documents/a.txt"; an
// empty folder just deletes the token.
std::string ExpandCommonDocumentsDir(std::string_view s)
{
    std::string out;
    size_t pos = 0;
    std::string folder;
    bool haveFolder = false;
    for (;;) {
        const size_t hit = s.find(kCommonDocumentsDir, pos);
        if (hit == std::string_view::npos)
            break;
        if (!haveFolder) {
            folder = GetSpecialFolder(CSIDL_COMMON_DOCUMENTS);
            haveFolder = true;
        }
        out.append(s.substr(pos, hit - pos));
        out += folder;
        pos = hit + kCommonDocumentsDir.size();
    }
    out.append(s.substr(pos));
    return out;
}

// The two quotes are dropped independently, so a single stray quote at either end goes too.
std::string NormalizeFileName(std::string_view fileName)
{
    if (!fileName.empty() && fileName.back() == '"')
        fileName.remove_suffix(1);
    if (!fileName.empty() && fileName.front() == '"')
        fileName.remove_prefix(1);
    return ExpandCommonDocumentsDir(fileName);
}

void AppendFile(std::string_view sourceName, std::string_view targetName)
{
    const std::string source = NormalizeFileName(sourceName);
    const std::string target = NormalizeFileName(targetName);

    // Tested before the open creates the file, so the error text can say whether opening or
    // creating failed.
    const bool targetExists = ::access(target.c_str(), F_OK) == 0;
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (out.fd < 0) {
        const int err = errno;
        throw std::runtime_error((targetExists ? "Cannot open file \"" : "Cannot create file \"") + target + "\". " +
                                 sysError(err));
    }
    // A missing source is no error: the target has already been created if it was absent, and
    // nothing is appended.
    if (::access(source.c_str(), F_OK) != 0)
        return;
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        const int err = errno;
        throw std::runtime_error("Cannot open file \"" + source + "\". " + sysError(err));
    }
    struct stat st {};
    // The target is opened without O_APPEND, so the descriptor is moved to the end once, before
    // any write.
    if (::fstat(in.fd, &st) != 0 || ::lseek(out.fd, 0, SEEK_END) < 0)
        throw std::runtime_error("Stream write error");
    // Copy the size the source had when we started, so that appending a file
    // to itself ends.
    int64_t left = st.st_size;
    std::vector<char> buf(1 << 20);
    while (left > 0) {
        const ssize_t n = ::read(in.fd, buf.data(), size_t(std::min<int64_t>(left, int64_t(buf.size()))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("Stream read error");
        if (n == 0)
            break;
        // Writes may be partial: loop until all n bytes of this chunk are written, retrying on
        // EINTR.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw std::runtime_error("Stream write error");
            done += w;
        }
        left -= n;
    }
    // Close is checked because it can report a deferred write error; out.fd is cleared on both
    // paths so Fd does not close it again.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        throw std::runtime_error("Stream write error");
    }
    out.fd = -1;
}

namespace {
int openCall(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}
OpenCall gOpenCall = openCall;
}   // namespace

// Null restores plain open(2); the previous hook is returned so a test can put it back.
OpenCall ReplaceOpenCall(OpenCall call)
{
    const OpenCall old = gOpenCall;
    gOpenCall = call ? call : openCall;
    return old;
}

// Only callers of OpenFile see the hook; AppendFile and FileSizeOf call open(2) directly.
int OpenFile(const char *path, int flags, mode_t mode)
{
    return gOpenCall(path, flags, mode);
}

bool IsFileInUse(std::string_view fileName)
{
    return FileInUseReason(fileName) != 0;
}

// Checks run in order. A path stat cannot see gives 0. A failed read-write open gives its error. A
// regular file without write bits gives EACCES, which catches root, who can open it anyway. A lock
// that blocks gives EWOULDBLOCK.
int FileInUseReason(std::string_view fileName)
{
    const std::string name(fileName);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return 0;
    // No share modes here: a file we cannot open read-write, or that someone
    // holds a lock on, counts as in use.
    Fd fd(OpenFile(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    // The EACCES fallback covers a failed open that left errno zero, such as a hook installed by
    // ReplaceOpenCall.
    if (fd.fd < 0)
        return errno ? errno : EACCES;
    // A file without any write permission is read-only, also for root.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        return EACCES;
    if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0)
        return EWOULDBLOCK;
    ::flock(fd.fd, LOCK_UN);
    // l_len 0 reaches to the end of the file, so the query covers every byte; l_type comes back as
    // F_UNLCK only when no lock would block the write lock.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd.fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
        return EWOULDBLOCK;
    return 0;
}

int64_t FileSizeOf(std::string_view fileName)
{
    const std::string name(fileName);
    Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // errno is saved at once. ENOENT and EACCES or EPERM get fixed texts; any other error is
    // reported by its number.
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            throw std::runtime_error("File not found");
        if (err == EACCES || err == EPERM)
            throw std::runtime_error("File access denied");
        throw std::runtime_error("I/O error " + std::to_string(err));
    }
    return st.st_size;
}

const char *PlatformSuffix()
{
    return " (64bit)";
}

}   // namespace orvo
