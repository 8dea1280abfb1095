// Record framing, the end of the records, and hostile input.
#include "test_qvx_helpers.h"

#include <random>

using namespace orvo;
using namespace qvxtest;

namespace {

// A dual has no fixed width: each value begins with a type byte that says what follows, so
// byteWidth is 0.
Spec dual(const char *name)
{
    Spec s;
    s.name = name;
    s.type = "QVX_QV_DUAL";
    s.extent = "QVX_QV_SPECIAL";
    s.byteWidth = 0;
    return s;
}

// The explicit length of 12 keeps the embedded zeros that would end a C string, and splitting the
// literals keeps "\x04" "a" from parsing as the single escape \x04a.
const std::string kThree("\x1E\x04"
                         "a\0\x1E\x04"
                         "b\0\x1E\x04"
                         "c\0",
                         12);

TEST(QvxRecords, ThreeRecordsWithOrWithoutTheEndByte)
{
    // The same three records are read once with the 0x1C end byte and once without it; both must
    // give the same rows.
    for (const std::string &end : {std::string("\x1C"), std::string()}) {
        const std::string path = writeFile("three.qvx", headerXml({dual("A")}, true) + '\0' + kThree + end);
        QvxFile f;
        f.FileName = path;
        f.ReadHeader();
        const Rows rows = readAll(f);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2][0], Cell("c"));
        EXPECT_EQ(f.CurrentRecordNo(), 4);   // the fourth call returned false
        EXPECT_GT(f.SourceFilePosition(), 9900);
        RecordValues rec;
        // Once reading has ended, a further call keeps returning false instead of reading on.
        EXPECT_FALSE(f.ReadRecord(rec));
    }
}

TEST(QvxRecords, ZeroPaddingBetweenBlocksIsSkipped)
{
    // Each text's own zero ends it; the four extra zeros before the second 0x1E and the two after
    // "b"'s zero must be passed over without making a record.
    const std::string path = writeFile("pad.qvx", headerXml({dual("A")}, true) + '\0' +
                                                      "\x1E\x04"
                                                      "a" +
                                                      std::string(5, '\0') +
                                                      "\x1E\x04"
                                                      "b" +
                                                      std::string(3, '\0'));
    const Rows rows = readFileRows(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], Cell("b"));
}

TEST(QvxRecords, ARecordThatTakesNoBytesEndsTheReading)
{
    Spec empty{"E"};
    empty.extent = "QVX_FIX";
    empty.byteWidth = 0;
    // Without separators, a record of one zero-width fixed field consumes nothing, so ReadRecord
    // returns false at once and the "junk" is never read.
    const std::string path = writeFile("zero.qvx", headerXml({empty}, false) + '\0' + "junk");
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    RecordValues rec;
    EXPECT_FALSE(f.ReadRecord(rec));
    // With separators each record takes its start byte: one record per 0x1E.
    const std::string sep = writeFile("zerosep.qvx", headerXml({empty}, true) + '\0' + "\x1E\x1E\x1C");
    EXPECT_EQ(readFileRows(sep).size(), 2u);
}

// One damaged file: the fields of its header and the record bytes that follow the header's zero
// byte.
struct Hostile {
    const char *name;
    std::vector<Spec> fields;
    std::string data;
};

// Lets gtest print a case by its name instead of dumping its bytes.
std::ostream &operator<<(std::ostream &os, const Hostile &h)
{
    return os << h.name;
}

Spec typed(const char *type, const char *extent, int width, const char *nullRep = "QVX_NULL_NEVER")
{
    Spec s{"F"};
    s.type = type;
    s.extent = extent;
    s.byteWidth = width;
    s.nullRep = nullRep;
    return s;
}

