#pragma once
// One QVX table: the XML header, one QvxField per field, and the records.
//
// File layout: the header text (UTF-8), one 0x00 byte, then the records. With
// UsesSeparatorByte each record starts with 0x1E and 0x1C may follow the last
// one; padding 0x00 bytes between records are skipped.
//
// Reading:
//     QvxFile f; f.FileName = path; f.ReadHeader();
//     while (f.ReadRecord()) { ... f.Fields[i].Symbol ... }   // each value exactly
//     f.CloseStreams();
// or, for the texts a value is shown as:
//     RecordValues rec; f.PrepareRecord(rec);
//     while (f.ReadRecord(rec)) { ... rec[i].StrValue / rec[i].ValueIsNull ... }
// Both reuse their strings, so a steady loop allocates nothing.
//
// Each value keeps its kind (QvxField::Symbol, in the dual layout that a QVD
// symbol shares; no value goes through a text):
//   - integers of 1 to 8 bytes: a 32-bit integer when they fit one; otherwise,
//     and for integers scaled by FixPointDecimals (value x 10^-n) and packed
//     BCD, a double when it prints back as the exact decimal, else a double
//     with the exact decimal as its text;
//   - IEEE reals (4 or 8 bytes): a double;
//   - texts (counted, zero-terminated or fixed): UTF-8 as it is; UTF-16
//     (CodePage 1200/1201) and other code pages (through iconv) converted to
//     UTF-8; every malformed UTF-8 sequence left, also in a dual's text and in
//     the header, becomes one U+FFFD (a QVD holds UTF-8 only, and other
//     readers refuse a file that does not), counted in MendedUtf8(); fixed texts without their trailing
//     zero bytes; zero bytes inside a text kept (the Symbol's size tells
//     where it ends); an empty text is an empty text, not a null;
//   - BLOB: a text of its bytes as upper-case hexadecimal;
//   - duals: exactly as stored (markers 1, 2, 4, 5, 6; any other marker is
//     damage, an error naming the record and field);
//   - a null (dual marker 0, a null flag of 1, a zero length under
//     QVX_NULL_ZERO_LENGTH): an empty Symbol.
// RecordValue::StrValue is the shown text of the symbol, by the same rules as a
// QVD symbol's (numbers of DATE, TIME and TIMESTAMP fields as dates; regional
// separators).
// A null flag byte comes in front of the value (its length prefix included);
// duals always start with their marker, whatever null representation their
// field names. Integers, reals and length prefixes of non-dual fields follow
// the field's BigEndian flag; dual numbers are always little-endian.
//
// Writing (every field a dual, or a counted text: SetCountedText):
//     QvxFile f; f.FileName = tmpPath; f.TableName = "T";
//     f.SetNumberOfFields(n); f.Fields[i].FieldName = ...; f.SetDualType(true);
//     f.WriteHeader();
//     for each row: f.WriteRecord(values);   // RecordValues: StrValue / ValueIsNull
//                or f.WriteDualRecord(symbols);  // each value exactly
//     f.FinishWriting();                      // throws when the file could not be written
// A failed write throws std::runtime_error naming the file and removes what
// was written; the caller renames the finished file into place.
//
// Errors are std::runtime_error. A record that the file ends inside, or an
// inconsistent one, names the file, the record and the field. Misuse (a
// record before its header, fields not declared dual, stream mode without a
// receiver) raises std::logic_error.

#include "qlikfiles/qvxfield.h"
#include "toolkit/bigblocks.h"
#include "toolkit/bytebuffer.h"
#include "toolkit/types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class BufferedFileReader;
class CodePageDecoder;

// Bytes that values are appended to one after another, as symbols.
struct QvxSymbolBuffer {
    BigBlockPtr<char> bytes;
    size_t size = 0, cap = 0;
    char *Reserve(size_t n)   // room for n more bytes at bytes + size
    {
        if (cap - size < n)
            Grow(n);
        return bytes.get() + size;
    }
    void Grow(size_t n);
};

