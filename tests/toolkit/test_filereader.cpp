/*
 * Tests BufferedFileReader on files in a temporary directory. A parameterised table reads lines
 * under each terminator set with buffers from one byte up, so terminators and CR LF pairs straddle
 * every buffer boundary. The fixture tests cover how terminator texts map to bit sets, UTF-8 lines
 * with invalid bytes, quoted names with a directory placeholder, open errors, byte and block reads
 * with repositioning, errors past the end, the byte searches, and line and byte reads mixed on one
 * reader.
 */
#include "toolkit/filereader.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvo;
using namespace std::string_literals;
using orvo::testing::ScopedEnv;
using orvo::testing::TempDirTest;

namespace {

// Built from a count and a character, since a string made from a NUL literal stops at the NUL and
// is empty.
const std::string kZero(1, '\0');

// Every line case runs with buffers of 1, 2, 3, 4 and 4096 bytes, so that
// stop bytes and CR LF pairs fall on every side of a buffer boundary.
struct LineCase {
    const char *name;
    // Comma-separated tokens such as {CR}+{LF}; a lone NUL character selects the zero byte, and an
    // empty text falls back to CR LF.
    std::string terminators;
    std::string bytes;
    std::vector<std::string> lines;   // read until EOF, then one more empty read
};

std::ostream &operator<<(std::ostream &os, const LineCase &c)
{
    return os << c.name;
}

class LineTest : public TempDirTest, public ::testing::WithParamInterface<std::tuple<LineCase, int>> {};

std::vector<LineCase> lineCases()
{
    // Rules these cases pin down: a final terminator adds no empty line; CR LF inside a
    // zero-terminated line is data; CR and LF listed singly split CR LF into two lines; unknown
    // tokens are ignored; a NUL listed among tokens is data; with only {EOF} the whole file is one
    // line.
    return {
        {"ZeroTerminated", kZero, std::string("ab\0c\0", 5), {"ab", "c"}},
        {"ZeroKeepsCrLf", kZero, std::string("a\r\nb\0c", 6), {"a\r\nb", "c"}},
        {"CrLfOnly", "{CR}+{LF}", "a\rb\r\nc", {"a\rb", "c"}},
        {"CrLfLoneCrAtEndIsData", "{CR}+{LF}", "a\r", {"a\r"}},
        {"CrLfLfIsData", "", "a\nb\r\n\r\n", {"a\nb", ""}},
        {"CrAndCrLf", "{CR},{CR}+{LF}", "x\r\ny\rz\ra", {"x", "y", "z", "a"}},
        {"CrAndCrLfDoubleCr", "{CR},{CR}+{LF}", "x\r\r\ny", {"x", "", "y"}},
        {"LfAndCrAreSingles", "{LF},{CR}", "a\r\nb", {"a", "", "b"}},
        {"LfCrPair", "{LF}+{CR}", "a\n\rb\nc\r", {"a", "b\nc\r"}},
        {"LfCrAndLf", "{LF}+{CR},{LF}", "a\n\rb\nc\n", {"a", "b", "c"}},
        {"EofOnly", "{EOF}", std::string("a\r\nb\0c", 6), {std::string("a\r\nb\0c", 6)}},
        {"UnknownTokenIsCrLf", "junk,{CR}+{LF}", "a\nb\r\nc", {"a\nb", "c"}},
        {"ZeroIsDataNextToCr", "{CR}," + kZero, std::string("a\0b\rc", 5), {std::string("a\0b", 3), "c"}},
        {"LongLines",
         "{CR}+{LF}",
         std::string(50, 'x') + "\r\n" + std::string(37, 'y'),
         {std::string(50, 'x'), std::string(37, 'y')}},
        {"EmptyFile", kZero, "", {}},
    };
}

}   // namespace

TEST_P(LineTest, ReadsLines)
{
    const auto &[c, bufferSize] = GetParam();
    // write returns the path of the new file.
    BufferedFileReader r(write("f.bin", c.bytes), bufferSize);
    r.SetLineTerminator(c.terminators);
    std::vector<std::string> got;
    while (!r.Eof())
        got.push_back(r.ReadLn());
    EXPECT_EQ(got, c.lines);
    // A read at the end is an empty line, not an error, and still counts.
    EXPECT_EQ(r.ReadLn(), "");
    // Each ReadLn, the empty one past the end included, raises the line count, giving the number
    // of lines plus one.
    EXPECT_EQ(r.CurrentLine(), int32_t(c.lines.size() + 1));
    // Reading past the end leaves the position at the file size.
    EXPECT_EQ(r.Position(), int64_t(c.bytes.size()));
}

// Combine runs all 15 cases with all 5 buffer sizes, 75 tests named case_bufN.
INSTANTIATE_TEST_SUITE_P(Terminators, LineTest,
                         ::testing::Combine(::testing::ValuesIn(lineCases()), ::testing::Values(1, 2, 3, 4, 4096)),
                         [](const ::testing::TestParamInfo<LineTest::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "_buf" +
                                    std::to_string(std::get<1>(info.param));
                         });

