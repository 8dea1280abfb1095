#pragma once
// What a field's values are taken as, apart from its symbols: the kind
// flags, the first symbol's type, the value type and the bias. An edit may
// change them; a failed edit and an undone one put them back.

#include "qlikfiles/qvdfile.h"

namespace orvo {

struct FieldKinds {
    bool IsDate, HasUTF8String, Has32BitIntegerPlusString, HasDoublePlusString, Has32BitIntegerPlusDate,
        Has32bitInteger, HasDoublePlusDate, HasDouble, FFieldTypeStable;
    uint8_t FFieldType;
    ValueType ValFieldType;
    int32_t Bias;

    explicit FieldKinds(const QvdField &f)
        : IsDate(f.IsDate), HasUTF8String(f.HasUTF8String), Has32BitIntegerPlusString(f.Has32BitIntegerPlusString),
          HasDoublePlusString(f.HasDoublePlusString), Has32BitIntegerPlusDate(f.Has32BitIntegerPlusDate),
          Has32bitInteger(f.Has32bitInteger), HasDoublePlusDate(f.HasDoublePlusDate), HasDouble(f.HasDouble),
          FFieldTypeStable(f.FFieldTypeStable), FFieldType(f.FFieldType), ValFieldType(f.ValFieldType), Bias(f.Bias)
    {
    }
    void Restore(QvdField &f) const
    {
        f.IsDate = IsDate;
        f.HasUTF8String = HasUTF8String;
        f.Has32BitIntegerPlusString = Has32BitIntegerPlusString;
        f.HasDoublePlusString = HasDoublePlusString;
        f.Has32BitIntegerPlusDate = Has32BitIntegerPlusDate;
        f.Has32bitInteger = Has32bitInteger;
        f.HasDoublePlusDate = HasDoublePlusDate;
        f.HasDouble = HasDouble;
        f.FFieldTypeStable = FFieldTypeStable;
        f.FFieldType = FFieldType;
        f.ValFieldType = ValFieldType;
        f.Bias = Bias;
    }
};

}   // namespace orvo
