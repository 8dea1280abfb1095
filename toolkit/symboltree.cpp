/*
 * Holds a field's values as parallel columns (kind, number, flags, use count, record id, text)
 * plus a hash index from text to the lowest value index holding it. Columns that would hold only
 * defaults are left empty: numbers until one is not all-zero bits, flags while every value shares
 * mAllFlags, offsets and texts until some text is non-empty, record ids while the first
 * mImplicitIds follow the ImplicitId run. Values are added through Append; AddToTree indexes one
 * value at once, while RebuildTree indexes the values from mRebuiltUpTo on and starts over after
 * SetText. Lookups read only what has been indexed.
 */
#include "toolkit/symboltree.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace orvo {

namespace {

// 0 as every bit of it: -0 and NaNs are numbers to keep.
bool isZero(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == 0;
}

uint32_t hashOf(std::string_view s)
{
    // Folds the library hash to 32 bits by xoring its high half into its low half; with a 32-bit
    // size_t the shift yields 0 and the hash stays as it is.
    const size_t h = std::hash<std::string_view>{}(s);
    return static_cast<uint32_t>(h ^ (uint64_t(h) >> 32));
}

}   // namespace

SymbolTree::SymbolTree() = default;
SymbolTree::~SymbolTree() = default;
// A moved-from tree is an empty one.
SymbolTree::SymbolTree(SymbolTree &&other) noexcept
{
    Swap(other);
}

SymbolTree &SymbolTree::operator=(SymbolTree &&other) noexcept
{
    Swap(other);
    return *this;
}

void SymbolTree::Swap(SymbolTree &o) noexcept
{
    mKind.swap(o.mKind);
    mNumber.swap(o.mNumber);
    mFlags.swap(o.mFlags);
    std::swap(mAllFlags, o.mAllFlags);
    mCount.swap(o.mCount);
    mRecordId.swap(o.mRecordId);
    std::swap(mImplicitIds, o.mImplicitIds);
    std::swap(mIdStride, o.mIdStride);
    mOffset.swap(o.mOffset);
    mText.swap(o.mText);
    std::swap(mMaker, o.mMaker);
    mSlots.swap(o.mSlots);
    std::swap(mUsed, o.mUsed);
    std::swap(mRebuiltUpTo, o.mRebuiltUpTo);
    std::swap(mTextsChanged, o.mTextsChanged);
    std::swap(mEqualTexts, o.mEqualTexts);
    std::swap(mNeedsRebuilding, o.mNeedsRebuilding);
}

void SymbolTree::Check(int32_t i) const
{
    if (i < 0 || i >= Count())
        throw std::out_of_range("Symbol index out of range");
}

void SymbolTree::MakeText(int32_t i, std::string &out) const
{
    out.clear();
    if (mMaker) {
        mMaker(mKind[size_t(i)], Number(i), out);
        return;
    }
    char buf[32];
    // Without a maker the number is written in its shortest round-trip form; 32 bytes hold any
    // double written that way.
    const auto r = std::to_chars(buf, buf + sizeof buf, Number(i));
    out.assign(buf, r.ptr);
}

std::string SymbolTree::TextOf(int32_t i) const
{
    Check(i);
    std::string s;
    if (HasStoredText(i))
        s = StoredText(i);
    else
        MakeText(i, s);
    return s;
}

void SymbolTree::SetSelected(int32_t i, bool selected)
{
    Check(i);
    // Leaves the flags column unmade when every value already shares the wanted mark.
    if (mFlags.empty() && bool(mAllFlags & Mark) == selected)
        return;
    uint8_t &f = FlagsOf(i);
    f = selected ? uint8_t(f | Mark) : uint8_t(f & ~Mark);
}

void SymbolTree::SetUseCount(int32_t i, int32_t count)
{
    Check(i);
    mCount[size_t(i)] = count;
}