class FileReader : public TempDirTest {};

TEST_F(FileReader, TerminatorSets)
{
    BufferedFileReader r(write("f", "x"), 16);
    // Builds the expected mask by or-ing eolBit of each kind.
    const auto bits = [](std::initializer_list<ReaderEOLType> kinds) {
        ReaderEOLTypes s = 0;
        for (auto k : kinds)
            s |= eolBit(k);
        return s;
    };
    r.SetLineTerminator(kZero);
    // eolEOF is part of every set.
    EXPECT_EQ(r.LineTerminator(), bits({eolEOF, eolZERO}));
    r.SetLineTerminator("");
    EXPECT_EQ(r.LineTerminator(), bits({eolEOF, eolCRLF}));
    r.SetLineTerminator("{CR}+{LF},{LF}+{CR},{CR},{LF},{EOF}");
    EXPECT_EQ(r.LineTerminator(), bits({eolEOF, eolCR, eolLF, eolCRLF, eolLFCR}));
    r.SetLineTerminator("{cr}");   // letter case counts
    EXPECT_EQ(r.LineTerminator(), bits({eolEOF, eolCRLF}));
}

TEST_F(FileReader, Utf8LinesAndInvalidBytes)
{
    // A 4-byte buffer splits the multibyte sequences across loads.
    BufferedFileReader r(write("f", "gr\xC3\xBC\xC3\x9F"
                                    "e\0a\xFF"
                                    "b\0"
                                    "\xE2\x82"s),
                         4);
    r.SetLineTerminator(kZero);
    EXPECT_EQ(r.ReadLnUTF8(), "gr\xC3\xBC\xC3\x9F"
                              "e");
    // The invalid byte 0xFF becomes U+FFFD; valid sequences pass through unchanged.
    EXPECT_EQ(r.ReadLnUTF8(), "a\xEF\xBF\xBD"
                              "b");
    // Each of the two leftover bytes of the cut sequence gives its own U+FFFD.
    EXPECT_EQ(r.ReadLnUTF8(), "\xEF\xBF\xBD\xEF\xBF\xBD");   // cut off at the end
    // The file ends without a zero byte, yet its last line is read and Eof holds.
    EXPECT_TRUE(r.Eof());
}

TEST_F(FileReader, NameInQuotesWithDocumentsPlaceholder)
{
    write("t.qvd", "hello");
    // Points the placeholder at the temporary directory for this test only.
    ScopedEnv docs("XDG_DOCUMENTS_DIR", dir.string().c_str());
    BufferedFileReader r("\"<CommonDocumentsDir>/t.qvd\"", 1024);
    // Reading hello back shows the quotes are removed and the placeholder resolved to that
    // directory.
    EXPECT_EQ(r.GetToEOF(), "hello");
}

TEST_F(FileReader, OpenErrors)
{
    try {
        BufferedFileReader r(path("missing.qvd"), 1024);
        FAIL() << "opened";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "File open error");
    }
    // A directory also fails to open as a file.
    EXPECT_THROW(BufferedFileReader(dir.string(), 1024), std::runtime_error);
}

TEST_F(FileReader, BytesBlocksAndPositions)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += char(i);
    for (int bufferSize : {1, 7, 64, 1024}) {
        SCOPED_TRACE(bufferSize);
        BufferedFileReader r(write("b.bin", bytes), bufferSize);
        EXPECT_EQ(r.Size(), 300);
        EXPECT_EQ(r.PeekByte(), 0);
        EXPECT_EQ(r.ReadByte(), 0);
        EXPECT_EQ(r.ReadByte(), 1);
        char block[100];
        r.ReadBuffer(block, sizeof block);   // bigger than most buffers: read straight
        EXPECT_EQ(std::string(block, 100), bytes.substr(2, 100));
        EXPECT_EQ(r.Position(), 102);
        // Seeking back into data already read works at every buffer size.
        r.SetPosition(10);
        EXPECT_EQ(r.ReadByte(), 10);
        // From 11, skipping 5 lands on 16, so ReadStr(3) returns bytes 16 to 18.
        r.Skip(5);
        EXPECT_EQ(r.ReadStr(3), bytes.substr(16, 3));
        r.SetPosition(290);
        // ReadStr returns only the 10 bytes left rather than failing, unlike ReadBuffer.
        EXPECT_EQ(r.ReadStr(50), bytes.substr(290));
        EXPECT_TRUE(r.Eof());
        // Read returns the count it got, 0 at the end.
        EXPECT_EQ(r.Read(block, 10), 0u);
        r.SetPosition(250);
        EXPECT_EQ(r.GetToEOF(), bytes.substr(250));
        r.SetPosition(1000);   // past the end: nothing to read, no error
        EXPECT_TRUE(r.Eof());
        EXPECT_EQ(r.ReadStr(5), "");
    }
}

