// Writing dual tables: exact bytes, round trips, stream mode and failed writes.
#include "test_qvx_helpers.h"

#include "toolkit/savefile.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvo;
using namespace qvxtest;

namespace {

// Fills in the header fields a dual table needs; the field count is set before names go into
// Fields, and SetDualType comes last, once the fields exist, since the writer refuses a header for
// fields not declared dual.
void declare(QvxFile &f, const std::vector<std::string> &names)
{
    f.TableName = "T";
    f.SetNumberOfFields(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        f.Fields[i].FieldName = names[i];
    f.SetDualType(true);
}

TEST(QvxWriter, TwoFieldRecordIsSevenBytes)
{
    QvxFile f;
    f.FileName = tempPath("ab.qvx");
    declare(f, {"A", "B"});
    f.WriteHeader();
    f.AssignFieldValue2(0, "A");
    f.AssignFieldValue2(1, "B");
    f.WriteRecord();
    f.FinishWriting();
    const std::string header = f.GetXmlHeader();
    const std::string bytes = readFile(f.FileName);
    // An ASSERT rather than an EXPECT, because cutting the record bytes at the header's size only
    // makes sense when the header and its terminating zero byte came first.
    ASSERT_EQ(bytes.substr(0, header.size() + 1), header + std::string(1, '\0'));
    // The expected bytes of the one record, plus whatever FinishWriting appends, follow directly
    // after that zero byte.
    EXPECT_EQ(bytes.substr(header.size() + 1), std::string("\x1E\x04\x41\x00\x04\x42\x00\x1C", 8));
    std::filesystem::remove(f.FileName);
}

TEST(QvxWriter, FreeingWithoutFinishingEndsAfterTheLastRecord)
{
    // The path lives outside the block so the file can be read after the QvxFile is destroyed.
    const std::string path = tempPath("nofinish.qvx");
    std::string header;
    {
        QvxFile f;
        f.FileName = path;
        declare(f, {"A"});
        f.WriteHeader();
        f.AssignFieldValue2(0, "x");
        f.WriteRecord();
        header = f.GetXmlHeader();
    }
    // Unlike a finished file, nothing follows the last record's bytes, and the file still reads
    // back as one row.
    EXPECT_EQ(readFile(path), header + std::string("\0\x1E\x04x\0", 5));
    EXPECT_EQ(readFileRows(path), (Rows{{Cell("x")}}));
    std::filesystem::remove(path);
}

TEST(QvxWriter, DateFieldWritesWholeSecondsBesideItsText)
{
    QvxFile f;
    f.FileName = tempPath("date.qvx");
    declare(f, {"D"});
    f.Fields[0].ValFieldType = ValueType::dftDate;
    f.WriteHeader();
    f.AssignFieldValue2(0, "2020-01-01 12:00:00");
    // 43831.5 plus 0.4/86400 days is 0.4 s past noon; the expected bytes carry exactly 43831.5, so
    // the fraction of a second is dropped and the text is written unchanged after it.
    f.AssignFieldValue(0, 43831.5 + 0.4 / 86400);   // 0.4 s past noon
    f.WriteRecord();
    f.FinishWriting();
    const std::string bytes = readFile(f.FileName);
    const std::string rec = bytes.substr(f.GetXmlHeader().size() + 1);
    EXPECT_EQ(rec, "\x1E\x06" + le<double>(43831.5) + cstr("2020-01-01 12:00:00") + "\x1C");
    std::filesystem::remove(f.FileName);
}

// Every form the writer produces, read back value for value.
TEST(QvxWriter, EveryWrittenFormReadsBack)
{
    struct Row {
        Cell text;
        double number;   // NAN: no number assigned
    };
    const std::vector<Row> rows = {
        {Cell("plain"), NAN},
        {Cell(""), NAN},
        {Cell(), NAN},
        {Cell("12,50"), 12.5},
        {Cell("-0.001"), -0.001},
        {Cell("tab\there\nnew\\line"), NAN},
        {Cell("h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), NAN},
        {Cell("2020-01-01"), 43831},
    };
    // The same rows are written once per value type of field V, to one path that is removed at the
    // end of each pass.
    for (ValueType type : {ValueType::dftUnknown, ValueType::dftString, ValueType::dftFloat, ValueType::dftDate}) {
        QvxFile w;
        w.FileName = tempPath("forms.qvx");
        declare(w, {"V", "W"});
        w.Fields[0].ValFieldType = type;
        w.WriteHeader();
        for (const Row &r : rows) {
            if (r.text) {
                w.AssignFieldValue2(0, *r.text);
                // W gets a different text from V, so values swapped between fields would show.
                w.AssignFieldValue2(1, *r.text + "!");
            } else {
                w.AssignFieldNull(0);
                w.AssignFieldNull(1);
            }
            // HasFieldValue and FieldValue are set directly; a NaN row clears the flag so only the
            // text is written.
            w.Fields[0].HasFieldValue = !std::isnan(r.number);
            w.Fields[0].FieldValue = r.number;
            w.WriteRecord();
        }
        w.FinishWriting();

        QvxFile f;
        f.FileName = w.FileName;
        f.ReadHeader();
        ASSERT_EQ(f.NumberOfFields(), 2);
        EXPECT_EQ(f.Fields[0].FieldName, "V");
        EXPECT_EQ(f.Fields[0].FieldType, QvFieldType::qvQVX_QV_DUAL);
        RecordValues rec;
        for (const Row &r : rows) {
            ASSERT_TRUE(f.ReadRecord(rec));
            ASSERT_EQ(rec[0].ValueIsNull, !r.text);
            ASSERT_EQ(rec[1].ValueIsNull, !r.text);
            if (!r.text)
                continue;
            EXPECT_EQ(rec[0].StrValue, *r.text);
            EXPECT_EQ(rec[1].StrValue, *r.text + "!");
            // A number survives only for float and date fields that were given one; unknown and
            // string fields read back as plain text even when a number was assigned.
            const bool numeric = (type == ValueType::dftFloat || type == ValueType::dftDate) && !std::isnan(r.number);
            EXPECT_EQ(f.Fields[0].ValueKind, numeric ? QvxValueKind::Dual : QvxValueKind::Text);
            if (numeric) {
                // Dates are cut to whole seconds counted from 1970-01-01.
                const double want =
                    type == ValueType::dftDate ? std::trunc((r.number - 25569) * 86400) / 86400 + 25569 : r.number;
                EXPECT_DOUBLE_EQ(f.Fields[0].Number, want);
            }
        }
        EXPECT_FALSE(f.ReadRecord(rec));
        f.CloseStreams();
        std::filesystem::remove(w.FileName);
    }
}

TEST(QvxWriter, WritesRecordsFromTrValuesWithNulls)
{
    const std::string path = tempPath("trvalues.qvx");
    QvxFile w;
    w.FileName = path;
    declare(w, {"A", "B", "C"});
    w.WriteHeader();
    RecordValues rec(3);
    rec[0].StrValue = "a";
    rec[1].ValueIsNull = true;
    // The embedded zero byte makes C read back as "cut".
    rec[2].StrValue = std::string("cut\0here", 8);   // a zero byte would end the text on reading
    w.WriteRecord(rec);
    // Only A is kept, still "a", so the second record repeats it with B and C null.
    rec.resize(1);   // missing entries are nulls
    w.WriteRecord(rec);
    w.FinishWriting();
    EXPECT_EQ(readFileRows(path), (Rows{{Cell("a"), Cell(), Cell("cut")}, {Cell("a"), Cell(), Cell()}}));
    std::filesystem::remove(path);
}

TEST(QvxWriter, StreamModeHandsOverTheSameBytesInParts)
{
    const std::string path = tempPath("file.qvx");
    std::string streamed;
    int handOvers = 0;
    QvxFile s, f;
    s.WriteStream = true;
    s.onWriteToStream = [&](const uint8_t *data, size_t n) {
        streamed.append(reinterpret_cast<const char *>(data), n);
        ++handOvers;
    };
    f.FileName = path;
    for (QvxFile *q : {&s, &f}) {
        declare(*q, {"N"});
        // Both writers get the same creation time so their headers can match byte for byte.
        q->CreateUtcTime = 1;
        q->WriteHeader();
        for (int i = 0; i < 5000; ++i) {
            q->AssignFieldValue2(0, std::to_string(i));
            q->WriteRecord();
        }
        q->FinishWriting();
    }
    // 5000 records make two hand-overs of 2048 records and a last one of 904, after the header's
    // own.
    EXPECT_EQ(handOvers, 4);   // the header, records 2048 and 4096, the rest
    EXPECT_EQ(streamed, readFile(path));
    std::filesystem::remove(path);

    QvxFile none;
    none.WriteStream = true;
    declare(none, {"N"});
    // Stream mode without an onWriteToStream callback is refused before anything is written.
    EXPECT_THROW(none.WriteHeader(), std::logic_error);
}

TEST(QvxWriter, StreamedRecordsLargerThanTheBufferKeepTheirBytes)
{
    // the buffer grows past its first size while keeping what it holds
    const std::string path = tempPath("big.qvx");
    std::string streamed;
    QvxFile s, f;
    s.WriteStream = true;
    s.onWriteToStream = [&](const uint8_t *data, size_t n) {
        streamed.append(reinterpret_cast<const char *>(data), n);
    };
    f.FileName = path;
    // One record over three buffers long; letters every 4093 bytes make a lost, repeated or
    // shifted chunk visible, which a run of identical bytes would hide.
    std::string big(3 * QvxFile::WriteBufferSize + 7, 'x');
    for (size_t i = 0; i < big.size(); i += 4093)
        big[i] = char('a' + i % 26);
    for (QvxFile *q : {&s, &f}) {
        declare(*q, {"N"});
        q->CreateUtcTime = 1;
        q->WriteHeader();
        for (const std::string &v : {std::string("first"), big, std::string("last")}) {
            q->AssignFieldValue2(0, v);
            q->WriteRecord();
        }
        q->FinishWriting();
    }
    EXPECT_EQ(streamed, readFile(path));
    EXPECT_EQ(readFileRows(path), (Rows{{Cell("first")}, {Cell(big)}, {Cell("last")}}));
    std::filesystem::remove(path);
}

TEST(QvxWriter, FailedWritesThrowAndLeaveNoFileBehind)
{
    QvxFile f;
    declare(f, {"A"});
    f.FileName = tempPath("no-such-dir") + "/x.qvx";
    EXPECT_THAT(errorOf([&] { f.WriteHeader(); }), ::testing::HasSubstr("Cannot create file"));
    // After the failed create there is no open file, so writing a record is a usage error.
    EXPECT_THROW(f.WriteRecord(), std::logic_error);

    QvxFile typed;   // fields not declared dual would be misdescribed by the header
    typed.FileName = tempPath("typed.qvx");
    typed.SetNumberOfFields(1);
    // No SetDualType call here, so the header is refused and no file is created.
    EXPECT_THROW(typed.WriteHeader(), std::logic_error);
    EXPECT_FALSE(std::filesystem::exists(typed.FileName));

    // A file size limit stands in for a full disk.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100000 bytes is far below the roughly 5 MB that 5000 records of 1000 bytes need.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QvxFile full;
    declare(full, {"A"});
    full.FileName = tempPath("full.qvx");
    const std::string message = errorOf([&] {
        full.WriteHeader();
        full.AssignFieldValue2(0, std::string(1000, 'x'));
        for (int i = 0; i < 5000; ++i)
            full.WriteRecord();
        full.FinishWriting();
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_THAT(message, ::testing::HasSubstr("Cannot write file"));
    EXPECT_FALSE(std::filesystem::exists(full.FileName)) << "the incomplete file was left behind";

    const std::string path = tempPath("aborted.qvx");
    QvxFile a;
    a.FileName = path;
    declare(a, {"A"});
    a.WriteHeader();
    a.AssignFieldValue2(0, "x");
    a.WriteRecord();
    // Aborting after a record removes the partly written file.
    a.AbortWriting();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// What FinishWriting synced: 'f' for a file, 'd' for a folder; the sync
// numbered gFailSync (from 0) fails with EIO.
std::string gSynced;
// -1 lets every sync succeed.
int gFailSync = -1;

int recordingSync(int fd)
{
    struct stat st;
    // fstat tells a folder from a file, so the order of syncs can be checked.
    gSynced += ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? 'd' : 'f';
    // gSynced's length minus one is the number of this sync, counted from 0.
    if (int(gSynced.size()) - 1 == gFailSync) {
        errno = EIO;
        return -1;
    }
    // All other syncs do the real fsync.
    return ::fsync(fd);
}

// The finished file is synced, then its folder (its new name); a failed
// sync of either is reported and leaves no file behind.
TEST(QvxWriter, FinishSyncsTheFileAndItsFolder)
{
    // ReplaceSyncCall returns the call it replaces, and that call is put back after the loop.
    const SyncCall old = ReplaceSyncCall(recordingSync);
    for (const int fail : {-1, 0, 1}) {
        SCOPED_TRACE(fail);
        gSynced.clear();
        gFailSync = fail;
        QvxFile f;
        declare(f, {"A"});
        f.FileName = tempPath("synced.qvx");
        f.WriteHeader();
        f.AssignFieldValue2(0, "x");
        f.WriteRecord();
        const std::string message = errorOf([&] { f.FinishWriting(); });
        // When the file's sync fails, FinishWriting stops before syncing the folder, so only "f"
        // is recorded.
        EXPECT_EQ(gSynced, fail == 0 ? "f" : "fd");
        if (fail < 0) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(std::filesystem::exists(f.FileName));
        } else {
            // The message names the file in quotes, followed by strerror of the failing errno.
            EXPECT_EQ(message, "Cannot write file \"" + f.FileName + "\": " + std::strerror(EIO));
            EXPECT_FALSE(std::filesystem::exists(f.FileName));
        }
        std::filesystem::remove(f.FileName);
    }
    ReplaceSyncCall(old);
}

// Closing without FinishWriting completes the file with what is buffered;
// when that write fails it is reported, not lost.
TEST(QvxWriter, AFailedCloseIsReported)
{
    // /dev/full accepts the open, but every write to it fails.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QvxFile f;
    declare(f, {"A"});
    f.FileName = "/dev/full";
    f.WriteHeader();   // buffered: nothing reaches the device yet
    f.AssignFieldValue2(0, "x");
    f.WriteRecord();
    // CloseStreams writes the buffered header and record itself, and that failure is thrown.
    EXPECT_THAT(errorOf([&] { f.CloseStreams(); }), ::testing::HasSubstr("Cannot write file \"/dev/full\""));
    EXPECT_NO_THROW(f.CloseStreams());   // closed once: nothing more to tell
}

}   // namespace
