// Text files: byte-order marks, the encoded line readers, header and footer lines.

#include "toolkit/filereader.h"
#include "toolkit/utf8.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

using namespace orvo;
using namespace std::string_literals;
using orvo::testing::TempDirTest;
using Enc = TextEncoding;

namespace {

// UTF-8 text as the units of an encoding, without a mark.
std::string encode(const std::string &utf8, Enc enc)
{
    std::string out;
    const auto put = [&out](uint32_t v, int n, bool big) {
        for (int i = 0; i < n; ++i)
            out += char((v >> (8 * (big ? n - 1 - i : i))) & 0xFF);
    };
    switch (enc) {
    case Enc::ftUTF16LSB:
    case Enc::ftUTF16MSB:
        for (char16_t u : Utf8ToUtf16(utf8))
            put(u, 2, enc == Enc::ftUTF16MSB);
        return out;
    case Enc::ftUTF32LSB:
    case Enc::ftUTF32MSB:
        for (char32_t c : Utf8ToU32(utf8))
            put(c, 4, enc == Enc::ftUTF32MSB);
        return out;
    default: return utf8;
    }
}

const char *kMark[] = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xFF\xFE\0\0", "\0\0\xFE\xFF"};
std::string markOf(Enc enc)
{
    const int i = int(enc);
    return std::string(kMark[i], enc == Enc::ftUTF32LSB || enc == Enc::ftUTF32MSB ? 4 : std::strlen(kMark[i]));
}

std::string readLineOf(BufferedFileReader &r, Enc enc)
{
    switch (enc) {
    case Enc::ftUTF16LSB: return r.ReadUTF16LELine();
    case Enc::ftUTF16MSB: return r.ReadUTF16BELine();
    case Enc::ftUTF32LSB: return r.ReadUTF32LELine();
    case Enc::ftUTF32MSB: return r.ReadUTF32BELine();
    default: return r.ReadLn();
    }
}

void expectReadError(const std::function<void()> &f)
{
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Read error");
    }
}

// --- The unit readers on their own: terminator rules on code units. Every
// case runs in UTF-16 and UTF-32 of both byte orders, with buffers smaller
// than a unit, of odd sizes and large.
struct UnitCase {
    const char *name;
    std::string terminators;
    std::string text;                 // ASCII, one unit per character
    std::vector<std::string> lines;   // read until EOF; one more read is "Read error"
};

std::ostream &operator<<(std::ostream &os, const UnitCase &c)
{
    return os << c.name;
}

std::vector<UnitCase> unitCases()
{
    return {
        {"CrLf", "{CR}+{LF}", "ab\r\nc", {"ab", "c"}},
        {"CrLfEndingTheFile", "{CR}+{LF}", "ab\r\nc\r\n", {"ab", "c"}},
        {"CrLfLoneCrAndLfAreData", "{CR}+{LF}", "a\rb\nc\r", {"a\rb\nc\r"}},
        {"LfAndCrAreSingles", "{LF},{CR}", "a\r\nb\n", {"a", "", "b"}},
        {"CrAndCrLf", "{CR},{CR}+{LF}", "x\r\ny\rz\r", {"x", "y", "z"}},
        {"LfCrPair", "{LF}+{CR}", "a\n\rb\nc\r", {"a", "b\nc\r"}},
        {"LfCrAndLf", "{LF}+{CR},{LF}", "a\n\rb\nc\n", {"a", "b", "c"}},
        {"ZeroIsACharacter", std::string(1, '\0'), "a\0b"s, {"a\0b"s}},
        {"EofOnly", "{EOF}", "a\r\nb", {"a\r\nb"}},
        {"EmptyLines", "{CR}+{LF}", "\r\n\r\n", {"", ""}},
    };
}

std::string unitName(Enc enc)
{
    switch (enc) {
    case Enc::ftUTF16LSB: return "U16LE";
    case Enc::ftUTF16MSB: return "U16BE";
    case Enc::ftUTF32LSB: return "U32LE";
    default: return "U32BE";
    }
}

class UnitLineTest : public TempDirTest, public ::testing::WithParamInterface<std::tuple<UnitCase, Enc, int>> {};

}   // namespace

