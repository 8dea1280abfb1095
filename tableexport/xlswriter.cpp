// BIFF8 workbook of text cells in an OLE2 compound file.
#include "tableexport/xlswriter.h"

#include "toolkit/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace orvo {

namespace {

// The most data one BIFF8 record may carry; a longer shared string table goes on in CONTINUE
// records.
constexpr size_t kMaxRecordData = 8224;
// The most UTF-16 units a cell text keeps; encode cuts there.
constexpr uint32_t kMaxChars = 32767;
// The 15 style XFs are written first as XF 0 .. 14, so the cell XF is number 15 and the date XF is
// number 16. This holds only while the XF records keep that order.
constexpr uint16_t kCellXf = 15, kDateXf = 16;
constexpr uint16_t kDateFormat = 164;   // the first number format a workbook may define
constexpr uint32_t kSector = 512;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu, kFreeSect = 0xFFFFFFFFu, kFatSect = 0xFFFFFFFDu, kDifSect = 0xFFFFFFFCu,
                   kNoStream = 0xFFFFFFFFu;

void put16(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

void put32(std::vector<uint8_t> &v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

void set32(uint8_t *p, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(x >> (8 * i));
}

// BIFF records into a byte vector; long ones continue in CONTINUE records.
class Records {
public:
    std::vector<uint8_t> b;

    // Writes the type and a zero length, which End later replaces with the real length. Only one
    // record is open at a time, and Used and Room refer to it.
    void Begin(uint16_t type)
    {
        mStart = b.size();
        put16(b, type);
        put16(b, 0);
    }
    void End()
    {
        const size_t n = b.size() - mStart - 4;
        b[mStart + 2] = uint8_t(n);
        b[mStart + 3] = uint8_t(n >> 8);
    }
    size_t Used() const { return b.size() - mStart - 4; }
    // Bytes the open record may still take before it reaches kMaxRecordData.
    size_t Room() const { return kMaxRecordData - Used(); }
    size_t Start() const { return mStart; }
    void Record(uint16_t type, const std::vector<uint8_t> &data)
    {
        Begin(type);
        b.insert(b.end(), data.begin(), data.end());
        End();
    }

private:
    size_t mStart = 0;
};

struct EncodedText {
    std::vector<uint8_t> bytes;   // 1 byte per character when `wide` is false, else UTF-16 LE
    bool wide = false;
    uint32_t chars = 0;
};

// Converts to UTF-16. When every unit is at most 0xFF, each unit is stored as one byte; otherwise
// every unit takes two bytes. For example, "é" takes 1 byte, while "é€" takes 4 bytes because € is
// above 0xFF.
EncodedText encode(std::string_view utf8)
{
    std::u16string u = Utf8ToUtf16(utf8);
    if (u.size() > kMaxChars) {
        u.resize(kMaxChars);
        // A cut at 32,767 units can end on the first half of a pair; that half is dropped, leaving
        // 32,766 units.
        if (u.back() >= 0xD800 && u.back() <= 0xDBFF)
            u.pop_back();   // never half a surrogate pair
    }
    EncodedText t;
    t.chars = uint32_t(u.size());
    t.wide = std::any_of(u.begin(), u.end(), [](char16_t c) { return c > 0xFF; });
    t.bytes.reserve(u.size() * (t.wide ? 2 : 1));
    for (char16_t c : u) {
        t.bytes.push_back(uint8_t(c));
        if (t.wide)
            t.bytes.push_back(uint8_t(c >> 8));
    }
    return t;
}

// Whether the UTF-16 LE unit at `at` is the first half of a surrogate pair.
bool isHighSurrogate(const std::vector<uint8_t> &utf16, size_t at)
{
    const uint32_t unit = utf16[at] | uint32_t(utf16[at + 1]) << 8;
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// ShortXLUnicodeString: 8-bit count, flags, characters.
void putShortText(std::vector<uint8_t> &v, std::string_view utf8)
{
    EncodedText t = encode(utf8);
    // Cut to 255 characters, which is 255 bytes or 510 bytes when wide.
    if (t.chars > 255) {   // names are short; a longer one is cut
        t.chars = 255;
        t.bytes.resize(t.wide ? 510 : 255);
    }
    v.push_back(uint8_t(t.chars));
    v.push_back(t.wide ? 1 : 0);
    v.insert(v.end(), t.bytes.begin(), t.bytes.end());
}

std::vector<uint8_t> bof(uint16_t dt)
{
    std::vector<uint8_t> d;
    put16(d, 0x0600);   // BIFF8
    put16(d, dt);
    put16(d, 0x0DBB);   // build
    put16(d, 0x07CC);   // year
    put32(d, 0);
    put32(d, 6);   // lowest BIFF version
    return d;
}

std::vector<uint8_t> xf(bool style, uint16_t format = 0)
{
    std::vector<uint8_t> d;
    put16(d, 0);                         // font
    put16(d, format);                    // number format, 0 "General"
    put16(d, style ? 0xFFF5 : 0x0001);   // style XF (parent none) or cell XF of style 0, locked
    d.push_back(0x20);                   // bottom aligned
    d.push_back(0);
    d.push_back(0);
    // attributes used: a cell XF with a number format of its own says so
    d.push_back(style ? 0xF4 : format ? 0x04 : 0x00);
    put32(d, 0);   // borders
    put32(d, 0);
    put16(d, 0x20C0);   // default pattern colours
    return d;
}

// The workbook stream: buffered appends to the sink.
class Out {
public:
    // Collects bytes in a buffer of up to 1 MiB before passing them to the sink. Pos counts what
    // the sink holds plus what is still buffered.
    explicit Out(OutputSink &sink) : mSink(sink) { mBuf.reserve(1 << 20); }
    void Put(const void *p, size_t n)
    {
        const auto *c = static_cast<const uint8_t *>(p);
        mBuf.insert(mBuf.end(), c, c + n);
        if (mBuf.size() >= (1 << 20))
            Flush();
    }
    void Put(const std::vector<uint8_t> &v) { Put(v.data(), v.size()); }
    void Flush()
    {
        mSink.Write(mBuf.data(), mBuf.size());
        mBuf.clear();
    }
    uint64_t Pos() const { return mSink.Size() + mBuf.size(); }

private:
    OutputSink &mSink;
    std::vector<uint8_t> mBuf;
};

// Writes the record header and data straight to the stream. The callers give data far below the
// 16-bit length.
void record(Out &out, uint16_t type, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> h;
    put16(h, type);
    put16(h, uint32_t(data.size()));
    out.Put(h);
    out.Put(data);
}

}   // namespace

// A text already present returns its first index. The stored pointer to the map key stays valid
// because an unordered_map does not move its elements when it rehashes.
uint32_t XlsWriter::AddString(std::string_view utf8)
{
    const auto [it, added] = mIndex.try_emplace(std::string(utf8), uint32_t(mStrings.size()));
    if (added)
        mStrings.push_back(&it->first);
    return it->second;
}

// Turns shared string indexes into cells: NoCell becomes an empty cell, and any other index
// becomes a Text cell.
void XlsWriter::Write(OutputSink &sink, std::string_view sheetName, uint32_t rows, uint32_t columns,
                      const RowSource &row)
{
    std::vector<uint32_t> indexes(columns);
    WriteCells(sink, sheetName, rows, columns, [&](uint32_t r, XlsCell *cells) {
        row(r, indexes.data());
        for (uint32_t c = 0; c < columns; ++c)
            cells[c] = indexes[c] == NoCell ? XlsCell{} : XlsCell{XlsCell::Text, indexes[c], 0};
    });
}

void XlsWriter::Write(const std::string &path, std::string_view sheetName, uint32_t rows, uint32_t columns,
                      const RowSource &row)
{
    // The file is committed only after a complete write; an exception leaves it uncommitted.
    SaveFile out(path);
    Write(out, sheetName, rows, columns, row);
    out.Commit();
}

void XlsWriter::WriteCells(const std::string &path, std::string_view sheetName, uint32_t rows, uint32_t columns,
                           const CellSource &row)
{
    SaveFile out(path);
    WriteCells(out, sheetName, rows, columns, row);
    out.Commit();
}

void XlsWriter::WriteCells(OutputSink &sink, std::string_view sheetName, uint32_t rows, uint32_t columns,
                           const CellSource &row)
{
    if (rows > MaxRows || columns > MaxColumns)
        throw std::runtime_error("an XLS sheet holds at most 65,536 rows and 256 columns");

    // --- globals, in memory: the sheet's position depends on their size
    Records g;
    g.Record(0x0809, bof(0x0005));
    g.Record(0x0042, {0xB0, 0x04});   // CODEPAGE: UTF-16
    {
        std::vector<uint8_t> d;
        for (uint32_t v : {0x0000u, 0x0000u, 0x3FCFu, 0x2A4Eu, 0x0038u, 0u, 0u, 1u, 0x0258u})
            put16(d, v);
        g.Record(0x003D, d);   // WINDOW1
    }
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> d;
        put16(d, 200);   // 10 pt
        put16(d, 0);
        put16(d, 0x7FFF);   // automatic colour
        put16(d, 400);      // normal weight
        put16(d, 0);
        d.insert(d.end(), {0, 0, 0, 0});
        putShortText(d, "Arial");
        g.Record(0x0031, d);   // FONT
    }
    {
        std::vector<uint8_t> d;
        put16(d, kDateFormat);
        const std::string_view format = "dd/mm/yyyy";
        put16(d, uint32_t(format.size()));
        d.push_back(0);   // 8-bit characters
        d.insert(d.end(), format.begin(), format.end());
        g.Record(0x041E, d);   // FORMAT
    }
    for (int i = 0; i < 15; ++i)
        g.Record(0x00E0, xf(true));
    g.Record(0x00E0, xf(false));
    g.Record(0x00E0, xf(false, kDateFormat));
    g.Record(0x0293, {0x00, 0x80, 0x00, 0xFF});   // STYLE: built-in Normal
    size_t sheetPosAt;
    {
        std::vector<uint8_t> d;
        put32(d, 0);      // set below
        d.push_back(0);   // visible
        d.push_back(0);   // worksheet
        putShortText(d, sheetName);
        g.Record(0x0085, d);   // BOUNDSHEET
        // Position of BOUNDSHEET's 32-bit offset inside g.b: just after the record's 4 header
        // bytes.
        sheetPosAt = g.Start() + 4;
    }

    // SST: a string longer than a record goes on in CONTINUE records, each
    // starting with the string's flags byte again
    const uint32_t unique = uint32_t(mStrings.size());
    // At least 8 strings per EXTSST bucket, and never more than 128 buckets. For example, 2,000
    // strings give (2000 + 127) / 128 = 16 per bucket, which makes 125 buckets.
    const uint32_t perBucket = std::max<uint32_t>(8, (unique + 127) / 128);
    std::vector<uint8_t> ext;
    put16(ext, perBucket);
    g.Begin(0x00FC);
    const size_t sstStart = g.Start();
    // The total reference count is capped at 32 bits.
    put32(g.b, uint32_t(std::min<uint64_t>(mReferences, 0xFFFFFFFFu)));
    put32(g.b, unique);
    for (uint32_t k = 0; k < unique; ++k) {
        const EncodedText t = encode(*mStrings[k]);
        const size_t unit = t.wide ? 2 : 1;
        // a string starts a record of its own when it does not fit where it
        // is: some readers cannot follow a string over more than two records
        const bool fresh = g.Used() == (g.Start() == sstStart ? 8u : 0u);
        // The 3 bytes are the string's 16-bit character count and its flags byte.
        if (!fresh && g.Room() < 3 + t.bytes.size()) {
            g.End();
            g.Begin(0x003C);
        }
        // The EXTSST entry for the first string of each bucket. Its stream offset is g.b's size,
        // because the globals begin the stream. Its offset within the record counts the record's 4
        // header bytes.
        if (k % perBucket == 0) {
            put32(ext, uint32_t(g.b.size()));
            put16(ext, uint32_t(g.b.size() - g.Start()));
            put16(ext, 0);
        }
        put16(g.b, t.chars);
        g.b.push_back(t.wide ? 1 : 0);
        size_t done = 0;
        while (done < t.bytes.size()) {
            // Takes as many whole units as the record has room for. A wide string rounds the room
            // down to an even byte count.
            size_t n = std::min(g.Room() / unit * unit, t.bytes.size() - done);
            // each record's piece must hold whole characters: readers decode
            // them one by one
            if (t.wide && n >= 2 && done + n < t.bytes.size() && isHighSurrogate(t.bytes, done + n - 2))
                n -= 2;
            // The open record is full. The loop tries again in a new CONTINUE record, whose room
            // of 8,223 bytes after the flags byte always takes at least one character.
            if (n == 0) {
                g.End();
                g.Begin(0x003C);
                g.b.push_back(t.wide ? 1 : 0);
                continue;
            }
            g.b.insert(g.b.end(), t.bytes.begin() + long(done), t.bytes.begin() + long(done + n));
            done += n;
        }
    }
    g.End();
    g.Record(0x00FF, ext);   // EXTSST
    g.Record(0x000A, {});    // EOF
    // The sheet's BOF follows the globals directly, so the globals' size is its offset.
    set32(g.b.data() + sheetPosAt, uint32_t(g.b.size()));

    // the header sector is written last, over these zeros, when the sizes are known
    sink.Rewind();
    Out out(sink);
    out.Put(std::vector<uint8_t>(kSector, 0));
    out.Put(g.b);
    // The globals are freed before the rows are written.
    g.b.clear();
    g.b.shrink_to_fit();

    // --- the sheet
    record(out, 0x0809, bof(0x0010));
    {
        std::vector<uint8_t> d;
        put32(d, 0);
        put32(d, rows);
        put16(d, 0);
        put16(d, columns);
        put16(d, 0);
        record(out, 0x0200, d);   // DIMENSIONS
        d.clear();
        put16(d, 0x06B6);   // grid, headers, zeros, selected sheet
        put16(d, 0);
        put16(d, 0);
        put32(d, 0x40);
        put16(d, 0);
        put16(d, 0);
        put32(d, 0);
        record(out, 0x023E, d);   // WINDOW2
    }
    // Holds 32 rows of cells. The rows of a block are fetched first, then all 32 ROW records are
    // written, then their cells, so each block's ROW records come before its cells.
    std::vector<XlsCell> cells(size_t(32) * columns);
    std::vector<uint8_t> d;
    for (uint32_t block = 0; block < rows; block += 32) {
        const uint32_t n = std::min<uint32_t>(32, rows - block);
        for (uint32_t r = 0; r < n; ++r)
            row(block + r, cells.data() + size_t(r) * columns);
        for (uint32_t r = 0; r < n; ++r) {
            d.clear();
            put16(d, block + r);
            put16(d, 0);
            put16(d, columns);
            put16(d, 0x00FF);   // default height
            put16(d, 0);
            put16(d, 0);
            // The low half holds the row flags; the high half holds the row's XF, kCellXf.
            put32(d, 0x00000100u | (uint32_t(kCellXf) << 16));
            record(out, 0x0208, d);   // ROW
        }
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t c = 0; c < columns; ++c) {
                const XlsCell &cell = cells[size_t(r) * columns + c];
                if (cell.kind == XlsCell::Empty)
                    continue;
                d.clear();
                put16(d, block + r);
                put16(d, c);
                if (cell.kind == XlsCell::Text) {
                    put16(d, kCellXf);
                    put32(d, cell.text);
                    record(out, 0x00FD, d);   // LABELSST
                    continue;
                }
                put16(d, cell.kind == XlsCell::Date ? kDateXf : kCellXf);
                uint64_t bits;
                // The double's 8 bytes, written low word first.
                std::memcpy(&bits, &cell.number, sizeof bits);
                put32(d, uint32_t(bits));
                put32(d, uint32_t(bits >> 32));
                record(out, 0x0203, d);   // NUMBER
            }
    }
    record(out, 0x000A, {});
    out.Flush();

    // --- the compound file around the stream
    uint64_t streamSize = out.Pos() - kSector;
    // The 4,096 bytes match the mini stream cutoff set in the header below. Padding the stream to
    // that size keeps it in regular sectors.
    if (streamSize < 4096) {   // smaller streams would belong in the mini stream
        const std::vector<uint8_t> zeros(size_t(4096 - streamSize), 0);
        out.Put(zeros);
        streamSize = 4096;
    }
    if (streamSize > 0x7FFFFFFFull)
        throw std::runtime_error("the workbook exceeds 2 GB");
    // Rounds up to whole sectors: 5,000 bytes need 10 sectors and 120 bytes of zeros.
    const uint32_t streamSectors = uint32_t((streamSize + kSector - 1) / kSector);
    {
        const std::vector<uint8_t> zeros(size_t(uint64_t(streamSectors) * kSector - streamSize), 0);
        out.Put(zeros);
    }
    // Repeats until stable, because the FAT must also list its own sectors and the DIFAT sectors.
    // Each FAT sector holds 128 entries; the header holds the first 109 FAT sector numbers, and
    // each DIFAT sector holds 127 more. With 1,000 stream sectors, the first pass gives 1,002
    // entries and so 8 FAT sectors. The next pass gives 1,009 entries, still 8 sectors, so it
    // stops.
    uint32_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        const uint64_t entries = uint64_t(streamSectors) + 1 + fatSectors + difatSectors;
        const uint32_t f = uint32_t((entries + 127) / 128);
        const uint32_t dsec = f > 109 ? (f - 109 + 126) / 127 : 0;
        if (f == fatSectors && dsec == difatSectors)
            break;
        fatSectors = f;
        difatSectors = dsec;
    }
    // The sector layout is the stream in sectors 0 .. n-1, then the directory in sector n, then
    // the FAT, then any DIFAT sectors.
    const uint32_t dirSector = streamSectors;
    const uint32_t firstFat = dirSector + 1;
    const uint32_t firstDifat = firstFat + fatSectors;

