// QvdFile: lifecycle, reading and parsing the XML header, building it for writing.
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdio.h"
#include "qlikfiles/qvdtext.h"
#include "qlikfiles/qvdxml.h"
#include "toolkit/text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvo {

namespace {

// The search for the zero byte that ends the header gives up beyond this many bytes.
constexpr int64_t kMaxHeaderBytes = int64_t(256) << 20;

// Names a field in error messages by its 1-based position and its name, e.g. field 3 "Amount".
std::string fieldLabel(int32_t index, const std::string &name)
{
    return "field " + std::to_string(index + 1) + " \"" + name + "\"";
}

// Accepts the full 64-bit range only when wide is set; otherwise a value outside int32 fails just
// like unparsable text. The message names the element and, when given, the field.
int64_t toInt(std::string_view text, const char *element, const std::string &where, bool wide)
{
    int64_t v = 0;
    if (!ParseInteger(text, v) || (!wide && (v < INT32_MIN || v > INT32_MAX)))
        throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value (" + element +
                                 (where.empty() ? "" : " of " + where) + ")");
    return v;
}

int32_t int32Of(std::string_view xml, const char *element, const std::string &where = {})
{
    return int32_t(toInt(GetXmlRawValue(xml, element), element, where, false));
}

int64_t int64Of(std::string_view xml, const char *element, const std::string &where = {})
{
    return toInt(GetXmlRawValue(xml, element), element, where, true);
}

// Removes every occurrence of `what` (any letter case), replacing it by `with`.
std::string replaceNoCase(std::string_view s, std::string_view what, std::string_view with)
{
    std::string out;
    size_t i = 0;
    for (;;) {
        // The search starts after the previous match, so text produced by a replacement is never
        // searched again.
        const size_t p = FindNoCase(s, what, i);
        if (p == std::string_view::npos)
            break;
        out.append(s.substr(i, p - i));
        out.append(with);
        i = p + what.size();
    }
    out.append(s.substr(i));
    return out;
}

// Turns the String elements of a tag list into a comma list. For example,
// "<String>$numeric</String>\r\n<String>$integer</String>" becomes "$numeric,\r\n$integer,", then
// "$numeric,$integer," once spaces and CR LF pairs are dropped, then "$numeric,$integer" once the
// ends are trimmed and the trailing comma is removed.
std::string normaliseTags(std::string_view raw)
{
    std::string t = replaceNoCase(raw, "<String>", "");
    t = replaceNoCase(t, "</String>", ",");
    std::string u;
    u.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        // Every space is dropped, including one inside a tag; a lone line feed or tab stays and is
        // trimmed later by splitTags.
        if (t[i] == ' ')
            continue;
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            ++i;
            continue;
        }
        u += t[i];
    }
    size_t b = 0, e = u.size();
    while (b < e && static_cast<unsigned char>(u[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(u[e - 1]) <= ' ')
        --e;
    u = u.substr(b, e - b);
    if (!u.empty() && u.back() == ',')
        u.pop_back();
    // Entities are decoded only after the list has been joined.
    return XmlDecode(u);
}

struct TypeName {
    const char *text;
    QvdFieldAttrType type;
    bool date;
};
// The date flag makes a field of type DATE, TIME or TIMESTAMP count as a date (IsDate), just as a
// $timestamp tag does.
constexpr TypeName kTypes[] = {
    {"UNKNOWN", QvdFieldAttrType::qvdFAT_UNKNOWN, false},
    {"ASCII", QvdFieldAttrType::qvdFAT_ASCII, false},
    {"INTEGER", QvdFieldAttrType::qvdFAT_INTEGER, false},
    {"REAL", QvdFieldAttrType::qvdFAT_REAL, false},
    {"FIX", QvdFieldAttrType::qvdFAT_FIX, false},
    {"MONEY", QvdFieldAttrType::qvdFAT_MONEY, false},
    {"DATE", QvdFieldAttrType::qvdFAT_DATE, true},
    {"TIME", QvdFieldAttrType::qvdFAT_TIME, true},
    {"TIMESTAMP", QvdFieldAttrType::qvdFAT_TIMESTAMP, true},
    {"INTERVAL", QvdFieldAttrType::qvdFAT_INTERVAL, false},
};

// Writes one element on its own CR LF line, with the value XML-escaped.
void line(std::string &out, const char *tag, std::string_view value)
{
    out += '<';
    out += tag;
    out += '>';
    AppendXmlEscaped(out, value);
    out += "</";
    out += tag;
    out += ">\r\n";
}

void line(std::string &out, const char *tag, int64_t value)
{
    line(out, tag, std::to_string(value));
}

// The tags of a comma list as read.
std::vector<std::string> splitTags(std::string_view list)
{
    std::vector<std::string> tags;
    // An empty list gives no tags. Otherwise the last piece is taken once the search for a comma
    // runs to the end. Empty pieces are skipped, so "a,,b," gives "a" and "b".
    for (size_t i = 0; i <= list.size() && !list.empty();) {
        const size_t c = std::min(list.find(',', i), list.size());
        // line feeds and tabs between the tags of a header not written with
        // CR LF stay in the parsed text; they are no part of a tag
        const std::string_view tag = Trim(list.substr(i, c - i));
        if (!tag.empty())
            tags.emplace_back(tag);
        i = c + 1;
    }
    return tags;
}

}   // namespace

