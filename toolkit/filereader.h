#pragma once
// Buffered file reader: bytes, blocks, positions, and lines ended by a
// configurable set of terminators; text files in the encoding their
// byte-order mark announces, with header and footer lines. Errors are
// std::runtime_error with the texts "File open error", "Read error",
// "Seek error", "File error", "File seek error".

#include "toolkit/bytebuffer.h"
#include "toolkit/types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum ReaderEOLType : uint8_t { eolEOF, eolEOFAtEOF, eolCR, eolLF, eolCRLF, eolLFCR, eolZERO };
using ReaderEOLTypes = uint8_t;   // bit set of 1 << ReaderEOLType
constexpr ReaderEOLTypes eolBit(ReaderEOLType t)
{
    return ReaderEOLTypes(1u << t);
}

// The encoding the byte-order mark at the start of n bytes names, and the
// mark's length: FF FE UTF-16 LE, FE FF UTF-16 BE, EF BB BF UTF-8,
// FF FE 00 00 UTF-32 LE, 00 00 FE FF UTF-32 BE; else ftAsci and 0.
TextEncoding FindByteOrderMark(const uint8_t *bytes, size_t n, size_t &length);

// A whole text without its mark, as UTF-8, decoded as the line readers
// decode: ftAsci as Windows-1252; malformed UTF-8, lone surrogates, units
// past U+10FFFF and a part of a unit at the end become U+FFFD, and
// `replaced` tells whether any did.
std::string DecodeText(std::string_view bytes, TextEncoding encoding, bool &replaced);

class BufferedFileReader {
public:
    // The name may be wrapped in double quotes and hold "<CommonDocumentsDir>".
    BufferedFileReader(std::string_view fileName, int32_t bufferSize);
    ~BufferedFileReader();
    BufferedFileReader(const BufferedFileReader &) = delete;
    BufferedFileReader &operator=(const BufferedFileReader &) = delete;

    int64_t Position() const;
    void SetPosition(int64_t pos);   // discards the buffer when outside it
    int64_t Size() const;
    bool Eof();

    size_t Read(void *buffer, size_t count);       // fewer only at the end
    void ReadBuffer(void *buffer, size_t count);   // exactly count, else "Read error"
    uint8_t ReadByte();
    uint8_t PeekByte();
    std::string ReadStr(size_t count);   // up to count bytes
    std::string GetToEOF();
    // Offset from the position of the first byte in (or, with nonMatch, not in)
    // the set; -1 when none before the end or maxOffset (-1: no limit).
    int64_t LocateL(const bool (&bytes)[256], bool nonMatch, int64_t maxOffset);
    // The same for a set of one byte, without building or scanning a set:
    // the search for the zero that ends a text.
    int64_t LocateL(uint8_t byte, int64_t maxOffset);
    void Skip(int64_t count);   // negative: "Seek error"
    // The bytes buffered from the position on, without reading any (n is 0
    // when none are): small values are taken from here and Skipped, sparing
    // a copy and a call each.
    const uint8_t *Buffered(size_t &n) const
    {
        n = avail();
        return n ? mBuffer.data() + (mPos - mBufStart) : nullptr;
    }

    // Comma-separated tokens: "{CR}+{LF}", "{LF}", "{CR}", "{EOF}", "{LF}+{CR}",
    // the one-character text U+0000; anything else is "{CR}+{LF}". eolEOF is
    // always added.
    void SetLineTerminator(std::string_view value);
    ReaderEOLTypes LineTerminator() const { return mLineTerminator; }

    std::string ReadLn();       // the line's bytes, undecoded
    std::string ReadLnUTF8();   // the same, malformed UTF-8 replaced by U+FFFD

    // Lines read so far by any line read; only StartReading and
    // SetCurrentLine reset it.
    int64_t CurrentLine() const { return mCurrentLine; }
    void SetCurrentLine(int64_t v) { mCurrentLine = v; }

    // --- Text files. Calling order: construct; set Encoding, HeaderLines and
    // FooterLines as wanted; SetLineTerminator; StartReading; then ReadLine
    // per line, asking IsHeaderLine, IsLastLine and IsFooterLine after each.

