/*
 * Keeps an append-only vector of text records, whose positions are their IDs, and a separate hash
 * index that maps a text to the lowest indexed ID holding it. AddStringToArray only appends and
 * sets needsRebuilding, while AddToTree and AddStringToTree put one record into the index at once.
 * RebuildTree indexes every record from rebuiltUpTo on and lowers each slot to the smallest ID.
 * Any access through MutableRecord sets textsChanged, so the next rebuild clears the index and
 * starts again from record zero. equalTexts notes whether a duplicate text was ever met, which
 * lets IndexesOf skip its linear scan when there is none.
 */
#include "toolkit/zulbinarytree.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace orvo {

// Open addressing with linear probing over record indexes. Each slot keeps
// the text's hash so that growing never rehashes texts and most probes skip
// the string comparison.
struct ZulBinaryTree::Impl {
    // One open-addressing cell: idx points into records, and hash is that record's text hash, kept
    // so rehashing and most mismatches never touch the string.
    struct Slot {
        int32_t idx = -1;   // -1: empty
        uint32_t hash = 0;
    };

    std::vector<TreeRecord> records;
    std::vector<Slot> slots;      // size is 0 or a power of two
    size_t used = 0;
    int32_t rebuiltUpTo = 0;      // records below this are indexed as a full rebuild would
    bool textsChanged = false;    // MutableRecord was used: the next rebuild starts over
    bool equalTexts = false;      // some record has the text of an indexed one
    bool needsRebuilding = false;

    // Folds std::hash down to 32 bits by XORing its upper half into its lower half, so both halves
    // affect the slot; with a 32-bit size_t the shift yields zero and h is kept as it is.
    static uint32_t hashOf(std::string_view s)
    {
        const size_t h = std::hash<std::string_view>{}(s);
        return static_cast<uint32_t>(h ^ (uint64_t(h) >> 32));
    }

    // The slot holding text s, or the empty slot where it would go.
    size_t findSlot(std::string_view s, uint32_t h) const
    {
        // The probe loop ends only on a match or an empty slot, so slots must be non-empty and not
        // full; AddToTree and RebuildTree reserve to at most half load first, and IndexOf returns
        // early when nothing has been indexed.
        const size_t mask = slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &sl = slots[i];
            if (sl.idx < 0 || (sl.hash == h && records[size_t(sl.idx)].StrValue == s))
                return i;
        }
    }

    // Room for n entries at a load of at most one half.
    void reserveSlots(size_t n)
    {
        // Starts at 16 and doubles until n entries fill at most half; for example n = 9 needs 18,
        // so 16 becomes 32. The table never shrinks here.
        size_t cap = slots.empty() ? 16 : slots.size();
        while (cap < n * 2)
            cap *= 2;
        if (cap == slots.size())
            return;
        // The old slots are reinserted by their stored hash under the new mask; no text is hashed
        // again.
        std::vector<Slot> old(cap);
        old.swap(slots);
        const size_t mask = cap - 1;
        for (const Slot &sl : old) {
            if (sl.idx < 0)
                continue;
            size_t i = sl.hash & mask;
            while (slots[i].idx >= 0)
                i = (i + 1) & mask;
            slots[i] = sl;
        }
    }

    // Leaves records and textsChanged alone; slots are emptied so the next reserveSlots allocates
    // a fresh table.
    void clearIndex()
    {
        slots.clear();
        used = 0;
        rebuiltUpTo = 0;
        equalTexts = false;
    }

    TreeRecord &at(int32_t i)
    {
        // Unlike AddToTree, which returns false, every accessor built on at throws for a bad
        // index.
        if (i < 0 || size_t(i) >= records.size())
            throw std::out_of_range("Symbol index out of range");
        return records[size_t(i)];
    }
};

ZulBinaryTree::ZulBinaryTree() : d(new Impl) {}

ZulBinaryTree::~ZulBinaryTree()
{
    delete d;
}

ZulBinaryTree::ZulBinaryTree(ZulBinaryTree &&other) noexcept : d(other.d)
{
    // The moved-from object gets a fresh empty Impl, so its destructor and any later calls still
    // have a valid d.
    other.d = new Impl;
}

ZulBinaryTree &ZulBinaryTree::operator=(ZulBinaryTree &&other) noexcept
{
    // After the swap, other owns this object's old Impl and frees it in its own destructor.
    std::swap(d, other.d);
    return *this;
}

int32_t ZulBinaryTree::Count() const
{
    return static_cast<int32_t>(d->records.size());
}

bool ZulBinaryTree::TreeNeedsRebilding() const
{
    return d->needsRebuilding;
}

const TreeRecord &ZulBinaryTree::Record(int32_t i) const
{
    return d->at(i);
}

TreeRecord &ZulBinaryTree::MutableRecord(int32_t i)
{
    TreeRecord &r = d->at(i);
    // The flag is set whether or not the caller edits the text, because the returned reference can
    // be used for that after the call.
    d->textsChanged = true;
    return r;
}