std::string QvdField::SymbolText(int32_t index) const
{
    // An index outside the symbols gives empty text rather than an error.
    if (index < 0 || index >= Values.Count())
        return {};
    return Values.TextOf(index);
}

std::string_view QvdField::SymbolText(int32_t index, std::string &scratch) const
{
    if (index < 0 || index >= Values.Count())
        return {};
    return Values.Text(index, scratch);
}

// A new table is stamped with the current time, which is what BuildXmlHeader writes unless a
// header read replaces it.
QvdFile::QvdFile() : CreateUtcTime(QvdNow()) {}

QvdFile::~QvdFile()
{
    CloseStreams();
    DeleteTempFiles();
}

void QvdFile::SetFileName(std::string_view value)
{
    CloseStreams();
    mFileName = std::string(value);
    // one reserved file at a time: the previous one goes
    if (mTmpFd >= 0)
        qvdio::Close(mTmpFd);
    mTmpFd = qvdio::ReserveTempFile("QVD", mTmpFileName);
}

void QvdFile::SetNumberOfFields(int32_t value)
{
    // A negative count gives no fields.
    if (value < 0)
        value = 0;
    // Only the symbols of the fields that are kept are emptied; their names, biases and other
    // members stay as they were.
    for (auto &f : Fields)
        f.Values = SymbolTree();
    Fields.resize(size_t(value));
    // Indexes keeps one slot per field.
    Indexes.resize(size_t(value));
}

void QvdFile::CloseStreams()
{
    if (mValuesMap) {
        std::fclose(mValuesMap);
        mValuesMap = nullptr;
    }
    if (mFd >= 0) {
        qvdio::Close(mFd);
        mFd = -1;
    }
    // Resets the record counter along with the streams.
    mCurrentRecordNo = 0;
}

void QvdFile::DeleteTempFiles()
{
    // Any row-values file left from row-by-row writing is removed.
    if (!mValuesMapFileName.empty())
        qvdio::RemoveQuietly(mValuesMapFileName);
    mValuesMapFileName.clear();
    // the reserved file has no name left: closing it frees it
    if (mTmpFd >= 0)
        qvdio::Close(mTmpFd);
    mTmpFd = -1;
    mTmpFileName.clear();
}