    // The encoding forced by the caller; ftAuto lets the byte-order mark decide.
    TextEncoding Encoding() const { return mForcedEncoding; }
    void SetEncoding(TextEncoding e) { mForcedEncoding = e; }
    // The encoding in use after StartReading.
    TextEncoding FileEncoding() const { return mEncoding; }
    int64_t HeaderLines() const { return mHeaderLines; }
    void SetHeaderLines(int64_t n) { mHeaderLines = n; }
    int64_t FooterLines() const { return mFooterLines; }
    void SetFooterLines(int64_t n) { mFooterLines = n; }

    // At the start of the file: takes the encoding from the byte-order mark
    // (FindByteOrderMark; none: ANSI), moves behind the mark (also when an
    // encoding is forced), chooses ReadLine, finds where the last line and the
    // footer start, comes back and sets CurrentLine to 0.
    void StartReading();
    // The next line in FileEncoding(), as UTF-8. std::logic_error before
    // StartReading.
    std::string ReadLine();

    bool IsHeaderLine() const { return mCurrentLine <= mHeaderLines; }
    bool IsFooterLine() const { return mFooterLines > 0 && mPos > mFooterPosition; }
    bool IsLastLine() const { return mPos > mLastLinePosition; }
    // Where the last line before the footer starts, and where the footer
    // starts (the file size without footer lines); set by StartReading.
    int64_t LastLinePosition() const { return mLastLinePosition; }
    int64_t FooterPosition() const { return mFooterPosition; }

    // Where the last `lines` lines of the file start, reading in
    // FileEncoding(); 0 when the file has no more lines than that. Scans
    // blocks from the end that double in size until enough line ends are
    // found; position and CurrentLine are left as they were.
    int64_t LinePositionFromEnd(int64_t lines);

    // The line readers ReadLine chooses from. The ANSI reader decodes
    // Windows-1252. The UTF-16 and UTF-32 readers join surrogate pairs, turn
    // invalid units into U+FFFD, ignore the zero terminator and fail with
    // "Read error" when no whole code unit is left.
    std::string ReadAnsiLine();
    std::string ReadUTF8Line() { return ReadLnUTF8(); }
    std::string ReadUTF16LELine();
    std::string ReadUTF16BELine();
    std::string ReadUTF32LELine();
    std::string ReadUTF32BELine();

private:
    bool fill();           // refills the buffer at mPos; false at the end
    size_t avail() const   // buffered bytes from mPos on
    {
        return (mPos >= mBufStart && mPos < mBufStart + int64_t(mBufLen)) ? size_t(mBufStart + int64_t(mBufLen) - mPos)
                                                                          : 0;
    }
    // The line up to its terminator, appended to out; a null out skips it.
    void readByteLine(std::string *out);
    template <class Unit, bool BigEndian>
    void readUnitLine(std::basic_string<Unit> *out);
    template <class Unit, bool BigEndian>
    std::string readUnitText();
    template <class Unit, bool BigEndian>
    Unit readUnit();
    template <class Unit, bool BigEndian>
    bool takeUnits(std::basic_string<Unit> *out);
    void skipLine();
    int64_t lineEndAfter(int64_t start, int64_t lines);
    int64_t locate(const bool (&bytes)[256], bool nonMatch, int single, int64_t maxOffset);

    int mFd = -1;
    ByteBuffer mBuffer;
    size_t mBufLen = 0;      // valid bytes in the buffer
    int64_t mBufStart = 0;   // file offset of mBuffer[0]
    int64_t mPos = 0;        // file offset of the next byte
    int64_t mSize = 0;
    int64_t mCurrentLine = 0;
    int64_t mHeaderLines = 0;
    int64_t mFooterLines = 0;
    int64_t mLastLinePosition = 0;
    int64_t mFooterPosition = 0;
    int64_t mDataStart = 0;   // first byte behind the byte-order mark
    TextEncoding mForcedEncoding = TextEncoding::ftAuto;
    TextEncoding mEncoding = TextEncoding::ftAuto;
    std::string (BufferedFileReader::*mReadLine)() = nullptr;
    ReaderEOLTypes mLineTerminator = 0;
    bool mNewLineChars[256] = {};
    int mStopCount = 0;   // stop bytes in mNewLineChars
    int mStopByte = -1;   // the stop byte when there is exactly one
};

}   // namespace orvo