void SymbolTree::SetRecordId(int32_t i, int32_t recordId)
{
    Check(i);
    // An id that matches the implicit run costs nothing; any other breaks the run, and every id
    // before it is then stored.
    if (i < mImplicitIds) {
        if (recordId == ImplicitId(i))
            return;
        MakeIdsExplicit();
    } else if (i == mImplicitIds && i == Count() - 1 && recordId >= 0) {
        // the last value, all before it implicit: it may continue the run
        if (i == 1 && mIdStride == 0 && int64_t(recordId) > int64_t(TextStart(1)))
            mIdStride = recordId - int32_t(TextStart(1));
        // Taking the value into the run drops its stored -1, the only entry mRecordId holds here,
        // since all ids before it are implicit.
        if (i == 0 ? recordId == 0 : mIdStride > 0 && recordId == ImplicitId(i)) {
            mRecordId.clear();
            mImplicitIds = i + 1;
            return;
        }
    }
    // Explicit ids are stored from mImplicitIds on, so value i sits at i - mImplicitIds.
    mRecordId[size_t(i - mImplicitIds)] = recordId;
}

void SymbolTree::KeepNumbers()
{
    // Reserving to the kinds' capacity lets the numbers grow with the kinds without reallocating
    // separately.
    mNumber.reserve(mKind.capacity());
    mNumber.assign(size_t(Count()), 0.0);
}

void SymbolTree::PrepareMarks()
{
    // Every value takes the shared flags, so later reads see no change.
    if (mFlags.empty() && Count() > 0)
        mFlags.assign(size_t(Count()), mAllFlags);
}

uint8_t &SymbolTree::FlagsOf(int32_t i)
{
    PrepareMarks();
    return mFlags[size_t(i)];
}

void SymbolTree::MakeIdsExplicit()
{
    if (mImplicitIds == 0)
        return;
    BigVector<int32_t> ids(size_t(mImplicitIds) + mRecordId.size());
    for (int32_t k = 0; k < mImplicitIds; ++k)
        ids[size_t(k)] = ImplicitId(k);
    std::copy(mRecordId.begin(), mRecordId.end(), ids.begin() + mImplicitIds);
    mRecordId.swap(ids);
    mImplicitIds = 0;
    mIdStride = 0;
}

void SymbolTree::SetKindNumber(int32_t i, uint8_t kind, double number)
{
    Check(i);
    mKind[size_t(i)] = kind;
    // A kept zero costs nothing while no number is stored: Number of an absent column is taken as
    // 0.
    if (mNumber.empty() && !isZero(number))
        KeepNumbers();
    if (!mNumber.empty())
        mNumber[size_t(i)] = number;
}

void SymbolTree::SetText(int32_t i, std::string_view text)
{
    Check(i);
    MakeIdsExplicit();   // implicit positions follow the texts
    if (mOffset.empty())
        mOffset.assign(size_t(Count()) + 1, 0);
    // Value i's text spans mOffset[i] to mOffset[i + 1]; with offsets 0, 2, 3 ("ab", "c"), setting
    // value 0 to "xyz" gives delta 1 and offsets 0, 3, 4.
    const size_t at = mOffset[size_t(i)], old = mOffset[size_t(i) + 1] - at;
    if (mText.size() - old + text.size() > UINT32_MAX)
        throw std::length_error("The texts of a field exceed 4 GiB");
    // rare (a renamed value): the block is spliced, later offsets move
    mText.erase(mText.begin() + long(at), mText.begin() + long(at + old));
    mText.insert(mText.begin() + long(at), text.begin(), text.end());
    const int64_t delta = int64_t(text.size()) - int64_t(old);
    for (size_t k = size_t(i) + 1; k < mOffset.size(); ++k)
        mOffset[k] = uint32_t(int64_t(mOffset[k]) + delta);
    // The text is now stored, no longer made from the number.
    FlagsOf(i) &= uint8_t(~MadeText);
    mTextsChanged = true;
}