void QvdFile::ReadHeader()
{
    // A missing path, or one that is not a regular file, leaves everything as it is.
    if (!qvdio::IsRegularFile(mFileName))
        return;
    if (mFd >= 0) {
        qvdio::Close(mFd);
        mFd = -1;
    }
    // These are zeroed before the read, so after a failure they still read as 0.
    mFileRecordByteSize = 0;
    mFileNoOfRecords = 0;
    mFd = qvdio::OpenRead(mFileName);
    try {
        ReadHeaderFromFile();
    } catch (...) {
        // nothing of a rejected header is used to read symbols or rows
        CloseStreams();
        throw;
    }
}

void QvdFile::ReadHeaderFromFile()
{
    mFileSize = qvdio::SizeOf(mFd);
    if (mFileSize == 0)
        throw std::runtime_error("Read error: the file is empty");

    // the header runs up to the first zero byte (the whole file when none)
    std::string header;
    int64_t zero = -1;
    {
        constexpr size_t kChunk = 262144;
        // For a file shorter than a chunk, the buffer is only as large as the file.
        std::string buf(size_t(std::min<int64_t>(int64_t(kChunk), mFileSize)), '\0');   // a small file, a small buffer
        int64_t pos = 0;
        while (pos < mFileSize && zero < 0) {
            const size_t want = size_t(std::min<int64_t>(int64_t(kChunk), mFileSize - pos));
            qvdio::ReadAt(mFd, buf.data(), want, pos);
            const void *z = std::memchr(buf.data(), 0, want);
            const size_t take = z ? size_t(static_cast<const char *>(z) - buf.data()) : want;
            header.append(buf.data(), take);
            // The position of the zero byte within the file is the chunk's start plus the bytes
            // taken before it.
            if (z)
                zero = pos + int64_t(take);
            pos += int64_t(want);
            // The limit is checked after each chunk, so a file with no zero byte in its first 256
            // MiB fails without being read to the end.
            if (int64_t(header.size()) > kMaxHeaderBytes)
                throw std::runtime_error("Not a QVD file: no end of the XML header within the first 256 MiB");
        }
    }
    // The raw header text is kept as it was read.
    FileXmlHeader = header;
    qvdxml::CheckWellFormed(header);
    SetXmlHeader(header);
    // The data starts after the zero byte. For example, a zero byte at position 5000 gives a data
    // start of 5001. With no zero byte the data start is the file size, which leaves no data
    // bytes.
    mDataStart = zero < 0 ? mFileSize : zero + 1;
    CheckLayout(mFileSize);
    // The file's own row index is recorded only after CheckLayout accepts it.
    mFileRecordByteSize = mRecordByteSize;
    mFileNoOfRecords = NoOfRecords;
    mFileRowsStart = mDataStart + Offset;
}

