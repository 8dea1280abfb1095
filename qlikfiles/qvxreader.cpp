// QVXFile: reading records and decoding each value as its bytes arrive.
#include "qlikfiles/qvxfile.h"
#include "qlikfiles/qvxtext.h"

#include "toolkit/zulfilereader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace orvo {

namespace {

[[noreturn]] void readError()
{
    throw std::runtime_error("Read error");
}

[[noreturn]] void layoutError(const QwField &f, const std::string &what)
{
    throw std::runtime_error("QVX field \"" + f.FieldName + "\": " + what);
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

bool isDateFormat(QvFieldAttrType t)
{
    return t == QvFieldAttrType::qvFAT_DATE || t == QvFieldAttrType::qvFAT_TIME ||
           t == QvFieldAttrType::qvFAT_TIMESTAMP;
}

bool isUtf16(const QwField &f)
{
    return f.CodePage == 1200 || f.CodePage == 1201;
}

} // namespace

void QVXFile::PrepareRecord(TrValues &rec) const
{
    rec.resize(Fields.size());
    for (size_t i = 0; i < Fields.size(); ++i) {
        rec[i].FieldID = int32_t(i);
        rec[i].FieldName = Fields[i].FieldName;
    }
}

int32_t QVXFile::SourceFilePosition() const
{
    if (!mReader || mFileSize <= 0)
        return 0;
    return int32_t(std::llround(double(mReader->Position()) * 10000.0 / double(mFileSize)));
}

bool QVXFile::ReadRecord(TrValues &rec)
{
    ++mCurrentRecordNo;
    if (!mReader)
        return false;
    ZulFileReader &r = *mReader;
    if (r.Eof())
        return false;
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
    if (rec.size() < Fields.size())
        PrepareRecord(rec);
    const int64_t start = r.Position();
    for (size_t i = 0; i < Fields.size(); ++i)
        readFieldValue(i, rec[i]);
    // Without separators a record that takes no bytes would be read forever.
    return UsesSeparatorByte || r.Position() != start;
}

namespace {

// Reads up to the next zero byte (consumed) into dst. The end of the file
// before the zero is a value cut short.
void readZeroTerminated(ZulFileReader &r, std::string &dst)
{
    const int64_t n = r.LocateL(uint8_t(0), -1);
    if (n < 0)
        readError();
    dst.resize(size_t(n));
    if (n > 0)
        r.ReadBuffer(dst.data(), size_t(n));
    r.Skip(1);
}

// UTF-16 up to a 16-bit zero (consumed); the end of the file before it is
// a value cut short.
void readZeroTerminated16(ZulFileReader &r, std::string &dst)
{
    dst.clear();
    uint8_t u[2];
    for (;;) {
        r.ReadBuffer(u, 2);
        if (u[0] == 0 && u[1] == 0)
            return;
        dst.append(reinterpret_cast<const char *>(u), 2);
    }
}

// Makes dst valid UTF-8, repairing through scratch only when needed.
void ensureUtf8(std::string &dst, std::string &scratch)
{
    if (qvxtext::IsValidUtf8(dst))
        return;
    scratch.clear();
    qvxtext::AppendUtf8(scratch, dst);
    dst.swap(scratch);
}

} // namespace

void QVXFile::readFieldValue(size_t i, TrValue &v)
{
    QwField &f = Fields[i];
    ZulFileReader &r = *mReader;
    std::string &out = v.StrValue;
    out.clear();
    v.ValueIsNull = false;
    f.Number = 0;

    if (f.FieldType == QvFieldType::qvQVX_QV_DUAL) {
        // A dual starts with its marker whatever null representation the header names.
        uint8_t b[8];
        const uint8_t marker = r.ReadByte();
        switch (marker) {
        case QvxDualMarker::Null:
            v.ValueIsNull = true;
            f.ValueKind = QvxValueKind::Null;
            return;
        case QvxDualMarker::Int:
        case QvxDualMarker::IntAndText:
            r.ReadBuffer(b, 4);
            f.Number = double(signedOf(b, 4, false));
            if (marker == QvxDualMarker::Int) {
                qvxtext::AppendInt(out, signedOf(b, 4, false));
                f.ValueKind = QvxValueKind::Number;
                return;
            }
            break;
        case QvxDualMarker::Double:
        case QvxDualMarker::DoubleAndText:
            r.ReadBuffer(b, 8);
            f.Number = doubleOf(b, false);
            if (marker == QvxDualMarker::Double) {
                if (isDateFormat(f.FType))
                    qvxtext::AppendDateTime(out, f.Number, true);
                else
                    qvxtext::AppendNumber(out, f.Number);
                f.ValueKind = QvxValueKind::Number;
                return;
            }
            break;
        default:   // 4, and unknown markers: a text alone
            break;
        }
        readZeroTerminated(r, out);
        ensureUtf8(out, mScratch);
        f.ValueKind = (marker == QvxDualMarker::IntAndText || marker == QvxDualMarker::DoubleAndText)
                          ? QvxValueKind::Dual
                          : QvxValueKind::Text;
        return;
    }

    using NR = QvFieldNullRepresentation;
    const bool flagged = f.NullRepresentation == NR::qvQVX_NULL_FLAG_WITH_UNDEFINED_DATA ||
                         f.NullRepresentation == NR::qvQVX_NULL_FLAG_SUPPRESS_DATA;
    bool isNull = flagged && r.ReadByte() == 1;
    if (isNull && f.NullRepresentation == NR::qvQVX_NULL_FLAG_SUPPRESS_DATA) {
        v.ValueIsNull = true;
        f.ValueKind = QvxValueKind::Null;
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
            layoutError(f, "negative ByteWidth");
        if (f.Extent == QvFieldExtent::qvQVX_COUNTED) {
            if (n < 1 || n > 8)
                layoutError(f, "a counted value needs a length of 1 to 8 bytes");
            uint8_t b[8];
            r.ReadBuffer(b, size_t(n));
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
            r.ReadBuffer(raw.data(), size_t(n));
        break;
    }
    case QvFieldExtent::qvQVX_ZERO_TERMINATED:
        if (text16)
            readZeroTerminated16(r, raw);
        else
            readZeroTerminated(r, raw);
        break;
    default:
        layoutError(f, "QVX_QV_SPECIAL is for QVX_QV_DUAL fields only");
    }
    if (isNull) {
        v.ValueIsNull = true;
        f.ValueKind = QvxValueKind::Null;
        return;
    }

    const auto *b = reinterpret_cast<const uint8_t *>(raw.data());
    const size_t n = raw.size();
    f.ValueKind = QvxValueKind::Number;
    switch (f.FieldType) {
    case QvFieldType::qvQVX_SIGNED_INTEGER:
    case QvFieldType::qvQVX_UNSIGNED_INTEGER: {
        if (n < 1 || n > 8)
            layoutError(f, "an integer needs 1 to 8 bytes");
        const bool isSigned = f.FieldType == QvFieldType::qvQVX_SIGNED_INTEGER;
        const int64_t s = signedOf(b, n, f.BigEndian);
        const uint64_t u = unsignedOf(b, n, f.BigEndian);
        if (f.FixPointDecimals == 0) {
            if (isSigned)
                qvxtext::AppendInt(out, s);
            else
                qvxtext::AppendUInt(out, u);
            f.Number = isSigned ? double(s) : double(u);
        } else {
            char digits[24];
            const auto end = isSigned ? std::to_chars(digits, digits + sizeof digits, s).ptr
                                      : std::to_chars(digits, digits + sizeof digits, u).ptr;
            const size_t len = size_t(end - digits);
            f.Number = qvxtext::AppendScaledDecimal(out, std::string_view(digits, len),
                                                    f.FixPointDecimals);
        }
        return;
    }
    case QvFieldType::qvQVX_IEEE_REAL:
        if (n == 8) {
            f.Number = doubleOf(b, f.BigEndian);
        } else if (n == 4) {
            const uint32_t u = uint32_t(unsignedOf(b, 4, f.BigEndian));
            float fl;
            std::memcpy(&fl, &u, 4);
            f.Number = double(fl);
        } else {
            layoutError(f, "a real needs 4 or 8 bytes");
        }
        qvxtext::AppendNumber(out, f.Number);
        return;
    case QvFieldType::qvQVX_PACKED_BCD: {
        // Two digits a byte, high nibble first; the last nibble may be the sign.
        std::string &digits = mBcdDigits;
        digits.clear();
        bool negative = false;
        for (size_t k = 0; k < n; ++k) {
            const uint8_t hi = b[k] >> 4, lo = b[k] & 15;
            if (hi > 9)
                layoutError(f, "not a packed decimal");
            digits += char('0' + hi);
            if (lo <= 9)
                digits += char('0' + lo);
            else if (k + 1 < n)
                layoutError(f, "not a packed decimal");
            else
                negative = lo == 0xB || lo == 0xD;
        }
        if (digits.empty())
            digits.push_back('0');
        if (negative)
            digits.insert(digits.begin(), '-');
        f.Number = qvxtext::AppendScaledDecimal(out, digits, f.FixPointDecimals);
        return;
    }
    case QvFieldType::qvQVX_BLOB:
        qvxtext::AppendHex(out, raw);
        f.ValueKind = QvxValueKind::Blob;
        return;
    default: {   // QVX_TEXT
        f.ValueKind = QvxValueKind::Text;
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
        if (text16)
            qvxtext::AppendUtf16(out, bytes, f.CodePage == 1201);
        else
            qvxtext::AppendUtf8(out, bytes);
        return;
    }
    }
}

} // namespace orvo
