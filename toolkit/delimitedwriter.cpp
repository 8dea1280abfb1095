/*
 * Buffers encoded text in a 64 KiB buffer and writes it either to a file descriptor or to an
 * OutputSink, whichever the constructor set up. Text goes through putText, which encodes UTF-8
 * input in the writer's encoding, and raw bytes go straight to put, which copies into the buffer,
 * flushes when it would overflow and hands large blocks through directly. Quote, delimiter and
 * line end are encoded once when set, in the encoding fixed at construction. Close empties the
 * buffer and detaches the destination, after which any non-empty write throws.
 */
#include "toolkit/delimitedwriter.h"

#include "toolkit/files.h"
#include "toolkit/utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr size_t kBufferSize = 65536;

[[noreturn]] void writeError()
{
    throw std::runtime_error("Stream write error");
}

void encodeInto(std::string &out, std::string_view utf8, TextEncoding encoding)
{
    out.clear();
    switch (encoding) {
    case TextEncoding::ftUTF8: out.assign(utf8); return;
    case TextEncoding::ftUTF16LSB:
    case TextEncoding::ftUTF16MSB: {
        // Example: U+00E9 becomes the bytes E9 00 in little-endian order and 00 E9 in big-endian
        // order.
        const bool little = encoding == TextEncoding::ftUTF16LSB;
        out.reserve(utf8.size() * 2);
        for (char16_t u : Utf8ToUtf16(utf8)) {
            const char lo = static_cast<char>(u & 0xFF);
            const char hi = static_cast<char>(u >> 8);
            out += little ? lo : hi;
            out += little ? hi : lo;
        }
        return;
    }
    default:
        // 7-bit ASCII; anything outside it becomes '?'.
        out.reserve(utf8.size());
        for (size_t i = 0; i < utf8.size();) {
            // One '?' per decoded character, not per byte, so a two-byte é becomes a single '?'.
            const char32_t c = DecodeUtf8Char(utf8, i);
            out += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return;
    }
}

}   // namespace

std::string DelimitedTextWriter::Encode(std::string_view utf8, TextEncoding encoding)
{
    std::string out;
    encodeInto(out, utf8, encoding);
    return out;
}

DelimitedTextWriter::DelimitedTextWriter(std::string_view fileName, bool append, TextEncoding encoding)
    : mEncoding(encoding)
{
    const std::string name(fileName);
    // The in-use check runs before anything is opened, so a busy file is neither created nor
    // truncated.
    if (IsFileInUse(name))
        throw std::runtime_error("File Is In Use:" + name);
    mBuffer.resize(kBufferSize);
    SetNewLine("\r\n");
    // Appending applies only to a file that already exists; otherwise it is created or truncated.
    // The append position is a single seek to the end, not O_APPEND.
    if (append && ::access(name.c_str(), F_OK) == 0) {
        mFd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        if (mFd < 0 || ::lseek(mFd, 0, SEEK_END) < 0) {
            if (mFd >= 0)
                ::close(mFd);
            throw std::runtime_error("Cannot open file " + name);
        }
    } else {
        mFd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (mFd < 0)
            throw std::runtime_error("Cannot create file " + name);
    }
    // Others see the file as in use while we write it.
    ::flock(mFd, LOCK_EX | LOCK_NB);
}

DelimitedTextWriter::DelimitedTextWriter(OutputSink &sink, TextEncoding encoding) : mEncoding(encoding), mSink(&sink)
{
    mBuffer.resize(kBufferSize);
    SetNewLine("\r\n");
}

DelimitedTextWriter::~DelimitedTextWriter()
{
    try {
        Close();
    } catch (...) {
        // Callers that care call Close() themselves.
    }
}

void DelimitedTextWriter::SetNewLine(std::string_view v)
{
    // The text form is kept for WriteToLog, which joins fields before encoding; the byte form is
    // what the quote, delimiter and line-end writes emit.
    mNewLine = v;
    mBNewLine = Encode(v, mEncoding);
}

void DelimitedTextWriter::SetQuote(std::string_view v)
{
    mQuote = v;
    mBQuote = Encode(v, mEncoding);
}

void DelimitedTextWriter::SetDelimiter(std::string_view v)
{
    mDelimiter = v;
    mBDelimiter = Encode(v, mEncoding);
}

