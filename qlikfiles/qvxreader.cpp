// QvxFile: reading records and decoding each value as its bytes arrive.
#include "qlikfiles/qvxfile.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvdtext.h"
#include "qlikfiles/qvxcodepage.h"
#include "qlikfiles/qvxtext.h"

#include "toolkit/bigblocks.h"
#include "toolkit/filereader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace orvo {

namespace {

// The end of the file inside a value.
struct CutShort {};

[[noreturn]] void readError()
{
    throw CutShort{};
}

[[noreturn]] void layoutError(const std::string &what)
{
    throw std::runtime_error(what);
}

// Bytes b[0..n) as an unsigned number, little-endian unless bigEndian.
uint64_t unsignedOf(const uint8_t *b, size_t n, bool bigEndian)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(b[bigEndian ? n - 1 - i : i]) << (8 * i);
    return v;
}

int64_t signedOf(const uint8_t *b, size_t n, bool bigEndian)
{
    const uint64_t u = unsignedOf(b, n, bigEndian);
    if (n < 8 && (u >> (8 * n - 1)) & 1)
        return int64_t(u | (~uint64_t(0) << (8 * n)));
    return int64_t(u);
}

double doubleOf(const uint8_t *b, bool bigEndian)
{
    const uint64_t u = unsignedOf(b, 8, bigEndian);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

bool isUtf16(const QvxField &f)
{
    return f.CodePage == 1200 || f.CodePage == 1201;
}

}   // namespace

void QvxFile::PrepareRecord(RecordValues &rec) const
{
    rec.resize(Fields.size());
    for (size_t i = 0; i < Fields.size(); ++i) {
        rec[i].FieldID = int32_t(i);
        rec[i].FieldName = Fields[i].FieldName;
    }
}

int32_t QvxFile::SourceFilePosition() const
{
    if (!mReader || mFileSize <= 0)
        return 0;
    return int32_t(std::llround(double(mReader->Position()) * 10000.0 / double(mFileSize)));
}

bool QvxFile::ReadRecord(RecordValues &rec)
{
    if (!ReadRecord())
        return false;
    if (rec.size() < Fields.size())
        PrepareRecord(rec);
    for (size_t i = 0; i < Fields.size(); ++i) {
        const QvxField &f = Fields[i];
        RecordValue &v = rec[i];
        v.StrValue.clear();
        v.ValueIsNull = f.Symbol.empty();
        if (!v.ValueIsNull)
            QvdAppendSymbolText(v.StrValue, reinterpret_cast<const uint8_t *>(f.Symbol.data()), IsDateFormat(f.FType));
    }
    return true;
}

bool QvxFile::ReadRecord()
{
    return readRecord([this](size_t i) { readFieldValue(i); });
}

bool QvxFile::ReadRecord(QvxSymbolBuffer *const *buffers)
{
    return readRecord([this, buffers](size_t i) {
        if (buffers[i])
            readFieldValue(i, *buffers[i]);
        else
            readFieldValue(i);
    });
}

void QvxSymbolBuffer::Grow(size_t n)
{
    const size_t grown = std::max(size + n, 2 * cap + 4096);
    BigBlockPtr<char> more = MakeBigBlock<char>(grown);
    if (size > 0)
        std::memcpy(more.get(), bytes.get(), size);
    bytes = std::move(more);
    cap = grown;
}

template <class ReadValue>
bool QvxFile::readRecord(ReadValue &&readValue)
{
    ++mCurrentRecordNo;
    if (!mReader)
        return false;
    BufferedFileReader &r = *mReader;
    if (r.Eof())
        return false;
    size_t i = 0;
    try {
        if (UsesSeparatorByte) {
            // Zero bytes pad records to block boundaries.
            while (r.PeekByte() == 0) {
                r.ReadByte();
                if (r.Eof())
                    return false;
            }
            if (r.PeekByte() == EndOfFile)
                return false;
            r.ReadByte();   // the record start, 0x1E
        }
        const int64_t start = r.Position();
        if (!mSameValuesRead) {
            for (; i < Fields.size(); ++i)
                readValue(i);
            mSameValuesRead = true;
        } else {
            for (const uint32_t k : mFieldsWithBytes) {
                i = k;
                readValue(i);
            }
        }
        // Without separators a record that takes no bytes would be read forever.
        return UsesSeparatorByte || r.Position() != start;
    } catch (const CutShort &) {
        throw std::runtime_error(recordError(i, "the file ends inside this value"));
    } catch (const std::exception &e) {
        // the reader's own "Read error" is the end of the file as well
        throw std::runtime_error(
            recordError(i, std::string(e.what()) == "Read error" ? "the file ends inside this value" : e.what()));
    }
}

