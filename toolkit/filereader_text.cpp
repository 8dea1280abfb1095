// Text files for BufferedFileReader: the byte-order mark, the encoded line
// readers, and where the last line and the footer lines start.

#include "toolkit/filereader.h"

#include "toolkit/utf8.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvo {

namespace {

template <class Unit, bool BigEndian>
Unit loadUnit(const uint8_t *p)
{
    constexpr size_t n = sizeof(Unit);
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint32_t(p[i]) << (8 * (BigEndian ? n - 1 - i : i));
    return Unit(v);
}

// A UTF-32 unit that is no character (a surrogate, or past U+10FFFF).
char32_t validChar(char32_t c)
{
    return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? char32_t(0xFFFD) : c;
}

std::string toUtf8(const std::u16string &units)
{
    return Utf16ToUtf8(units);
}

std::string toUtf8(const std::u32string &units)
{
    std::string out;
    out.reserve(units.size());
    for (const char32_t c : units)
        AppendUtf8(out, validChar(c));
    return out;
}

constexpr int64_t kFirstBlock = 65536;

// The units of a whole text; `replaced` when any is no character or a part
// of a unit is left at the end.
template <class Unit, bool BigEndian>
std::string decodeUnits(std::string_view bytes, bool &replaced)
{
    constexpr size_t n = sizeof(Unit);
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    std::basic_string<Unit> units;
    units.reserve(bytes.size() / n);
    replaced = bytes.size() % n != 0;
    for (size_t i = 0; i + n <= bytes.size(); i += n)
        units.push_back(loadUnit<Unit, BigEndian>(p + i));
    for (size_t i = 0; i < units.size() && !replaced; ++i) {
        const char32_t u = units[i];
        if constexpr (n == 2) {
            const bool high = u >= 0xD800 && u <= 0xDBFF;
            const bool lowNext = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
            if (high && lowNext)
                ++i;
            else
                replaced = u >= 0xD800 && u <= 0xDFFF;
        } else {
            replaced = validChar(u) != u;
        }
    }
    std::string out = toUtf8(units);
    if (bytes.size() % n != 0)
        AppendUtf8(out, 0xFFFD);
    return out;
}

}   // namespace

TextEncoding FindByteOrderMark(const uint8_t *b, size_t n, size_t &length)
{
    // Tested in this order; a later match replaces an earlier one.
    TextEncoding found = TextEncoding::ftAsci;
    length = 0;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        found = TextEncoding::ftUTF16LSB;
        length = 2;
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        found = TextEncoding::ftUTF16MSB;
        length = 2;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        found = TextEncoding::ftUTF8;
        length = 3;
    }
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        found = TextEncoding::ftUTF32LSB;
        length = 4;
    }
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        found = TextEncoding::ftUTF32MSB;
        length = 4;
    }
    return found;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding, bool &replaced)
{
    replaced = false;
    switch (encoding) {
    case TextEncoding::ftUTF8: {
        std::string text = SanitizeUtf8(std::string(bytes));
        replaced = text != bytes;
        return text;
    }
    case TextEncoding::ftUTF16LSB: return decodeUnits<char16_t, false>(bytes, replaced);
    case TextEncoding::ftUTF16MSB: return decodeUnits<char16_t, true>(bytes, replaced);
    case TextEncoding::ftUTF32LSB: return decodeUnits<char32_t, false>(bytes, replaced);
    case TextEncoding::ftUTF32MSB: return decodeUnits<char32_t, true>(bytes, replaced);
    default: return Cp1252ToUtf8(bytes);
    }
}

void BufferedFileReader::StartReading()
{
    const int64_t start = mPos;
    uint8_t b[6] = {};
    const size_t n = Read(b, sizeof b);
    size_t mark = 0;
    const TextEncoding found = FindByteOrderMark(b, n, mark);
    SetPosition(start + int64_t(mark));
    mEncoding = mForcedEncoding != TextEncoding::ftAuto ? mForcedEncoding : found;

    switch (mEncoding) {
    case TextEncoding::ftUTF8: mReadLine = &BufferedFileReader::ReadUTF8Line; break;
    case TextEncoding::ftUTF16LSB: mReadLine = &BufferedFileReader::ReadUTF16LELine; break;
    case TextEncoding::ftUTF16MSB: mReadLine = &BufferedFileReader::ReadUTF16BELine; break;
    case TextEncoding::ftUTF32LSB: mReadLine = &BufferedFileReader::ReadUTF32LELine; break;
    case TextEncoding::ftUTF32MSB: mReadLine = &BufferedFileReader::ReadUTF32BELine; break;
    default: mReadLine = &BufferedFileReader::ReadAnsiLine; break;
    }

    mDataStart = mPos;
    const int64_t footer = std::max<int64_t>(0, mFooterLines);
    mLastLinePosition = LinePositionFromEnd(footer == INT64_MAX ? footer : footer + 1);
    mFooterPosition = footer > 0 ? LinePositionFromEnd(footer) : Size();
    mCurrentLine = 0;
}

std::string BufferedFileReader::ReadLine()
{
    if (!mReadLine)
        throw std::logic_error("ReadLine before StartReading");
    return (this->*mReadLine)();
}

std::string BufferedFileReader::ReadAnsiLine()
{
    return Cp1252ToUtf8(ReadLn());
}

template <class Unit, bool BigEndian>
std::string BufferedFileReader::readUnitText()
{
    std::basic_string<Unit> line;
    readUnitLine<Unit, BigEndian>(&line);
    return toUtf8(line);
}