int32_t SymbolTree::Append(uint8_t kind, double number, std::string_view text, uint8_t flags)
{
    if (mText.size() + text.size() > UINT32_MAX)
        throw std::length_error("The texts of a field exceed 4 GiB");
    if (Count() == INT32_MAX)
        throw std::length_error("A field holds at most 2147483647 values");
    const auto id = Count();
    // The first non-empty text starts the offsets, with 0 for every earlier value, which all had
    // empty texts.
    if (!text.empty() && mOffset.empty())
        mOffset.assign(size_t(id) + 1, 0);
    mText.insert(mText.end(), text.begin(), text.end());
    if (!mOffset.empty())
        mOffset.push_back(uint32_t(mText.size()));
    mKind.push_back(kind);
    if (!mNumber.empty() || !isZero(number)) {
        if (mNumber.empty()) {
            mNumber.reserve(mKind.capacity());
            mNumber.assign(size_t(id), 0.0);
        }
        mNumber.push_back(number);
    }
    // The first value's flags become the shared ones; the flags column is made only when a later
    // value's flags differ, e.g. AddNumber's MadeText after AddValue's 0.
    if (id == 0)
        mAllFlags = flags;
    else if (mFlags.empty() && flags != mAllFlags)
        mFlags.assign(size_t(id), mAllFlags);
    if (!mFlags.empty())
        mFlags.push_back(flags);
    mCount.push_back(0);
    // A full ids column grows to at least the room the kinds have, so appending ids does not
    // reallocate on each doubling of the kinds' size alone.
    if (!mRecordId.empty() && mRecordId.size() == mRecordId.capacity())
        mRecordId.reserve(std::max(mRecordId.size() * 2, mKind.capacity() - size_t(mImplicitIds)));
    // A new value has no record id yet; SetRecordId may later fold it into the implicit run.
    mRecordId.push_back(-1);
    mNeedsRebuilding = true;
    return id;
}

int32_t SymbolTree::AddStringToArray(std::string_view S)
{
    return Append(0, 0, S, 0);
}

int32_t SymbolTree::AddValue(uint8_t kind, double number, std::string_view text)
{
    return Append(kind, number, text, 0);
}

int32_t SymbolTree::AddNumber(uint8_t kind, double number)
{
    return Append(kind, number, {}, MadeText);
}

int32_t SymbolTree::AddStringToTree(std::string_view S)
{
    const int32_t id = AddStringToArray(S);
    AddToTree(id);
    return id;
}

// The slot holding text s, or the empty slot where it would go.
size_t SymbolTree::FindSlot(std::string_view s, uint32_t h, std::string &scratch) const
{
    const size_t mask = mSlots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot &sl = mSlots[i];
        // A negative idx marks an empty slot; the stored hash is compared before the text, which
        // may have to be made. The half-full limit of ReserveSlots leaves an empty slot that ends
        // the probe.
        if (sl.idx < 0 || (sl.hash == h && Text(sl.idx, scratch) == s))
            return i;
    }
}

// Room for n entries at a load of at most one half.
void SymbolTree::ReserveSlots(size_t n)
{
    size_t cap = mSlots.empty() ? 16 : mSlots.size();
    // For n = 9, 16 is below 18 and doubles to 32; the capacity stays a power of two so that
    // masking replaces a modulo.
    while (cap < n * 2)
        cap *= 2;
    if (cap == mSlots.size())
        return;
    BigVector<Slot> old(cap);
    old.swap(mSlots);
    const size_t mask = cap - 1;
    // Entries are placed again by linear probing, as their positions depend on the mask.
    for (const Slot &sl : old) {
        if (sl.idx < 0)
            continue;
        size_t i = sl.hash & mask;
        while (mSlots[i].idx >= 0)
            i = (i + 1) & mask;
        mSlots[i] = sl;
    }
}

void SymbolTree::ClearIndex()
{
    mSlots.clear();
    mUsed = 0;
    mRebuiltUpTo = 0;
    mEqualTexts = false;
}

