// What a history step applies to the row store.
#include "tabledoc/rowstore.h"

namespace orvo {

// Counts one more use of a value: a negative index is a null, and a value's first use takes it off
// the field's unused count.
void RowStore::TakeUp(QvdField &f, int32_t index)
{
    if (index < 0) {
        ++f.NumberOfNulls;
        return;
    }
    const int32_t c = f.Values.UseCount(index);
    f.Values.SetUseCount(index, c + 1);
    if (c == 0 && f.NumberOfUnusedValues > 0)
        --f.NumberOfUnusedValues;
}

void RowStore::PutIndex(int64_t row, int32_t fieldNo, int32_t index)
{
    // Any row or field out of range is ignored without an error.
    if (!mQvd || fieldNo < 0 || size_t(fieldNo) >= mQvd->Fields.size() || row < 0 || row >= RowCount())
        return;
    QvdField &f = mQvd->Fields[size_t(fieldNo)];
    index = ValidIndex(f, index);
    const uint32_t slot = Unpack(row);
    // The row is unpacked first, so its current index is read from its pool slot.
    const int32_t old = ValidIndex(f, mPool[size_t(fieldNo)][slot]);
    if (old == index)
        return;
    // The old value gives up its use before the new one takes it, which keeps use, null and unused
    // counts in step.
    GiveUp(f, old);
    TakeUp(f, index);
    SetPooled(size_t(fieldNo), slot, index);
}

void RowStore::InsertKeptRows(int64_t at, const std::vector<RowMap::Run> &runs)
{
    mMap.InsertRuns(at, runs);
    int64_t count = 0;
    for (const RowMap::Run &r : runs)
        count += r.count;
    for (size_t p = 0; p < mFieldOrder.size(); ++p) {
        QvdField &f = *Shown(int32_t(p));
        const int32_t fieldNo = mFieldOrder[p];
        // Every row of the inserted runs adds one use of its value to each shown field.
        mMap.ForEach(at, count, [&](int64_t, const RowMap::Span &s) {
            for (int64_t i = 0; i < s.count; ++i)
                TakeUp(f, ValidIndex(f, IndexAt(s.At(i), fieldNo)));
        });
    }
}

void RowStore::FreeSlots(const std::vector<RowMap::Run> &runs)
{
    // Only refs that are slots go back to the free list.
    for (const RowMap::Run &r : runs)
        for (const Ref ref : r.refs)
            if (RowMap::IsSlot(ref))
                mFreeSlots.push_back(RowMap::SlotOf(ref));
}

}   // namespace orvo