    std::vector<uint8_t> dir(kSector, 0);
    // Each directory entry takes 128 bytes, so four entries fill the sector. The name length is in
    // bytes and counts the terminating zero: "Workbook" gives 18.
    auto dirEntry = [&](int i, const char16_t *name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        uint8_t *e = dir.data() + i * 128;
        size_t len = 0;
        for (; name && name[len]; ++len) {
            e[2 * len] = uint8_t(name[len]);
            e[2 * len + 1] = uint8_t(name[len] >> 8);
        }
        e[64] = uint8_t(name ? (len + 1) * 2 : 0);
        e[66] = type;
        e[67] = 1;   // black
        set32(e + 68, kNoStream);
        set32(e + 72, kNoStream);
        set32(e + 76, child);
        set32(e + 116, start);
        set32(e + 120, size);
    };
    // The root's only child is entry 1. Its start of kEndOfChain means there is no mini stream.
    dirEntry(0, u"Root Entry", 5, 1, kEndOfChain, 0);
    dirEntry(1, u"Workbook", 2, kNoStream, 0, uint32_t(streamSize));
    dirEntry(2, nullptr, 0, kNoStream, 0, 0);
    dirEntry(3, nullptr, 0, kNoStream, 0, 0);
    out.Put(dir);

    std::vector<uint8_t> fat;
    fat.reserve(size_t(fatSectors) * kSector);
    // The stream's sectors are consecutive, so each FAT entry points to the next sector and the
    // last ends the chain.
    for (uint32_t s = 0; s < streamSectors; ++s)
        put32(fat, s + 1 < streamSectors ? s + 1 : kEndOfChain);
    put32(fat, kEndOfChain);   // directory
    for (uint32_t s = 0; s < fatSectors; ++s)
        put32(fat, kFatSect);
    for (uint32_t s = 0; s < difatSectors; ++s)
        put32(fat, kDifSect);
    // The rest of the last FAT sector is marked free.
    while (fat.size() < size_t(fatSectors) * kSector)
        put32(fat, kFreeSect);
    out.Put(fat);

