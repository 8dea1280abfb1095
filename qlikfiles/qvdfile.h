#pragma once
// One QVD table in memory: the XML header's table values, one QvdField per
// field with its symbol table, and the reading and writing of whole files.
//
// A QVD file is: the header (UTF-8 XML), one zero byte, the symbol tables of
// all fields (offsets count from the byte after the zero byte, the data
// start), then NoOfRecords packed rows of RecordByteSize bytes.
//
// Reading:  SetFileName(path); ReadHeader(); ReadSymbolTables(progress);
//           ReadRecords(rows, progress)  -> QvdPackedRows (decode cells with
//           QvdDecodeIndex and each field's RowLayout).
// Editing:  EditFieldValue / AssignFieldValueString leave the chosen symbol
//           index in the field's CurrentValueIndex and in Indexes[FieldNo].
// Writing:  a fresh QvdFile, SetFileName(target), NumberOfFields, the fields'
//           names, biases, value kinds and symbols, then WriteFile(rows,
//           source) (or StartWriting / WriteRecord / FinishWriting).
//
// Every failure is thrown as std::runtime_error with a message that names what
// is wrong (the field, the offset); nothing is read past a buffer and the
// target of a save is replaced only once the new file is complete.

#include "qlikfiles/qvdrows.h"
#include "toolkit/symboltree.h"
#include "toolkit/savefile.h"
#include "toolkit/types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum class QvdFieldAttrType : uint8_t {
    qvdFAT_UNKNOWN,
    qvdFAT_ASCII,
    qvdFAT_INTEGER,
    qvdFAT_REAL,
    qvdFAT_FIX,
    qvdFAT_MONEY,
    qvdFAT_DATE,
    qvdFAT_TIME,
    qvdFAT_TIMESTAMP,
    qvdFAT_INTERVAL
};

// Symbol type bytes.
enum : uint8_t {
    QvdSymInt = 1,          // signed 32-bit
    QvdSymDouble = 2,       // IEEE double
    QvdSymText = 4,         // UTF-8, zero-terminated
    QvdSymIntText = 5,      // 32-bit integer then text
    QvdSymDoubleText = 6,   // double then text
};

// One field. The row store reads and writes these members directly. The
// members are ordered to leave no padding: a table may have hundreds of
// thousands of fields.
struct QvdField {
    std::string FieldName;
    int32_t BitOffset = 0;     // bit position in a packed row
    int32_t BitWidth = 0;      // bits in a packed row
    int32_t Bias = 0;          // 0, or -2 for a field that holds nulls
    int32_t StartByteNo = 0;   // BitOffset div 8
    int32_t ShiftLeft = 0;     // 32 - (BitOffset mod 8) - BitWidth
    int32_t ShiftRight = 0;    // 32 - BitWidth
    int32_t NoOfSymbols = 0;   // as the header states it
    int32_t FieldLength = 0;   // symbol table bytes
    int64_t Offset = 0;        // symbol table position from the data start
    std::string Comment;
    std::string Tags;             // comma list, e.g. "$numeric,$integer"
    std::string FTypeName;        // NumberFormat Type as read; written back when set
    std::string Fmt, Dec, Thou;   // NumberFormat
    int32_t nDec = 0, UseThou = 0;
    int32_t NumberOfNulls = 0;   // row store statistics
    int32_t NumberOfUnusedValues = 0;
    int32_t FieldMaxLength = 0;
    uint32_t CurrentValueIndex = 0;   // left by a value change; 0xFFFFFFFF null
    int32_t ID = 0;                   // the row store's field number
    QvdFieldAttrType FType = QvdFieldAttrType::qvdFAT_UNKNOWN;
    ValueType ValFieldType = ValueType::dftUnknown;
    bool IsDate = false;
    uint8_t FFieldType = 0;   // type byte of the first symbol
    bool FFieldTypeStable = false;
    bool HasUTF8String = false;
    bool Has32BitIntegerPlusString = false;
    bool HasDoublePlusString = false;
    bool Has32BitIntegerPlusDate = false;
    bool Has32bitInteger = false;
    bool HasDoublePlusDate = false;
    bool HasDouble = false;
    // True when the number format and tags came from a file's header: they are
    // then written back as read; otherwise they follow ValFieldType.
    bool KeepFormat = false;
    bool SymbolBytesDropped = false;   // see ValuesBuffer
    // Symbol bytes (a symbol's RecordId is its position here) as read, plus
    // appended symbols. A read keeps none (SymbolBytesDropped): the kind,
    // number and text of a symbol hold its bytes exactly, and QvdSymbolBytes
    // makes them again where an edit needs them.
    CArray ValuesBuffer;
    SymbolTree Values;   // the symbols in symbol order: type byte as kind, number, text, RecordId, Count
    // Layout of the packed rows read from the file: the bias and symbol count
    // they were written with. Decode packed rows with this, never with the
    // current Bias/BitWidth.
    QvdRowLayout RowLayout;

