/*
 * Tests DelimitedTextWriter by writing through it into a temporary file and comparing the exact
 * bytes once the writer has gone out of scope. A parameterised table covers quoting, delimiters,
 * line ends, the text encodings, length-prefixed strings, raw bytes and log lines, each case
 * running its own calls on a fresh writer. The fixture tests then cover the settings kept, append
 * against truncate, writes larger than the buffer, files held open or read-only, paths that cannot
 * be created, and write failures under a file size limit.
 */
#include "toolkit/delimitedwriter.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvo;
using namespace std::string_literals;
using orvo::testing::TempDirTest;

namespace {

using Enc = TextEncoding;

// One byte-level case: name doubles as the test name, write is called on a fresh writer, and bytes
// must equal the whole file.
struct WriteCase {
    const char *name;
    Enc encoding;
    std::function<void(DelimitedTextWriter &)> write;
    std::string bytes;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const WriteCase &c)
{
    return os << c.name;
}

class WriterBytes : public TempDirTest, public ::testing::WithParamInterface<WriteCase> {};

// Sets both quote and delimiter, so WriteQD writes the quoted value followed by the delimiter.
void quoted(DelimitedTextWriter &w)
{
    w.SetQuote("\"");
    w.SetDelimiter("\t");
}

}   // namespace

TEST_P(WriterBytes, Output)
{
    const WriteCase &c = GetParam();
    const std::string f = path("out.txt");
    {
        // false starts an empty file; AppendOrStartEmpty shows that true appends.
        DelimitedTextWriter w(f, false, c.encoding);
        c.write(w);
    }   // released: flushed and closed
    EXPECT_EQ(read(f), c.bytes);
}