void QvdFile::SetXmlHeader(std::string_view value)
{
    QvBuildNo = int32Of(value, "QvBuildNo");
    CreatorDoc = qvdxml::Value(value, "CreatorDoc");
    double t;
    if (QvdParseHeaderTime(qvdxml::Value(value, "CreateUtcTime"), t))
        CreateUtcTime = t;
    if (QvdParseHeaderTime(qvdxml::Value(value, "SourceCreateUtcTime"), t))
        SourceCreateUtcTime = t;
    if (QvdParseHeaderTime(qvdxml::Value(value, "SourceFileUtcTime"), t))
        SourceFileUtcTime = t;
    // A SourceFileSize that does not parse is ignored and leaves the previous value.
    try {
        SourceFileSize = int32Of(value, "SourceFileSize");
    } catch (const std::exception &) {
    }
    if (QvdParseHeaderTime(qvdxml::Value(value, "StaleUtcTime"), t))
        StaleUtcTime = t;
    TableName = qvdxml::Value(value, "TableName");

    // Field headers end at their closing tag; a "|" in a name or comment is
    // only text.
    const std::string_view fields = GetXmlRawValue(value, "Fields");
    static constexpr std::string_view kClose = "</QvdFieldHeader>";
    std::vector<std::string_view> pieces;
    // Everything after the last closing tag is not part of any field. For example, two
    // QvdFieldHeader elements give two pieces, each ending just before its closing tag.
    for (size_t i = 0;;) {
        const size_t p = FindNoCase(fields, kClose, i);
        if (p == std::string_view::npos)
            break;
        pieces.push_back(fields.substr(i, p - i));
        i = p + kClose.size();
    }
    // fields of an earlier table keep nothing (flags, symbols, layout). A field
    // is added as its piece is parsed: a hostile header of millions of empty
    // field elements fails at the first one instead of allocating them all.
    SetNumberOfFields(0);
    if (pieces.size() > size_t(INT32_MAX))
        throw std::runtime_error("Damaged QVD file: too many fields");
    for (size_t i = 0; i < pieces.size(); ++i) {
        Fields.emplace_back();
        Indexes.push_back(0);
        ParseFieldHeader(int32_t(i), pieces[i]);
    }

    // Table-level values are searched for only after the Fields element (9 characters for
    // "</Fields>"). Otherwise a field's Offset, Length or Comment would be found first. With no
    // closing tag, these values are looked up in an empty text.
    const size_t endFields = FindNoCase(value, "</Fields>");
    const std::string_view rest =
        endFields == std::string_view::npos ? std::string_view{} : value.substr(endFields + 9);
    Compression = qvdxml::Value(rest, "Compression");
    mRecordByteSize = int32Of(rest, "RecordByteSize");
    // NoOfRecords is parsed as int32, which keeps it below 2^31. CheckLayout relies on that when
    // it multiplies it by RecordByteSize.
    NoOfRecords = int32Of(rest, "NoOfRecords");
    Offset = int64Of(rest, "Offset");
    DataLength = int64Of(rest, "Length");
    TableComment = qvdxml::Value(rest, "Comment");
    TableTags = normaliseTags(GetXmlRawValue(rest, "TableTags"));
}

void QvdFile::ParseFieldHeader(int32_t index, std::string_view text)
{
    QvdField &f = Fields[size_t(index)];
    f.FieldName = qvdxml::Value(text, "FieldName");
    // The label is built once and used for every parse error of this field.
    const std::string where = fieldLabel(index, f.FieldName);
    f.BitOffset = int32Of(text, "BitOffset", where);
    f.BitWidth = int32Of(text, "BitWidth", where);
    f.Bias = int32Of(text, "Bias", where);
    f.Tags = normaliseTags(GetXmlRawValue(text, "Tags"));
    f.IsDate = f.Tags.find("$timestamp") != std::string::npos;
    f.FTypeName = qvdxml::Value(text, "Type");
    // Only an exact, case-sensitive type name sets FType. An unknown name leaves the field's
    // existing FType, UNKNOWN for a field that was just added, and FTypeName still holds the text.
    for (const auto &t : kTypes)
        if (f.FTypeName == t.text) {
            f.FType = t.type;
            if (t.date)
                f.IsDate = true;
        }
    f.nDec = int32Of(text, "nDec", where);
    f.UseThou = int32Of(text, "UseThou", where);
    f.Fmt = qvdxml::Value(text, "Fmt");
    f.Dec = qvdxml::Value(text, "Dec");
    f.Thou = qvdxml::Value(text, "Thou");
    f.NoOfSymbols = int32Of(text, "NoOfSymbols", where);
    f.Offset = int64Of(text, "Offset", where);
    f.FieldLength = int32Of(text, "Length", where);
    f.Comment = qvdxml::Value(text, "Comment");
    // These are derived from the header's bit position. For example, BitOffset 13 and BitWidth 5
    // give StartByteNo 1, ShiftLeft 32-5-5 = 22 and ShiftRight 27.
    f.StartByteNo = f.BitOffset / 8;
    // in 64 bits: a hostile BitWidth must not overflow (the header check rejects it later)
    f.ShiftLeft = int32_t(int64_t(32) - f.BitOffset % 8 - f.BitWidth);
    f.ShiftRight = int32_t(int64_t(32) - f.BitWidth);
    // A field from a header is written back with the number format and tags it was read with.
    f.KeepFormat = true;
}

