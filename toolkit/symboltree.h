#pragma once
// The distinct values of one field in symbol order (a value's position is its
// symbol index), plus an index over their texts.
//
// Storage is a few arrays rather than a record per value: a kind byte (the
// owner's, opaque here), a number, one contiguous block of texts with an
// offset per value, a use count, a byte position and a mark. A value added as
// a number has no stored text: its text is made by the owner's TextMaker each
// time it is asked for, so numbers that are never shown cost no text.
// The numbers are kept only once one is not 0 (texts alone have none), the
// offsets only once some value has a text, the flags only once
// two values differ in them, and byte positions
// that follow from the texts (value i at i * stride + the start of its text,
// as in a table of same-kind values written one after another) only from the
// first one that does not.
//
// The index behaves like a search tree fed in arrival order: of equal texts
// only the first one indexed is found, and a value appended with
// AddStringToArray is not found until RebuildTree. It is a hash index, so
// sorted input costs no more than random input.

#include "toolkit/bigblocks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lets code that also builds against older trees pick the array accessors.
#define ORVO_SYMBOL_ARRAYS 1

namespace orvo {

class SymbolTree {
public:
    // Writes the text of a value without a stored text to `out` (replacing it).
    // A plain function: every field of a wide table has a tree.
    using TextMaker = void (*)(uint8_t kind, double number, std::string &out);

    SymbolTree();
    ~SymbolTree();
    SymbolTree(const SymbolTree &) = delete;
    SymbolTree &operator=(const SymbolTree &) = delete;
    SymbolTree(SymbolTree &&) noexcept;
    SymbolTree &operator=(SymbolTree &&) noexcept;

    int32_t Count() const { return int32_t(mKind.size()); }
    size_t TextBytes() const { return mText.size(); }   // of the stored texts
    bool NeedsRebuilding() const { return mNeedsRebuilding; }

    // --- values 0 .. Count()-1 (unchecked: callers pass valid indexes) --------
    uint8_t Kind(int32_t i) const { return mKind[size_t(i)]; }
    double Number(int32_t i) const { return mNumber.empty() ? 0.0 : mNumber[size_t(i)]; }
    bool HasStoredText(int32_t i) const { return !(Flags(i) & MadeText); }
    // The stored text; empty for a value whose text is made on demand.
    std::string_view StoredText(int32_t i) const
    {
        if (mOffset.empty())
            return {};
        return {mText.data() + mOffset[size_t(i)], size_t(mOffset[size_t(i) + 1] - mOffset[size_t(i)])};
    }
    // The text: stored, or made into `scratch` (the view is then into it).
    std::string_view Text(int32_t i, std::string &scratch) const
    {
        if (HasStoredText(i))
            return StoredText(i);
        MakeText(i, scratch);
        return scratch;
    }
    std::string TextOf(int32_t i) const;
    bool Selected(int32_t i) const { return Flags(i) & Mark; }
    int32_t UseCount(int32_t i) const { return mCount[size_t(i)]; }
    int32_t RecordId(int32_t i) const { return i < mImplicitIds ? ImplicitId(i) : mRecordId[size_t(i - mImplicitIds)]; }
    // The use counts of all values (Count() of them), for passes that count.
    int32_t *UseCounts() { return mCount.data(); }

    // Checked changes (std::out_of_range for an index outside the values).
    // SetSelected may run on several threads, each for values of its own,
    // once PrepareMarks was called.
    void SetSelected(int32_t i, bool selected);
    void PrepareMarks();
    void SetUseCount(int32_t i, int32_t count);
    void SetRecordId(int32_t i, int32_t recordId);
    void SetKindNumber(int32_t i, uint8_t kind, double number);
    // Replaces a value's text (it becomes a stored text); the next
    // RebuildTree starts over.
    void SetText(int32_t i, std::string_view text);
    void SetTextMaker(TextMaker maker) { mMaker = maker; }
    TextMaker GetTextMaker() const { return mMaker; }

    // --- adding ----------------------------------------------------------------
    int32_t AddStringToArray(std::string_view S);   // kind 0, appended, not indexed
    int32_t AddStringToTree(std::string_view S);    // appended and indexed unless the text is there
    // A value of a kind with a number and a stored text (appended, not indexed).
    int32_t AddValue(uint8_t kind, double number, std::string_view text);
    // A value of a kind with a number whose text is made on demand.
    int32_t AddNumber(uint8_t kind, double number);
    bool AddToTree(int32_t index);   // indexes value `index`; false when its text is there

    // --- lookup ----------------------------------------------------------------
    int32_t IndexOf(std::string_view strValue) const;   // lowest indexed ID with that text, or -1
    // Every ID with that text, lowest first (duals may share a text); empty
    // when IndexOf finds none. Complete for the values indexed by the last
    // RebuildTree; a single lookup unless the tree holds equal texts.
    std::vector<int32_t> IndexesOf(std::string_view strValue) const;

    void Clear();
    void RebuildTree();   // indexes every value in order; cheap when nothing changed
    void UnMark();
    // Room for n values and textBytes of stored text.
    void Reserve(int32_t n, size_t textBytes = 0);

private:
    enum : uint8_t { Mark = 1, MadeText = 2 };
    struct Slot {
        int32_t idx = -1;   // -1: empty
        uint32_t hash = 0;
    };

    void Swap(SymbolTree &o) noexcept;
    void MakeText(int32_t i, std::string &out) const;
    int32_t Append(uint8_t kind, double number, std::string_view text, uint8_t flags);
    void Check(int32_t i) const;
    size_t FindSlot(std::string_view s, uint32_t h, std::string &scratch) const;
    void ReserveSlots(size_t n);
    void ClearIndex();
    uint8_t Flags(int32_t i) const { return mFlags.empty() ? mAllFlags : mFlags[size_t(i)]; }
    uint8_t &FlagsOf(int32_t i);   // the flags kept one by one from now on
    uint32_t TextStart(int32_t i) const { return mOffset.empty() ? 0 : mOffset[size_t(i)]; }
    int32_t ImplicitId(int32_t i) const { return int32_t(int64_t(i) * mIdStride + TextStart(i)); }
    void MakeIdsExplicit();
    void KeepNumbers();   // mNumber for every value from now on

    BigVector<uint8_t> mKind;
    BigVector<double> mNumber;     // none while every number is 0 (all bits)
    std::vector<uint8_t> mFlags;   // none while every value has mAllFlags
    BigVector<int32_t> mCount;
    BigVector<int32_t> mRecordId;   // of the values from mImplicitIds on
    int32_t mImplicitIds = 0;       // values before it are at ImplicitId
    int32_t mIdStride = 0;
    BigVector<uint32_t> mOffset;   // Count()+1 entries into mText, or none while no value has a text
    BigVector<char> mText;
    TextMaker mMaker = nullptr;

    // The index: open addressing with linear probing over value indexes; a
    // slot keeps its text's hash, so growing never rehashes texts and most
    // probes skip the text comparison.
    BigVector<Slot> mSlots;   // size 0 or a power of two
    size_t mUsed = 0;
    int32_t mRebuiltUpTo = 0;     // values below this are indexed as a full rebuild would
    bool mTextsChanged = false;   // SetText was used: the next rebuild starts over
    bool mEqualTexts = false;     // some value has the text of an indexed one
    bool mNeedsRebuilding = false;
    uint8_t mAllFlags = 0;
};

}   // namespace orvo
