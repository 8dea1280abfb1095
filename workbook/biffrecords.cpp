/*
 * Reads a BIFF8 workbook stream, held as one string, from which every record's data is a view. The
 * constructor's pass over the globals substream collects the sheet names and offsets, the date
 * system, the XF-to-format kinds and the SST offset. Each ReadCells call walks one worksheet from
 * its BOF to its matching EOF and turns its cell records into text through SheetBuilder. The
 * shared strings are read on the first ReadCells call and kept in mShared for every later sheet.
 * Records splits the stream into records, and Pieces reads fields and texts across a record and
 * its CONTINUE records.
 */
#include "workbook/biffrecords.h"

#include "workbook/workbookparts.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace orvo::workbook {

namespace {

enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// Values compared against the first two fields of a BOF record: the version and the substream
// type.
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kGlobalsSubstream = 0x0005;
constexpr uint16_t kWorksheetSubstream = 0x0010;

// Little-endian reads at a byte offset; callers check the bounds first, with need() or a length
// test.
uint16_t le16(std::string_view d, size_t at)
{
    return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

uint32_t le32(std::string_view d, size_t at)
{
    return uint32_t(le16(d, at)) | uint32_t(le16(d, at + 2)) << 16;
}

double f64(std::string_view d, size_t at)
{
    // The eight bytes are joined as two little-endian halves and copied bit for bit into the
    // double.
    const uint64_t bits = uint64_t(le32(d, at)) | uint64_t(le32(d, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The number an RK value packs: 30 bits of an integer or of a double's top,
// divided by 100 when its lowest bit says so.
double rkNumber(uint32_t rk)
{
    double v;
    // Example: rk = (123 << 2) | 3 = 495 has bit 1 set, so v = 495 >> 2 = 123; bit 0 is also set,
    // so the result is 1.23.
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        // The 30 high bits become the top of the double's 64 bits, and its low 32 bits stay zero.
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 1 ? v / 100 : v;
}

// A record's type and its data, without the four-byte header; data views the stream and does not
// own it.
struct Record {
    uint16_t type = 0;
    std::string_view data;
};

// The records of the stream from an offset on.
class Records {
public:
    Records(std::string_view stream, size_t at) : mStream(stream), mAt(at) {}

    // False at the end of the stream.
    bool next(Record &r)
    {
        // An offset exactly at the end is a normal end; any shorter remainder that cannot hold a
        // header is damage.
        if (mAt >= mStream.size())
            return false;
        if (mStream.size() - mAt < 4)
            throw Damaged("the stream ends inside a record header");
        r.type = le16(mStream, mAt);
        const uint16_t length = le16(mStream, mAt + 2);
        // The test subtracts from the remaining size rather than adding to mAt, so the sum cannot
        // overflow.
        if (length > mStream.size() - mAt - 4)
            throw Damaged("a record runs past the end of the stream");
        r.data = mStream.substr(mAt + 4, length);
        mAt += 4 + size_t(length);
        return true;
    }

    // The data of the CONTINUE records that follow the record just read.
    void continuations(std::vector<std::string_view> &pieces)
    {
        Record r;
        // The type is checked before next() is called, so reading stops in front of the first
        // record that is not a CONTINUE and leaves it for the caller's next().
        while (mAt + 4 <= mStream.size() && le16(mStream, mAt) == kContinue && next(r))
            pieces.push_back(r.data);
    }

private:
    std::string_view mStream;
    size_t mAt;
};

// The data of a record and of its CONTINUE records, read as one, except that
// a text's characters that go on in a CONTINUE record start it with a new
// flags byte (their width may change there).
class Pieces {
public:
    // mIndex and mAt are the piece being read and the offset within it.
    explicit Pieces(std::vector<std::string_view> pieces) : mPieces(std::move(pieces)) {}

    bool atEnd()
    {
        // Steps over exhausted or empty pieces; it is true only when the last piece is used up.
        while (mAt == piece().size() && mIndex + 1 < mPieces.size()) {
            ++mIndex;
            mAt = 0;
        }
        return mAt == piece().size();
    }
    uint8_t u8()
    {
        if (atEnd())
            throw Damaged("a record is shorter than its fields");
        return uint8_t(piece()[mAt++]);
    }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return uint16_t(lo | u8() << 8);
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    void skip(uint64_t n)
    {
        while (n > 0) {
            if (atEnd())
                throw Damaged("a record is shorter than its fields");
            // Skipping can span several pieces; each step takes at most what is left of the
            // current one.
            const size_t step = size_t(std::min<uint64_t>(n, piece().size() - mAt));
            mAt += step;
            n -= step;
        }
    }

    // A text of `count` characters of one byte (Latin-1) or two (UTF-16LE)
    // as UTF-8.
    void characters(uint32_t count, bool wide, std::string &out)
    {
        uint32_t high = 0;   // a UTF-16 high surrogate waiting for its low half
        while (count > 0) {
            // Here the record's data goes on in a CONTINUE piece, whose first byte is a new flags
            // byte whose bit 0 says whether the following characters are two bytes wide.
            if (mAt == piece().size()) {
                if (mIndex + 1 == mPieces.size())
                    throw Damaged("a text runs past the end of its record");
                ++mIndex;
                mAt = 0;
                wide = u8() & 1;
                continue;
            }
            const size_t width = wide ? 2 : 1;
            // Only whole characters are taken from a piece. One byte left in a wide piece gives
            // here == 0, which throws because a character cannot be split across records.
            const size_t here = std::min<size_t>(count, (piece().size() - mAt) / width);
            if (here == 0)
                throw Damaged("a text ends inside a character");
            for (size_t i = 0; i < here; ++i, mAt += width) {
                uint32_t unit = uint8_t(piece()[mAt]);
                if (wide)
                    unit |= uint32_t(uint8_t(piece()[mAt + 1])) << 8;
                // A pending high half joins the following low half even when they sit in different
                // pieces. For example, D83D then DE00 give U+1F600.
                if (high && unit >= 0xDC00 && unit <= 0xDFFF) {
                    AppendCodePoint(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    high = 0;
                    continue;
                }
                // A high half that is not followed by a low half becomes U+FFFD, and the current
                // unit is then handled on its own.
                if (high)
                    AppendCodePoint(out, 0xFFFD);
                high = unit >= 0xD800 && unit <= 0xDBFF ? unit : 0;
                if (!high)
                    AppendCodePoint(out, unit);
            }
            count -= uint32_t(here);
        }
        if (high)
            AppendCodePoint(out, 0xFFFD);
    }

    // A text with its header: the character count in `countBytes` bytes (1 or
    // 2), the flags, and the rich-text runs and phonetic data it skips.
    void text(size_t countBytes, std::string &out)
    {
        // The header is read in this order: count, flags, the run count when bit 3 is set, then
        // the phonetic size when bit 2 is set. The runs (4 bytes each) and the phonetic data come
        // after the characters. For example, 3 runs and 10 phonetic bytes skip 22 bytes.
        const uint32_t count = countBytes == 1 ? u8() : u16();
        const uint8_t flags = u8();
        const uint16_t runs = flags & 0x08 ? u16() : 0;
        const uint32_t phonetic = flags & 0x04 ? u32() : 0;
        characters(count, flags & 0x01, out);
        skip(uint64_t(runs) * 4 + phonetic);
    }

private:
    std::string_view piece() const { return mPieces[mIndex]; }

    std::vector<std::string_view> mPieces;
    size_t mIndex = 0;
    size_t mAt = 0;
};

// The record's data from `from` on, with its CONTINUE records.
Pieces piecesOf(const Record &r, size_t from, Records &records)
{
    // `from` is clamped, so a record shorter than its fixed fields gives an empty first piece
    // instead of making substr throw.
    std::vector<std::string_view> pieces{r.data.substr(std::min(from, r.data.size()))};
    records.continuations(pieces);
    return Pieces(std::move(pieces));
}

void need(const Record &r, size_t size)
{
    if (r.data.size() < size)
        throw Damaged("a record is shorter than its fields");
}

}   // namespace

// readGlobals throws Unreadable or Damaged, so a BiffBook that has been built has at least one
// worksheet.
BiffBook::BiffBook(std::string stream) : mStream(std::move(stream))
{
    readGlobals();
}

void BiffBook::readGlobals()
{
    Records records(mStream, 0);
    Record r;
    // The BOF record's data holds the version at offset 0 and the substream type at offset 2.
    if (!records.next(r) || r.type != kBof || r.data.size() < 4)
        throw Damaged("its stream does not begin with a BOF record");
    if (le16(r.data, 0) != kBiff8 || le16(r.data, 2) != kGlobalsSubstream)
        throw Unreadable("it is not an Excel 97-2003 workbook (only those XLS files can be read)");
    std::unordered_map<uint16_t, NumberKind> formats;
    std::vector<uint16_t> xfFormats;
    for (;;) {
        if (!records.next(r))
            throw Damaged("its records end without an EOF record");
        if (r.type == kEof)
            break;
        switch (r.type) {
        case kFilePass: throw Unreadable("the workbook is protected by a password");
        case kDateMode:
            need(r, 2);
            mDate1904 = le16(r.data, 0) == 1;
            break;
        case kFormat: {
            need(r, 2);
            std::string code;
            piecesOf(r, 2, records).text(2, code);
            // A FORMAT record's format id is at offset 0, and its code text, with a two-byte
            // count, starts at offset 2. A later record with the same id replaces the earlier
            // kind.
            formats[le16(r.data, 0)] = KindOfFormatCode(code);
            break;
        }
        case kXf:
            need(r, 4);
            // An XF's index is its position among the XF records; only the format id at offset 2
            // is kept.
            xfFormats.push_back(le16(r.data, 2));
            break;
        // r.data views mStream, so the pointer difference is the data's offset, and 4 less is the
        // record header's offset, where readSharedStrings starts reading again.
        case kSst: mSstAt = size_t(r.data.data() - mStream.data()) - 4; break;
        case kBoundSheet: {
            need(r, 6);
            std::string name;
            // The name is read before the type check so that its CONTINUE records are consumed
            // even for sheets that are skipped. The stream offset is at 0 and the sheet type at
            // byte 5.
            piecesOf(r, 6, records).text(1, name);
            const uint32_t start = le32(r.data, 0);
            if (r.data[5] != 0)
                break;   // a chart, macro sheet or module
            if (start >= mStream.size())
                throw Damaged("the sheet \"" + name + "\" begins past the end of the stream");
            mNames.push_back(std::move(name));
            mSheetStarts.push_back(start);
            break;
        }
        default: break;
        }
    }
    if (mNames.empty())
        throw Unreadable("it holds no worksheet");
    mXfKinds.reserve(xfFormats.size());
    // The kinds are resolved only after EOF, so FORMAT records may come before or after the XFs.
    // An id with no FORMAT record falls back to the built-in table.
    for (const uint16_t id : xfFormats) {
        const auto it = formats.find(id);
        mXfKinds.push_back(it != formats.end() ? it->second : KindOfBuiltInFormat(id));
    }
}

void BiffBook::readSharedStrings()
{
    auto table = std::make_shared<StringTable>();
    // Read once: when the table is damaged, the later sheets keep the strings
    // before the damage rather than reading it all again.
    mShared = table;
    if (mSstAt != std::string::npos) {
        Records records(mStream, mSstAt);
        Record r;
        // mSstAt was taken from a record already read, so next() finds that record again here.
        records.next(r);
        Pieces pieces = piecesOf(r, 0, records);
        pieces.u32();   // references to shared strings in the workbook
        // The unique-string count bounds the loop, and the loop also stops early when the data
        // runs out, keeping what has been read so far.
        const uint32_t count = pieces.u32();
        std::string text;
        uint64_t total = 0;
        for (uint32_t i = 0; i < count && !pieces.atEnd(); ++i) {
            text.clear();
            pieces.text(2, text);
            total += text.size();
            // The sum of UTF-8 sizes is kept in 64 bits so that the check itself cannot overflow.
            if (total > UINT32_MAX)
                throw Damaged("its shared strings are too large");
            table->Append(text);
        }
    }
}

void BiffBook::checkSharedString(uint32_t index) const
{
    // Every LABELSST index is checked against the table before it is stored.
    if (index >= mShared->Size())
        throw Damaged("the shared string " + std::to_string(index) + " is past the table of " +
                      std::to_string(mShared->Size()));
}

NumberKind BiffBook::kindOf(uint16_t xf) const
{
    // An XF index beyond the XF records shows its value as a plain number.
    return xf < mXfKinds.size() ? mXfKinds[xf] : NumberKind::Number;
}

Sheet BiffBook::ReadCells(size_t index)
{
    // The shared strings are read by whichever sheet is read first, and only once.
    if (!mShared)
        readSharedStrings();
    SheetBuilder cells(mShared);
    // Only the column is checked: a uint16_t row is at most 65535, below kMaxXlsRows.
    const auto place = [](uint16_t row, uint32_t column) {
        if (column >= kMaxXlsColumns)
            throw Damaged("the cell at row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) +
                          " is past the sheet's last column");
    };
    const auto add = [&](uint16_t row, uint32_t column, std::string_view text) {
        place(row, column);
        cells.Add(row, column, text);
    };
    // Cell records share one layout: row at 0, column at 2, XF index at 4, value from 6 on.
    const auto number = [&](const Record &r, double value) {
        add(le16(r.data, 0), le16(r.data, 2), SerialText(value, kindOf(le16(r.data, 4)), mDate1904));
    };
    std::string text;   // a LABEL's or a formula's text, read before its cell is added

    // at() throws std::out_of_range for an index past the worksheets.
    Records records(mStream, mSheetStarts.at(index));
    Record r;
    if (!records.next(r) || r.type != kBof || r.data.size() < 4 || le16(r.data, 2) != kWorksheetSubstream)
        throw Damaged("it does not begin with a worksheet BOF record");
    int nested = 0;             // charts embedded in the sheet have BOF to EOF of their own
    bool textPending = false;   // a formula's text result follows in a STRING record
    uint16_t pendingRow = 0, pendingColumn = 0;
    for (;;) {
        if (!records.next(r))
            throw Damaged("its records end without an EOF record");
        // Each BOF increments nested, and each EOF ends the sheet when nested is 0 or otherwise
        // decrements it. Records inside embedded substreams are skipped.
        if (r.type == kBof) {
            ++nested;
            continue;
        }
        if (r.type == kEof) {
            if (nested-- == 0)
                break;
            continue;
        }
        if (nested > 0)
            continue;
        switch (r.type) {
        case kNumber:
            need(r, 14);
            number(r, f64(r.data, 6));
            break;
        case kRk:
            need(r, 10);
            number(r, rkNumber(le32(r.data, 6)));
            break;
        case kMulRk: {
            // A MULRK holds row and first column (4 bytes), then 6-byte entries of XF and RK, then
            // a 2-byte last column. For example, 18 bytes give (18 - 6) / 6 = 2 cells.
            if (r.data.size() < 12 || (r.data.size() - 6) % 6 != 0)
                throw Damaged("a MULRK record has a wrong length");
            const uint16_t row = le16(r.data, 0);
            const uint32_t first = le16(r.data, 2);
            const size_t count = (r.data.size() - 6) / 6;
            for (size_t i = 0; i < count; ++i) {
                const size_t at = 4 + 6 * i;
                add(row, first + uint32_t(i),
                    SerialText(rkNumber(le32(r.data, at + 2)), kindOf(le16(r.data, at)), mDate1904));
            }
            break;
        }
        case kLabelSst: {
            need(r, 10);
            const uint16_t row = le16(r.data, 0), column = le16(r.data, 2);
            // The XF at offset 4 is not read; a shared string's text does not depend on its number
            // format.
            const uint32_t string = le32(r.data, 6);
            place(row, column);
            checkSharedString(string);
            cells.AddShared(row, column, string);
            break;
        }
        case kLabel:
        case kRString: {
            need(r, 6);
            const uint16_t row = le16(r.data, 0), column = le16(r.data, 2);
            place(row, column);
            text.clear();
            Pieces pieces = piecesOf(r, 6, records);
            // Unlike text(), this header has no run or phonetic fields. Any RSTRING runs after the
            // characters are left unread.
            const uint16_t count = pieces.u16();
            pieces.characters(count, pieces.u8() & 0x01, text);
            cells.Add(row, column, text);
            break;
        }
        case kBoolErr: {
            need(r, 8);
            // Byte 7 picks an error code over a boolean; byte 6 holds either.
            const uint8_t value = uint8_t(r.data[6]);
            add(le16(r.data, 0), le16(r.data, 2), r.data[7] ? ErrorText(value) : value ? "TRUE" : "FALSE");
            break;
        }
        case kFormula: {
            need(r, 20);
            // Each FORMULA clears the pending state, so a STRING record fills in only the formula
            // just before it.
            textPending = false;
            const uint16_t row = le16(r.data, 0), column = le16(r.data, 2);
            // When bytes 12 and 13 are not FFFF, bytes 6 to 13 are the result as a double.
            // Otherwise byte 6 gives the result type and byte 8 its value.
            if (le16(r.data, 12) != 0xFFFF) {
                number(r, f64(r.data, 6));
                break;
            }
            switch (uint8_t(r.data[6])) {
            case 0:   // the text follows
                textPending = true;
                pendingRow = row;
                pendingColumn = column;
                // The column is checked now, so a bad cell throws at its FORMULA rather than at
                // the STRING.
                place(row, column);
                break;
            case 1: add(row, column, r.data[8] ? "TRUE" : "FALSE"); break;
            case 2: add(row, column, ErrorText(uint8_t(r.data[8]))); break;
            case 3:
                add(row, column, {});   // an empty text
                break;
            default: break;   // no result stored
            }
            break;
        }
        case kString: {
            // A STRING with no formula waiting for one is ignored.
            if (!textPending)
                break;
            textPending = false;
            text.clear();
            piecesOf(r, 0, records).text(2, text);
            add(pendingRow, pendingColumn, text);
            break;
        }
        default: break;
        }
    }
    return cells.Finish();
}

}   // namespace orvo::workbook