TEST_F(FileReader, ReadErrorsAtTheEnd)
{
    // A 3-byte file with a 2-byte buffer, so the failing read crosses a load.
    BufferedFileReader r(write("s.bin", "abc"), 2);
    char buf[8];
    try {
        r.ReadBuffer(buf, 5);
        FAIL() << "read past the end";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Read error");
    }
    EXPECT_EQ(r.Position(), 3);   // where the read stopped
    // At the end both ReadByte and PeekByte throw.
    EXPECT_THROW(r.ReadByte(), std::runtime_error);
    EXPECT_THROW(r.PeekByte(), std::runtime_error);
    try {
        // A backward skip is refused with Seek error, and the position is kept.
        r.Skip(-1);
        FAIL() << "negative skip";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Seek error");
    }
    EXPECT_THROW(r.SetPosition(-1), std::runtime_error);
    EXPECT_EQ(r.Position(), 3);
}

TEST_F(FileReader, LocateLeavesThePosition)
{
    BufferedFileReader r(write("l.bin", "aaaa;bbbb,cc"), 3);
    // A 256-entry table indexed by byte value; true marks a stop byte.
    bool stops[256] = {};
    stops[';'] = true;
    // LocateL gives the offset from the current position of the first byte in the set, or -1,
    // without moving: the ';' is 4 bytes on.
    EXPECT_EQ(r.LocateL(stops, false, -1), 4);
    EXPECT_EQ(r.Position(), 0);
    stops[','] = true;
    r.SetPosition(5);
    // From 5, the ',' in bbbb,cc is 4 bytes on.
    EXPECT_EQ(r.LocateL(stops, false, -1), 4);
    EXPECT_EQ(r.LocateL(stops, false, 4), 4);   // the limit is inclusive
    EXPECT_EQ(r.LocateL(stops, false, 3), -1);
    EXPECT_EQ(r.ReadByte(), 'b');
    bool letters[256] = {};
    letters['b'] = true;
    // With the second argument true the set is inverted: from 6 the rest is bbb,cc, so the offset
    // is 3.
    EXPECT_EQ(r.LocateL(letters, true, -1), 3);   // the first byte that is not a 'b'
    r.SetPosition(10);
    // At 10 only cc remains; reaching the end without a stop gives -1.
    EXPECT_EQ(r.LocateL(stops, false, -1), -1);
    bool none[256] = {};
    EXPECT_EQ(r.LocateL(none, false, -1), -1);
    // The position is still 10 after all the searches.
    EXPECT_EQ(r.ReadStr(10), "cc");
}

// The one-byte form finds what the set of that one byte finds, also across buffer loads.
TEST_F(FileReader, LocateOneByteMatchesTheSetOfThatByte)
{
    // 13 bytes with zero bytes at offsets 2, 8 and 9.
    const std::string data("ab\0cdefg\0\0hij", 13);
    BufferedFileReader r(write("z.bin", data), 3);
    bool zero[256] = {};
    zero[0] = true;
    // Positions run up to the end itself, with no limit and with limits of 0, 2 and 5.
    for (int64_t pos = 0; pos <= int64_t(data.size()); ++pos)
        for (int64_t limit : {int64_t(-1), int64_t(0), int64_t(2), int64_t(5)}) {
            r.SetPosition(pos);
            const int64_t bySet = r.LocateL(zero, false, limit);
            EXPECT_EQ(r.LocateL(uint8_t(0), limit), bySet) << pos << " " << limit;
            EXPECT_EQ(r.Position(), pos);
        }
    r.SetPosition(0);
    // 'h' is at offset 10 from the start.
    EXPECT_EQ(r.LocateL(uint8_t('h'), -1), 10);
    EXPECT_EQ(r.LocateL(uint8_t('z'), -1), -1);
    EXPECT_EQ(r.ReadStr(2), "ab");
}

TEST_F(FileReader, LinesAndBlocksMix)
{
    BufferedFileReader r(write("m.bin", std::string("hdr\0\x01\x02xy\0", 9)), 4);
    r.SetLineTerminator(kZero);
    // The line reader consumes the zero terminator, so ReadByte continues right after it.
    EXPECT_EQ(r.ReadLnUTF8(), "hdr");
    EXPECT_EQ(r.ReadByte(), 1);
    EXPECT_EQ(r.ReadByte(), 2);
    EXPECT_EQ(r.ReadLnUTF8(), "xy");
    // Only lines count; the two bytes read between them do not.
    EXPECT_EQ(r.CurrentLine(), 2);
    // Line count and position are kept apart: both are reset so the line is read again and counted
    // as 1.
    r.SetCurrentLine(0);
    r.SetPosition(0);
    EXPECT_EQ(r.ReadLn(), "hdr");
    EXPECT_EQ(r.CurrentLine(), 1);
}

TEST_F(FileReader, LineLongerThanTheBuffer)
{
    const std::string line(100000, 'q');
    // 100000 bytes against a 1024-byte buffer make ReadLn collect the line across many loads.
    BufferedFileReader r(write("long.txt", line + "\r\nend"), 1024);
    r.SetLineTerminator("{CR}+{LF}");
    EXPECT_EQ(r.ReadLn(), line);
    EXPECT_EQ(r.ReadLn(), "end");
}