// Every value that decides where we read or how much we allocate is checked
// here, before anything is read or allocated.
void QvdFile::CheckLayout(int64_t fileSize)
{
    auto bad = [](const std::string &what) { throw std::runtime_error("Damaged QVD file: " + what); };
    // Every bound below is measured against the bytes after the zero byte, since all offsets count
    // from there.
    const int64_t dataBytes = fileSize - mDataStart;   // bytes after the zero byte
    if (NoOfRecords < 0)
        bad("NoOfRecords is negative (" + std::to_string(NoOfRecords) + ")");
    if (mRecordByteSize < 0)
        bad("RecordByteSize is negative (" + std::to_string(mRecordByteSize) + ")");
    if (Offset < 0)
        bad("the row index offset is negative (" + std::to_string(Offset) + ")");
    if (NoOfRecords > 0) {
        const int64_t rowBytes = NoOfRecords * mRecordByteSize;   // both below 2^31
        // The subtraction form compares without adding Offset to rowBytes, so the sum cannot
        // overflow.
        if (Offset > dataBytes || rowBytes > dataBytes - Offset)
            bad("the file is truncated: the row index of " + std::to_string(NoOfRecords) + " rows x " +
                std::to_string(mRecordByteSize) + " bytes at offset " + std::to_string(Offset) +
                " ends past the end of the file (" + std::to_string(dataBytes) + " data bytes)");
    }
    int64_t tableBytes = 0;   // at most 2^31 fields of less than 2^31 bytes: no overflow
    for (size_t i = 0; i < Fields.size(); ++i) {
        QvdField &f = Fields[i];
        const std::string where = fieldLabel(int32_t(i), f.FieldName);
        // A width above 56 bits is refused.
        if (f.BitWidth < 0 || f.BitWidth > 56)
            bad(where + ": BitWidth " + std::to_string(f.BitWidth) + " is out of range");
        if (f.BitOffset < 0)
            bad(where + ": BitOffset " + std::to_string(f.BitOffset) + " is negative");
        // A zero-width field has no bits in the row and is exempt from the bounds check.
        if (f.BitWidth > 0 && int64_t(f.BitOffset) + f.BitWidth > mRecordByteSize * 8)
            bad(where + ": bits " + std::to_string(f.BitOffset) + " to " +
                std::to_string(int64_t(f.BitOffset) + f.BitWidth - 1) + " lie outside the record of " +
                std::to_string(mRecordByteSize) + " bytes");
        if (f.NoOfSymbols < 0)
            bad(where + ": NoOfSymbols is negative (" + std::to_string(f.NoOfSymbols) + ")");
        if (f.Offset < 0 || f.FieldLength < 0)
            bad(where + ": symbol table offset or length is negative");
        // Symbol tables are checked only when there are rows, because ReadSymbolTables reads them
        // only then.
        if (NoOfRecords > 0 && f.NoOfSymbols > 0 && (f.Offset > dataBytes || f.FieldLength > dataBytes - f.Offset))
            bad(where + ": the symbol table (offset " + std::to_string(f.Offset) + ", " +
                std::to_string(f.FieldLength) + " bytes) ends past the end of the file");
        // the smallest symbol (an empty text) takes two bytes
        if (NoOfRecords > 0 && f.NoOfSymbols > f.FieldLength / 2)
            bad(where + ": " + std::to_string(f.NoOfSymbols) + " symbols cannot fit in " +
                std::to_string(f.FieldLength) + " bytes");
        // The row layout is taken from the header's own bias and symbol count, so rows are later
        // decoded as they were written.
        f.RowLayout = QvdRowLayout::Make(f.BitOffset, f.BitWidth, f.Bias, f.NoOfSymbols);
        if (NoOfRecords > 0 && f.NoOfSymbols > 0)
            tableBytes += f.FieldLength;
    }
    // Each table is read into memory of its own: fields that all claim the
    // same large stretch of the file would need many times its size.
    if (tableBytes > dataBytes)
        bad("the symbol tables take " + std::to_string(tableBytes) + " bytes, more than the " +
            std::to_string(dataBytes) + " data bytes of the file");
}