// Every case's data ends before the first value of record 1 is complete: a type byte or null flag
// with nothing after it, a number or length shorter than its width, a length larger than the bytes
// left, or a zero-terminated text without its zero. Explicit lengths keep the zeros inside the
// strings.
const std::vector<Hostile> kHostile = {
    {"DualMarkerAtTheEnd", {dual("A")}, "\x1E"},
    {"DualDoubleCutShort", {dual("A")}, std::string("\x1E\x02\x01\x02\x03", 5)},
    {"DualIntCutShort", {dual("A")}, std::string("\x1E\x05\x01\x02", 4)},
    {"FixIntegerCutShort", {typed("QVX_SIGNED_INTEGER", "QVX_FIX", 8)}, std::string("\x1E\x01\x02", 3)},
    {"CountedLengthBeyondTheFile",
     {typed("QVX_TEXT", "QVX_COUNTED", 4)},
     std::string("\x1E\xFF\xFF\xFF\x7F"
                 "abc",
                 8)},
    {"CountedLengthOfEightBytes",
     {typed("QVX_BLOB", "QVX_COUNTED", 8)},
     std::string("\x1E\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9)},
    {"LengthPrefixCutShort", {typed("QVX_TEXT", "QVX_COUNTED", 4)}, std::string("\x1E\x01\x00", 3)},
    {"NullFlagAtTheEnd", {typed("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_FLAG_SUPPRESS_DATA")}, "\x1E"},
    {"SkippedNullDataCutShort",
     {typed("QVX_SIGNED_INTEGER", "QVX_FIX", 4, "QVX_NULL_FLAG_WITH_UNDEFINED_DATA")},
     std::string("\x1E\x01\x01", 3)},
    {"FixTextWiderThanTheFile",
     {typed("QVX_TEXT", "QVX_FIX", 2000000000)},
     "\x1E"
     "abc"},
    {"Utf16ZeroTerminatedOddEnd",
     {[] {
         Spec s = typed("QVX_TEXT", "QVX_ZERO_TERMINATED", 0);
         // 1200 is read as UTF-16 little-endian (see the values tests); the trailing lone 0x42 is
         // half a code unit.
         s.codePage = 1200;
         return s;
     }()},
     std::string("\x1E\x41\x00\x42", 4)},
    // A zero-terminated text that the end of the file cuts before its zero.
    {"DualTextWithoutItsZero",
     {dual("A")},
     "\x1E\x04"
     "ab"},
    {"DualNumberAndTextWithoutItsZero", {dual("A")}, "\x1E\x06" + le<double>(1.5) + "1.5"},
    {"DualMarkerAndNoText", {dual("A")}, "\x1E\x04"},
    {"ZeroTerminatedTextCutShort",
     {typed("QVX_TEXT", "QVX_ZERO_TERMINATED", 0)},
     "\x1E"
     "abc"},
    {"Utf16ZeroTerminatedCutShort",
     {[] {
         Spec s = typed("QVX_TEXT", "QVX_ZERO_TERMINATED", 0);
         // 1201 is UTF-16 big-endian, so the two bytes after the separator form one whole unit and
         // only the terminating zero unit is missing.
         s.codePage = 1201;
         return s;
     }()},
     std::string("\x1E\x00\x41", 3)},
};

class QvxHostile : public ::testing::TestWithParam<Hostile> {};

// The message names the file, the record and the field the file ends in.
TEST_P(QvxHostile, FailsNamingFileRecordAndField)
{
    const Hostile &h = GetParam();
    // The header always declares separators, so each data string starts with 0x1E.
    const std::string path = writeFile("hostile.qvx", headerXml(h.fields, true) + '\0' + h.data);
    QvxFile f;
    f.FileName = path;
    f.ReadHeader();
    RecordValues rec;
    // Record and field are counted from 1 in the message. If no error is thrown, errorOf returns
    // "" and the comparison fails.
    EXPECT_EQ(errorOf([&] {
                  while (f.ReadRecord(rec)) {
                  }
              }),
              "Cannot read \"" + path + "\": record 1, field 1 \"" + h.fields[0].name +
                  "\": the file ends inside this value");
}

// gtest needs test names made only of letters, digits and underscores, which the CamelCase case
// names satisfy.
INSTANTIATE_TEST_SUITE_P(Damaged, QvxHostile, ::testing::ValuesIn(kHostile),
                         [](const auto &info) { return std::string(info.param.name); });

// A dual's first byte that no value starts with is a byte of something else
// (a file whose line ends were converted holds such): reading stops there,
// through either way of reading a record.
TEST(QvxRecords, UnknownDualMarkerIsDamage)
{
    // None of these is among the type bytes 0, 1, 2, 4, 5 and 6 that the values tests read; 0x1E
    // in particular is not taken as the start of a new record.
    for (const int marker : {3, 7, 65, 0x1E, 0xFF}) {
        const std::string path =
            writeFile("marker.qvx", headerXml({dual("A"), dual("B")}, true) + '\0' + "\x1E\x01" + le<int32_t>(1) +
                                        cstr("\x04"
                                             "x") +
                                        "\x1E\x01" + le<int32_t>(2) + char(marker) + cstr("x") + "\x1C");
        // Record 1 is valid (an int and a text), so the failure must point at record 2, field 2.
        const std::string expected = "Cannot read \"" + path +
                                     "\": record 2, field 2 \"B\": the value's type byte is " + std::to_string(marker) +
                                     ", which no value has: the file is damaged";
        // Two readers on the same file: one reads into RecordValues, the other appends to symbol
        // buffers; both must throw the same message.
        QvxFile plain, into;
        plain.FileName = into.FileName = path;
        plain.ReadHeader();
        into.ReadHeader();
        RecordValues rec;
        EXPECT_EQ(errorOf([&] {
                      while (plain.ReadRecord(rec)) {
                      }
                  }),
                  expected);
        QvxSymbolBuffer b[2];
        QvxSymbolBuffer *const buffers[2] = {&b[0], &b[1]};
        EXPECT_EQ(errorOf([&] {
                      while (into.ReadRecord(buffers)) {
                      }
                  }),
                  expected);
    }
}

// A counted or fixed text keeps its zero bytes (a fixed text drops only its
// zero padding at the end): its symbol's size tells where it ends.
TEST(QvxZeroBytes, TextHoldingAZeroByteIsKeptWhole)
{
    Spec utf16 = typed("QVX_TEXT", "QVX_COUNTED", 2);
    utf16.codePage = 1200;
    // good is a plain first record used to check that TextHeldZeroByte is cleared again; zero
    // holds a zero byte inside the text.
    const struct {
        const char *name;
        Spec field;
        std::string good, zero;   // the first record's value, the second's
        std::string text;         // the second's text as kept
    } cases[] = {
        {"counted", typed("QVX_TEXT", "QVX_COUNTED", 2), le<uint16_t>(1) + "y",
         le<uint16_t>(3) + std::string("a\0b", 3), std::string("a\0b", 3)},
        {"counted zero alone", typed("QVX_TEXT", "QVX_COUNTED", 1), "\x01y", std::string("\x01\0", 2),
         std::string(1, '\0')},
        {"fixed", typed("QVX_TEXT", "QVX_FIX", 4), std::string("y\0\0\0", 4), std::string("a\0b\0", 4),
         std::string("a\0b", 3)},
        {"utf-16", utf16, le<uint16_t>(2) + std::string("y\0", 2), le<uint16_t>(4) + std::string("a\0\0\0", 4),
         std::string("a\0", 2)},
    };
    // A leading one-byte counted field E puts the text under test at index 1, away from the start
    // of the record.
    Spec first = typed("QVX_TEXT", "QVX_COUNTED", 1);
    first.name = "E";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile("zero.qvx", headerXml({first, c.field}, true) + '\0' + "\x1E\x01x" + c.good +
                                                           "\x1E\x01x" + c.zero + "\x1C");
        QvxFile f;
        f.FileName = path;
        f.ReadHeader();
        ASSERT_TRUE(f.ReadRecord());
        // A plain ReadRecord() leaves each value in Fields as a symbol: type byte 0x04, the text,
        // and a closing zero.
        EXPECT_EQ(f.Fields[1].Symbol, std::string("\x04y\0", 3));
        EXPECT_FALSE(f.Fields[1].TextHeldZeroByte);
        ASSERT_TRUE(f.ReadRecord());
        // The kept text may contain zeros, so only the symbol's size shows where it ends. In the
        // fixed case, "a\0b\0" loses only its final zero; in the UTF-16 case, 'a' and U+0000
        // become "a\0".
        EXPECT_EQ(f.Fields[1].Symbol, '\x04' + c.text + '\0');
        EXPECT_EQ(f.Fields[1].ValueKind, QvxValueKind::Text);
        EXPECT_TRUE(f.Fields[1].TextHeldZeroByte);
        EXPECT_FALSE(f.ReadRecord());
    }
}

TEST(QvxRecords, UnreadableLayoutsFailWithTheFieldName)
{
    for (const Spec &s : {typed("QVX_SIGNED_INTEGER", "QVX_FIX", 9), typed("QVX_IEEE_REAL", "QVX_FIX", 2),
                          typed("QVX_TEXT", "QVX_COUNTED", 0), typed("QVX_TEXT", "QVX_QV_SPECIAL", 0),
                          typed("QVX_PACKED_BCD", "QVX_FIX", 1)}) {
        // No separators, and sixteen filler bytes, so the reader has bytes for any of these
        // widths; only the record and field part of the message is checked.
        const std::string path = writeFile("layout.qvx", headerXml({s}, false) + '\0' + std::string(16, '\xAA'));
        QvxFile f;
        f.FileName = path;
        f.ReadHeader();
        RecordValues rec;
        EXPECT_THAT(errorOf([&] { f.ReadRecord(rec); }), ::testing::HasSubstr("record 1, field 1 \"F\": "))
            << s.type << " " << s.byteWidth;
    }
}

// Random bytes after a header of every kind of field: reading ends, by false
// or by an error, and never reads past the file (the sanitizers watch).
TEST(QvxRecords, RandomRecordBytesEndCleanly)
{
    // One field of each layout: a dual, both kinds of null flag, fixed, zero-terminated big-endian
    // UTF-16, counted BCD and a counted blob.
    std::vector<Spec> fields = {dual("D"),
                                typed("QVX_TEXT", "QVX_COUNTED", 2, "QVX_NULL_FLAG_WITH_UNDEFINED_DATA"),
                                typed("QVX_SIGNED_INTEGER", "QVX_FIX", 4),
                                typed("QVX_TEXT", "QVX_ZERO_TERMINATED", 0, "QVX_NULL_FLAG_SUPPRESS_DATA"),
                                typed("QVX_PACKED_BCD", "QVX_COUNTED", 1),
                                typed("QVX_BLOB", "QVX_COUNTED", 4)};
    fields[3].codePage = 1201;
    // A fixed seed makes every round the same on every run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        std::string data;
        const size_t n = rng() % 300;
        for (size_t i = 0; i < n; ++i)
            data += char(rng() % 4 == 0 ? 0x1E : rng() % 8);
        const std::string path = writeFile("random.qvx", headerXml(fields, round % 2 == 0) + '\0' + data);
        QvxFile f;
        f.FileName = path;
        f.ReadHeader();
        RecordValues rec;
        int records = 0;
        try {
            // ASSERT_LT leaves the test body once 1000 records are read; a runtime_error is an
            // accepted end, while any other exception fails the test.
            while (f.ReadRecord(rec))
                ASSERT_LT(++records, 1000) << "reading does not end";
        } catch (const std::runtime_error &) {
        }
    }
}