class QvxFile {
public:
    QvxFile();
    ~QvxFile();   // CloseStreams; a file being written is completed as it stands (or removed)
    QvxFile(const QvxFile &) = delete;
    QvxFile &operator=(const QvxFile &) = delete;

    static constexpr uint8_t StartOfRecord = 0x1E;
    static constexpr uint8_t EndOfFile = 0x1C;
    static constexpr uint8_t EndOfHeader = 0x00;
    static constexpr int32_t ReadBufferSize = 256 * 1024;
    static constexpr size_t WriteBufferSize = 1024 * 1024;
    static constexpr int32_t StreamRecordsPerHandOver = 2048;

    // Header values.
    std::string MajorVersion = "1";
    std::string MinorVersion = "0";
    double CreateUtcTime = 0;   // days since 1899-12-30; local time of creation unless read
    std::string TableName;
    bool UsesSeparatorByte = true;
    int32_t BlockSize = 0;
    std::string FileName;
    std::vector<QvxField> Fields;
    std::string FileXmlHeader;   // the header text as read from the file

    // Stream mode: WriteHeader, WriteRecord and FinishWriting hand their bytes
    // to onWriteToStream instead of writing FileName (records every 2048th
    // record). Records carry their separator bytes as in a file.
    bool WriteStream = false;
    SaveToStreamEvent onWriteToStream;

    int32_t NumberOfFields() const { return int32_t(Fields.size()); }
    // Resizes Fields and gives every field, old ones too, the default description.
    void SetNumberOfFields(int32_t n);
    bool DualType() const { return mDualType; }
    // true: every field becomes a QVX_QV_DUAL/QVX_QV_SPECIAL field written as a dual.
    void SetDualType(bool b);
    // Declares field `fieldNo` (after SetDualType(true)) a UTF-8 text counted
    // by a 4-byte length, behind a null flag: its texts are written whole,
    // zero bytes and all. Its values must all be texts (marker 4).
    void SetCountedText(int32_t fieldNo);
    // Whether field f is declared so.
    static bool IsCountedText(const QvxField &f);

    // The header text built from the current values (lines end with CR LF).
    std::string GetXmlHeader() const;
    // Parses a header text. Every header value and the field list are reset
    // first; each element is taken on its own and keeps its default when
    // missing or unreadable.
    void SetXmlHeader(std::string_view text);

    // Opens FileName and reads its header; the reader stays open for the
    // records. Throws when the file cannot be opened, is empty ("Read error")
    // or its header declares no field.
    void ReadHeader();
    // Sizes rec to the fields and sets each entry's FieldID and FieldName.
    void PrepareRecord(RecordValues &rec) const;
    // Reads the next record into the fields' Symbol, ValueKind and Number.
    // False at the end of the records (end of file, 0x1C, or a record that
    // consumes no bytes).
    bool ReadRecord();
    // The same, but the value of each field j with a buffers[j] is appended to
    // it as its symbol (a null appends nothing), not kept in the field; a
    // field without one (nullptr) gets its Symbol as above. Buffers are only
    // of use for FieldsWithBytes(): the others are read only once.
    bool ReadRecord(QvxSymbolBuffer *const *buffers);
    // The same, and the shown texts into rec (sized by PrepareRecord when too short).
    bool ReadRecord(RecordValues &rec);
    // The fields whose values take bytes in a record, in field order. The
    // others (fixed values of no bytes, without a null flag) hold the same
    // value in every record: after the first record ReadRecord leaves their
    // Symbol as it is, so a file of thousands of such fields costs a record's
    // bytes, not a step per field.
    const std::vector<uint32_t> &FieldsWithBytes() const { return mFieldsWithBytes; }
    int32_t CurrentRecordNo() const { return mCurrentRecordNo; }
    // Values read since ReadHeader whose text held malformed UTF-8, now
    // U+FFFD: how many, and the record (from 1) and field (from 0) of the first.
    struct MendedTexts {
        int64_t Count = 0;
        int32_t Record = 0;
        int32_t Field = -1;
    };
    const MendedTexts &MendedUtf8() const { return mMended; }
    // Whether the header's texts (field and table names) held malformed UTF-8.
    bool HeaderMended() const { return mHeaderMended; }
    // Share of the file read, in ten-thousandths.
    int32_t SourceFilePosition() const;