// `text`, or its mended copy in `spare` when it holds malformed UTF-8 (counted).
std::string_view QvxFile::mendedUtf8(size_t field, std::string_view text, std::string &spare)
{
    if (qvxtext::FirstMalformedUtf8(text) == std::string_view::npos)
        return text;
    if (mMended.Count++ == 0) {
        mMended.Record = mCurrentRecordNo;
        mMended.Field = int32_t(field);
    }
    spare.clear();
    qvxtext::AppendMendedUtf8(spare, text);
    return spare;
}

std::string QvxFile::recordError(size_t field, const std::string &what) const
{
    std::string m = "Cannot read \"" + FileName + "\": record " + std::to_string(mCurrentRecordNo);
    if (field < Fields.size())
        m += ", field " + std::to_string(field + 1) + " \"" + Fields[field].FieldName + "\"";
    return m + ": " + what;
}

namespace {

// Appends the bytes up to the next zero byte (consumed) to dst. The end of
// the file before the zero is a value cut short.
void readZeroTerminated(BufferedFileReader &r, std::string &dst)
{
    const int64_t n = r.LocateL(uint8_t(0), -1);
    if (n < 0)
        readError();
    const size_t at = dst.size();
    dst.resize(at + size_t(n));
    if (n > 0)
        r.ReadBuffer(dst.data() + at, size_t(n));
    r.Skip(1);
}

// UTF-16 up to a 16-bit zero (consumed); the end of the file before it is
// a value cut short.
void readZeroTerminated16(BufferedFileReader &r, std::string &dst)
{
    dst.clear();
    uint8_t u[2];
    for (;;) {
        if (r.Read(u, 2) != 2)
            readError();
        if (u[0] == 0 && u[1] == 0)
            return;
        dst.append(reinterpret_cast<const char *>(u), 2);
    }
}

void readExactly(BufferedFileReader &r, void *dst, size_t n)
{
    if (r.Read(dst, n) != n)
        readError();
}

// Symbols in the dual layout, which is also a QVD symbol's.
template <class T>
void setNumber(QvxField &f, uint8_t marker, T v)
{
    f.Symbol.clear();
    f.Symbol += char(marker);
    f.Symbol.append(reinterpret_cast<const char *>(&v), sizeof v);
    f.ValueKind = QvxValueKind::Number;
    f.Number = double(v);
}

void setInt(QvxField &f, int32_t v)
{
    setNumber(f, QvxDualMarker::Int, v);
}
void setDouble(QvxField &f, double v)
{
    setNumber(f, QvxDualMarker::Double, v);
}

void setText(QvxField &f, std::string_view text)
{
    // a counted or fixed text keeps its zero bytes: the symbol's size, not
    // its first zero, tells where such a text ends
    if (text.find('\0') != std::string_view::npos)
        f.TextHeldZeroByte = true;
    f.Symbol.clear();
    f.Symbol += char(QvxDualMarker::Text);
    f.Symbol.append(text);
    f.Symbol += '\0';
}

// A number with its exact decimal text: an integer when it is one of 32
// bits, a double when the double prints back as that text, else a double
// with the text beside it, so that no digit is lost.
void setExactNumber(QvxField &f, double v, std::string_view exact)
{
    if (exact.empty()) {
        setDouble(f, v);
        return;
    }
    if (v >= INT32_MIN && v <= INT32_MAX && v == double(int32_t(v))) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, int32_t(v));
        if (exact == std::string_view(buf, size_t(r.ptr - buf))) {
            setInt(f, int32_t(v));
            return;
        }
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec == std::errc() && exact == std::string_view(buf, size_t(r.ptr - buf))) {
        setDouble(f, v);
        return;
    }
    f.Symbol.clear();
    f.Symbol += char(QvxDualMarker::DoubleAndText);
    f.Symbol.append(reinterpret_cast<const char *>(&v), 8);
    f.Symbol.append(exact);
    f.Symbol += '\0';
    f.ValueKind = QvxValueKind::Dual;
    f.Number = v;
}

}   // namespace

void QvxFile::readFieldValue(size_t i, QvxSymbolBuffer &out)
{
    if (Fields[i].FieldType == QvFieldType::qvQVX_QV_DUAL && takeBufferedDual(out))
        return;
    readFieldValue(i);
    const std::string &sym = Fields[i].Symbol;
    if (!sym.empty())
        std::memcpy(out.Reserve(sym.size()), sym.data(), sym.size());
    out.size += sym.size();
}