// Values appended to buffers are the symbols a plain read keeps in the
// fields, also where a value lies across the end of the reader's buffer
// (each value is put at every offset from that end).
TEST(QvxRecords, ValuesAppendedToBuffersAreTheSymbolsOfAPlainRead)
{
    // Each entry is one dual value, type byte first, including malformed UTF-8 that the reader has
    // to mend.
    const std::vector<std::pair<const char *, std::string>> values = {
        {"null", bytes({0})},
        {"int", "\x01" + le<int32_t>(-7)},
        {"double", "\x02" + le<double>(2.5)},
        {"text", cstr("\x04"
                      "abc")},
        {"empty text", cstr("\x04")},
        {"int and text", cstr("\x05" + le<int32_t>(12) + "12")},
        {"double and text", cstr("\x06" + le<double>(1.5) + "1.50")},
        {"malformed text", cstr("\x04"
                                "a\xFF"
                                "b")},
        {"malformed text after a number", cstr("\x06" + le<double>(1.5) + "\xC3")},
    };
    const std::vector<Spec> fields = {dual("D"), typed("QVX_TEXT", "QVX_COUNTED", 2)};
    const std::string head = headerXml(fields, true) + '\0';
    // Three bytes (a two-byte length of 1 and "q") that let a second, counted field follow the
    // dual in every record.
    const std::string tail = le<uint16_t>(1) + "q";   // the second field of each record
    const size_t bufferEnd = size_t(QvxFile::ReadBufferSize);
    for (const auto &[what, v] : values)
        for (size_t shift = 0; shift <= v.size(); ++shift) {
            // a first record long enough that the value starts shift bytes before the buffer's end
            const size_t fill = bufferEnd - shift - head.size() - 1 - 3 - tail.size() - 1;
            const std::string data = "\x1E" + cstr("\x04" + std::string(fill, 'a')) + tail + "\x1E" + v + tail +
                                     "\x1E" +
                                     cstr("\x04"
                                          "z") +
                                     tail;
            const std::string path = writeFile("buffers.qvx", head + data);
            QvxFile plain, into;
            plain.FileName = into.FileName = path;
            plain.ReadHeader();
            into.ReadHeader();
            QvxSymbolBuffer b[2];
            QvxSymbolBuffer *const buffers[2] = {&b[0], &b[1]};
            int records = 0;
            while (plain.ReadRecord()) {
                // The buffers are never cleared, so each record's symbols are the bytes appended
                // after the sizes taken here.
                size_t before[2] = {b[0].size, b[1].size};
                ASSERT_TRUE(into.ReadRecord(buffers)) << what << " " << shift;
                for (size_t j = 0; j < 2; ++j)
                    EXPECT_EQ(std::string(b[j].bytes.get() + before[j], b[j].size - before[j]), plain.Fields[j].Symbol)
                        << what << " shifted " << shift << ", record " << records << ", field " << j;
                ++records;
            }
            // After the plain reader ends, the buffer reader must end too, and both must have read
            // exactly three records.
            EXPECT_FALSE(into.ReadRecord(buffers));
            EXPECT_EQ(records, 3) << what << " " << shift;
        }
}

}   // namespace