    // Creates FileName anew (or hands the bytes over in stream mode) and writes the
    // header. Every field must be declared dual (SetDualType(true)) or a
    // counted text (SetCountedText): std::logic_error.
    void WriteHeader();
    // Per-record value slots used by WriteRecord().
    void AssignFieldValue2(int32_t fieldNo, std::string_view utf8);   // text; clears the null mark
    void AssignFieldValue(int32_t fieldNo, double value);             // number for dftFloat/dftDate
    void AssignFieldNull(int32_t fieldNo);
    // Writes one record from the slots as they stand (they keep their values).
    void WriteRecord();
    // Writes one record of values in the dual layout, one per field, written
    // as they are (an empty one is a null). Each must be one complete value
    // of marker 1, 2, 4, 5 or 6 (as a QvdFile symbol is), of marker 4 in a
    // counted text field, whose text ends at the value's last byte and may
    // hold zero bytes: std::logic_error.
    void WriteDualRecord(const std::string_view *values);
    // Writes one record from a record's texts and null flags (entry i is field i;
    // missing entries are nulls). Fields whose ValFieldType is dftFloat or dftDate
    // also take the number of their slot (AssignFieldValue) when it holds one.
    void WriteRecord(const RecordValues &rec);
    // Ends the output (0x1C with separators) and closes the file; throws
    // when writing failed, after removing the incomplete file.
    void FinishWriting();
    // Gives up a write: closes and removes the file written so far.
    void AbortWriting();

    // Frees the reader and closes the output. A file being written is
    // completed as it stands (its last record whole); when that write or the
    // close fails, the cut file is removed and std::runtime_error names it.
    void CloseStreams();

private:
    void resetHeader();
    void readFieldValue(size_t i);
    void readFieldValue(size_t i, QvxSymbolBuffer &out);
    bool takeBufferedDual(QvxSymbolBuffer &out);
    template <class ReadValue>
    bool readRecord(ReadValue &&readValue);
    std::string recordError(size_t field, const std::string &what) const;
    std::string_view mendedUtf8(size_t field, std::string_view text, std::string &spare);
    void writeFieldValue(const QvxField &f, std::string_view text, bool isNull);
    void putCountedText(std::string_view text, bool isNull);
    void beginRecord();
    void endRecord();
    void put(const void *data, size_t n);
    void putByte(uint8_t b);
    void flushOut();
    void handOver();
    void closeOutput(bool removeFile);
    [[noreturn]] void writeFailed();

    bool mDualType = false;
    int32_t mCurrentRecordNo = 0;
    int32_t mRecordsOut = 0;
    std::unique_ptr<BufferedFileReader> mReader;
    int64_t mFileSize = 0;   // of the file being read, taken when it is opened
    std::FILE *mOut = nullptr;
    bool mWriting = false;       // WriteHeader ran and FinishWriting has not
    bool mWriteFailed = false;   // the output is incomplete: closing removes it
    std::string mOutPath;
    bool mOutIsFile = false;   // the output is a regular file (removable on failure)
    ByteBuffer mOutBuf;
    std::string mScratch;   // reused by value decoding
    std::string mText;
    std::string mBcdDigits;
    std::vector<std::unique_ptr<CodePageDecoder>> mDecoders;   // per field; none for Unicode
    std::vector<uint32_t> mFieldsWithBytes;
    bool mSameValuesRead = false;   // a record has set the values of the fields without bytes
    MendedTexts mMended;
    bool mHeaderMended = false;
    std::string mMendScratch;
    size_t mOutUsed = 0;
    std::string mWriteError;   // why the output failed
};

}   // namespace orvo