// A dual whose bytes are all in the reader's buffer, straight from there to
// out, as readFieldValue keeps it; false (nothing read) for any other, which
// readFieldValue then reads, with its errors.
bool QvxFile::takeBufferedDual(QvxSymbolBuffer &out)
{
    size_t n;
    const uint8_t *p = mReader->Buffered(n);
    if (n == 0)
        return false;
    size_t head;   // the marker and the number
    switch (p[0]) {
    case QvxDualMarker::Null: mReader->Skip(1); return true;
    case QvxDualMarker::Int:
    case QvxDualMarker::Double: {
        const size_t len = p[0] == QvxDualMarker::Int ? 5 : 9;
        if (n < len)
            return false;
        std::memcpy(out.Reserve(len), p, len);
        out.size += len;
        mReader->Skip(int64_t(len));
        return true;
    }
    case QvxDualMarker::IntAndText: head = 5; break;
    case QvxDualMarker::DoubleAndText: head = 9; break;
    case QvxDualMarker::Text: head = 1; break;
    default:   // damage, which readFieldValue reports
        return false;
    }
    if (n <= head)
        return false;
    const void *zero = std::memchr(p + head, 0, n - head);
    if (!zero)
        return false;
    const size_t len = size_t(static_cast<const uint8_t *>(zero) - p) + 1;   // with the zero
    const std::string_view text(reinterpret_cast<const char *>(p) + head, len - 1 - head);
    if (qvxtext::FirstMalformedUtf8(text) != std::string_view::npos)
        return false;   // readFieldValue mends it
    std::memcpy(out.Reserve(len), p, len);
    out.size += len;
    mReader->Skip(int64_t(len));
    return true;
}

