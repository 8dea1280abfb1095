/*
 * Runs a piece of work in a forked child and brings its result back through a pipe. The child
 * writes "O" and the result, or "E" and a message, then closes its end and exits; the parent reads
 * until end of file, a poll timeout or a read error. The parent then reaps the child and turns a
 * timeout, a signal, a non-zero exit status, an empty answer or an "E" answer into
 * IsolatedFailure. The work encodes its fields with PutU32 and PutText, and the caller decodes
 * them in the same order with AnswerReader.
 */
#include "workbook/isolated.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvo::workbook {

namespace {

// Retries after EINTR and goes on after a partial write; any other failure stops writing, which
// leaves the parent with a short answer.
void writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data.remove_prefix(size_t(n));
    }
}

// The child: runs the work and answers "O" and the result, or "E" and a message.
[[noreturn]] void child(int fd, const std::function<std::string()> &work)
{
    // A reader that crashes leaves no core file in the user's folder.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::string answer;
    try {
        // The one-byte prefix lets the parent tell a result from a failure message even when the
        // result is empty.
        answer = "O" + work();
    } catch (const std::bad_alloc &) {
        answer = "Enot enough memory";
    } catch (const std::exception &e) {
        answer = std::string("E") + e.what();
    } catch (...) {
        answer = "Eunknown failure";
    }
    writeAll(fd, answer);
    ::close(fd);
    ::_exit(0); // no exit handlers: they belong to the parent
}

} // namespace

std::string RunIsolated(const std::function<std::string()> &work, int timeoutSeconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw IsolatedFailure(std::string("no pipe for the reader: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw IsolatedFailure(std::string("the reader cannot be started: ") + std::strerror(err));
    }
    // The child closes its copy of the read end and never returns from child(), so the code below
    // runs only in the parent.
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1], work);
    }
    ::close(fds[1]);
    // The parent's write end is closed above so that the child's exit is the last close and read()
    // returns 0; otherwise the loop would end only on a timeout.
    std::string answer;
    bool timedOut = false;
    char buf[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The timeout covers each wait for data, not the whole run, so a child that keeps writing
        // can run longer than timeoutSeconds in total.
        const int ready = ::poll(&p, 1, timeoutSeconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR is handled like a timeout: the child is killed and the run
        // fails as timed out.
        if (ready <= 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    // The child is always reaped, also after SIGKILL, so it does not linger as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        throw IsolatedFailure("the reader gave no answer in " + std::to_string(timeoutSeconds) + " seconds");
    if (WIFSIGNALED(status))
        throw IsolatedFailure("the reader stopped on it (signal " + std::to_string(WTERMSIG(status)) + ")");
    // An empty answer means that not even the prefix arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty())
        throw IsolatedFailure("the reader stopped on it");
    if (answer[0] == 'E')
        throw IsolatedFailure(answer.substr(1));
    return answer.substr(1);
}

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i) & 0xFF);
}

void PutText(std::string &out, std::string_view s)
{
    PutU32(out, uint32_t(s.size()));
    out += s;
}

// Throws instead of reading past the end when fewer than n bytes remain, so a truncated answer
// fails cleanly.
std::string_view AnswerReader::take(size_t n)
{
    if (n > mData.size())
        throw IsolatedFailure("the reader's answer is cut short");
    const std::string_view out = mData.substr(0, n);
    mData.remove_prefix(n);
    return out;
}

uint32_t AnswerReader::U32()
{
    const std::string_view b = take(4);
    uint32_t v = 0;
    // Rebuilds the number from the highest byte down, the reverse of PutU32's order.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[size_t(i)]);
    return v;
}

std::string AnswerReader::Text()
{
    const uint32_t n = U32();
    return std::string(take(n));
}

} // namespace orvo::workbook