const std::vector<TreeRecord> &ZulBinaryTree::Records() const
{
    return d->records;
}

void ZulBinaryTree::SetSelected(int32_t i, bool selected)
{
    d->at(i).Selected = selected;
}

void ZulBinaryTree::SetUseCount(int32_t i, int32_t count)
{
    d->at(i).Count = count;
}

void ZulBinaryTree::SetRecordId(int32_t i, int32_t recordId)
{
    d->at(i).RecordId = recordId;
}

int32_t ZulBinaryTree::AddStringToArray(std::string S)
{
    const auto id = static_cast<int32_t>(d->records.size());
    TreeRecord r;
    r.ID = id;
    r.StrValue = std::move(S);
    d->records.push_back(std::move(r));
    d->needsRebuilding = true;
    return id;
}

int32_t ZulBinaryTree::AddStringToTree(std::string S)
{
    const int32_t id = AddStringToArray(std::move(S));
    AddToTree(id);
    return id;
}

bool ZulBinaryTree::AddToTree(int32_t index)
{
    if (index < 0 || size_t(index) >= d->records.size())
        return false;
    // Grows before probing so that findSlot is sure to meet an empty slot.
    d->reserveSlots(d->used + 1);
    const std::string &s = d->records[size_t(index)].StrValue;
    const uint32_t h = Impl::hashOf(s);
    const size_t pos = d->findSlot(s, h);
    if (d->slots[pos].idx >= 0) {
        // A duplicate is noted only when the slot belongs to another record, so indexing the same
        // record twice does not set equalTexts.
        d->equalTexts = d->equalTexts || d->slots[pos].idx != index;
        return false;
    }
    d->slots[pos] = {index, h};
    ++d->used;
    return true;
}

int32_t ZulBinaryTree::IndexOf(std::string_view strValue) const
{
    if (d->used == 0)
        return -1;
    const size_t pos = d->findSlot(strValue, Impl::hashOf(strValue));
    const int32_t idx = d->slots[pos].idx;
    // Returns the record's ID field, which AddStringToArray sets to its position.
    return idx < 0 ? -1 : d->records[size_t(idx)].ID;
}

std::vector<int32_t> ZulBinaryTree::IndexesOf(std::string_view strValue) const
{
    std::vector<int32_t> ids;
    const int32_t first = IndexOf(strValue);
    if (first < 0)
        return ids;
    ids.push_back(first);
    if (!d->equalTexts)
        return ids;
    // Only records after first and below rebuiltUpTo are scanned, so records appended since the
    // last rebuild are left out; with rebuilt texts "a", "b", "a", IndexesOf("a") gives 0 and 2.
    const size_t n = std::min(d->records.size(), size_t(d->rebuiltUpTo));
    for (size_t k = size_t(first) + 1; k < n; ++k)
        if (d->records[k].StrValue == strValue)
            ids.push_back(int32_t(k));
    return ids;
}

void ZulBinaryTree::ResetDATA()
{
    d->records.clear();
    // shrink_to_fit releases the memory, and not just the contents.
    d->records.shrink_to_fit();
    d->clearIndex();
    d->slots.shrink_to_fit();
    d->textsChanged = false;
    d->needsRebuilding = false;
}

void ZulBinaryTree::RebuildTree()
{
    if (d->textsChanged) {
        d->clearIndex();
        d->textsChanged = false;
    }
    const size_t n = d->records.size();
    // Nothing has been appended since the last rebuild, and no edit forced a restart.
    if (size_t(d->rebuiltUpTo) == n)
        return;
    d->reserveSlots(n);
    // Records below rebuiltUpTo already hold the lowest index of their text;
    // later ones may have been indexed out of order by AddToTree.
    for (size_t k = size_t(d->rebuiltUpTo); k < n; ++k) {
        const std::string &s = d->records[k].StrValue;
        const uint32_t h = Impl::hashOf(s);
        Impl::Slot &sl = d->slots[d->findSlot(s, h)];
        if (sl.idx < 0) {
            sl = {static_cast<int32_t>(k), h};
            ++d->used;
            continue;
        }
        if (size_t(sl.idx) != k)
            d->equalTexts = true;
        // AddToTree may have indexed a later record first: if record 5 was indexed before record 3
        // with the same text, this moves the slot to 3, so IndexOf returns the lowest ID.
        if (size_t(sl.idx) > k)
            sl.idx = static_cast<int32_t>(k);
    }
    d->rebuiltUpTo = static_cast<int32_t>(n);
}

void ZulBinaryTree::UnMark()
{
    for (TreeRecord &r : d->records)
        r.Selected = false;
}

void ZulBinaryTree::Reserve(int32_t n)
{
    if (n > 0)
        d->records.reserve(size_t(n));
}

} // namespace orvo
