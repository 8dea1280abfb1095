#pragma once
// Buffered file reader: bytes, blocks, positions, and lines ended by a
// configurable set of terminators. Errors are std::runtime_error with the
// texts "File open error", "Read error", "Seek error", "File error",
// "File seek error".

#include "toolkit/zultypes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum ReaderEOLType : uint8_t { eolEOF, eolEOFAtEOF, eolCR, eolLF, eolCRLF, eolLFCR, eolZERO };
using ReaderEOLTypes = uint8_t;   // bit set of 1 << ReaderEOLType
constexpr ReaderEOLTypes eolBit(ReaderEOLType t) { return ReaderEOLTypes(1u << t); }

class ZulFileReader {
public:
    // The name may be wrapped in double quotes and hold "<CommonDocumentsDir>".
    ZulFileReader(std::string_view fileName, int32_t bufferSize);
    ~ZulFileReader();
    ZulFileReader(const ZulFileReader &) = delete;
    ZulFileReader &operator=(const ZulFileReader &) = delete;

    int64_t Position() const;
    void SetPosition(int64_t pos);       // discards the buffer when outside it
    int64_t Size() const;
    bool Eof();

    size_t Read(void *buffer, size_t count);          // fewer only at the end
    void ReadBuffer(void *buffer, size_t count);      // exactly count, else "Read error"
    uint8_t ReadByte();
    uint8_t PeekByte();
    std::string ReadStr(size_t count);                // up to count bytes
    std::string GetToEOF();
    // Offset from the position of the first byte in (or, with nonMatch, not in)
    // the set; -1 when none before the end or maxOffset (-1: no limit).
    int64_t LocateL(const bool (&bytes)[256], bool nonMatch, int64_t maxOffset);
    // The same for a set of one byte, without building or scanning a set:
    // the search for the zero that ends a text.
    int64_t LocateL(uint8_t byte, int64_t maxOffset);
    void Skip(int64_t count);                          // negative: "Seek error"

    // Comma-separated tokens: "{CR}+{LF}", "{LF}", "{CR}", "{EOF}", "{LF}+{CR}",
    // the one-character text U+0000; anything else is "{CR}+{LF}". eolEOF is
    // always added.
    void SetLineTerminator(std::string_view value);
    ReaderEOLTypes LineTerminator() const { return mLineTerminator; }

    std::string ReadLn();        // the line's bytes, undecoded
    std::string ReadLnUTF8();    // the same, malformed UTF-8 replaced by U+FFFD

    int32_t CurrentLine() const { return mCurrentLine; }
    void SetCurrentLine(int32_t v) { mCurrentLine = v; }

private:
    bool fill();                 // refills the buffer at mPos; false at the end
    size_t avail() const         // buffered bytes from mPos on
    {
        return (mPos >= mBufStart && mPos < mBufStart + int64_t(mBufLen))
                   ? size_t(mBufStart + int64_t(mBufLen) - mPos)
                   : 0;
    }
    std::string readLine();
    int64_t locate(const bool (&bytes)[256], bool nonMatch, int single, int64_t maxOffset);

    int mFd = -1;
    std::vector<uint8_t> mBuffer;
    size_t mBufLen = 0;          // valid bytes in the buffer
    int64_t mBufStart = 0;       // file offset of mBuffer[0]
    int64_t mPos = 0;            // file offset of the next byte
    int64_t mSize = 0;
    int32_t mCurrentLine = 0;
    ReaderEOLTypes mLineTerminator = 0;
    bool mNewLineChars[256] = {};
    int mStopCount = 0;          // stop bytes in mNewLineChars
    int mStopByte = -1;          // the stop byte when there is exactly one
};

} // namespace orvo