    std::vector<uint8_t> header;
    header.reserve(kSector);
    for (uint8_t c : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})
        header.push_back(c);
    header.resize(24, 0);
    // The header fields are the minor version, major version 3, byte order, sector shift 9
    // (512-byte sectors) and mini sector shift 6.
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.resize(header.size() + 6, 0);
    put32(header, 0);   // directory sectors (version 3)
    put32(header, fatSectors);
    put32(header, dirSector);
    put32(header, 0);
    // The mini stream cutoff; a stream below it would have to sit in the mini stream.
    put32(header, 4096);
    put32(header, kEndOfChain);
    put32(header, 0);
    put32(header, difatSectors ? firstDifat : kEndOfChain);
    put32(header, difatSectors);
    // The header's 109 slots for FAT sector numbers; unused slots are marked free.
    for (uint32_t i = 0; i < 109; ++i)
        put32(header, i < fatSectors ? firstFat + i : kFreeSect);

    std::vector<uint8_t> difat;
    for (uint32_t k = 0; k < difatSectors; ++k) {
        for (uint32_t i = 0; i < 127; ++i) {
            const uint32_t f = 109 + k * 127 + i;
            put32(difat, f < fatSectors ? firstFat + f : kFreeSect);
        }
        // The last entry of each DIFAT sector points to the next DIFAT sector or ends the chain.
        put32(difat, k + 1 < difatSectors ? firstDifat + k + 1 : kEndOfChain);
    }
    out.Put(difat);
    out.Flush();

    // Written after the final Flush, so every other byte has already reached the sink.
    sink.WriteAt(0, header.data(), header.size());
}

}   // namespace orvo
