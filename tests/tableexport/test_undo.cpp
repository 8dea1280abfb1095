// Undo and redo of table changes (TableStep): every kind of action taken back
// and done again exactly, over real files; a long random sequence, then saved
// and read back.
#include "support.h"
#include "tableexport/tableexport.h"

#include "tabledoc/cellblock.h"
#include "tabledoc/searchwalk.h"
#include "tabledoc/tablestep.h"
#include "tabledoc/textmatch.h"

#include <cstring>
#include <functional>
#include <memory>
#include <random>

using namespace exporttest;

namespace {

// Everything a user sees of a table: field names in display order and the
// kinds the fields take values as, and per cell its symbol's kind, number and
// text (or null) and its mark.
struct State {
    std::vector<std::string> names;
    std::vector<int> kinds;
    int64_t rows = 0;
    std::vector<std::string> cells;
    bool operator==(const State &) const = default;
};

std::ostream &operator<<(std::ostream &os, const State &s)
{
    os << s.rows << " rows;";
    for (const auto &n : s.names)
        os << ' ' << n;
    return os;
}

State stateOf(const RowStore &d)
{
    State s;
    s.names = orvotest::names(d);
    for (const QvdField *f : d.ShownFields())
        s.kinds.insert(s.kinds.end(), {f->FFieldType, f->IsDate, int(f->ValFieldType), f->HasUTF8String});
    s.rows = d.RowCount();
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c) {
            const int32_t i = d.CellIndex(r, c);
            if (i < 0) {
                s.cells.emplace_back("null");
                continue;
            }
            const SymbolTree &v = d.Field(c).Values;
            const double n = v.Number(i);
            char bits[sizeof n];
            std::memcpy(bits, &n, sizeof n);
            s.cells.push_back(std::to_string(v.Kind(i)) + std::string(bits, sizeof bits) + v.TextOf(i) +
                              (v.Selected(i) ? "*" : ""));
        }
    return s;
}

// Counts kept through the changes must equal counts made from scratch.
void expectCountsConsistent(RowStore &d, const std::string &what)
{
    const orvotest::Counts kept = orvotest::counts(d);
    d.CountValues();
    EXPECT_EQ(kept, orvotest::counts(d)) << what;
}

// Runs an action as one recorded step.
std::unique_ptr<TableStep> record(RowStore &d, const std::function<void(RowStore &)> &action, bool marks = false)
{
    auto step = std::make_unique<TableStep>();
    if (marks)
        step->KeepMarks(d);
    d.SetRecorder(step.get());
    action(d);
    d.SetRecorder(nullptr);
    step->Finish(d);
    return step;
}

// A replace run over display column `col` (0 for all) answering Yes to all.
void replaceAll(RowStore &d, int32_t col, const std::string &find, const std::string &with)
{
    MarkSearch(d, col, TextMatcher(find, false), true);
    SearchWalk walk;
    walk.Reset();
    walk.Replace = true;
    walk.ReplaceWith = with;
    walk.StartX = col >= 1 ? col : 1;
    walk.EndX = col >= 1 ? col : d.FieldsCount();
    try {
        walk.FindNextMarked(d, {});
    } catch (const std::exception &) {
        // a value a field refuses ends the run; what it wrote stays
    }
}

struct Action {
    const char *name;
    std::function<void(RowStore &)> run;
    bool marks = false;
};

