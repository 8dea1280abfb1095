#pragma once
// One QVX table: the XML header, one QwField per field, and the records.
//
// File layout: the header text (UTF-8), one 0x00 byte, then the records. With
// UsesSeparatorByte each record starts with 0x1E and 0x1C may follow the last
// one; padding 0x00 bytes between records are skipped.
//
// Reading:
//     QVXFile f; f.FileName = path; f.ReadHeader();
//     TrValues rec; f.PrepareRecord(rec);
//     while (f.ReadRecord(rec)) { ... rec[i].StrValue / rec[i].ValueIsNull ... }
//     f.CloseStreams();
// ReadRecord reuses rec and its strings, so a steady loop allocates nothing.
//
// How each stored value becomes its shown text (TrValue::StrValue, UTF-8):
//   - signed/unsigned integers of 1 to 8 bytes: the decimal; with FixPointDecimals n
//     the exact decimal of value x 10^-n, trailing fractional zeros dropped, with
//     the regional decimal separator (1234, n 2: "12.34"; n -2: "123400");
//   - IEEE reals (4 or 8 bytes): number text, at most 15 significant digits,
//     regional decimal separator, "1E-6" style beyond the fixed range;
//   - packed BCD: the exact decimal, scaled like integers;
//   - texts (counted, zero-terminated or fixed, UTF-8 or UTF-16 by CodePage):
//     the text, malformed UTF-8 replaced by U+FFFD, fixed texts without their
//     trailing zero bytes;
//   - BLOB: the bytes as upper-case hexadecimal;
//   - duals by marker: 1 the integer's decimal, 2 the number text (in a DATE,
//     TIME or TIMESTAMP field "YYYY-MM-DD HH:NN:SS.ZZZ" with the regional time
//     separator), 4, 5 and 6 their text (the text wins over the number);
//   - a null (dual marker 0, a null flag of 1, a zero length under
//     QVX_NULL_ZERO_LENGTH) sets ValueIsNull and leaves StrValue empty; an
//     empty text is not a null.
// The stored number (where there is one) is left in the field's Number.
// A null flag byte comes in front of the value (its length prefix included);
// duals always start with their marker, whatever null representation their
// field names. Integers, reals and length prefixes of non-dual fields follow
// the field's BigEndian flag; dual numbers are always little-endian.
//
// Writing (every field a dual):
//     QVXFile f; f.FileName = tmpPath; f.TableName = "T";
//     f.SetNumberOfFields(n); f.Fields[i].FieldName = ...; f.SetDualType(true);
//     f.WriteHeader();
//     for each row: f.WriteRecord(values);   // TrValues: StrValue / ValueIsNull
//     f.FinishWriting();                      // throws when the file could not be written
// A failed write throws std::runtime_error naming the file and removes what
// was written; the caller renames the finished file into place.
//
// Errors are std::runtime_error; truncated or inconsistent records give
// "Read error". Misuse (a record before its header, fields not declared dual,
// stream mode without a receiver) raises std::logic_error.

#include "qlikfiles/qvxfield.h"
#include "toolkit/zultypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class ZulFileReader;

class QVXFile {
public:
    QVXFile();
    ~QVXFile();   // CloseStreams; a file being written is completed as it stands
    QVXFile(const QVXFile &) = delete;
    QVXFile &operator=(const QVXFile &) = delete;

    static constexpr uint8_t StartOfRecord = 0x1E;
    static constexpr uint8_t EndOfFile = 0x1C;
    static constexpr uint8_t EndOfHeader = 0x00;
    static constexpr int32_t ReadBufferSize = 256 * 1024;
    static constexpr size_t WriteBufferSize = 1024 * 1024;
    static constexpr int32_t StreamRecordsPerHandOver = 2048;

    // Header values.
    std::string MajorVersion = "1";
    std::string MinorVersion = "0";
    double CreateUtcTime = 0;        // days since 1899-12-30; local time of creation unless read
    std::string TableName;
    bool UsesSeparatorByte = true;
    int32_t BlockSize = 0;
    std::string FileName;
    std::vector<QwField> Fields;
    std::string FileXmlHeader;       // the header text as read from the file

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
    void PrepareRecord(TrValues &rec) const;
    // Reads the next record into rec (sized by PrepareRecord when too short).
    // False at the end of the records (end of file, 0x1C, or a record that
    // consumes no bytes).
    bool ReadRecord(TrValues &rec);
    int32_t CurrentRecordNo() const { return mCurrentRecordNo; }
    // Share of the file read, in ten-thousandths.
    int32_t SourceFilePosition() const;

    // Creates FileName anew (or hands the bytes over in stream mode) and writes the
    // header. Every field must be declared dual (SetDualType(true)): std::logic_error.
    void WriteHeader();
    // Per-record value slots used by WriteRecord().
    void AssignFieldValue2(int32_t fieldNo, std::string_view utf8);   // text; clears the null mark
    void AssignFieldValue(int32_t fieldNo, double value);             // number for dftFloat/dftDate
    void AssignFieldNull(int32_t fieldNo);
    // Writes one record from the slots as they stand (they keep their values).
    void WriteRecord();
    // Writes one record from a record's texts and null flags (entry i is field i;
    // missing entries are nulls). Fields whose ValFieldType is dftFloat or dftDate
    // also take the number of their slot (AssignFieldValue) when it holds one.
    void WriteRecord(const TrValues &rec);
    // Ends the output (0x1C with separators) and closes the file; throws
    // when writing failed, after removing the incomplete file.
    void FinishWriting();
    // Gives up a write: closes and removes the file written so far.
    void AbortWriting();

    // Frees the reader and closes the output (flushing it; errors are lost).
    void CloseStreams();

private:
    void resetHeader();
    void readFieldValue(size_t i, TrValue &v);
    void writeFieldValue(const QwField &f, std::string_view text, bool isNull);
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
    std::unique_ptr<ZulFileReader> mReader;
    int64_t mFileSize = 0;           // of the file being read, taken when it is opened
    std::FILE *mOut = nullptr;
    bool mWriting = false;           // WriteHeader ran and FinishWriting has not
    bool mWriteFailed = false;       // the output is incomplete: closing removes it
    std::string mOutPath;
    bool mOutIsFile = false;         // the output is a regular file (removable on failure)
    std::vector<uint8_t> mOutBuf;
    std::string mScratch;            // reused by value decoding
    std::string mBcdDigits;
    size_t mOutUsed = 0;
    std::string mWriteError;         // why the output failed
};

} // namespace orvo