TEST_P(UnitLineTest, ReadsLines)
{
    const auto &[c, enc, bufferSize] = GetParam();
    BufferedFileReader r(write("u.txt", encode(c.text, enc)), bufferSize);
    r.SetLineTerminator(c.terminators);
    std::vector<std::string> got;
    while (!r.Eof())
        got.push_back(readLineOf(r, enc));
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(r.CurrentLine(), int64_t(c.lines.size()));
    // Unlike the byte readers, a read at the end is an error.
    expectReadError([&] { readLineOf(r, enc); });
}

INSTANTIATE_TEST_SUITE_P(Units, UnitLineTest,
                         ::testing::Combine(::testing::ValuesIn(unitCases()),
                                            ::testing::Values(Enc::ftUTF16LSB, Enc::ftUTF16MSB, Enc::ftUTF32LSB,
                                                              Enc::ftUTF32MSB),
                                            ::testing::Values(1, 3, 5, 4096)),
                         [](const ::testing::TestParamInfo<UnitLineTest::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    unitName(std::get<1>(info.param)) + "_buf" +
                                    std::to_string(std::get<2>(info.param));
                         });

namespace {

// --- Whole files through StartReading and ReadLine: the mark picks the
// reader, one header line, one footer line, across buffers of a few bytes.
struct EncodingCase {
    const char *name;
    Enc mark;     // the mark written, ftAsci for none
    Enc forced;   // ftAuto: the mark decides
    Enc used;     // what StartReading settles on
};

std::ostream &operator<<(std::ostream &os, const EncodingCase &c)
{
    return os << c.name;
}

class EncodingTest : public TempDirTest, public ::testing::WithParamInterface<std::tuple<EncodingCase, int, bool>> {};

const std::vector<std::string> kLines = {"Header",
                                         "gr\xC3\xBC\xC3\x9F"
                                         "e \xF0\x9F\x98\x80",
                                         "", "last one", "Footer"};

}   // namespace

TEST_P(EncodingTest, ReadsEveryLineWithItsPlace)
{
    const auto &[c, bufferSize, endsWithTerminator] = GetParam();
    std::string text;
    for (size_t i = 0; i < kLines.size(); ++i)
        text += kLines[i] + (i + 1 < kLines.size() || endsWithTerminator ? "\r\n" : "");
    const std::string bytes = markOf(c.mark) + encode(text, c.used);

    BufferedFileReader r(write("e.txt", bytes), bufferSize);
    r.SetEncoding(c.forced);
    r.SetHeaderLines(1);
    r.SetFooterLines(1);
    r.SetLineTerminator("{CR}+{LF}");
    r.SetCurrentLine(7);
    r.StartReading();
    EXPECT_EQ(r.FileEncoding(), c.used);
    EXPECT_EQ(r.CurrentLine(), 0);
    EXPECT_EQ(r.Position(), int64_t(markOf(c.mark).size()));
    EXPECT_TRUE(r.IsHeaderLine());

    std::vector<std::string> got;
    std::string places;   // H header, L last line, F footer, - body
    while (!r.Eof()) {
        got.push_back(r.ReadLine());
        places += r.IsFooterLine() ? 'F' : r.IsLastLine() ? 'L' : r.IsHeaderLine() ? 'H' : '-';
    }
    EXPECT_EQ(got, kLines);
    EXPECT_EQ(places, "H--LF");
}

INSTANTIATE_TEST_SUITE_P(
    Marks, EncodingTest,
    ::testing::Combine(
        ::testing::Values(EncodingCase{"Utf8", Enc::ftUTF8, Enc::ftAuto, Enc::ftUTF8},
                          EncodingCase{"Utf16LE", Enc::ftUTF16LSB, Enc::ftAuto, Enc::ftUTF16LSB},
                          EncodingCase{"Utf16BE", Enc::ftUTF16MSB, Enc::ftAuto, Enc::ftUTF16MSB},
                          EncodingCase{"Utf32LE", Enc::ftUTF32LSB, Enc::ftAuto, Enc::ftUTF32LSB},
                          EncodingCase{"Utf32BE", Enc::ftUTF32MSB, Enc::ftAuto, Enc::ftUTF32MSB},
                          EncodingCase{"Utf16WithoutMarkForced", Enc::ftAsci, Enc::ftUTF16MSB, Enc::ftUTF16MSB},
                          // Forced: the reading starts behind the mark found.
                          EncodingCase{"Utf8MarkForcedUtf16", Enc::ftUTF8, Enc::ftUTF16LSB, Enc::ftUTF16LSB}),
        ::testing::Values(1, 2, 3, 5, 4096), ::testing::Bool()),
    [](const ::testing::TestParamInfo<EncodingTest::ParamType> &info) {
        return std::string(std::get<0>(info.param).name) + "_buf" + std::to_string(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "_Terminated" : "");
    });