int32_t QvdFile::GetEndOfData() const
{
    if (Fields.empty())
        return 0;
    // Takes the last field in order whose BitOffset is above 0 and returns the bit just past it.
    // For example, offsets 0, 7 and 12 with widths 7, 5 and 4 give 16. When every offset is 0, the
    // first field's width is returned.
    const QvdField *last = &Fields[0];
    for (const auto &f : Fields)
        if (f.BitOffset > 0)
            last = &f;
    return last->BitOffset + last->BitWidth;
}

std::string QvdFile::FieldHeaderXml(int32_t index)
{
    QvdField &f = Fields[size_t(index)];
    // bit layout: fields in order without gaps, the last one up to the byte boundary
    f.BitOffset = index == 0 ? 0 : Fields[size_t(index) - 1].BitOffset + Fields[size_t(index) - 1].BitWidth;
    // rows are packed as index + 2 (Bias -2) or as the index itself: any
    // other Bias read from a file would shift every value on reading
    if (f.Bias != -2)
        f.Bias = 0;
    // The symbol count comes from the lent field when symbols are lent. It is also what is written
    // as NoOfSymbols, not the field's own NoOfSymbols.
    const int64_t n = SymbolsOf(size_t(index)).Values.Count();
    if (n > 0) {
        // the numbers stored: 0 .. n-1, or with Bias -2 a null as 0 and the
        // symbols as 2 .. n+1
        const int64_t stored = n + (f.Bias == -2 ? 2 : 0);
        int32_t w = 0;
        // Finds the smallest w with 2^w >= stored. For example, 5 symbols with Bias 0 give 3 bits,
        // 7 symbols with Bias -2 store 9 numbers and need 4 bits, and a single symbol with Bias 0
        // needs 0 bits.
        while ((int64_t(1) << w) < stored)
            ++w;
        f.BitWidth = w;
    } else {
        // A field without symbols holds only nulls, so it takes no bits and is written with Bias
        // -2.
        f.Bias = -2;
        f.BitWidth = 0;
    }
    if (f.BitWidth > 32)
        throw std::runtime_error("Field \"" + f.FieldName + "\" has too many symbols to be written");
    if (index == NumberOfFields() - 1) {
        const int64_t total = int64_t(f.BitOffset) + f.BitWidth;
        // The last field is widened to the byte boundary. For example, BitOffset 13 and width 6
        // make 19 bits, which rounds up to 3 bytes, so the last width becomes 24-13 = 11.
        mRecordByteSize = total / 8 + (total % 8 ? 1 : 0);
        // rows of no bytes are refused by other readers: a byte per row at least
        if (mRecordByteSize == 0 && NoOfRecords > 0)
            mRecordByteSize = 1;
        f.BitWidth = int32_t(mRecordByteSize * 8 - f.BitOffset);
    }

    // Offset and FieldLength below are written as they stand in the field; this function does not
    // compute them.
    const std::string typeText = QvdFormatTypeName(f);
    const std::vector<std::string> tags = QvdFieldTags(f);

    std::string x;
    x += "<QvdFieldHeader>\r\n";
    line(x, "FieldName", f.FieldName);
    line(x, "BitOffset", f.BitOffset);
    line(x, "BitWidth", f.BitWidth);
    line(x, "Bias", f.Bias);
    x += "<NumberFormat>\r\n";
    line(x, "Type", typeText);
    line(x, "nDec", f.nDec);
    line(x, "UseThou", f.UseThou);
    line(x, "Fmt", f.Fmt);
    line(x, "Dec", f.Dec);
    line(x, "Thou", f.Thou);
    x += "</NumberFormat>\r\n";
    line(x, "NoOfSymbols", n);
    line(x, "Offset", f.Offset);
    line(x, "Length", f.FieldLength);
    line(x, "Comment", f.Comment);
    x += "<Tags>\r\n";
    for (const auto &t : tags)
        line(x, "String", t);
    x += "</Tags>\r\n";
    x += "</QvdFieldHeader>\r\n";
    return x;
}

