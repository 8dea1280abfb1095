/*
 * Reads a file by position: mPos is the logical offset, every read is a pread at that offset, and
 * the buffer holds the bytes read starting at mBufStart so reads, peeks and scans near mPos are
 * served from memory. Moving the position only changes mPos; fill reloads the buffer from mPos
 * when avail() finds nothing there. On top sit byte and block reads, searches that look ahead for
 * a byte set without moving the position, and line reading, where SetLineTerminator turns a list
 * of terminator names into the stop bytes that readByteLine scans for and then resolves into line
 * ends.
 */
#include "toolkit/filereader.h"

#include "toolkit/files.h"
#include "toolkit/text.h"
#include "toolkit/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

[[noreturn]] void fail(const char *message)
{
    throw std::runtime_error(message);
}

// pread that retries interrupted calls; -1 on error.
ssize_t preadAll(int fd, void *buf, size_t count, int64_t offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, buf, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Offset of the first byte of p[0..len) that is (or with nonMatch is not) in
// the set; len when none. A single stop byte goes through memchr.
size_t scan(const uint8_t *p, size_t len, const bool (&set)[256], bool nonMatch, int single)
{
    // Example: a set holding only LF searches with memchr; a set of CR and LF, or any nonMatch
    // search, walks the table byte by byte.
    if (!nonMatch && single >= 0) {
        const void *hit = std::memchr(p, single, len);
        return hit ? size_t(static_cast<const uint8_t *>(hit) - p) : len;
    }
    for (size_t j = 0; j < len; ++j)
        if (set[p[j]] != nonMatch)
            return j;
    return len;
}

}   // namespace

BufferedFileReader::BufferedFileReader(std::string_view fileName, int32_t bufferSize)
{
    const std::string name = NormalizeFileName(fileName);
    mFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0)
        fail("File open error");
    struct stat st {};
    if (::fstat(mFd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(mFd);
        fail("File open error");
    }
    mSize = st.st_size;
    // no larger than the file: a small file is read without a large buffer
    const int64_t wanted = bufferSize > 0 ? bufferSize : 4096;
    mBuffer.resize(size_t(std::min(wanted, std::max<int64_t>(mSize, 4096))));
}

BufferedFileReader::~BufferedFileReader()
{
    if (mFd >= 0)
        ::close(mFd);
}

int64_t BufferedFileReader::Position() const
{
    return mPos;
}

void BufferedFileReader::SetPosition(int64_t pos)
{
    if (pos < 0)
        fail("File seek error");
    mPos = pos;   // the buffer stays; avail() tells whether pos lies inside it
}

int64_t BufferedFileReader::Size() const
{
    struct stat st {};
    if (::fstat(mFd, &st) != 0)
        fail("File error");
    return st.st_size;
}

bool BufferedFileReader::fill()
{
    // Loads one buffer-load starting at mPos; 0 bytes read means the end, and the buffer is then
    // empty at mPos.
    const ssize_t n = preadAll(mFd, mBuffer.data(), mBuffer.size(), mPos);
    if (n < 0)
        fail("Read error");
    mBufStart = mPos;
    mBufLen = size_t(n);
    if (mPos + n > mSize)
        mSize = mPos + n;
    return n > 0;
}

bool BufferedFileReader::Eof()
{
    // May read from the file: an empty buffer at mPos is refilled before deciding.
    return avail() == 0 && !fill();
}

size_t BufferedFileReader::Read(void *buffer, size_t count)
{
    auto *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        if (const size_t a = avail()) {
            const size_t n = std::min(a, count - done);
            std::memcpy(out + done, mBuffer.data() + (mPos - mBufStart), n);
            mPos += int64_t(n);
            done += n;
            continue;
        }
        const size_t rest = count - done;
        // Once the buffer is drained, a remainder at least a buffer long skips the copy through
        // the buffer and a shorter one refills it. A count below the request means the end was
        // reached.
        if (rest >= mBuffer.size()) {
            // Big blocks go straight to the caller's memory.
            const ssize_t n = preadAll(mFd, out + done, rest, mPos);
            if (n < 0)
                fail("Read error");
            if (n == 0)
                break;
            mPos += n;
            done += size_t(n);
            continue;
        }
        if (!fill())
            break;
    }
    return done;
}