const std::vector<Action> &actions()
{
    static const std::vector<Action> all = {
        {"edit a cell", [](RowStore &d) { d.SetCellValue(1, 1, "777"); }},
        {"edit a cell to another cell's value", [](RowStore &d) { d.SetCellValue(0, 1, d.CellText(4, 1)); }},
        {"edit a number cell", [](RowStore &d) { d.SetCellValue(2, 0, "12345"); }},
        {"make a cell null", [](RowStore &d) { d.SetCellValue(0, 1, ""); }},
        {"paste growing rows and fields",
         [](RowStore &d) { PasteCellBlock(d, d.RowCount() - 1, d.FieldsCount() - 1, "1\ty\tz\r\n2\t\t3\r\n\tq"); }},
        {"cut a block", [](RowStore &d) { ClearCellBlock(d, 0, 0, 2, 1); }},
        {"replace run", [](RowStore &d) { replaceAll(d, 0, "*1*", "9"); }, true},
        {"replace run in one field", [](RowStore &d) { replaceAll(d, 1, "*", "same"); }, true},
        {"insert a row", [](RowStore &d) { d.InsertRow(1); }},
        {"append a row", [](RowStore &d) { d.SetRowCount(d.RowCount() + 1); }},
        {"delete rows", [](RowStore &d) { d.DeleteRows(1, 3); }},
        {"delete edited rows",
         [](RowStore &d) {
             d.SetCellValue(2, 1, "778");
             d.DeleteRows(0, 4);
         }},
        {"insert a column", [](RowStore &d) { d.InsertCol(1); }},
        {"insert a column and fill it",
         [](RowStore &d) {
             d.InsertCol(0);
             d.SetCellValue(0, 0, "2.5");
             d.SetCellValue(1, 0, "7");
         }},
        {"delete columns", [](RowStore &d) { d.DeleteCols(0, 2); }},
        {"change size smaller",
         [](RowStore &d) {
             d.SetRowCount(2);
             d.DeleteCols(1, d.FieldsCount() - 1);
         }},
        {"change size larger",
         [](RowStore &d) {
             d.SetRowCount(d.RowCount() + 5);
             d.InsertCol(d.FieldsCount());
             d.InsertCol(d.FieldsCount());
         }},
        {"rename a field", [](RowStore &d) { d.RenameField(1, "Renamed"); }},
        {"move a column", [](RowStore &d) { d.MoveColumn(0, 2); }},
    };
    return all;
}

}   // namespace

// Each action over a real QVD and QVX file: undo gives back the table cell by
// cell, kinds and marks included, redo the table after the action.
TEST(Undo, EveryActionIsTakenBackAndDoneAgainExactly)
{
    for (const char *file : {"qvd/sbentley_test_qvd_null.qvd", "qvx/qvx_ManyDataTypes_Qlik.qvx"}) {
        for (const Action &a : actions()) {
            SCOPED_TRACE(std::string(file) + ": " + a.name);
            TableDocument doc;
            if (!loadFixture(doc, file))
                GTEST_SKIP() << "fixtures missing";
            RowStore &d = doc.Rows();
            ASSERT_GE(d.RowCount(), 5);
            ASSERT_GE(d.FieldsCount(), 3);
            // marks from an earlier search come back too
            MarkSearch(d, 0, TextMatcher("*e*", false));
            const State before = stateOf(d);
            auto step = record(d, a.run, a.marks);
            const State after = stateOf(d);
            ASSERT_FALSE(step->Empty());
            ASSERT_NE(before, after);
            step->Undo(d);
            EXPECT_EQ(stateOf(d), before);
            expectCountsConsistent(d, "undone");
            step->Redo(d);
            EXPECT_EQ(stateOf(d), after);
            expectCountsConsistent(d, "redone");
            step->Undo(d);
            EXPECT_EQ(stateOf(d), before);
        }
    }
}

// A step remembers a few bytes a changed cell, not the cells' texts.
TEST(Undo, AReplaceOverAFieldKeepsAFewBytesACell)
{
    TableDocument doc;
    setTable(doc, {"A", "B"}, {});
    RowStore &d = doc.Rows();
    for (int i = 0; i < 5000; ++i)
        d.SetCellValue(i, 0, "a rather long text value number " + std::to_string(i % 300));
    auto step = record(
        d, [](RowStore &t) { replaceAll(t, 1, "*", "another long replacement text"); }, true);
    EXPECT_EQ(step->CellsChanged(), 5000);
    EXPECT_LE(step->Bytes(), size_t(5000 * 4 + 4096));
}

// A step that kept the marks but changed nothing, as a Repeat that finds
// no marked cell, is empty: it does not take the place of the steps to redo.
TEST(Undo, MarksKeptButUnchangedAreNoStep)
{
    TableDocument doc;
    setTable(doc, {"A"}, {});
    RowStore &d = doc.Rows();
    d.SetCellValue(0, 0, "a");
    MarkSearch(d, 1, TextMatcher("a", false), true);
    EXPECT_TRUE(record(
                    d, [](RowStore &) {}, true)
                    ->Empty());
    EXPECT_FALSE(record(
                     d, [](RowStore &t) { t.UnMarkAll(); }, true)
                     ->Empty());
}