void QvxFile::readFieldValue(size_t i)
{
    QvxField &f = Fields[i];
    BufferedFileReader &r = *mReader;
    f.Number = 0;

    if (f.FieldType == QvFieldType::qvQVX_QV_DUAL) {
        // A dual starts with its marker whatever null representation the header
        // names, and is kept exactly as stored.
        std::string &sym = f.Symbol;
        sym.clear();
        uint8_t marker;
        readExactly(r, &marker, 1);
        double d = 0;
        int32_t n = 0;
        switch (marker) {
        case QvxDualMarker::Null: f.ValueKind = QvxValueKind::Null; return;
        case QvxDualMarker::Int:
        case QvxDualMarker::IntAndText:
            sym.resize(5);
            readExactly(r, sym.data() + 1, 4);
            std::memcpy(&n, sym.data() + 1, 4);
            f.Number = n;
            break;
        case QvxDualMarker::Double:
        case QvxDualMarker::DoubleAndText:
            sym.resize(9);
            readExactly(r, sym.data() + 1, 8);
            std::memcpy(&d, sym.data() + 1, 8);
            f.Number = d;
            break;
        case QvxDualMarker::Text: sym.resize(1); break;
        default:
            // a byte of some other value: the file is damaged from here on
            layoutError("the value's type byte is " + std::to_string(marker) +
                        ", which no value has: the file is damaged");
        }
        sym[0] = char(marker);
        if (marker == QvxDualMarker::Int || marker == QvxDualMarker::Double) {
            f.ValueKind = QvxValueKind::Number;
            return;
        }
        const size_t head = sym.size();
        readZeroTerminated(r, sym);
        const std::string_view text(sym.data() + head, sym.size() - head);
        if (mendedUtf8(i, text, mText).data() == mText.data())
            sym.replace(head, std::string::npos, mText);
        sym += '\0';
        f.ValueKind = marker == QvxDualMarker::Text ? QvxValueKind::Text : QvxValueKind::Dual;
        return;
    }

    using NR = QvFieldNullRepresentation;
    const bool flagged = f.NullRepresentation == NR::qvQVX_NULL_FLAG_WITH_UNDEFINED_DATA ||
                         f.NullRepresentation == NR::qvQVX_NULL_FLAG_SUPPRESS_DATA;
    uint8_t flag = 0;
    if (flagged)
        readExactly(r, &flag, 1);
    bool isNull = flag == 1;
    auto setNull = [&f] {
        f.Symbol.clear();
        f.ValueKind = QvxValueKind::Null;
    };
    if (isNull && f.NullRepresentation == NR::qvQVX_NULL_FLAG_SUPPRESS_DATA) {
        setNull();
        return;
    }

    // The value's bytes, by extent.
    const bool text16 = f.FieldType == QvFieldType::qvQVX_TEXT && isUtf16(f);
    std::string &raw = mScratch;
    switch (f.Extent) {
    case QvFieldExtent::qvQVX_FIX:
    case QvFieldExtent::qvQVX_COUNTED: {
        int64_t n = f.ByteWidth;
        if (n < 0)
            layoutError("negative ByteWidth");
        if (f.Extent == QvFieldExtent::qvQVX_COUNTED) {
            if (n < 1 || n > 8)
                layoutError("a counted value needs a length of 1 to 8 bytes");
            uint8_t b[8];
            readExactly(r, b, size_t(n));
            const uint64_t len = unsignedOf(b, size_t(n), f.BigEndian);
            if (len > uint64_t(mFileSize - r.Position()))
                readError();
            n = int64_t(len);
            if (n == 0 && f.NullRepresentation == NR::qvQVX_NULL_ZERO_LENGTH)
                isNull = true;
        } else if (n > mFileSize - r.Position()) {
            readError();
        }
        raw.resize(size_t(n));
        if (n > 0)
            readExactly(r, raw.data(), size_t(n));
        break;
    }
    case QvFieldExtent::qvQVX_ZERO_TERMINATED:
        raw.clear();
        if (text16)
            readZeroTerminated16(r, raw);
        else
            readZeroTerminated(r, raw);
        break;
    default: layoutError("QVX_QV_SPECIAL is for QVX_QV_DUAL fields only");
    }
    if (isNull) {
        setNull();
        return;
    }

    const auto *b = reinterpret_cast<const uint8_t *>(raw.data());
    const size_t n = raw.size();
    std::string &text = mText;
    text.clear();
    switch (f.FieldType) {
    case QvFieldType::qvQVX_SIGNED_INTEGER:
    case QvFieldType::qvQVX_UNSIGNED_INTEGER: {
        if (n < 1 || n > 8)
            layoutError("an integer needs 1 to 8 bytes");
        const bool isSigned = f.FieldType == QvFieldType::qvQVX_SIGNED_INTEGER;
        const int64_t sv = signedOf(b, n, f.BigEndian);
        const uint64_t uv = unsignedOf(b, n, f.BigEndian);
        if (f.FixPointDecimals == 0 && (isSigned ? sv >= INT32_MIN && sv <= INT32_MAX : uv <= INT32_MAX)) {
            setInt(f, int32_t(isSigned ? sv : int64_t(uv)));
            return;
        }
        char digits[24];
        const auto end = isSigned ? std::to_chars(digits, digits + sizeof digits, sv).ptr
                                  : std::to_chars(digits, digits + sizeof digits, uv).ptr;
        const double v =
            qvxtext::ScaledDecimal(std::string_view(digits, size_t(end - digits)), f.FixPointDecimals, &text);
        setExactNumber(f, v, text);
        return;
    }
    case QvFieldType::qvQVX_IEEE_REAL:
        if (n == 8) {
            setDouble(f, doubleOf(b, f.BigEndian));
        } else if (n == 4) {
            const uint32_t u = uint32_t(unsignedOf(b, 4, f.BigEndian));
            float fl;
            std::memcpy(&fl, &u, 4);
            setDouble(f, double(fl));
        } else {
            layoutError("a real needs 4 or 8 bytes");
        }
        return;
    case QvFieldType::qvQVX_PACKED_BCD: {
        // Two digits a byte, high nibble first; the last nibble may be the sign.
        std::string &digits = mBcdDigits;
        digits.clear();
        bool negative = false;
        for (size_t k = 0; k < n; ++k) {
            const uint8_t hi = b[k] >> 4, lo = b[k] & 15;
            if (hi > 9)
                layoutError("not a packed decimal");
            digits += char('0' + hi);
            if (lo <= 9)
                digits += char('0' + lo);
            else if (k + 1 < n)
                layoutError("not a packed decimal");
            else
                negative = lo == 0xB || lo == 0xD;
        }
        if (digits.empty())
            digits.push_back('0');
        if (negative)
            digits.insert(digits.begin(), '-');
        const double v = qvxtext::ScaledDecimal(digits, f.FixPointDecimals, &text);
        setExactNumber(f, v, text);
        return;
    }
    case QvFieldType::qvQVX_BLOB:
        qvxtext::AppendHex(text, raw);
        setText(f, text);
        f.ValueKind = QvxValueKind::Blob;
        return;
    default: {   // QVX_TEXT
        size_t len = n;
        if (f.Extent == QvFieldExtent::qvQVX_FIX) {
            // Fixed texts are padded with zero bytes (16-bit zeros in UTF-16).
            if (text16) {
                len &= ~size_t(1);
                while (len >= 2 && b[len - 1] == 0 && b[len - 2] == 0)
                    len -= 2;
            } else {
                while (len > 0 && b[len - 1] == 0)
                    --len;
            }
        }
        const std::string_view bytes(raw.data(), len);
        if (text16) {
            qvxtext::AppendUtf16(text, bytes, f.CodePage == 1201);
            setText(f, text);
        } else if (i < mDecoders.size() && mDecoders[i]) {
            // the decoder keeps the bytes its code page does not map; they
            // become U+FFFD here, as malformed UTF-8 does
            mDecoders[i]->Append(text, bytes);
            setText(f, mendedUtf8(i, text, mMendScratch));
        } else {
            setText(f, mendedUtf8(i, bytes, text));
        }
        f.ValueKind = QvxValueKind::Text;
        return;
    }
    }
}

}   // namespace orvo