// The generator turns each case name into the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterBytes,
    ::testing::Values(
        WriteCase{"QuotedValuesAndLine", Enc::ftUTF8,
                  [](DelimitedTextWriter &w) {
                      quoted(w);
                      w.WriteQD("ab");
                      // WriteQLine quotes its value and ends with the default CR LF instead of a
                      // delimiter.
                      w.WriteQLine("c");
                  },
                  "\"ab\"\t\"c\"\r\n"},
        WriteCase{"QuoteInsideValueUnchanged", Enc::ftUTF8,
                  [](DelimitedTextWriter &w) {
                      w.SetQuote("\"");
                      // A quote inside the value is neither doubled nor escaped.
                      w.WriteQD("a\"b");
                  },
                  "\"a\"b\""},
        WriteCase{"NoQuoteNoDelimiterYet", Enc::ftUTF8, [](DelimitedTextWriter &w) { w.WriteQD("ab"); }, "ab"},
        WriteCase{"EmptyLineIsTheLineEnd", Enc::ftUTF8,
                  [](DelimitedTextWriter &w) {
                      // An empty text and no text both give just the line end.
                      w.WriteLine("");
                      w.WriteLine();
                  },
                  "\r\n\r\n"},
        WriteCase{"NewLineChanged", Enc::ftUTF8,
                  [](DelimitedTextWriter &w) {
                      w.SetNewLine("\n");
                      w.WriteLine("x");
                  },
                  "x\n"},
        WriteCase{"Utf8Text", Enc::ftUTF8, [](DelimitedTextWriter &w) { w.WriteLine("\xC3\xA9"); }, "\xC3\xA9\r\n"},
        WriteCase{"Utf16LittleEndian", Enc::ftUTF16LSB,
                  [](DelimitedTextWriter &w) {
                      quoted(w);
                      // Each unit, the quote and line end included, takes two bytes low byte
                      // first; Write adds no quotes, and the four-byte UTF-8 sequence becomes two
                      // 16-bit units.
                      w.Write("\xC3\xA9");
                      w.WriteQLine("\xF0\x9F\x98\x80");
                  },
                  "\xE9\x00\"\x00\x3D\xD8\x00\xDE\"\x00\r\x00\n\x00"s},
        WriteCase{"Utf16BigEndian", Enc::ftUTF16MSB,
                  [](DelimitedTextWriter &w) {
                      // Big-endian puts the high byte of each unit first.
                      w.Write("\xC3\xA9");
                      w.WriteLine();
                  },
                  "\x00\xE9\x00\r\x00\n"s},
        WriteCase{"AsciiReplacesOthers", Enc::ftAsci,
                  [](DelimitedTextWriter &w) {
                      // In ASCII each non-ASCII character becomes one '?' whatever its length, and
                      // so does the delimiter, which gives five output bytes.
                      w.SetDelimiter("\xC2\xA7");
                      w.WriteQD("a\xC3\xA9"
                                "b\xF0\x9F\x98\x80");
                  },
                  "a?b??"},
        WriteCase{"AutoWritesAscii", Enc::ftAuto, [](DelimitedTextWriter &w) { w.WriteLine("\xC3\xA9x"); }, "?x\r\n"},
        WriteCase{"Utf32WritesAscii", Enc::ftUTF32LSB, [](DelimitedTextWriter &w) { w.Write("ab"); }, "ab"},
        WriteCase{"LengthPrefixedUtf16", Enc::ftUTF8,
                  [](DelimitedTextWriter &w) {
                      // WriteString ignores the file encoding: a four-byte little-endian count of
                      // UTF-16 units, then the units; the four-byte sequence counts as two units,
                      // and an empty string is just a zero count.
                      w.WriteString("ab");
                      w.WriteString("");
                      w.WriteString("\xF0\x9F\x98\x80");
                  },
                  "\x02\x00\x00\x00"
                  "a\x00"
                  "b\x00"
                  "\x00\x00\x00\x00"
                  "\x02\x00\x00\x00\x3D\xD8\x00\xDE"s},
        WriteCase{"RawBytes", Enc::ftUTF16LSB,
                  [](DelimitedTextWriter &w) {
                      // Raw bytes pass through unchanged by the UTF-16 setting.
                      w.WriteBytes(std::vector<uint8_t>{0x00, 0xFF, 0x0A});
                  },
                  "\x00\xFF\x0A"s},
        WriteCase{"LogLines", Enc::ftUTF8,
                  [](DelimitedTextWriter &w) {
                      w.SetDelimiter("\t");
                      w.SetQuote("\"");
                      // Log fields are joined by the delimiter, never quoted though a quote is
                      // set, and each entry ends with the line end; the invalid byte 0xFF comes
                      // out as U+FFFD in UTF-8.
                      w.WriteToLog("E", "2017-01-01", "5", "x");
                      w.WriteToLog("W", "2017-01-02", "y\xFF");
                  },
                  "E\t2017-01-01\t5\tx\r\nW\t2017-01-02\ty\xEF\xBF\xBD\r\n"}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

class FileWriter : public TempDirTest {};

TEST_F(FileWriter, SettingsAreKeptAsTexts)
{
    DelimitedTextWriter w(path("s.txt"), false, Enc::ftUTF16LSB);
    EXPECT_EQ(w.Encoding(), Enc::ftUTF16LSB);
    EXPECT_EQ(w.NewLine(), "\r\n");
    EXPECT_EQ(w.Quote(), "");
    w.SetDelimiter(";");
    EXPECT_EQ(w.Delimiter(), ";");
    // Encode is static and converts a text without a writer.
    EXPECT_EQ(DelimitedTextWriter::Encode("\r\n", Enc::ftUTF16MSB), "\x00\r\x00\n"s);
}

TEST_F(FileWriter, AppendOrStartEmpty)
{
    const std::string f = write("a.txt", "old;");
    {
        // true appends behind the existing bytes; false below replaces them, and true on a missing
        // file creates it.
        DelimitedTextWriter w(f, true, Enc::ftUTF8);
        w.Write("new");
    }
    EXPECT_EQ(read(f), "old;new");
    {
        DelimitedTextWriter w(f, false, Enc::ftUTF8);
        w.Write("x");
    }
    EXPECT_EQ(read(f), "x");
    const std::string g = path("created.txt");
    {
        DelimitedTextWriter w(g, true, Enc::ftUTF8);
        w.Write("y");
    }
    EXPECT_EQ(read(g), "y");
}

TEST_F(FileWriter, BufferBoundariesKeepEveryByte)
{
    const std::string f = path("big.txt");
    std::string expected;
    {
        DelimitedTextWriter w(f, false, Enc::ftUTF8);
        w.SetDelimiter(",");
        // 30000 small values fill the buffer many times; with no quote set, each is written as the
        // value and a comma.
        for (int i = 0; i < 30000; ++i) {
            const std::string v = std::to_string(i);
            w.WriteQD(v);
            expected += v + ",";
        }
        const std::string block(200000, 'z');   // bigger than the buffer
        w.Write(block);
        expected += block;
        w.WriteLine("end");
        expected += "end\r\n";
        // After Close a write throws, and everything written before it is in the file.
        w.Close();
        EXPECT_THROW(w.Write("late"), std::runtime_error);
    }
    EXPECT_EQ(read(f), expected);
}

TEST_F(FileWriter, FileInUseIsLeftAlone)
{
    const std::string f = write("busy.txt", "keep");
    {
        DelimitedTextWriter first(f, true, Enc::ftUTF8);   // holds the file while it writes
        try {
            // The second writer must fail before truncating, so the file keeps its bytes.
            DelimitedTextWriter second(f, false, Enc::ftUTF8);
            FAIL() << "opened a file in use";
        } catch (const std::runtime_error &e) {
            // The message is the text and the path with no space between them.
            EXPECT_EQ(std::string(e.what()), "File Is In Use:" + f);
        }
    }
    EXPECT_EQ(read(f), "keep");

    ::chmod(f.c_str(), 0444);
    // A read-only file also fails to open for writing and keeps its contents.
    EXPECT_THROW(DelimitedTextWriter(f, false, Enc::ftUTF8), std::runtime_error);
    EXPECT_EQ(read(f), "keep");
}

TEST_F(FileWriter, CannotCreate)
{
    // Missing directories are not created.
    const std::string f = path("no/dir/x.txt");
    try {
        DelimitedTextWriter w(f, false, Enc::ftUTF8);
        FAIL() << "created";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + f);
    }
}

// A file size limit stands in for a full disk: writes past it fail.
TEST_F(FileWriter, FullDiskIsReported)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write over the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 1000-byte limit lets exactly the buffered first part reach the file.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::string f = path("full.txt");
    std::string message;
    {
        DelimitedTextWriter w(f, false, Enc::ftUTF8);
        for (int i = 0; i < 100; ++i)
            w.Write("0123456789");   // still in the buffer
        try {
            // Too big for the buffer, this forces a write to the file, which runs into the limit.
            w.Write(std::string(70000, 'x'));
            w.Close();
        } catch (const std::runtime_error &e) {
            message = e.what();
        }
    }
    std::string closeMessage;
    {
        DelimitedTextWriter w(path("full2.txt"), false, Enc::ftUTF8);
        w.Write(std::string(5000, 'y'));   // fits the buffer; fails when written out
        try {
            w.Close();
        } catch (const std::runtime_error &e) {
            closeMessage = e.what();
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(closeMessage, "Stream write error");
    // The file holds exactly the limit: the 1000 bytes that were buffered first.
    EXPECT_EQ(read(f).size(), 1000u);   // what was written stays
}