// A seeded random sequence of actions: undoing all gives the original table,
// redoing all the final one, undo and redo mixed the table of that point;
// the table saved as QVD and QVX then reads back equal.
TEST(Undo, ARandomSequenceUndoesAndRedoesToEveryPointAndSavesEqual)
{
    TableDocument doc;
    if (!loadFixture(doc, "qvd/exec_LanguageList.qvd"))
        GTEST_SKIP() << "fixtures missing";
    RowStore &d = doc.Rows();
    std::mt19937 rng(20261213);
    const auto pick = [&rng](int64_t n) { return n <= 0 ? int64_t(0) : int64_t(rng() % uint64_t(n)); };
    const std::vector<std::string> texts = {"", "a", "b", "42", "3.25", "2026-12-13", "x y"};
    std::vector<std::unique_ptr<TableStep>> steps;
    std::vector<State> states{stateOf(d)};
    for (int k = 0; k < 300; ++k) {
        const int kind = int(pick(10));
        auto step = record(
            d,
            [&](RowStore &t) {
                try {
                    const int64_t row = pick(t.RowCount());
                    const int32_t col = int32_t(pick(t.FieldsCount()));
                    switch (kind) {
                    case 0:
                    case 1:
                    case 2: t.SetCellValue(row, col, texts[size_t(pick(int64_t(texts.size())))]); break;
                    case 3: PasteCellBlock(t, row, col, "p\tq\r\n7\t\r\nz"); break;
                    case 4: ClearCellBlock(t, row, col, row + pick(3), col + int32_t(pick(2))); break;
                    case 5:
                        if (t.RowCount() > 3)
                            t.DeleteRows(row, 1 + pick(3));
                        else
                            t.InsertRow(row);
                        break;
                    case 6: t.InsertRow(row); break;
                    case 7:
                        if (t.FieldsCount() < 8)
                            t.InsertCol(col);
                        else
                            t.DeleteCols(col, 1);
                        break;
                    case 8:
                        t.MoveColumn(col, int32_t(pick(t.FieldsCount())));
                        t.RenameField(col, "N" + std::to_string(k));
                        break;
                    default:
                        replaceAll(t, col + 1, "*" + texts[size_t(1 + pick(2))] + "*", "r" + std::to_string(k % 3));
                        break;
                    }
                } catch (const std::exception &) {
                    // a value the field refuses: the step is what went in before it
                }
            },
            kind == 9);
        if (step->Empty())
            continue;
        steps.push_back(std::move(step));
        states.push_back(stateOf(d));
    }
    ASSERT_GT(steps.size(), size_t(200));
    const size_t n = steps.size();
    for (size_t k = n; k-- > 0;)
        steps[k]->Undo(d);
    EXPECT_EQ(stateOf(d), states.front());
    expectCountsConsistent(d, "all undone");
    for (size_t k = 0; k < n; ++k)
        steps[k]->Redo(d);
    EXPECT_EQ(stateOf(d), states.back());
    expectCountsConsistent(d, "all redone");

    // undo and redo mixed: a random walk over the history
    size_t at = n;
    for (int k = 0; k < 400; ++k) {
        if (at > 0 && (at == n || rng() % 2)) {
            steps[--at]->Undo(d);
        } else {
            steps[at++]->Redo(d);
        }
        ASSERT_EQ(stateOf(d), states[at]) << "after " << k << " moves, at " << at;
    }
    expectCountsConsistent(d, "mixed");

    // and the table of that point is saved whole
    TempDir dir;
    const Rows want = cells(doc);
    for (const char *ext : {".qvd", ".qvx"}) {
        const std::string path = dir / (std::string("undone") + ext);
        SaveToFile(doc, path);
        TableDocument back;
        ASSERT_TRUE(back.LoadData(path)) << ext;
        EXPECT_EQ(cells(back), want) << ext;
        EXPECT_EQ(names(back), names(doc)) << ext;
    }
}
