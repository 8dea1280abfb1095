// XLSB workbooks: binary records in a zip package. Each record is a type
// (one or two bytes of 7 bits, low first, the high bit saying that another
// byte follows), a size (one to four such bytes) and that many bytes of data.
// Only the records that carry sheet names, strings, number formats and cells
// are read; all others are skipped by their size.
#include "workbook/packageworkbook.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace orvo::workbook {

namespace {

// Record types.
enum : uint32_t {
    RowHdr = 0,
    CellBlank = 1,
    CellRk = 2,
    CellError = 3,
    CellBool = 4,
    CellReal = 5,
    CellSt = 6,
    CellIsst = 7,
    FmlaString = 8,
    FmlaNum = 9,
    FmlaBool = 10,
    FmlaError = 11,
    // Short forms of CellBlank .. CellIsst: no column, the cell follows the
    // row's previous one.
    ShortBlank = 12,
    ShortIsst = 18,
    SstItem = 19,
    Fmt = 44,
    Xf = 47,
    CellRString = 62,
    BeginSheetData = 145,
    EndSheetData = 146,
    WbProp = 153,
    BundleSh = 156,
    BeginCellXfs = 617,
    EndCellXfs = 618,
};

// Reads the fields of one record's data; running past its end is damage.
class Fields {
public:
    explicit Fields(std::string_view data) : mData(data) {}
    uint32_t U8() { return uint8_t(take(1)[0]); }
    uint32_t U16() { return le(take(2)); }
    uint32_t U32() { return le(take(4)); }
    double F64()
    {
        const std::string_view b = take(8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | uint8_t(b[size_t(i)]);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // A count of UTF-16 code units and the units; as UTF-8.
    std::string WideString()
    {
        const uint32_t n = U32();
        if (n > mData.size() / 2)
            throw Damaged("a text runs past the end of its record");
        const std::string_view units = take(size_t(n) * 2);
        std::string out;
        out.reserve(n);
        for (size_t i = 0; i < units.size(); i += 2) {
            uint32_t cp = uint8_t(units[i]) | uint32_t(uint8_t(units[i + 1])) << 8;
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < units.size()) {
                const uint32_t lo = uint8_t(units[i + 2]) | uint32_t(uint8_t(units[i + 3])) << 8;
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            AppendCodePoint(out, cp);
        }
        return out;
    }
    // A wide string that may be null (count 0xFFFFFFFF): empty then.
    std::string NullableWideString()
    {
        if (mData.size() >= 4 && le(mData.substr(0, 4)) == 0xFFFFFFFFu) {
            mData.remove_prefix(4);
            return {};
        }
        return WideString();
    }

private:
    static uint32_t le(std::string_view b)
    {
        uint32_t v = 0;
        for (size_t i = b.size(); i-- > 0;)
            v = v << 8 | uint8_t(b[i]);
        return v;
    }
    std::string_view take(size_t n)
    {
        if (n > mData.size())
            throw Damaged("a record is shorter than its fields");
        const std::string_view out = mData.substr(0, n);
        mData.remove_prefix(n);
        return out;
    }
    std::string_view mData;
};

// Splits a part's bytes, handed over in pieces as they inflate, into
// records. The records of the wanted types go to `take` whole; the bodies of
// the others are passed over unkept, so memory stays that of one piece and
// one record however large the part.
class RecordSplitter {
public:
    using Wanted = bool (*)(uint32_t type);
    using Take = std::function<void(uint32_t type, std::string_view body)>;

    RecordSplitter(std::string part, Wanted wanted, const Take &take)
        : mPart(std::move(part)), mWanted(wanted), mTake(take)
    {
    }

    void Feed(std::string_view in)
    {
        while (!in.empty()) {
            if (mInBody) {
                const size_t n = size_t(std::min<uint64_t>(mLeft, in.size()));
                if (mKeep)
                    mBody.append(in.substr(0, n));
                in.remove_prefix(n);
                mLeft -= n;
                if (mLeft == 0)
                    endBody();
                continue;
            }
            if (mHeaderBytes == 0)
                in = wholeRecords(in);
            // A header split between pieces: gather it byte by byte.
            while (!in.empty() && !mInBody) {
                mHeader[mHeaderBytes++] = in[0];
                in.remove_prefix(1);
                uint32_t type = 0, size = 0;
                if (header(std::string_view(mHeader, mHeaderBytes), type, size) > 0)
                    beginBody(type, size);
            }
        }
    }

    // Throws Damaged when the part ended inside a record.
    void Finish() const
    {
        if (mHeaderBytes > 0)
            throw Damaged("the part " + mPart + " ends inside a record header");
        if (mInBody)
            throw Damaged("the part " + mPart + " ends inside a record");
    }

private:
    // The records that lie whole in `in`; the rest of it, from the first
    // record that does not.
    std::string_view wholeRecords(std::string_view in)
    {
        for (;;) {
            uint32_t type = 0, size = 0;
            const size_t used = header(in, type, size);
            if (used == 0 || size > in.size() - used)
                return in;
            if (mWanted(type))
                mTake(type, in.substr(used, size));
            in.remove_prefix(used + size);
        }
    }

    // Reads a record header: the bytes it took, 0 when `in` ends inside it.
    size_t header(std::string_view in, uint32_t &type, uint32_t &size) const
    {
        size_t at = 0;
        const auto varint = [&](int maxBytes, uint32_t &v) {
            v = 0;
            for (int i = 0; i < maxBytes; ++i) {
                if (at >= in.size())
                    return false;
                const uint8_t b = uint8_t(in[at++]);
                v |= uint32_t(b & 0x7F) << (7 * i);
                if (!(b & 0x80))
                    return true;
            }
            throw Damaged("the part " + mPart + " holds an invalid record header");
        };
        return varint(2, type) && varint(4, size) ? at : 0;
    }

    void beginBody(uint32_t type, uint32_t size)
    {
        mHeaderBytes = 0;
        mType = type;
        mLeft = size;
        mKeep = mWanted(type);
        mInBody = true;
        if (size == 0)
            endBody();
    }

    void endBody()
    {
        mInBody = false;
        if (mKeep)
            mTake(mType, mBody);
        mBody.clear();
    }

    std::string mPart;
    Wanted mWanted;
    const Take &mTake;
    char mHeader[6] = {};
    size_t mHeaderBytes = 0;
    bool mInBody = false;
    bool mKeep = false;
    uint32_t mType = 0;
    uint64_t mLeft = 0;
    std::string mBody;   // a kept record that spans pieces
};

// Hands the records of `part` of the wanted types to `take`, in order.
void ReadRecords(const Package &pkg, const std::string &part, RecordSplitter::Wanted wanted,
                 const RecordSplitter::Take &take)
{
    RecordSplitter records(part, wanted, take);
    pkg.Stream(part, [&](std::string_view piece) { records.Feed(piece); });
    records.Finish();
}

// An RK number: 30 bits of an integer or of the top of a double, maybe
// times 100.
double rkValue(uint32_t rk)
{
    double d;
    if (rk & 2) {
        d = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return rk & 1 ? d / 100 : d;
}

class XlsbWorkbook final : public PackageWorkbook {
public:
    XlsbWorkbook(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart)
        : PackageWorkbook(file, std::move(pkg))
    {
        ReadRelationships(mainPart);
        const auto wanted = [](uint32_t type) { return type == WbProp || type == BundleSh; };
        ReadRecords(*mPkg, mainPart, wanted, [&](uint32_t type, std::string_view body) {
            Fields f(body);
            if (type == WbProp) {
                mDate1904 = f.U32() & 1;
            } else {
                f.U32();   // visibility
                f.U32();   // tab id
                const std::string relId = f.NullableWideString();
                AddSheet(f.WideString(), relId);
            }
        });
    }

protected:
    Sheet ReadCells(size_t index) override
    {
        const std::string &part = SheetPart(index);
        SheetBuilder cells(SharedStrings());
        uint32_t row = 0, nextColumn = 0;
        bool inData = false;
        const auto wanted = [](uint32_t type) {
            return type <= ShortIsst || type == CellRString || type == BeginSheetData || type == EndSheetData;
        };
        ReadRecords(*mPkg, part, wanted, [&](uint32_t type, std::string_view body) {
            if (type == BeginSheetData || type == EndSheetData) {
                inData = type == BeginSheetData;
                return;
            }
            if (!inData)
                return;
            Fields f(body);
            if (type == RowHdr) {
                row = f.U32();
                nextColumn = 0;
                if (row >= kMaxRows)
                    throw Damaged("the row number " + std::to_string(row + 1) + " is invalid");
                return;
            }
            const bool isShort = type >= ShortBlank && type <= ShortIsst;
            const uint32_t column = isShort ? nextColumn : f.U32();
            if (isShort)
                type -= ShortBlank - CellBlank;
            if (column >= kMaxColumns)
                throw Damaged("the column number " + std::to_string(column + 1) + " is invalid");
            nextColumn = column + 1;
            const uint32_t style = f.U16() | f.U8() << 16;
            f.U8();   // flags
            if (type == CellIsst)
                AddShared(cells, row, column, f.U32());
            else if (type != CellBlank)
                cells.Add(row, column, valueText(type, f, style));
        });
        return cells.Finish();
    }

private:
    std::string valueText(uint32_t type, Fields &f, uint32_t style) const
    {
        switch (type) {
        case CellRk: return SerialText(rkValue(f.U32()), KindOf(style), mDate1904);
        case CellReal:
        case FmlaNum: return SerialText(f.F64(), KindOf(style), mDate1904);
        case CellError:
        case FmlaError: return ErrorText(uint8_t(f.U8()));
        case CellBool:
        case FmlaBool: return f.U8() ? "TRUE" : "FALSE";
        case CellRString:
            f.U8();   // flags of the rich text; its runs follow the text
            return f.WideString();
        default:   // CellSt, FmlaString; CellIsst is a shared cell
            return f.WideString();
        }
    }

    void LoadSharedStrings(const std::string &part, StringTable &out) override
    {
        const auto wanted = [](uint32_t type) { return type == SstItem; };
        ReadRecords(*mPkg, part, wanted, [&](uint32_t, std::string_view body) {
            Fields f(body);
            f.U8();   // flags: rich runs and phonetic text follow the text
            out.Append(f.WideString());
        });
    }

    void LoadStyles(const std::string &part) override
    {
        std::unordered_map<uint32_t, NumberKind> custom;
        std::vector<uint32_t> xfFormats;
        bool inCellXfs = false;
        const auto wanted = [](uint32_t type) {
            return type == Fmt || type == Xf || type == BeginCellXfs || type == EndCellXfs;
        };
        ReadRecords(*mPkg, part, wanted, [&](uint32_t type, std::string_view body) {
            Fields f(body);
            if (type == Fmt) {
                const uint32_t id = f.U16();
                custom[id] = KindOfFormatCode(f.WideString());
            } else if (type == BeginCellXfs || type == EndCellXfs) {
                inCellXfs = type == BeginCellXfs;
            } else if (type == Xf && inCellXfs) {
                f.U16();   // parent
                xfFormats.push_back(f.U16());
            }
        });
        SetCellFormats(custom, xfFormats);
    }
};

}   // namespace

std::unique_ptr<Workbook> OpenXlsb(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart)
{
    return std::make_unique<XlsbWorkbook>(file, std::move(pkg), mainPart);
}

}   // namespace orvo::workbook