void BufferedFileReader::ReadBuffer(void *buffer, size_t count)
{
    if (Read(buffer, count) != count)
        fail("Read error");
}

uint8_t BufferedFileReader::ReadByte()
{
    if (avail() == 0 && !fill())
        fail("Read error");
    return mBuffer[size_t(mPos++ - mBufStart)];
}

// Same as ReadByte but leaves mPos, so readByteLine can look at the byte after a CR or LF.
uint8_t BufferedFileReader::PeekByte()
{
    if (avail() == 0 && !fill())
        fail("Read error");
    return mBuffer[size_t(mPos - mBufStart)];
}

std::string BufferedFileReader::ReadStr(size_t count)
{
    // Small reads need no size check; big ones are capped by what is left.
    if (count > (size_t(1) << 20))
        count = size_t(std::min<uint64_t>(count, uint64_t(std::max<int64_t>(0, Size() - mPos))));
    std::string s(count, '\0');
    s.resize(Read(s.data(), s.size()));
    return s;
}

std::string BufferedFileReader::GetToEOF()
{
    std::string s = ReadStr(SIZE_MAX);
    // The file may have grown since Size() was asked.
    char tail[4096];
    while (const size_t n = Read(tail, sizeof tail))
        s.append(tail, n);
    return s;
}

int64_t BufferedFileReader::LocateL(const bool (&bytes)[256], bool nonMatch, int64_t maxOffset)
{
    // Counts the set: an empty match set finds nothing without reading, and exactly one member
    // lets locate use memchr. A nonMatch search always walks the table.
    int single = -1;
    if (!nonMatch) {
        int n = 0;
        for (int b = 0; b < 256; ++b)
            if (bytes[b]) {
                single = b;
                ++n;
            }
        if (n == 0)
            return -1;
        if (n > 1)
            single = -1;
    }
    return locate(bytes, nonMatch, single, maxOffset);
}

int64_t BufferedFileReader::LocateL(uint8_t byte, int64_t maxOffset)
{
    static const bool kNone[256] = {};   // not consulted: the single byte goes through memchr
    return locate(kNone, false, byte, maxOffset);
}

int64_t BufferedFileReader::locate(const bool (&bytes)[256], bool nonMatch, int single, int64_t maxOffset)
{
    // Offsets count from the current position and maxOffset is inclusive, so maxOffset 9 examines
    // at most 10 bytes; a negative maxOffset searches to the end. mPos is restored, though the
    // buffer may now hold later bytes.
    const int64_t saved = mPos;
    int64_t result = -1;
    int64_t off = 0;
    while (maxOffset < 0 || off <= maxOffset) {
        if (avail() == 0 && !fill())
            break;
        size_t len = avail();
        if (maxOffset >= 0)
            len = size_t(std::min<int64_t>(int64_t(len), maxOffset - off + 1));
        const size_t j = scan(mBuffer.data() + (mPos - mBufStart), len, bytes, nonMatch, single);
        if (j < len) {
            result = off + int64_t(j);
            break;
        }
        off += int64_t(len);
        mPos += int64_t(len);
    }
    mPos = saved;
    return result;
}

void BufferedFileReader::Skip(int64_t count)
{
    if (count < 0)
        fail("Seek error");
    // Clamps at INT64_MAX instead of overflowing; positions past the end read as end of file.
    mPos = count > INT64_MAX - mPos ? INT64_MAX : mPos + count;
}