std::string BufferedFileReader::ReadUTF16LELine()
{
    return readUnitText<char16_t, false>();
}
std::string BufferedFileReader::ReadUTF16BELine()
{
    return readUnitText<char16_t, true>();
}
std::string BufferedFileReader::ReadUTF32LELine()
{
    return readUnitText<char32_t, false>();
}
std::string BufferedFileReader::ReadUTF32BELine()
{
    return readUnitText<char32_t, true>();
}

template <class Unit, bool BigEndian>
Unit BufferedFileReader::readUnit()
{
    uint8_t bytes[sizeof(Unit)];
    ReadBuffer(bytes, sizeof bytes);
    return loadUnit<Unit, BigEndian>(bytes);
}

// Appends the buffered whole units up to the next one that may end a line;
// true when it took any.
template <class Unit, bool BigEndian>
bool BufferedFileReader::takeUnits(std::basic_string<Unit> *out)
{
    constexpr size_t n = sizeof(Unit);
    const bool lfStops = mNewLineChars[0x0A];
    const bool crStops = mNewLineChars[0x0D];
    bool took = false;
    for (;;) {
        if (avail() < n && (!fill() || avail() < n))
            return took;   // the end, or a unit across a buffer too small for it
        const size_t count = avail() / n;
        const uint8_t *p = mBuffer.data() + (mPos - mBufStart);
        size_t j = 0;
        for (; j < count; ++j) {
            const Unit u = loadUnit<Unit, BigEndian>(p + j * n);
            if ((u == 0x0A && lfStops) || (u == 0x0D && crStops))
                break;
            if (out)
                out->push_back(u);
        }
        mPos += int64_t(j * n);
        took = took || j > 0;
        if (j < count)
            return took;
    }
}

// The byte reader's terminator rules on code units; the zero unit is a
// character. A call at the end of the file, or with a part of a unit left,
// fails with "Read error".
template <class Unit, bool BigEndian>
void BufferedFileReader::readUnitLine(std::basic_string<Unit> *out)
{
    constexpr int64_t n = sizeof(Unit);
    const auto has = [this](ReaderEOLType t) { return (mLineTerminator & eolBit(t)) != 0; };
    bool took = false;
    for (;;) {
        took = takeUnits<Unit, BigEndian>(out) || took;
        // The last unit of the file was a character: it ends the line.
        if (took && Eof())
            break;
        const Unit w = readUnit<Unit, BigEndian>();
        took = true;
        if (Eof()) {
            if (!((w == 0x0A && has(eolLF)) || (w == 0x0D && has(eolCR))) && out)
                out->push_back(w);
            break;
        }
        if ((w == 0x0A && has(eolLF) && !has(eolLFCR)) || (w == 0x0D && has(eolCR) && !has(eolCRLF)))
            break;
        if ((w == 0x0A && has(eolLFCR)) || (w == 0x0D && has(eolCRLF))) {
            const Unit c = readUnit<Unit, BigEndian>();
            if ((w == 0x0D && c == 0x0A) || (w == 0x0A && c == 0x0D))
                break;   // the pair this set holds, as w's pair kind is in it
            mPos -= n;
            if (has(w == 0x0A ? eolLF : eolCR))
                break;
        }
        if (out)
            out->push_back(w);
    }
    ++mCurrentLine;
}

void BufferedFileReader::skipLine()
{
    switch (mEncoding) {
    case TextEncoding::ftUTF16LSB: readUnitLine<char16_t, false>(nullptr); break;
    case TextEncoding::ftUTF16MSB: readUnitLine<char16_t, true>(nullptr); break;
    case TextEncoding::ftUTF32LSB: readUnitLine<char32_t, false>(nullptr); break;
    case TextEncoding::ftUTF32MSB: readUnitLine<char32_t, true>(nullptr); break;
    default: readByteLine(nullptr); break;
    }
}

// Reads lines from start to the end of the file and returns the position
// after line number `lines` (counting from 1), or, when `lines` is 0, how many
// line ends were found. A read error ends the count quietly.
int64_t BufferedFileReader::lineEndAfter(int64_t start, int64_t lines)
{
    SetPosition(start);
    int64_t count = 0;
    while (!Eof()) {
        try {
            skipLine();
        } catch (const std::runtime_error &) {
            break;
        }
        ++count;
        if (count == lines)
            return mPos;
    }
    return count;
}

int64_t BufferedFileReader::LinePositionFromEnd(int64_t lines)
{
    const int64_t savedPos = mPos;
    const int64_t savedLine = mCurrentLine;
    const int64_t unit = mEncoding == TextEncoding::ftUTF16LSB || mEncoding == TextEncoding::ftUTF16MSB   ? 2
                         : mEncoding == TextEncoding::ftUTF32LSB || mEncoding == TextEncoding::ftUTF32MSB ? 4
                                                                                                          : 1;
    lines = std::max<int64_t>(0, lines);
    const int64_t size = Size();
    int64_t result = 0;
    // The block doubles each round, so the whole scan reads the end of the
    // file at most about twice, whatever the length of its lines.
    for (int64_t offset = kFirstBlock;; offset = offset > INT64_MAX / 2 ? INT64_MAX : offset * 2) {
        int64_t start = mDataStart;
        const bool whole = size - mDataStart <= offset;
        if (!whole)   // the block starts on a code unit
            start = mDataStart + (size - offset - mDataStart) / unit * unit;
        // The first line of a block may be the tail of a longer one; its end
        // is still a line end. The first pass counts the ends, the second
        // finds the one where the last `lines` lines start.
        const int64_t count = lineEndAfter(start, 0);
        if (count > lines) {
            result = lineEndAfter(start, count - lines);
            break;
        }
        if (whole)
            break;
    }
    SetPosition(savedPos);
    mCurrentLine = savedLine;
    return result;
}

}   // namespace orvo
