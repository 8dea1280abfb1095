#pragma once
// One QVX field: how its values are stored (type, extent, null marking,
// widths), its number format, and what the last read or assigned value was.

#include "toolkit/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// How a value is stored. Header text forms: "QVX_SIGNED_INTEGER" ... "QVX_QV_DUAL".
enum class QvFieldType : uint8_t {
    qvQVX_SIGNED_INTEGER,
    qvQVX_UNSIGNED_INTEGER,
    qvQVX_IEEE_REAL,
    qvQVX_PACKED_BCD,
    qvQVX_BLOB,
    qvQVX_TEXT,
    qvQVX_QV_DUAL
};
// How a value's length is known. "QVX_FIX" ... "QVX_QV_SPECIAL".
enum class QvFieldExtent : uint8_t { qvQVX_FIX, qvQVX_COUNTED, qvQVX_ZERO_TERMINATED, qvQVX_QV_SPECIAL };
// How a null is marked. "QVX_NULL_NEVER" ... "QVX_NULL_FLAG_SUPPRESS_DATA".
enum class QvFieldNullRepresentation : uint8_t {
    qvQVX_NULL_NEVER,
    qvQVX_NULL_ZERO_LENGTH,
    qvQVX_NULL_FLAG_WITH_UNDEFINED_DATA,
    qvQVX_NULL_FLAG_SUPPRESS_DATA
};
// Number format type (FieldFormat/Type). "UNKNOWN" ... "INTERVAL".
enum class QvFieldAttrType : uint8_t {
    qvFAT_UNKNOWN,
    qvFAT_ASCII,
    qvFAT_INTEGER,
    qvFAT_REAL,
    qvFAT_FIX,
    qvFAT_MONEY,
    qvFAT_DATE,
    qvFAT_TIME,
    qvFAT_TIMESTAMP,
    qvFAT_INTERVAL
};

// DATE, TIME and TIMESTAMP: the numbers of such a field are shown as dates.
bool IsDateFormat(QvFieldAttrType t);

const char *ToText(QvFieldType v);
const char *ToText(QvFieldExtent v);
const char *ToText(QvFieldNullRepresentation v);
const char *ToText(QvFieldAttrType v);
// Exact (case-sensitive) match against the text forms; false leaves v alone.
bool FromText(std::string_view s, QvFieldType &v);
bool FromText(std::string_view s, QvFieldExtent &v);
bool FromText(std::string_view s, QvFieldNullRepresentation &v);
bool FromText(std::string_view s, QvFieldAttrType &v);

// Dual marker bytes (the first byte of every QVX_QV_DUAL value).
namespace QvxDualMarker {
constexpr uint8_t Null = 0;            // no bytes follow; the value is null
constexpr uint8_t Int = 1;             // a 32-bit integer
constexpr uint8_t Double = 2;          // an IEEE double
constexpr uint8_t Text = 4;            // a zero-terminated text
constexpr uint8_t IntAndText = 5;      // a 32-bit integer, then a zero-terminated text
constexpr uint8_t DoubleAndText = 6;   // a double, then a zero-terminated text
}   // namespace QvxDualMarker

// What the last value read from a field was.
enum class QvxValueKind : uint8_t {
    Null,     // \N
    Number,   // Number holds it (integers scaled by FixPointDecimals, BCD, reals, numeric duals)
    Text,     // a text, or a dual whose text was stored without a number
    Dual,     // a dual with both: Number and its text (the text is what is shown); also a
              // number whose exact decimal a double cannot hold (the text keeps its digits)
    Blob      // raw bytes, as a text of hexadecimal digits
};

// The members are ordered to leave no padding: a header may describe
// hundreds of thousands of fields.
struct QvxField {
    std::string FieldName;
    std::string FTypeName;   // the field's Type text as found in a header
    std::string Fmt, Dec, Thou;
    int32_t nDec = 0;
    int32_t UseThou = 0;
    int32_t CodePage = 65001;       // 1200 / 1201: texts are UTF-16 LE / BE; anything else UTF-8
    int32_t ByteWidth = 2;          // width of fixed values and of a counted value's length prefix
    int32_t FixPointDecimals = 0;   // integers and BCD: the stored value times 10^-n
    QvFieldType FieldType = QvFieldType::qvQVX_TEXT;
    QvFieldExtent Extent = QvFieldExtent::qvQVX_COUNTED;
    QvFieldNullRepresentation NullRepresentation = QvFieldNullRepresentation::qvQVX_NULL_NEVER;
    QvFieldAttrType FType = QvFieldAttrType::qvFAT_UNKNOWN;
    bool LittleEndian = false;   // as written in the header; not consulted when reading
    bool BigEndian = false;      // integers, reals, BCD and length prefixes of non-dual fields

    // Writing: the field is written as a dual; ValFieldType picks its form.
    bool DualType = false;
    ValueType ValFieldType = ValueType::dftUnknown;
    bool HasFieldValue = false;   // FieldValue holds a number for this record
    bool FieldIsNull = false;     // write the null marker instead
    // Reading: the last value read, as its kind and number and as Symbol: the
    // value in the dual layout (marker 1, 2, 4, 5 or 6; a 32-bit integer or a
    // double, little-endian; a text ended by a zero byte), which is also the
    // layout of a QVD symbol. Empty for a null. A text may hold zero bytes
    // (a counted or fixed one): its Symbol's size tells where it ends.
    QvxValueKind ValueKind = QvxValueKind::Null;
    bool TextHeldZeroByte = false;   // some text read so far holds a zero byte

    double FieldValue = 0;      // writing: the number written with it (AssignFieldValue)
    std::string QVX_TEXTUTF8;   // writing: the text written for the field (AssignFieldValue2)
    double Number = 0;          // reading: for Number and Dual
    std::string Symbol;         // reading
};

// The default description: a counted UTF-8 text with a 2-byte length and no nulls.
QvxField DefaultQvxField();

}   // namespace orvo