bool SymbolTree::AddToTree(int32_t index)
{
    if (index < 0 || index >= Count())
        return false;
    ReserveSlots(mUsed + 1);
    std::string own, scratch;
    const std::string_view s = Text(index, own);
    const uint32_t h = hashOf(s);
    const size_t pos = FindSlot(s, h, scratch);
    // A text already indexed is not added again; it counts as a duplicate only when another value
    // holds it, not when the same index is added twice.
    if (mSlots[pos].idx >= 0) {
        mEqualTexts = mEqualTexts || mSlots[pos].idx != index;
        return false;
    }
    mSlots[pos] = {index, h};
    ++mUsed;
    return true;
}

int32_t SymbolTree::IndexOf(std::string_view strValue) const
{
    if (mUsed == 0)
        return -1;
    std::string scratch;
    return mSlots[FindSlot(strValue, hashOf(strValue), scratch)].idx;
}

std::vector<int32_t> SymbolTree::IndexesOf(std::string_view strValue) const
{
    std::vector<int32_t> ids;
    const int32_t first = IndexOf(strValue);
    if (first < 0)
        return ids;
    ids.push_back(first);
    // Without duplicates seen, the slot's value is the only one with this text.
    if (!mEqualTexts)
        return ids;
    std::string scratch;
    // Equal texts are looked for only after the indexed one and among the rebuilt values, whose
    // slot holds the lowest index of its text.
    const int32_t n = std::min(Count(), mRebuiltUpTo);
    for (int32_t k = first + 1; k < n; ++k)
        if (Text(k, scratch) == strValue)
            ids.push_back(k);
    return ids;
}

void SymbolTree::Clear()
{
    SymbolTree empty;
    empty.mMaker = mMaker;   // the way numbers are shown stays
    Swap(empty);
}

void SymbolTree::RebuildTree()
{
    if (mTextsChanged) {
        // A changed text can leave slots pointing at a value under its old text, so the index is
        // made again from the first value.
        ClearIndex();
        mTextsChanged = false;
    }
    const int32_t n = Count();
    if (mRebuiltUpTo == n)
        return;
    ReserveSlots(size_t(n));
    // Values below mRebuiltUpTo already hold the lowest index of their text;
    // later ones may have been indexed out of order by AddToTree.
    std::string own, scratch;
    for (int32_t k = mRebuiltUpTo; k < n; ++k) {
        const std::string_view s = Text(k, own);
        const uint32_t h = hashOf(s);
        Slot &sl = mSlots[FindSlot(s, h, scratch)];
        if (sl.idx < 0) {
            sl = {k, h};
            ++mUsed;
            continue;
        }
        if (sl.idx != k)
            mEqualTexts = true;
        // Keeps the lowest index, so IndexOf finds the first value with the text and IndexesOf can
        // scan forward from it.
        if (sl.idx > k)
            sl.idx = k;
    }
    mRebuiltUpTo = n;
}

void SymbolTree::UnMark()
{
    mAllFlags &= uint8_t(~Mark);
    for (uint8_t &f : mFlags)
        f &= uint8_t(~Mark);
}

void SymbolTree::Reserve(int32_t n, size_t textBytes)
{
    if (n <= 0)
        return;
    mKind.reserve(size_t(n));
    mCount.reserve(size_t(n));
    // the lists kept one by one so far go on so
    if (!mNumber.empty())
        mNumber.reserve(size_t(n));
    if (!mFlags.empty())
        mFlags.reserve(size_t(n));
    // Only the explicit ids past the implicit run take room in mRecordId.
    if (!mRecordId.empty() && size_t(n) > size_t(mImplicitIds))
        mRecordId.reserve(size_t(n) - size_t(mImplicitIds));
    if (textBytes) {
        mOffset.reserve(size_t(n) + 1);
        mText.reserve(textBytes);
    }
}

}   // namespace orvo
