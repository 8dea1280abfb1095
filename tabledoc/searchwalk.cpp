#include "tabledoc/searchwalk.h"

#include "tabledoc/parallel.h"

#include <algorithm>
#include <vector>

namespace orvo {

bool MarkSearch(RowStore &rowStore, int32_t fieldItem, const TextMatcher &matcher, bool forReplace)
{
    bool found = false;
    if (forReplace || fieldItem >= 1)
        rowStore.UnMarkAll();
    if (fieldItem >= 1) {
        if (fieldItem > rowStore.FieldsCount())
            return false;
        found = MarkMatchingValues(rowStore.Field(fieldItem - 1).Values, matcher);
    } else {
        for (int32_t c = 0; c < rowStore.FieldsCount(); ++c)
            found = MarkMatchingValues(rowStore.Field(c).Values, matcher) || found;
    }
    if (found)
        rowStore.SetMarked(true);
    return found;
}

void MarkCells(RowStore &rowStore, int64_t top, int32_t left, int64_t bottom, int32_t right)
{
    top = std::max<int64_t>(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, rowStore.RowCount());
    right = std::min(right, rowStore.FieldsCount());
    // A column's values are its field's alone: columns run side by side.
    // Long columns collect their values in one byte each first, as the
    // values' records are too large to stay cached.
    const int32_t columns = std::max(0, right - left + 1);
    ParallelFor(size_t(columns), [&](size_t k) {
        const int32_t c = left + int32_t(k);
        SymbolTree &values = rowStore.Field(c - 1).Values;
        if (bottom - top < 65536) {
            for (int64_t r = top; r <= bottom; ++r)
                if (const int32_t i = rowStore.CellIndex(r - 1, c - 1); i >= 0)
                    values.SetSelected(i, true);
            return;
        }
        std::vector<uint8_t> seen(size_t(values.Count()), 0);
        for (int64_t r = top; r <= bottom; ++r)
            if (const int32_t i = rowStore.CellIndex(r - 1, c - 1); i >= 0)
                seen[size_t(i)] = 1;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i])
                values.SetSelected(int32_t(i), true);
    });
    rowStore.SetMarked(true);
}

void SearchWalk::Reset()
{
    StartY = 1;
    StartX = 1;
    FoundX = 0;
    FoundY = 0;
    Action = ReplaceAction::Cancel;
}

namespace {

// The marks of a field's values as they stand, one byte each: the walk reads
// them for every row, and the values' records are too large to stay cached.
// Empty when no value is marked.
std::vector<uint8_t> markBytes(const SymbolTree &values)
{
    std::vector<uint8_t> marks;
    for (int32_t i = 0; i < values.Count(); ++i) {
        if (!values.Selected(i))
            continue;
        if (marks.empty())
            marks.assign(size_t(values.Count()), 0);
        marks[size_t(i)] = 1;
    }
    return marks;
}

}   // namespace

bool SearchWalk::FindNextMarked(RowStore &rowStore, const Hooks &hooks)
{
    EverSearched = true;
    // Yes to all answered for the walk it was given in: since then the user
    // may have moved the start onto a cell answered No, or marked more.
    Action = ReplaceAction::Cancel;
    const int64_t rows = rowStore.RowCount();
    const int32_t endX = std::min(EndX, rowStore.FieldsCount());
    // Marks do not change during a walk (a replacement adds an unmarked
    // value at most): columns without any are never tested.
    std::vector<int32_t> columns;
    std::vector<std::vector<uint8_t>> marks;
    for (int32_t e = std::max(StartX, 1); e <= endX; ++e) {
        std::vector<uint8_t> m = markBytes(rowStore.Field(e - 1).Values);
        if (m.empty())
            continue;
        columns.push_back(e);
        marks.push_back(std::move(m));
    }

    constexpr int64_t progressRows = 4096;
    bool found = false;
    for (int64_t i = std::max(StartY, FoundY); i <= rows; ++i) {
        if (columns.empty()) {
            // nothing to find: straight to the end
            FoundY = rows + 1;
            FoundX = StartX - 1;
            break;
        }
        const int32_t from = std::max(StartX, FoundX);
        for (auto it = std::lower_bound(columns.begin(), columns.end(), from); it != columns.end(); ++it) {
            const int32_t e = *it;
            const int32_t v = rowStore.CellIndex(i - 1, e - 1);
            const std::vector<uint8_t> &m = marks[size_t(it - columns.begin())];
            if (v < 0 || size_t(v) >= m.size() || !m[size_t(v)])
                continue;
            found = true;
            if (hooks.Select)
                hooks.Select(i, e);
            FoundY = i;
            FoundX = e + 1;
            if (!Replace) {
                if (e == EndX) {
                    FoundY = i + 1;
                    FoundX = StartX - 1;
                }
                return true;
            }
            if (Action != ReplaceAction::ReplaceAll) {
                const ReplaceAction answer = hooks.Confirm ? hooks.Confirm() : ReplaceAction::ReplaceAll;
                if (answer == ReplaceAction::Cancel)
                    return true;
                Action = answer;
                if (answer == ReplaceAction::Skip)
                    continue;
            }
            rowStore.SetCellValue(i - 1, e - 1, ReplaceWith);
            if (hooks.Replaced)
                hooks.Replaced(i, e);
        }
        FoundY = i + 1;
        FoundX = StartX - 1;
        if (i % progressRows == 0 && hooks.Progress)
            hooks.Progress();
    }
    if (!Replace) {
        FoundY = StartY - 1;
        FoundX = StartX - 1;
    }
    return found;
}

}   // namespace orvo