namespace {

class TextReader : public TempDirTest {
protected:
    // A reader set up and started on the bytes.
    std::unique_ptr<BufferedFileReader> start(const std::string &bytes, int64_t header = 0, int64_t footer = 0,
                                              Enc forced = Enc::ftAuto, int bufferSize = 4096)
    {
        auto r = std::make_unique<BufferedFileReader>(write("t.txt", bytes), bufferSize);
        r->SetEncoding(forced);
        r->SetHeaderLines(header);
        r->SetFooterLines(footer);
        r->SetLineTerminator("{CR}+{LF}");
        r->StartReading();
        return r;
    }
};

}   // namespace

TEST_F(TextReader, MarksInTheirOrder)
{
    struct Case {
        std::string bytes;
        Enc used;
        int64_t start;
    };
    const Case cases[] = {
        {"", Enc::ftAsci, 0},
        {"\xFF", Enc::ftAsci, 0},
        {"\xEF\xBB", Enc::ftAsci, 0},
        {"\xFF\xFE", Enc::ftUTF16LSB, 2},
        {"\xFF\xFE\0"s, Enc::ftUTF16LSB, 2},
        {"\xFF\xFE\0\0"s, Enc::ftUTF32LSB, 4},   // the later, longer mark wins
        {"\0\0\xFE\xFF"s, Enc::ftUTF32MSB, 4},
        {"\xFE\xFF\0a"s, Enc::ftUTF16MSB, 2},
        {"\xEF\xBB\xBFx", Enc::ftUTF8, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        auto r = start(c.bytes);
        EXPECT_EQ(r->FileEncoding(), c.used);
        EXPECT_EQ(r->Position(), c.start);
    }
}

TEST_F(TextReader, AnsiIsWindows1252)
{
    auto r = start("caf\xE9 \x80\x81\x9F\xA0\xFF\r\n\xEF\xBB\xBF");
    EXPECT_EQ(r->FileEncoding(), Enc::ftAsci);
    EXPECT_EQ(r->ReadLine(), "caf\xC3\xA9 \xE2\x82\xAC\xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF");
    EXPECT_EQ(r->ReadLine(), "\xC3\xAF\xC2\xBB\xC2\xBF");   // a mark after the start is text
    // Forced ANSI on a UTF-8 file: the reading starts behind its mark.
    r = start("\xEF\xBB\xBF"
              "caf\xC3\xA9",
              0, 0, Enc::ftAsci);
    EXPECT_EQ(r->FileEncoding(), Enc::ftAsci);
    EXPECT_EQ(r->ReadLine(), "caf\xC3\x83\xC2\xA9");
}

TEST_F(TextReader, SurrogatesAndInvalidUnits)
{
    // U+1F600 as a pair; a lone high and a lone low surrogate.
    const std::string u16 = "\xFF\xFE"
                            "=\0\x3D\xD8\x00\xDE"
                            "a\0\x3D\xD8"
                            "b\0\x00\xDE\r\0\n\0"s;
    for (int bufferSize : {1, 3, 4096}) {
        auto r = start(u16, 0, 0, Enc::ftAuto, bufferSize);
        EXPECT_EQ(r->ReadLine(), "=\xF0\x9F\x98\x80"
                                 "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD");
    }
    // UTF-32: a surrogate and a unit past U+10FFFF are no characters.
    const std::string u32 = "\0\0\xFE\xFF"
                            "\0\x01\xF6\x00"
                            "\0\0\xD8\x00"
                            "\0\x11\0\0"
                            "\0\0\0z"s;
    auto r = start(u32);
    EXPECT_EQ(r->ReadLine(), "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD"
                             "z");
}

// A whole text decodes as the line reader reads it as one line; `replaced`
// tells when a character had to stand for bytes.
TEST_F(TextReader, WholeTextsDecodeAsLines)
{
    struct Case {
        std::string bytes;   // behind the mark, one line
        Enc enc;
        bool replaced;
    };
    const Case cases[] = {
        {"caf\xE9 \x80\x81\xFF", Enc::ftAsci, false},
        {"caf\xC3\xA9 \xEF\xBF\xBD", Enc::ftUTF8, false},   // a U+FFFD of the file's own
        {"a\xE9"
         "b\xC0\xAF",
         Enc::ftUTF8, true},
        {"=\0\x3D\xD8\x00\xDE"
         "a\0"s,
         Enc::ftUTF16LSB, false},
        {"a\0\x3D\xD8"
         "b\0"s,
         Enc::ftUTF16LSB, true},                   // a lone high surrogate
        {"\xDE\x00\0b"s, Enc::ftUTF16MSB, true},   // a lone low one
        {"\0\x01\xF6\x00\0\0\0z"s, Enc::ftUTF32MSB, false},
        {"\0\xD8\0\0"s, Enc::ftUTF32LSB, true},
        {"\0\0\x11\0"s, Enc::ftUTF32LSB, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        auto r = start(markOf(c.enc) + c.bytes);
        ASSERT_EQ(r->FileEncoding(), c.enc);
        bool replaced = !c.replaced;
        EXPECT_EQ(DecodeText(c.bytes, c.enc, replaced), r->ReadLine());
        EXPECT_EQ(replaced, c.replaced);
    }
    // A part of a unit at the end, which the line reader refuses.
    bool replaced = false;
    EXPECT_EQ(DecodeText("z\0a"s, Enc::ftUTF16LSB, replaced), "z\xEF\xBF\xBD");
    EXPECT_TRUE(replaced);
    EXPECT_EQ(DecodeText("\0\0\0z\0\0"s, Enc::ftUTF32MSB, replaced), "z\xEF\xBF\xBD");
    EXPECT_TRUE(replaced);
    EXPECT_EQ(DecodeText("", Enc::ftUTF16MSB, replaced), "");
    EXPECT_FALSE(replaced);
}

TEST_F(TextReader, Utf16EndsWithReadError)
{
    // ab, c without a terminator at the end: a third read fails.
    auto r = start("\xFF\xFE"
                   "a\0b\0\r\0\n\0c\0"s);
    EXPECT_EQ(r->ReadLine(), "ab");
    EXPECT_EQ(r->ReadLine(), "c");
    EXPECT_TRUE(r->Eof());
    expectReadError([&] { r->ReadLine(); });
    // With the terminator at the end, the last line is c without it.
    r = start("\xFF\xFE"
              "a\0b\0\r\0\n\0c\0\r\0\n\0"s);
    EXPECT_EQ(r->ReadLine(), "ab");
    EXPECT_EQ(r->ReadLine(), "c");
    EXPECT_TRUE(r->Eof());
    // A single byte left after the line is no code unit.
    r = start("\xFF\xFE"
              "a\0b"s);
    expectReadError([&] { r->ReadLine(); });
}

TEST_F(TextReader, HeaderLines)
{
    auto r = start("1\r\n2\r\n3\r\n4", 2);
    std::vector<bool> header{r->IsHeaderLine()};
    while (!r->Eof()) {
        r->ReadLine();
        header.push_back(r->IsHeaderLine());
    }
    EXPECT_EQ(header, (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(TextReader, FooterPositions)
{
    // Five lines "1".."5", each 3 bytes with its CR LF but the last.
    const std::string five = "1\r\n2\r\n3\r\n4\r\n5";
    struct Case {
        std::string bytes;
        int64_t footer;
        int64_t lastLine, footerStart;
    };
    const Case cases[] = {
        {five, 0, 12, 13},  {five, 1, 9, 12},
        {five, 2, 6, 9},    {five + "\r\n", 1, 9, 12},   // a final terminator adds no line
        {five, 4, 0, 3},    {five, 5, 0, 0},             // no more lines than the footer: all footer
        {five, -3, 12, 13},                              // a negative count is no footer
        {"", 1, 0, 0},      {"only", 0, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes) + " footer " + std::to_string(c.footer));
        auto r = start(c.bytes, 0, c.footer);
        EXPECT_EQ(r->LastLinePosition(), c.lastLine);
        EXPECT_EQ(r->FooterPosition(), c.footerStart);
        EXPECT_EQ(r->Position(), 0);
    }
    // Fewer lines than the footer and one: every line is the last line.
    auto r = start("a\r\nb", 0, 2);
    while (!r->Eof()) {
        r->ReadLine();
        EXPECT_TRUE(r->IsLastLine());
        EXPECT_TRUE(r->IsFooterLine());
    }
}

TEST_F(TextReader, LinesLongerThanTheFirstBlock)
{
    // The end of the file is scanned in growing blocks until enough line
    // ends are found.
    const std::string a(100000, 'a'), b(70000, 'b'), c(150000, 'c');
    for (Enc enc : {Enc::ftUTF8, Enc::ftUTF16LSB, Enc::ftUTF32MSB}) {
        SCOPED_TRACE(int(enc));
        const std::string mark = markOf(enc);
        const int64_t unit = int64_t(encode("x", enc).size());
        auto r = start(mark + encode(a + "\r\n" + b + "\r\n" + c, enc), 0, 1);
        const int64_t bStart = int64_t(mark.size()) + unit * int64_t(a.size() + 2);
        const int64_t cStart = bStart + unit * int64_t(b.size() + 2);
        EXPECT_EQ(r->LastLinePosition(), bStart);
        EXPECT_EQ(r->FooterPosition(), cStart);
        EXPECT_EQ(r->LinePositionFromEnd(3), 0);
        EXPECT_EQ(r->ReadLine(), a);
        EXPECT_FALSE(r->IsLastLine());
        EXPECT_EQ(r->ReadLine(), b);
        EXPECT_TRUE(r->IsLastLine());
        EXPECT_FALSE(r->IsFooterLine());
        EXPECT_EQ(r->ReadLine(), c);
        EXPECT_TRUE(r->IsFooterLine());
    }
}

TEST_F(TextReader, BlocksStartOnACodeUnit)
{
    // UTF-16 forced on a file with a UTF-8 mark: the units start at byte 3.
    // The first block starts inside the long line; the next one takes the
    // whole file and must start behind the mark, not at byte 0, or every
    // unit would be read across two.
    const std::string a(10, 'a'), b(40000, 'b');
    const std::string body = encode(a + "\r\n" + b + "\r\nend", Enc::ftUTF16LSB);
    auto r = start("\xEF\xBB\xBF" + body, 0, 1, Enc::ftUTF16LSB);
    EXPECT_EQ(r->FileEncoding(), Enc::ftUTF16LSB);
    EXPECT_EQ(r->LastLinePosition(), 3 + 2 * int64_t(a.size() + 2));
    EXPECT_EQ(r->FooterPosition(), 3 + 2 * int64_t(a.size() + 2 + b.size() + 2));
    EXPECT_EQ(r->ReadLine(), a);

    // A UTF-16 file cut one byte short: counted back from its end, the
    // blocks would start in the middle of a unit. The units U+0D41 U+0A00
    // U+0100, read one byte off, are CR and LF.
    std::string units;
    for (int i = 0; i < 20000; ++i)
        units += "\x41\x0D\x00\x0A\x00\x01"s;
    r = start("\xFF\xFE"
              "a\0\r\0\n\0"s +
              units + "\x41"s);
    EXPECT_EQ(r->LastLinePosition(), 0);   // the broken last line counts for nothing
    EXPECT_EQ(r->ReadLine(), "a");
}

TEST_F(TextReader, OneLongLineFromTheEnd)
{
    const std::string line(4 << 20, 'x');
    auto r = start(line, 0, 1);
    EXPECT_EQ(r->LastLinePosition(), 0);
    EXPECT_EQ(r->FooterPosition(), 0);
    r = start(line + "\r\nend", 0, 1);
    EXPECT_EQ(r->LastLinePosition(), 0);
    EXPECT_EQ(r->FooterPosition(), int64_t(line.size()) + 2);
    EXPECT_EQ(r->LinePositionFromEnd(0), int64_t(line.size()) + 5);
    EXPECT_EQ(r->Position(), 0);
}

TEST_F(TextReader, ScanErrorsEndTheScanQuietly)
{
    // A stray byte after the last UTF-16 line: its read fails, and the
    // positions rest on the lines before it.
    auto r = start("\xFF\xFE"
                   "a\0\r\0\n\0b\0\r\0\n\0c"s,
                   0, 1);
    EXPECT_EQ(r->LastLinePosition(), 0);   // only two lines were counted
    EXPECT_EQ(r->FooterPosition(), 8);
    EXPECT_EQ(r->Position(), 2);
    EXPECT_EQ(r->ReadLine(), "a");
}

TEST_F(TextReader, CountersAndCallingOrder)
{
    BufferedFileReader fresh(write("n.txt", "a\r\nb"), 16);
    EXPECT_THROW(fresh.ReadLine(), std::logic_error);
    auto r = start("a\r\nb");
    r->SetCurrentLine(INT32_MAX);
    r->ReadLine();
    EXPECT_EQ(r->CurrentLine(), int64_t(INT32_MAX) + 1);
}

namespace {

// Everything a text read shows, one entry per step: the encoding, where the
// last line and the footer start, then each line with its position and the
// three tests, or the error that ended it.
std::string readTranscript(const std::string &path, int bufferSize, Enc forced, const std::string &terminators,
                           int64_t footer)
{
    BufferedFileReader r(path, bufferSize);
    r.SetEncoding(forced);
    r.SetHeaderLines(1);
    r.SetFooterLines(footer);
    r.SetLineTerminator(terminators);
    r.StartReading();
    std::string t = std::to_string(int(r.FileEncoding())) + " " + std::to_string(r.LastLinePosition()) + " " +
                    std::to_string(r.FooterPosition()) + "\n";
    for (int guard = 0; !r.Eof(); ++guard) {
        if (guard > 100000)
            return t + "no end";
        try {
            t += r.ReadLine();
        } catch (const std::runtime_error &e) {
            return t + "error " + e.what() + " at " + std::to_string(r.Position());
        }
        t += " @" + std::to_string(r.Position()) + (r.IsHeaderLine() ? "H" : "") + (r.IsLastLine() ? "L" : "") +
             (r.IsFooterLine() ? "F" : "") + "\n";
    }
    return t;
}

}   // namespace

// Hostile bytes: marks, cut code units, lone and swapped surrogates, units
// past U+10FFFF, terminators of every kind. Whatever the bytes, a read ends,
// stays inside the file, and shows the same lines, positions and errors with
// a buffer of one byte as with a large one.
TEST_F(TextReader, RandomBytesReadTheSameWithEveryBufferSize)
{
    std::mt19937 rng(20240601);
    const std::string pieces[] = {"\xFF\xFE",
                                  "\xFE\xFF",
                                  "\xEF\xBB\xBF",
                                  std::string("\xFF\xFE\0\0", 4),
                                  std::string("\0\0\xFE\xFF", 4),
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  std::string(1, '\0'),
                                  "\x00\xD8",
                                  "\xD8\x00",
                                  "\x00\xDC",
                                  "\xDC\x00",
                                  "\xFF\xFF\x10\x00",
                                  "a",
                                  "bc",
                                  "\xC3\xA9",
                                  "\x80",
                                  std::string("\r\0", 2),
                                  std::string("\0\n", 2),
                                  std::string("\n\0\0\0", 4),
                                  std::string("\0\0\0\r", 4)};
    const char *terminators[] = {"{CR}+{LF}", "{LF}", "{CR},{LF}+{CR}", "{EOF}", "{CR}+{LF},{LF}"};
    const Enc encodings[] = {Enc::ftAuto,     Enc::ftAsci,     Enc::ftUTF8,    Enc::ftUTF16LSB,
                             Enc::ftUTF16MSB, Enc::ftUTF32LSB, Enc::ftUTF32MSB};
    for (int round = 0; round < 150; ++round) {
        std::string bytes;
        for (int n = int(rng() % 40); n > 0; --n)
            bytes += pieces[rng() % std::size(pieces)];
        const std::string p = write("random.txt", bytes);
        const Enc forced = encodings[rng() % std::size(encodings)];
        const std::string term = terminators[rng() % std::size(terminators)];
        const int64_t footer = int64_t(rng() % 4);
        const std::string want = readTranscript(p, 4096, forced, term, footer);
        for (int bufferSize : {1, 2, 3, 5, 7})
            ASSERT_EQ(readTranscript(p, bufferSize, forced, term, footer), want)
                << "round " << round << ", buffer " << bufferSize;
    }
}