std::vector<std::string> QvdDerivedTags(ValueType kind)
{
    switch (kind) {
    case ValueType::dftDate: return {"$numeric", "$integer", "$timestamp", "$date"};
    case ValueType::dftFloat: return {"$numeric", "$integer"};
    default: return {"$ascii", "$text"};
    }
}

std::string QvdFormatTypeName(const QvdField &f)
{
    // a field read from a file keeps its number format
    if (f.KeepFormat && !f.FTypeName.empty())
        return f.FTypeName;
    switch (f.ValFieldType) {
    case ValueType::dftDate: return "TIMESTAMP";
    case ValueType::dftFloat: return "MONEY";
    default: return "UNKNOWN";
    }
}

std::vector<std::string> QvdFieldTags(const QvdField &f)
{
    // Unlike the type name, a kept field whose tag list is empty is written with no tags at all.
    if (!f.KeepFormat)
        return QvdDerivedTags(f.ValFieldType);
    return splitTags(f.Tags);   // a field read from a file keeps its tags
}

std::string QvdFile::GetXmlHeader()
{
    return BuildXmlHeader(mFileName);
}

std::string QvdFile::BuildXmlHeader(const std::string &target)
{
    std::string x;
    x.reserve(1024 + Fields.size() * 512);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    x += "<QvdTableHeader>\r\n";
    // The build number, creator and source elements are fixed text. Of the header values, only
    // CreateUtcTime, TableName, TableComment and TableTags are written.
    x += "<QvBuildNo>11271</QvBuildNo>\r\n";
    x += "<CreatorDoc></CreatorDoc>\r\n";
    line(x, "CreateUtcTime", QvdHeaderTimeText(CreateUtcTime));
    x += "<SourceCreateUtcTime></SourceCreateUtcTime>\r\n";
    x += "<SourceFileUtcTime></SourceFileUtcTime>\r\n";
    x += "<SourceFileSize>-1</SourceFileSize>\r\n";
    x += "<StaleUtcTime></StaleUtcTime>\r\n";
    line(x, "TableName", TableName);
    x += "<Fields>\r\n";
    // With no fields, FieldHeaderXml never runs to set the row size, so it is set to 0 here.
    if (Fields.empty())
        mRecordByteSize = 0;
    for (int32_t i = 0; i < NumberOfFields(); ++i)
        x += FieldHeaderXml(i);
    x += "</Fields>\r\n";
    x += "<Compression></Compression>\r\n";
    // These lines come after the field loop because the last field sets mRecordByteSize. Length is
    // NoOfRecords times that size, not the DataLength that was read.
    line(x, "RecordByteSize", mRecordByteSize);
    line(x, "NoOfRecords", NoOfRecords);
    line(x, "Offset", Offset);
    line(x, "Length", NoOfRecords * mRecordByteSize);
    x += "<Lineage>\r\n<LineageInfo>\r\n";
    // The lineage names the file that is being written.
    line(x, "Discriminator", target);
    x += "<Statement></Statement>\r\n</LineageInfo>\r\n<LineageInfo>\r\n";
    x += "<Discriminator>INLINE</Discriminator>\r\n<Statement></Statement>\r\n</LineageInfo>\r\n</Lineage>\r\n";
    line(x, "Comment", TableComment);
    // The TableTags element is left out completely when there are no tags.
    if (!TableTags.empty()) {
        x += "<TableTags>\r\n";
        for (const std::string &t : splitTags(TableTags))
            line(x, "String", t);
        x += "</TableTags>\r\n";
    }
    x += "</QvdTableHeader>\r\n";
    return x;
}

}   // namespace orvo