    int32_t SymbolCount() const { return Values.Count(); }
    // Shown text of a symbol ("" for an index outside the symbols).
    std::string SymbolText(int32_t index) const;
    // The same without a copy where the text is stored; a number's text is
    // made into `scratch`.
    std::string_view SymbolText(int32_t index, std::string &scratch) const;
};

// Adds the complete symbol at `symbol` (type byte first) to f.Values as a read
// of its symbol table does: the field's kind flags, FFieldType,
// FFieldTypeStable and ValFieldType take note of it, its kind and number are
// kept with its text (a number's text is made when shown; `scratch` is used
// to tell dates) and its RecordId is `recordId`, the symbol's position in
// f.ValuesBuffer. Returns its index. The symbol is not looked for first.
// With `size`, the symbol's bytes (its text may then hold zero bytes);
// without, its text ends at its first zero byte.
int32_t QvdAddSymbol(QvdField &f, const uint8_t *symbol, int32_t recordId, std::string &scratch, size_t size = 0);

// The field's ValuesBuffer, made from its symbols first when they were dropped.
CArray &QvdSymbolBytes(QvdField &f);
// Drops ValuesBuffer, whose bytes must be those of the field's symbols as
// QvdAddSymbol added them (a read, before any edit).
void QvdDropSymbolBytes(QvdField &f);
// Appends the bytes of symbol `index` (one with a RecordId) to `out`, from
// ValuesBuffer or made from the symbol; returns their length, 0 when there
// are none.
size_t QvdAppendSymbolBytes(const QvdField &f, int32_t index, CArray &out);
// Their length alone (0 when none).
size_t QvdSymbolBytesSize(const QvdField &f, int32_t index);

// The number format type and tags a field is written with: as read for a
// field from a file's header (KeepFormat), else by its value kind (ValFieldType):
// TIMESTAMP with $numeric, $integer, $timestamp, $date for dates, MONEY with
// $numeric, $integer for numbers, UNKNOWN with $ascii, $text otherwise.
std::string QvdFormatTypeName(const QvdField &f);
std::vector<std::string> QvdFieldTags(const QvdField &f);
std::vector<std::string> QvdDerivedTags(ValueType kind);

// How a field's numbers without a stored text are shown: the date text for a
// date field when the value is a valid date, else the general number form.
SymbolTree::TextMaker QvdNumberTexts(bool isDate);

using QvdDataRecord = std::vector<uint32_t>;   // one symbol index per field (-1 as all ones)

// Rows for the writer: fill `indexes` with `count` rows of NumberOfFields()
// symbol indexes each (row-major; -1 for null), rows firstRow .. firstRow+count-1.
// Rows are asked for in order, in batches; once more from the start when a
// field turns out to hold a null but its Bias is not -2.
using QvdRowSource = std::function<void(int64_t firstRow, int64_t count, int32_t *indexes)>;

class QvdFile {
public:
    QvdFile();
    ~QvdFile();
    QvdFile(const QvdFile &) = delete;
    QvdFile &operator=(const QvdFile &) = delete;

