// Symbol editing: a typed or loaded text becomes a symbol index of its field.
#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvdtext.h"

#include <cmath>
#include <stdexcept>

namespace orvo {

namespace {

constexpr uint32_t kNull = 0xFFFFFFFFu;

// Type byte of a new symbol typed over a value of type `t` (4: no old value).
uint8_t newSymbolType(const QvdField &f, uint8_t t)
{
    if (t != QvdSymText)
        return t;
    if (f.HasDoublePlusString || f.Has32BitIntegerPlusString || f.Has32BitIntegerPlusDate)
        return QvdSymDoubleText;
    if (f.HasDouble || f.HasDoublePlusDate)
        return QvdSymDouble;
    if (f.Has32bitInteger)
        return QvdSymInt;
    return QvdSymText;
}

// Whether appendSymbol converts s for type byte t without an error.
bool converts(const QvdField &f, uint8_t t, std::string_view s)
{
    double d;
    int32_t i;
    if (t == QvdSymText)
        return true;
    if (t == QvdSymInt || t == QvdSymIntText)
        return (f.IsDate && QvdTextToDateTime(s, d)) || QvdTextToInt32(s, i);
    return f.IsDate ? QvdTextToDateTime(s, d) : QvdTextToDouble(s, d);
}

// The number part of a type 2 or 6 symbol.
double numberPart(QvdField &f, std::string_view s)
{
    if (f.IsDate) {
        f.ValFieldType = ValueType::dftDate;
        return QvdStrToDateTime(s);
    }
    const double d = QvdStrToFloat(s);
    f.ValFieldType = ValueType::dftFloat;
    return d;
}

// What the grid shows must be what the file holds: a number alone whose
// text is not the typed text ("01234", "+5", "1.50") becomes a dual of the
// same number with the typed text, as Qlik stores such values.
void keepTypedText(QvdField &f, size_t pos, std::string_view typed)
{
    CArray &buf = f.ValuesBuffer;
    const uint8_t t = buf[pos];
    if (t != QvdSymInt && t != QvdSymDouble)
        return;
    std::string shown;
    QvdAppendSymbolText(shown, buf.data() + pos, f.IsDate);
    if (shown == typed)
        return;
    buf[pos] = t == QvdSymInt ? QvdSymIntText : QvdSymDoubleText;
    qvdsym::AppendText(buf, 0, typed);
}

// Appends the symbol for text s with type byte t to f.ValuesBuffer and
// returns its position. Every conversion happens before the buffer grows.
int32_t appendSymbol(QvdField &f, uint8_t t, std::string_view s)
{
    CArray &buf = f.ValuesBuffer;
    const size_t pos = buf.size();
    if (pos > size_t(INT32_MAX) - s.size() - 16)
        throw std::runtime_error("The symbols of field \"" + f.FieldName + "\" exceed 2 GiB");
    if (t == QvdSymInt || t == QvdSymIntText) {
        // Dates of a date field are usually stored as whole day numbers: a
        // typed date stays a date (an integer when it is a whole day).
        double dt;
        if (f.IsDate && QvdTextToDateTime(s, dt)) {
            if (dt == std::floor(dt) && dt >= INT32_MIN && dt <= INT32_MAX) {
                qvdsym::AppendInt(buf, t, int32_t(dt));
            } else {
                qvdsym::AppendDouble(buf, t == QvdSymInt ? QvdSymDouble : QvdSymDoubleText, dt);
                f.ValFieldType = ValueType::dftDate;
            }
        } else {
            // neither a date nor a day number: the message names the date format
            int32_t day;
            if (f.IsDate && !QvdTextToInt32(s, day))
                QvdStrToDateTime(s);
            qvdsym::AppendInt(buf, t, QvdStrToInt(s));
        }
        if (t == QvdSymIntText)
            qvdsym::AppendText(buf, 0, s);
    } else if (t == QvdSymText) {
        qvdsym::AppendText(buf, QvdSymText, s);
    } else {
        // 2, 6; an unknown type byte is read as a double, so it gets one
        const double d = numberPart(f, s);
        const uint8_t tt = t == QvdSymDoubleText ? QvdSymDoubleText : QvdSymDouble;
        qvdsym::AppendDouble(buf, tt, d);
        if (tt == QvdSymDoubleText)
            qvdsym::AppendText(buf, 0, s);
    }
    keepTypedText(f, pos, s);
    return int32_t(pos);
}

}   // namespace

void QvdFile::EditFieldValue(int32_t fieldNo, int32_t oldValue, std::string_view newValue)
{
    QvdField &f = Fields.at(size_t(fieldNo));
    if (newValue.empty()) {
        f.CurrentValueIndex = kNull;
        f.Bias = -2;
        Indexes[size_t(fieldNo)] = kNull;
        return;
    }
    int32_t cur = -1;
    if (oldValue == -2) {
        cur = f.Values.AddStringToTree(std::string(newValue));
        f.CurrentValueIndex = uint32_t(cur);
    }
    f.Values.RebuildTree();
    if (oldValue != -2) {
        cur = f.Values.IndexOf(newValue);
        f.CurrentValueIndex = uint32_t(cur);
    }
    if (cur != -1 && oldValue != -2) {
        if (f.NumberOfUnusedValues > 0 && f.Values.UseCount(cur) == 0)
            --f.NumberOfUnusedValues;
    } else {
        QvdSymbolBytes(f);   // the new symbol's bytes go after them
        uint8_t t = QvdSymText;
        if (oldValue >= 0) {
            if (size_t(oldValue) >= f.ValuesBuffer.size())
                throw std::out_of_range("Field \"" + f.FieldName + "\": " + std::to_string(oldValue) +
                                        " is no symbol position");
            t = f.ValuesBuffer[size_t(oldValue)];
        }
        uint8_t kind = newSymbolType(f, t);
        // a text typed over a text stays a text where the field's number
        // kind cannot hold it: the field holds texts already
        if (oldValue >= 0 && t == QvdSymText && !converts(f, kind, newValue))
            kind = QvdSymText;
        const int32_t pos = appendSymbol(f, kind, newValue);
        if (oldValue != -2) {
            cur = f.Values.AddStringToTree(std::string(newValue));
            f.CurrentValueIndex = uint32_t(cur);
        }
        f.Values.SetRecordId(cur, pos);
        f.Values.SetKindNumber(cur, f.ValuesBuffer[size_t(pos)], qvdsym::NumberOf(f.ValuesBuffer.data() + pos));
        f.Values.SetUseCount(cur, 0);
    }
    f.Values.SetUseCount(cur, f.Values.UseCount(cur) + 1);
    Indexes[size_t(fieldNo)] = uint32_t(cur);
}

void QvdFile::AssignFieldValueString(int32_t fieldNo, std::string_view value)
{
    QvdField &f = Fields.at(size_t(fieldNo));
    // symbols read from a file are not indexed until first needed; a no-op otherwise
    f.Values.RebuildTree();
    int32_t cur = f.Values.IndexOf(value);
    if (cur == -1) {
        if (value.empty())
            f.Bias = -2;
        else
            cur = f.Values.AddStringToTree(std::string(value));
    }
    f.CurrentValueIndex = uint32_t(cur);
    Indexes[size_t(fieldNo)] = uint32_t(cur);
}

}   // namespace orvo
