#pragma once
// Plain records, arrays, enumerations and callback types shared by the toolkit,
// the Qlik file classes and the editor. Data layout only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvo {

// One field value of a record that has been read.
struct RecordValue {
    int32_t FieldID = 0;
    std::string FieldName;
    std::string StrValue;   // UTF-8; not meaningful when ValueIsNull
    bool ValueIsNull = false;
};
using RecordValues = std::vector<RecordValue>;

// Statistics of one load, shown in the status bar.
struct StatusInfo {
    std::string Time;      // elapsed, HH:NN:SS
    std::string RecSec;    // records a second, with the regional decimal separator
    std::string Records;   // records read so far
    int64_t Max = 0;
    int64_t Position = 0;
};

// Parse state of one letter of a date/time mask.
struct DateMaskItem {
    std::string StrValue;   // a month name or an AM/PM designator, as collected
    uint16_t value = 0;     // wraps modulo 65536
    uint8_t digits = 0;
    bool parsed = false;
};

using StringArray = std::vector<std::string>;
using CArray = std::vector<uint8_t>;
using DTCArray = std::vector<CArray>;

enum class ValueType : uint8_t {
    dftUnknown,
    dftInteger,
    dftFloat,
    dftString,
    dftWideString,
    dftSmallInt,
    dftTinyInt,
    dftDate,
    dftSmallDateTime,
    dftTimeStamp,
    dftBinary,
    dftTime
};

// LSB = little-endian, MSB = big-endian.
enum class TextEncoding : uint8_t { ftAuto, ftAsci, ftUTF8, ftUTF16LSB, ftUTF16MSB, ftUTF32LSB, ftUTF32MSB };

// Progress: a caption, a position and a maximum.
using CallBackProc = std::function<void(const std::string &caption, int64_t position, int64_t max)>;
using WriteData = std::function<void(const std::string &)>;
using WriteDataRow = std::function<void()>;
using SaveToStreamEvent = std::function<void(const uint8_t *data, size_t size)>;

}   // namespace orvo
