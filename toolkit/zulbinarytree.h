#pragma once
// The distinct values of one field: records in symbol order (a record's
// position is its symbol index) plus an index over their texts.
//
// The index behaves like a search tree fed in arrival order: of equal texts
// only the first one indexed is found, and a record appended with
// AddStringToArray is not found until RebuildTree. It is a hash index, so
// sorted input costs no more than random input.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

struct TreeRecord {
    int32_t ID = 0;          // index in the record array: the symbol index
    std::string StrValue;    // UTF-8; the key
    bool Selected = false;   // search mark
    int32_t RecordId = -1;   // byte position of the symbol in the field's raw bytes; -1 new
    int32_t Count = 0;       // cells using the value
};

class ZulBinaryTree {
public:
    ZulBinaryTree();
    ~ZulBinaryTree();
    ZulBinaryTree(const ZulBinaryTree &) = delete;
    ZulBinaryTree &operator=(const ZulBinaryTree &) = delete;
    ZulBinaryTree(ZulBinaryTree &&) noexcept;
    ZulBinaryTree &operator=(ZulBinaryTree &&) noexcept;

    int32_t Count() const;
    bool TreeNeedsRebilding() const;   // set by every append, cleared by ResetDATA

    // Records 0 .. Count()-1. Changing a record's StrValue through the
    // non-const access makes the next RebuildTree a full one.
    const TreeRecord &Record(int32_t i) const;
    TreeRecord &MutableRecord(int32_t i);
    const std::vector<TreeRecord> &Records() const;
    // Changes that leave the text alone (no rebuild needed).
    void SetSelected(int32_t i, bool selected);
    void SetUseCount(int32_t i, int32_t count);
    void SetRecordId(int32_t i, int32_t recordId);

    int32_t AddStringToArray(std::string S);   // appended, not indexed
    int32_t AddStringToTree(std::string S);    // appended and indexed unless the text is there
    bool AddToTree(int32_t index);             // indexes record `index`; false when its text is there
    int32_t IndexOf(std::string_view strValue) const;   // lowest indexed ID with that text, or -1
    // Every ID with that text, lowest first (duals may share a text); empty
    // when IndexOf finds none. Complete for the records indexed by the last
    // RebuildTree; a single lookup unless the tree holds equal texts.
    std::vector<int32_t> IndexesOf(std::string_view strValue) const;
    void ResetDATA();
    void RebuildTree();    // indexes every record in order; cheap when nothing changed
    void UnMark();
    void Reserve(int32_t n);

private:
    struct Impl;
    Impl *d;
};

} // namespace orvo