    // --- lifecycle --------------------------------------------------------
    const std::string &FileName() const { return mFileName; }
    // Closes the streams, remembers the name and reserves an empty temporary
    // file with the prefix "QVD" in the temporary folder (the previous one is
    // given up). The file's name is removed as soon as it is made: an open
    // descriptor holds the reservation, and nothing stays behind.
    void SetFileName(std::string_view value);
    int32_t NumberOfFields() const { return int32_t(Fields.size()); }
    void SetNumberOfFields(int32_t value);
    int64_t RecordByteSize() const { return mRecordByteSize; }
    // The row index of the file ReadHeader opened, as it stands in that file
    // (writing changes RecordByteSize, NoOfRecords and Offset, not these).
    int64_t FileRecordByteSize() const { return mFileRecordByteSize; }
    int64_t FileNoOfRecords() const { return mFileNoOfRecords; }
    int64_t DataStart() const { return mDataStart; }
    int64_t CurrentRecordNo() const { return mCurrentRecordNo; }
    const std::string &TmpFileName() const { return mTmpFileName; }
    void CloseStreams();

    // --- header -----------------------------------------------------------
    // Reads and parses the header of FileName(); does nothing when no such
    // file exists. Checks every offset, length and bit position against the
    // file's size; a damaged file fails with a message naming the fault, and
    // the file is closed (ReadSymbolTables then returns false).
    void ReadHeader();
    // Parses a header text into the object (entities decoded).
    void SetXmlHeader(std::string_view value);
    // Builds the header text for writing; computes every field's BitOffset,
    // BitWidth, the Bias of fields without symbols and RecordByteSize.
    std::string GetXmlHeader();
    int32_t GetEndOfData() const;

    // --- symbol tables ----------------------------------------------------
    // Reads every field's symbol table (only when NoOfRecords > 0; fields
    // with no symbols are skipped). Reports "Reading: <field>" before each.
    bool ReadSymbolTables(const CallBackProc &updateProgress = {});

    // --- rows -------------------------------------------------------------
    // Reads the first `recordsToRead` rows (at most FileNoOfRecords()) of the
    // row index into an owned buffer that is not zero-filled.
    QvdPackedRows ReadRecords(int64_t recordsToRead, const CallBackProc &updateProgress = {});
    // The same into a caller's buffer of at least rows x FileRecordByteSize() bytes;
    // returns the rows read.
    int64_t ReadRecords(uint8_t *buffer, size_t bufferSize, int64_t recordsToRead,
                        const CallBackProc &updateProgress = {});
    // The same into a byte array, grown when it is too small.
    int64_t ReadRecords(CArray &buffer, int64_t recordsToRead, const CallBackProc &updateProgress = {});
    // ReadSymbolTables and ReadRecords(recordsToRead) at once: the rows are
    // read in pieces while the symbol tables are decoded, on every usable CPU.
    QvdPackedRows ReadValuesAndRecords(int64_t recordsToRead, const CallBackProc &updateProgress = {});

    // --- editing ----------------------------------------------------------
    // Sets one cell's value: finds `newValue` among the field's symbols or
    // appends a symbol (of the kind of the value it replaces, `oldValue` being
    // that value's RecordId, -1 for null/no bytes, -2 for a column that never
    // held one). Empty text makes the cell null. Conversion errors throw.
    void EditFieldValue(int32_t fieldNo, int32_t oldValue, std::string_view newValue);
    // Finds `value` or adds it as a symbol without bytes (the writer encodes
    // it). Empty and not present: null. Hash lookup; no allocation beyond a
    // new symbol.
    void AssignFieldValueString(int32_t fieldNo, std::string_view value);
    void AssignFieldValue(int32_t fieldNo, std::string_view value) { AssignFieldValueString(fieldNo, value); }

    // --- writing ----------------------------------------------------------
    // Writes the complete file FileName(): header, zero byte, symbol tables,
    // `rowCount` packed rows from `rows`. Written to a uniquely named
    // temporary file in the target's folder and renamed over the target only
    // when complete. A field that holds a null is written with Bias -2: when
    // a null turns up in a field whose Bias is not -2, its Bias is set and the
    // rows are written again (callers that set Bias -2 on fields with nulls
    // get one pass). With `scanForNulls` false such a null fails the save.
    void WriteFile(int64_t rowCount, const QvdRowSource &rows, const CallBackProc &progress = {},
                   bool scanForNulls = true);
    // The same to another file; FileName() stays as it is (a loaded table
    // saved under a new name, or over the file it was read from).
    void WriteFile(const std::string &target, int64_t rowCount, const QvdRowSource &rows,
                   const CallBackProc &progress = {}, bool scanForNulls = true);
    // The same into a sink, which the caller commits; `target` is the name
    // the header's lineage gives. A second pass starts the sink again.
    void WriteFile(OutputSink &out, const std::string &target, int64_t rowCount, const QvdRowSource &rows,
                   const CallBackProc &progress = {}, bool scanForNulls = true);
    // Row by row: StartWriting opens a temporary row-values file in the
    // target's folder, WriteRecord appends Indexes; the caller sets
    // NoOfRecords to the rows written; FinishWriting writes the file with
    // that many rows ("Read error" when fewer were written) and removes the
    // temporary file.
    void StartWriting();
    void WriteRecord();
    void FinishWriting();
    const std::string &ValuesMapFileName() const { return mValuesMapFileName; }

