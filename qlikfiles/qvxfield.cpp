/*
 * Converts the QVX field enumerations to and from their header texts. Each table lists the texts
 * in the order of the enum's declarations, so a value's number is its index.
 */
#include "qlikfiles/qvxfield.h"

#include <array>

namespace orvo {

namespace {

constexpr std::array<const char *, 7> kFieldTypes = {
    "QVX_SIGNED_INTEGER", "QVX_UNSIGNED_INTEGER", "QVX_IEEE_REAL", "QVX_PACKED_BCD", "QVX_BLOB",
    "QVX_TEXT",           "QVX_QV_DUAL"};
constexpr std::array<const char *, 4> kExtents = {"QVX_FIX", "QVX_COUNTED", "QVX_ZERO_TERMINATED", "QVX_QV_SPECIAL"};
constexpr std::array<const char *, 4> kNullReps = {"QVX_NULL_NEVER", "QVX_NULL_ZERO_LENGTH",
                                                   "QVX_NULL_FLAG_WITH_UNDEFINED_DATA", "QVX_NULL_FLAG_SUPPRESS_DATA"};
constexpr std::array<const char *, 10> kAttrTypes = {"UNKNOWN", "ASCII", "INTEGER", "REAL",      "FIX",
                                                     "MONEY",   "DATE",  "TIME",    "TIMESTAMP", "INTERVAL"};

// This is a linear, case-sensitive scan; a match sets v to the index cast to E, and no match
// leaves v unchanged.
template <typename E, size_t N>
bool lookup(const std::array<const char *, N> &texts, std::string_view s, E &v)
{
    for (size_t i = 0; i < N; ++i)
        if (s == texts[i]) {
            v = E(i);
            return true;
        }
    return false;
}

}   // namespace

// at() throws std::out_of_range for a value that lies beyond the table.
const char *ToText(QvFieldType v)
{
    return kFieldTypes.at(size_t(v));
}
const char *ToText(QvFieldExtent v)
{
    return kExtents.at(size_t(v));
}
const char *ToText(QvFieldNullRepresentation v)
{
    return kNullReps.at(size_t(v));
}
const char *ToText(QvFieldAttrType v)
{
    return kAttrTypes.at(size_t(v));
}

bool FromText(std::string_view s, QvFieldType &v)
{
    return lookup(kFieldTypes, s, v);
}
bool FromText(std::string_view s, QvFieldExtent &v)
{
    return lookup(kExtents, s, v);
}
bool FromText(std::string_view s, QvFieldNullRepresentation &v)
{
    return lookup(kNullReps, s, v);
}
bool FromText(std::string_view s, QvFieldAttrType &v)
{
    return lookup(kAttrTypes, s, v);
}

bool IsDateFormat(QvFieldAttrType t)
{
    return t == QvFieldAttrType::qvFAT_DATE || t == QvFieldAttrType::qvFAT_TIME ||
           t == QvFieldAttrType::qvFAT_TIMESTAMP;
}

// The members take their initializers: a counted UTF-8 text with a 2-byte length and no nulls.
QvxField DefaultQvxField()
{
    return QvxField{};
}

}   // namespace orvo