void DelimitedTextWriter::flush()
{
    if (mSink) {
        const size_t n = mUsed;
        mUsed = 0;   // what fails is not written again
        mSink->Write(mBuffer.data(), n);
        return;
    }
    if (mFd < 0)
        writeError();
    size_t done = 0;
    // Loops over partial writes and retries interrupted ones; a write returning 0 counts as a
    // failure so the loop cannot spin.
    while (done < mUsed) {
        const ssize_t n = ::write(mFd, mBuffer.data() + done, mUsed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Keep what did not reach the file out of later writes.
            mUsed = 0;
            writeError();
        }
        done += size_t(n);
    }
    mUsed = 0;
}

void DelimitedTextWriter::put(const void *data, size_t size)
{
    if (size == 0)
        return;
    if (mFd < 0 && !mSink)
        writeError();
    // Example: with 60000 bytes buffered, a 10000-byte put flushes first and then copies; a
    // 70000-byte put flushes and then bypasses the buffer, so bytes still reach the destination in
    // call order.
    if (mUsed + size > mBuffer.size())
        flush();
    if (size >= mBuffer.size() && mSink) {
        mSink->Write(data, size);
        return;
    }
    if (size >= mBuffer.size()) {
        const char *p = static_cast<const char *>(data);
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(mFd, p + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                writeError();
            done += size_t(n);
        }
        return;
    }
    std::memcpy(mBuffer.data() + mUsed, data, size);
    mUsed += size;
}

void DelimitedTextWriter::putText(std::string_view utf8)
{
    // UTF-8 needs no conversion and is passed on without a copy; other encodings reuse mScratch
    // instead of allocating per value.
    if (mEncoding == TextEncoding::ftUTF8) {
        put(utf8.data(), utf8.size());
        return;
    }
    encodeInto(mScratch, utf8, mEncoding);
    put(mScratch);
}

void DelimitedTextWriter::WriteQD(std::string_view value)
{
    // The value goes between the quotes as it is; quote characters inside it are neither doubled
    // nor escaped.
    put(mBQuote);
    putText(value);
    put(mBQuote);
    put(mBDelimiter);
}

void DelimitedTextWriter::WriteQLine(std::string_view value)
{
    put(mBQuote);
    putText(value);
    put(mBQuote);
    put(mBNewLine);
}

void DelimitedTextWriter::Write(std::string_view value)
{
    putText(value);
}

void DelimitedTextWriter::WriteBytes(const void *data, size_t size)
{
    put(data, size);
}

void DelimitedTextWriter::WriteLine()
{
    put(mBNewLine);
}

void DelimitedTextWriter::WriteLine(std::string_view value)
{
    putText(value);
    put(mBNewLine);
}

void DelimitedTextWriter::WriteString(std::string_view value)
{
    const std::u16string units = Utf8ToUtf16(value);
    const auto n = static_cast<uint32_t>(units.size());
    // Example: "é" gives 01 00 00 00 then E9 00; both the count and the text are UTF-16 LE
    // whatever the writer's encoding.
    const char count[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
    put(count, 4);
    encodeInto(mScratch, value, TextEncoding::ftUTF16LSB);
    put(mScratch);
}

void DelimitedTextWriter::WriteToLog(std::string_view status, std::string_view sDateTime, std::string_view rowNo,
                                     std::string_view logMessage)
{
    std::string line;
    // Fields are joined with the unencoded delimiter and left unquoted, and the whole line is
    // sanitized as UTF-8 before WriteLine encodes it.
    line.append(status).append(mDelimiter).append(sDateTime).append(mDelimiter).append(rowNo);
    line.append(mDelimiter).append(logMessage);
    WriteLine(SanitizeUtf8(std::move(line)));
}

void DelimitedTextWriter::WriteToLog(std::string_view status, std::string_view sDateTime, std::string_view logMessage)
{
    std::string line;
    line.append(status).append(mDelimiter).append(sDateTime).append(mDelimiter).append(logMessage);
    WriteLine(SanitizeUtf8(std::move(line)));
}

void DelimitedTextWriter::Close()
{
    if (mSink) {
        // The sink is detached before its Write, so a throwing sink is not written again by the
        // destructor and a second Close does nothing.
        OutputSink *sink = mSink;
        const size_t n = mUsed;
        mSink = nullptr;
        mUsed = 0;
        if (n > 0)
            sink->Write(mBuffer.data(), n);
        return;
    }
    if (mFd < 0)
        return;
    // If the final flush fails, the descriptor is still closed and mFd cleared before the error is
    // passed on, so the destructor does not close it again.
    try {
        if (mUsed > 0)
            flush();
    } catch (...) {
        ::close(mFd);
        mFd = -1;
        throw;
    }
    const int rc = ::close(mFd);
    mFd = -1;
    if (rc != 0)
        writeError();
}

}   // namespace orvo