    // The writer's encoding of one field's symbol table (stored bytes copied,
    // new values encoded from their text). Public for tests and tools.
    void EncodeSymbolTable(int32_t fieldNo, CArray &out) const;

    // Lets the writer take the symbols of field j from fields[j] (of another
    // table that outlives the writing) instead of Fields[j]: a table is saved
    // from its own symbols without copying them. Empty: each field's own.
    void LendSymbols(std::vector<const QvdField *> fields) { mLent = std::move(fields); }
    const QvdField &SymbolsOf(size_t j) const { return mLent.empty() ? Fields.at(j) : *mLent.at(j); }
    // The rows to be written as they are already packed (`rows` rows of
    // `recordByteSize` bytes, field j lying as layouts[j] says; the memory
    // outlives the writing). When every field is written with that very
    // layout and its symbol table as stored, the rows are copied whole
    // instead of being packed again. The row source is still needed.
    void OfferRowsAsStored(const uint8_t *data, int64_t rows, int64_t recordByteSize, std::vector<QvdRowLayout> layouts)
    {
        mOffered = {data, rows, recordByteSize, std::move(layouts)};
    }
    // Set when the row source may be called from several threads at once (for
    // different rows): blocks of rows are then packed side by side.
    bool ParallelRows = false;

    // --- header values ----------------------------------------------------
    int32_t QvBuildNo = 0;
    std::string CreatorDoc;
    double SourceCreateUtcTime = 0;
    double SourceFileUtcTime = 0;
    int32_t SourceFileSize = 0;
    double StaleUtcTime = 0;
    double CreateUtcTime = 0;
    std::string TableName;
    std::string TableComment;
    std::string TableTags;   // comma list, as the field tags
    std::string Compression;
    int64_t NoOfRecords = 0;
    int64_t Offset = 0;       // row index position from the data start
    int64_t DataLength = 0;   // the table-level Length
    std::string FileXmlHeader;
    std::vector<QvdField> Fields;
    QvdDataRecord Indexes;

private:
    void ReadHeaderFromFile();
    void ParseFieldHeader(int32_t index, std::string_view text);
    std::string FieldHeaderXml(int32_t index);
    std::string BuildXmlHeader(const std::string &target);
    void CheckLayout(int64_t fileSize);
    // The symbol tables, and rowBytes of the row index into `rows` meanwhile.
    void readTablesAndRows(const CallBackProc &updateProgress, uint8_t *rows, size_t rowBytes);
    void DeleteTempFiles();

    std::string mFileName;
    std::string mTmpFileName;
    int mTmpFd = -1;   // the reserved temporary file (its name already removed)
    std::string mValuesMapFileName;
    int mFd = -1;   // the open QVD file while reading
    int64_t mFileSize = 0;
    std::FILE *mValuesMap = nullptr;   // row-values file while writing row by row
    int64_t mRowsWritten = 0;
    int64_t mRecordByteSize = 0;
    int64_t mFileRecordByteSize = 0;
    int64_t mFileNoOfRecords = 0;
    int64_t mFileRowsStart = 0;   // file position of row 0
    int64_t mDataStart = 0;
    int64_t mCurrentRecordNo = 0;
    std::vector<const QvdField *> mLent;
    struct Offered {
        const uint8_t *data = nullptr;
        int64_t rows = 0, recordByteSize = 0;
        std::vector<QvdRowLayout> layouts;
    } mOffered;
};

}   // namespace orvo
