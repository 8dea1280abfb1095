// Changing a cell from its text.
#include "tabledoc/rowstore.h"
#include "tabledoc/fieldkinds.h"
#include "qlikfiles/qvdtext.h"

#include <stdexcept>

namespace orvo {

namespace {

// A field that has never held a value takes its kind from the first one.
void TakeKindFrom(QvdField &f, const std::string &value)
{
    f.IsDate = f.HasUTF8String = f.Has32BitIntegerPlusString = f.HasDoublePlusString = false;
    f.Has32BitIntegerPlusDate = f.Has32bitInteger = f.HasDoublePlusDate = f.HasDouble = false;
    int32_t i;
    double d;
    if (QvdTextToInt32(value, i)) {
        f.Has32bitInteger = true;
        f.FFieldType = 1;
    } else if (QvdTextToDateTime(value, d)) {
        f.IsDate = true;
        if (value.size() == 10) {
            f.Has32BitIntegerPlusDate = f.Has32BitIntegerPlusString = true;
            f.FFieldType = 6;
        } else {
            f.HasDoublePlusDate = f.HasDouble = true;
            f.FFieldType = 2;
        }
    } else if (QvdTextToDouble(value, d)) {
        f.HasDouble = true;
        f.FFieldType = 2;
    } else {
        f.HasUTF8String = true;
    }
}

// What an edit may change in a field before it fails; put back on failure.
struct FieldState {
    FieldKinds Kinds;
    int32_t NumberOfUnusedValues, Symbols;
    uint32_t CurrentValueIndex, Index;
    size_t Bytes;

    FieldState(const QvdField &f, uint32_t index)
        : Kinds(f), NumberOfUnusedValues(f.NumberOfUnusedValues), Symbols(f.Values.Count()),
          CurrentValueIndex(f.CurrentValueIndex), Index(index), Bytes(f.ValuesBuffer.size())
    {
    }

    void Restore(QvdField &f, uint32_t &index) const
    {
        Kinds.Restore(f);
        f.CurrentValueIndex = CurrentValueIndex;
        index = Index;
        if (f.ValuesBuffer.size() > Bytes)
            f.ValuesBuffer.resize(Bytes);
        // a symbol the failed edit left behind is unused and counted as such
        f.NumberOfUnusedValues = NumberOfUnusedValues + (f.Values.Count() - Symbols);
    }
};

}   // namespace

void RowStore::SetCellValue(int64_t row, int64_t col, const std::string &value)
{
    if (!mQvd || !Shown(int32_t(col)) || row < 0)
        throw std::out_of_range("No cell at row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1));
    if (ReadingData)
        return;
    Grow(row);
    const int32_t fieldNo = mFieldOrder[size_t(col)];
    QvdField &f = *Shown(int32_t(col));
    const int32_t old = CellIndex(row, int32_t(col));
    // the row is held unpacked from here on, also when nothing changes
    const uint32_t slot = Unpack(row);

    if (value.empty()) {
        if (old >= 0) {
            if (mStep) {
                mStep->TouchField(fieldNo, f);
                mStep->CellChanged(row, fieldNo, old, -1);
            }
            GiveUp(f, old);
            ++f.NumberOfNulls;
            SetPooled(size_t(fieldNo), slot, -1);
            f.Bias = -2;
        }
        return;
    }
    std::string scratch;
    if (old >= 0 && f.Values.Text(old, scratch) == value)
        return;
    if (mStep)
        mStep->TouchField(fieldNo, f);

    uint32_t &current = mQvd->Indexes.at(size_t(fieldNo));
    QvdSymbolBytes(f);   // made before the state to go back to is taken
    const FieldState saved(f, current);
    const bool noSymbols = f.Values.Count() == 0;
    try {
        if (noSymbols)
            TakeKindFrom(f, value);
        const int32_t oldValue = noSymbols && f.BitWidth == 0 ? -2 : old >= 0 ? f.Values.RecordId(old) : -1;
        mQvd->EditFieldValue(fieldNo, oldValue, value);
    } catch (...) {
        saved.Restore(f, current);
        throw;
    }
    GiveUp(f, old);
    const int32_t now = ValidIndex(f, int64_t(f.CurrentValueIndex));
    if (mStep && now != old)
        mStep->CellChanged(row, fieldNo, old, now);
    SetPooled(size_t(fieldNo), slot, now);
    f.Bias = f.NumberOfNulls > 0 ? -2 : 0;
}

}   // namespace orvo