void BufferedFileReader::SetLineTerminator(std::string_view value)
{
    ReaderEOLTypes set = 0;
    // Unknown tokens count as CR+LF, and EOF is always added, so the last line ends at end of file
    // whatever the list holds.
    for (const std::string &token : SplitString(value, ",")) {
        if (token == "{CR}+{LF}")
            set |= eolBit(eolCRLF);
        else if (token == "{LF}")
            set |= eolBit(eolLF);
        else if (token == "{CR}")
            set |= eolBit(eolCR);
        else if (token == "{EOF}")
            set |= eolBit(eolEOF);
        else if (token == "{LF}+{CR}")
            set |= eolBit(eolLFCR);
        else if (token == std::string_view("\0", 1))
            set |= eolBit(eolZERO);
        else
            set |= eolBit(eolCRLF);
    }
    set |= eolBit(eolEOF);
    mLineTerminator = set;

    const bool crKind = set & (eolBit(eolCR) | eolBit(eolCRLF));
    const bool lfKind = set & (eolBit(eolLF) | eolBit(eolLFCR));
    std::fill(std::begin(mNewLineChars), std::end(mNewLineChars), false);
    mNewLineChars[0x0D] = crKind;
    mNewLineChars[0x0A] = lfKind;
    // The zero byte stops lines only when no CR or LF kind is in the set.
    mNewLineChars[0x00] = !crKind && !lfKind && (set & eolBit(eolZERO));
    // With exactly one stop byte scan can use memchr; otherwise mStopByte stays -1 and the table
    // is walked.
    mStopCount = 0;
    mStopByte = -1;
    for (int b : {0x00, 0x0A, 0x0D})
        if (mNewLineChars[b]) {
            ++mStopCount;
            mStopByte = b;
        }
    if (mStopCount != 1)
        mStopByte = -1;
}

void BufferedFileReader::readByteLine(std::string *out)
{
    const auto has = [this](ReaderEOLType t) { return (mLineTerminator & eolBit(t)) != 0; };
    for (;;) {
        // Take everything up to the next stop byte, a buffer load at a time.
        for (;;) {
            if (avail() == 0 && !fill())
                break;
            const size_t a = avail();
            const uint8_t *p = mBuffer.data() + (mPos - mBufStart);
            // With no stop byte at all the whole buffer is taken, so lines end only at end of
            // file.
            const size_t j = mStopCount == 0 ? a : scan(p, a, mNewLineChars, false, mStopByte);
            if (out)
                out->append(reinterpret_cast<const char *>(p), j);
            mPos += int64_t(j);
            if (j < a)
                break;
        }
        if (Eof())
            break;
        const uint8_t b = ReadByte();
        // A byte whose single kind is set and whose pair kind is not ends the line at once.
        if ((b == 0x0A && has(eolLF) && !has(eolLFCR)) || (b == 0x0D && has(eolCR) && !has(eolCRLF)) ||
            (b == 0x00 && has(eolZERO)))
            break;
        // Pair kinds look one byte ahead: with only {CR}+{LF}, "a\rb\r\n" reads as "a\rb", because
        // the first CR is not followed by LF and is kept as data. When the single kind is also
        // set, a CR without its LF, or one at end of file, still ends the line.
        if ((b == 0x0A && has(eolLFCR)) || (b == 0x0D && has(eolCRLF))) {
            const ReaderEOLType single = b == 0x0A ? eolLF : eolCR;
            if (Eof()) {
                if (has(single))
                    break;
            } else {
                const uint8_t c = PeekByte();
                if ((b == 0x0D && c == 0x0A && has(eolCRLF)) || (b == 0x0A && c == 0x0D && has(eolLFCR))) {
                    ++mPos;
                    break;
                }
                if (has(single))
                    break;
            }
        }
        // A stop byte that turned out to be data.
        if (out)
            *out += static_cast<char>(b);
    }
    // Counted on every call, including one that finds the file already at its end and returns an
    // empty line.
    ++mCurrentLine;
}

std::string BufferedFileReader::ReadLn()
{
    std::string line;
    readByteLine(&line);
    return line;
}

std::string BufferedFileReader::ReadLnUTF8()
{
    // Terminators are found on raw bytes first; only the finished line is sanitized as UTF-8.
    return SanitizeUtf8(ReadLn());
}

}   // namespace orvo
