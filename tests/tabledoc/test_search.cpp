// Searching by marks: how a search text tests values, which values get
// marked, and the walk over marked cells in search and replace runs.
#include "support.h"

#include "tabledoc/searchwalk.h"
#include "tabledoc/textmatch.h"

#include <chrono>
#include <random>

using namespace doctest;

namespace {

struct MatchCase {
    const char *pattern;
    bool caseSensitive;
    const char *text;
    bool match;
};

std::ostream &operator<<(std::ostream &os, const MatchCase &c)
{
    return os << '"' << c.pattern << "\" " << (c.caseSensitive ? "cs" : "ci") << " \"" << c.text << '"';
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

// A table of one-letter-named fields filled row by row; "" is null.
struct Table {
    TableDocument doc;
    RowStore &rowStore;

    explicit Table(const std::vector<std::vector<std::string>> &rows) : rowStore(doc.Rows())
    {
        rowStore.DeleteRows(0, rowStore.RowCount());
        for (size_t r = 0; r < rows.size(); ++r) {
            rowStore.InsertRow(int64_t(r));
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty())
                    rowStore.SetCellValue(int64_t(r), int64_t(c), rows[r][c]);
        }
    }
    // Grid coordinates of the marked cells, row by row.
    std::vector<std::pair<int64_t, int32_t>> marked()
    {
        std::vector<std::pair<int64_t, int32_t>> out;
        for (int64_t r = 0; r < rowStore.RowCount(); ++r)
            for (int32_t c = 0; c < rowStore.FieldsCount(); ++c)
                if (rowStore.GetCellValueMarked(r, c))
                    out.emplace_back(r + 1, c + 1);
        return out;
    }
};

using Cells = std::vector<std::pair<int64_t, int32_t>>;

// A walk whose hooks record what it did and answer from a script.
struct Recorder {
    SearchWalk walk;
    Cells selected, replaced;
    std::vector<ReplaceAction> answers;   // taken front first
    int questions = 0;
    SearchWalk::Hooks hooks()
    {
        SearchWalk::Hooks h;
        h.Select = [this](int64_t r, int32_t c) {
            selected.emplace_back(r, c);
            walk.CellSelected(r, c);
        };
        h.Confirm = [this] {
            ++questions;
            const ReplaceAction a = answers.empty() ? ReplaceAction::Cancel : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        };
        h.Replaced = [this](int64_t r, int32_t c) { replaced.emplace_back(r, c); };
        return h;
    }
    // A new run over display columns [startX, endX].
    void start(bool replace, int32_t startX, int32_t endX, std::string with = {})
    {
        walk.Reset();
        walk.Replace = replace;
        walk.ReplaceWith = std::move(with);
        walk.StartX = startX;
        walk.EndX = endX;
    }
    bool next(RowStore &rowStore) { return walk.FindNextMarked(rowStore, hooks()); }
};

}   // namespace

TEST_P(Matching, PatternAgainstText)
{
    const MatchCase &c = GetParam();
    EXPECT_EQ(TextMatcher(c.pattern, c.caseSensitive).Matches(c.text), c.match);
}

INSTANTIATE_TEST_SUITE_P(
    Search, Matching,
    ::testing::Values(
        // prefix pattern, both case modes
        MatchCase{"ab*", true, "ab", true}, MatchCase{"ab*", true, "abc", true}, MatchCase{"ab*", true, "abd", true},
        MatchCase{"ab*", true, "Ab", false}, MatchCase{"ab*", true, "xab", false}, MatchCase{"ab*", false, "Ab", true},
        MatchCase{"ab*", false, "AB1", true}, MatchCase{"ab*", false, "xab", false},
        // "?" is exactly one character
        MatchCase{"a?c", true, "abc", true}, MatchCase{"a?c", true, "aXc", true}, MatchCase{"a?c", true, "ac", false},
        MatchCase{"a?c", true, "abbc", false},
        // exact texts: case-insensitive equality folds a-z only
        MatchCase{"x", true, "x", true}, MatchCase{"x", true, "X", false}, MatchCase{"hello", false, "HeLLo", true},
        MatchCase{"hello", false, "hello!", false}, MatchCase{"\xc3\x84", false, "\xc3\xa4", false},   // Ä, ä
        MatchCase{"*\xc3\xa9*", false, "CAF\xc3\x89", false},                                          // é, É
        MatchCase{"*\xc3\xa9", false, "caf\xc3\xa9", true},
        MatchCase{"a.c", true, "abc", false},   // no other special characters
        // "?" takes one code point of UTF-8 text, of any length
        MatchCase{"?", true, "\xc3\xa9", true}, MatchCase{"??", true, "\xc3\xa9", false},
        MatchCase{"a?", true, "a\xe2\x82\xac", true}, MatchCase{"?", true, "\xf0\x9f\x98\x80", true},
        MatchCase{"?b", false,
                  "\xf0\x9f\x98\x80"
                  "B",
                  true},
        // after a mismatch "*" takes one more character, never part of one
        // (€ is three bytes, the face four)
        MatchCase{"*??b*", true,
                  "\xe2\x82\xac"
                  "ba\xe2\x82\xac",
                  false},
        MatchCase{"*??B*", false,
                  "\xe2\x82\xac"
                  "ba\xe2\x82\xac",
                  false},
        MatchCase{"*??b*", true,
                  "\xf0\x9f\x98\x80"
                  "ba",
                  false},
        MatchCase{"*?b*", true,
                  "\xe2\x82\xac"
                  "ba\xe2\x82\xac",
                  true},
        MatchCase{"*??b*", true,
                  "\xe2\x82\xac\xe2\x82\xac"
                  "ba\xe2\x82\xac",
                  true},
        MatchCase{"*?\xc3\xa9", true, "\xc3\xa9x\xc3\xa9", true},
        MatchCase{"*??\xc3\xa9", true, "\xc3\xa9\xc3\xa9", false},
        // bytes that are no UTF-8 count one by one
        MatchCase{"?", true, "\xff", true}, MatchCase{"??", true, "\xc3", false},
        MatchCase{"?A", true,
                  "\xc3"
                  "A",
                  true},
        // stars: none, several, at either end; the empty text
        MatchCase{"*", true, "", true}, MatchCase{"*", false, "anything", true}, MatchCase{"**", true, "", false},
        MatchCase{"?", true, "", false}, MatchCase{"x*", true, "x", true}, MatchCase{"*x", true, "x", true},
        MatchCase{"*?", true, "x", true}, MatchCase{"a*b*c", true, "aXbYbZc", true},
        MatchCase{"a*b*c", true, "aXbYbZ", false}, MatchCase{"*ab", true, "aab", true},
        MatchCase{"*a*a*a*b", true, "aaaaaab", true}));

// Patterns with many stars against long texts stay fast: the matcher does
// not backtrack into every split of the text.
TEST(Search, WildcardMatchIsNotExponential)
{
    const std::string text(20000, 'a');
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*b", text, false));
    EXPECT_FALSE(WildcardMatch("*a?a*a?a*a?a*b", text, true));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a*a*a*", text, false));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// An empty search text is refused in every mode that matches a pattern,
// before any value is touched; the exact mode looks for the empty value.
TEST(Search, BlankPatternIsRefused)
{
    try {
        TextMatcher m("", false);
        FAIL() << "no error";
    } catch (const BlankSearchError &e) {
        EXPECT_STREQ(e.what(), "Search string cannot be blank");
    }
    const TextMatcher exact("", true);
    EXPECT_TRUE(exact.Exact());
    EXPECT_TRUE(exact.Matches(""));
    EXPECT_FALSE(TextMatcher("a", true).Matches(""));
}

// Duals may share a text (month names of different numbers): an exact
// search marks every value with the text and leaves other marks alone;
// a pattern search sets every value's mark.
TEST(Search, ExactSearchMarksEveryValueWithTheText)
{
    SymbolTree t;
    for (const char *s : {"Jan", "Feb", "Jan", "jan", "Mar", "Jan"})
        t.AddStringToArray(s);
    t.SetSelected(4, true);   // an earlier mark
    EXPECT_TRUE(MarkMatchingValues(t, TextMatcher("Jan", true)));
    for (int32_t i : {0, 2, 5, 4})
        EXPECT_TRUE(t.Selected(i)) << i;
    for (int32_t i : {1, 3})
        EXPECT_FALSE(t.Selected(i)) << i;
    EXPECT_FALSE(MarkMatchingValues(t, TextMatcher("Apr", true)));
    EXPECT_TRUE(t.Selected(4));

    EXPECT_TRUE(MarkMatchingValues(t, TextMatcher("jan", false)));
    for (int32_t i = 0; i < t.Count(); ++i)
        EXPECT_EQ(t.Selected(i), i == 0 || i == 2 || i == 3 || i == 5) << i;
    EXPECT_FALSE(MarkMatchingValues(t, TextMatcher("x*", true)));
    for (int32_t i = 0; i < t.Count(); ++i)
        EXPECT_FALSE(t.Selected(i)) << i;
    EXPECT_FALSE(MarkMatchingValues(t, TextMatcher("", true)));   // no empty value
    t.AddStringToArray("");
    EXPECT_TRUE(MarkMatchingValues(t, TextMatcher("", true)));
    EXPECT_TRUE(t.Selected(6));
}

// The parallel marking gives every value the mark a test of its own would.
TEST(Search, ParallelMarksEqualOneByOneTests)
{
    std::mt19937 rng(7);
    // texts, and the numbers of a date field, whose texts are made while
    // the values are tested on several threads
    SymbolTree texts, dates;
    const std::string letters = "abcAB\xc3\xa9";
    for (int i = 0; i < 200000; ++i) {
        std::string s;
        for (int n = int(rng() % 6); n > 0; --n)
            s += letters[rng() % letters.size()];
        texts.AddStringToArray(s);
    }
    dates.SetTextMaker(QvdNumberTexts(true));
    for (int i = 0; i < 100000; ++i)
        dates.AddNumber(i % 3 ? QvdSymDouble : QvdSymInt, i % 3 ? 40000 + i * 0.37 : double(i) * 21 - 1000000);
    const struct {
        SymbolTree &tree;
        std::vector<const char *> patterns;
    } cases[] = {
        {texts, {"a*b", "?b*", "*A?", "ab", "*\xc3\xa9"}},
        {dates, {"2*-0?-1*", "*:3?:*", "1?5*", "-*", "*.*"}},
    };
    for (const auto &c : cases) {
        SymbolTree &t = c.tree;
        for (const char *pattern : c.patterns) {
            for (bool cs : {true, false}) {
                const TextMatcher m(pattern, cs);
                if (m.Exact())
                    continue;
                // marked first, so the threads are the first to ask for the texts
                const bool found = MarkMatchingValues(t, m);
                int32_t matching = 0, wrong = 0;
                for (int32_t i = 0; i < t.Count(); ++i) {
                    const bool want = m.Matches(t.TextOf(i));
                    matching += want;
                    wrong += t.Selected(i) != want;
                }
                EXPECT_GT(matching, 0) << pattern;
                EXPECT_EQ(found, matching > 0) << pattern;
                EXPECT_EQ(wrong, 0) << pattern << (cs ? " cs" : " ci");
            }
        }
    }
}

// A search in one field clears every mark first; with "All" an exact
// search leaves earlier marks, and a pattern resets the marks it tests.
TEST(Search, OneFieldClearsMarksAllFieldsKeepsThem)
{
    Table t({{"x", "a"}, {"y", "x"}, {"x", "b"}});
    RowStore &rowStore = t.rowStore;
    EXPECT_TRUE(MarkSearch(rowStore, 2, TextMatcher("a", true)));
    EXPECT_TRUE(rowStore.Marked());
    EXPECT_EQ(t.marked(), (Cells{{1, 2}}));
    EXPECT_TRUE(MarkSearch(rowStore, 1, TextMatcher("x", true)));
    EXPECT_EQ(t.marked(), (Cells{{1, 1}, {3, 1}}));
    EXPECT_TRUE(MarkSearch(rowStore, 0, TextMatcher("a", true)));
    EXPECT_EQ(t.marked(), (Cells{{1, 1}, {1, 2}, {3, 1}}));
    EXPECT_TRUE(MarkSearch(rowStore, 0, TextMatcher("b", false)));
    EXPECT_EQ(t.marked(), (Cells{{3, 2}}));
    // nothing found: no Marked flag set by this search
    rowStore.UnMarkAll();
    EXPECT_FALSE(MarkSearch(rowStore, 0, TextMatcher("zz*", true)));
    EXPECT_FALSE(rowStore.Marked());
    EXPECT_FALSE(MarkSearch(rowStore, 9, TextMatcher("x", true)));   // no such field
}

// A replace run starts from no marks, with "All" too: a value an earlier
// search or Mark left marked must not take the replacement.
TEST(Search, ReplaceRunClearsEarlierMarks)
{
    Table t({{"a", "b"}, {"b", "a"}});
    MarkCells(t.rowStore, 1, 2, 1, 2);   // b, by hand
    ASSERT_EQ(t.marked(), (Cells{{1, 2}}));
    EXPECT_TRUE(MarkSearch(t.rowStore, 0, TextMatcher("a", true), true));
    EXPECT_EQ(t.marked(), (Cells{{1, 1}, {2, 2}}));
    Recorder w;
    w.answers = {ReplaceAction::ReplaceAll};
    w.start(true, 1, 2, "R");
    w.next(t.rowStore);
    EXPECT_EQ(w.replaced, (Cells{{1, 1}, {2, 2}}));
    EXPECT_EQ(t.rowStore.CellText(0, 1), "b");
    EXPECT_EQ(t.rowStore.CellText(1, 0), "b");
    // nothing matches: no marks are left at all
    MarkCells(t.rowStore, 1, 2, 1, 2);
    EXPECT_FALSE(MarkSearch(t.rowStore, 0, TextMatcher("zz", true), true));
    EXPECT_TRUE(t.marked().empty());
}

// Mark over a rectangle marks the values of its non-null cells, so every
// cell holding them shows marked.
TEST(Search, MarkCellsSkipsNulls)
{
    Table t({{"a", ""}, {"", "c"}, {"b", "a"}, {"a", "d"}});
    MarkCells(t.rowStore, 1, 1, 2, 2);
    EXPECT_TRUE(t.rowStore.Marked());
    EXPECT_EQ(t.marked(), (Cells{{1, 1}, {2, 2}, {4, 1}}));
    MarkCells(t.rowStore, 0, 0, 99, 99);   // clipped to the table
    EXPECT_EQ(t.marked().size(), 6u);
}

// Long selections collect their values in another way: the same marks.
TEST(Search, MarkCellsOverManyRows)
{
    Table t({});
    RowStore &rowStore = t.rowStore;
    rowStore.AppendNullRows(70000);
    for (int64_t r = 0; r < 70000; r += 3)
        rowStore.SetCellValue(r, 0, "v" + std::to_string(r % 7));
    rowStore.SetCellValue(69999, 0, "tail");
    rowStore.SetCellValue(10, 1, "b");
    MarkCells(rowStore, 1, 1, 66000, 2);
    const SymbolTree &a = rowStore.Field(0).Values;
    for (int32_t i = 0; i < a.Count(); ++i)
        EXPECT_EQ(a.Selected(i), a.TextOf(i) != "tail") << a.TextOf(i);
    EXPECT_TRUE(rowStore.Field(1).Values.Selected(0));
    EXPECT_FALSE(rowStore.GetCellValueMarked(69999, 0));
    EXPECT_TRUE(rowStore.GetCellValueMarked(69996, 0));   // below the rectangle, a value marked within it
}

// A search run visits marked cells one per walk, row by row; after the last
// it reaches the end, selects nothing and rewinds to the top.
TEST(Search, SearchRunWalksAndRewinds)
{
    Table t({{"x", "a"}, {"b", "x"}, {"c", "d"}, {"x", "x"}});
    ASSERT_TRUE(MarkSearch(t.rowStore, 0, TextMatcher("x", true)));
    Recorder w;
    w.start(false, 1, 2);
    for (const auto &want : Cells{{1, 1}, {2, 2}, {4, 1}, {4, 2}}) {
        EXPECT_TRUE(w.next(t.rowStore));
        EXPECT_EQ(w.selected.back(), want);
    }
    EXPECT_TRUE(w.walk.EverSearched);
    EXPECT_FALSE(w.next(t.rowStore));   // the end: nothing selected
    EXPECT_EQ(w.selected.size(), 4u);
    EXPECT_EQ(w.walk.FoundY, 0);
    EXPECT_EQ(w.walk.FoundX, 0);
    EXPECT_TRUE(w.next(t.rowStore));   // from the top again
    EXPECT_EQ(w.selected.back(), (std::pair<int64_t, int32_t>{1, 1}));
    // a cell the user selects is where the walk resumes, that cell first
    w.walk.CellSelected(4, 2);
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_EQ(w.selected.back(), (std::pair<int64_t, int32_t>{4, 2}));
    w.walk.CellSelected(3, 1);
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_EQ(w.selected.back(), (std::pair<int64_t, int32_t>{4, 1}));
    EXPECT_EQ(w.questions, 0);
    EXPECT_TRUE(w.replaced.empty());
}

// A walk limited to one field; no marks at all finds nothing and rewinds.
TEST(Search, WalkInOneFieldAndWithoutMarks)
{
    Table t({{"x", "x"}, {"x", "y"}, {"z", "x"}});
    ASSERT_TRUE(MarkSearch(t.rowStore, 2, TextMatcher("x", true)));
    Recorder w;
    w.start(false, 2, 2);
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_FALSE(w.next(t.rowStore));
    EXPECT_EQ(w.selected, (Cells{{1, 2}, {3, 2}}));
    EXPECT_EQ(w.walk.FoundX, 1);   // StartX - 1
    t.rowStore.UnMarkAll();
    w.start(false, 1, 2);
    EXPECT_FALSE(w.next(t.rowStore));
    EXPECT_EQ(w.walk.FoundY, 0);
}

struct ReplaceCase {
    const char *name;
    std::vector<ReplaceAction> answers;
    std::vector<std::string> column;   // column 1 afterwards
    int questions;
    bool endsPastTheTable;
};

class ReplaceAnswers : public ::testing::TestWithParam<ReplaceCase> {};

// The four answers of the replace question over the marked cells a, a, b, a.
TEST_P(ReplaceAnswers, EachAnswer)
{
    const ReplaceCase &c = GetParam();
    Table t({{"a"}, {"a"}, {"b"}, {"a"}, {"c"}});
    ASSERT_TRUE(MarkSearch(t.rowStore, 1, TextMatcher("?", false)));
    t.rowStore.Field(0).Values.SetSelected(t.rowStore.CellIndex(4, 0), false);   // c stays
    Recorder w;
    w.answers = c.answers;
    w.start(true, 1, 1, "R");
    w.next(t.rowStore);
    std::vector<std::string> col;
    for (int64_t r = 0; r < t.rowStore.RowCount(); ++r)
        col.push_back(t.rowStore.CellText(r, 0));
    EXPECT_EQ(col, c.column);
    EXPECT_EQ(w.questions, c.questions);
    EXPECT_EQ(w.walk.FoundY > t.rowStore.RowCount(), c.endsPastTheTable);
}

INSTANTIATE_TEST_SUITE_P(
    Search, ReplaceAnswers,
    ::testing::Values(
        ReplaceCase{"YesToEach",
                    {ReplaceAction::Replace, ReplaceAction::Replace, ReplaceAction::Replace, ReplaceAction::Replace},
                    {"R", "R", "R", "R", "c"},
                    4,
                    true},
        ReplaceCase{"NoToTheSecond",
                    {ReplaceAction::Replace, ReplaceAction::Skip, ReplaceAction::Replace, ReplaceAction::Replace},
                    {"R", "a", "R", "R", "c"},
                    4,
                    true},
        ReplaceCase{"CancelAtTheThird",
                    {ReplaceAction::Replace, ReplaceAction::Replace, ReplaceAction::Cancel},
                    {"R", "R", "b", "a", "c"},
                    3,
                    false},
        ReplaceCase{"YesToAllAtTheSecond",
                    {ReplaceAction::Skip, ReplaceAction::ReplaceAll},
                    {"a", "R", "R", "R", "c"},
                    2,
                    true}),
    [](const ::testing::TestParamInfo<ReplaceCase> &i) { return std::string(i.param.name); });

// Cancel ends the walk after its cell; Repeat goes on asking from the next
// one. After the end of a replace run Repeat does nothing; a new run asks
// again even after Yes to all.
TEST(Search, ReplaceRunResumesAndStopsAtTheEnd)
{
    Table t({{"a", "a"}, {"b", "a"}});
    ASSERT_TRUE(MarkSearch(t.rowStore, 0, TextMatcher("a", true)));
    Recorder w;
    w.answers = {ReplaceAction::Cancel};
    w.start(true, 1, 2, "X");
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_EQ(w.selected, (Cells{{1, 1}}));
    EXPECT_EQ(t.rowStore.CellText(0, 0), "a");
    w.answers = {ReplaceAction::ReplaceAll};
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_EQ(w.selected, (Cells{{1, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(w.replaced, (Cells{{1, 2}, {2, 2}}));
    EXPECT_EQ(w.questions, 2);
    EXPECT_EQ(t.rowStore.CellText(0, 0), "a");
    EXPECT_EQ(t.rowStore.CellText(1, 1), "X");
    EXPECT_FALSE(w.next(t.rowStore));   // past the end: nothing more
    EXPECT_EQ(w.questions, 2);
    EXPECT_EQ(w.walk.FoundY, 3);

    ASSERT_TRUE(MarkSearch(t.rowStore, 0, TextMatcher("a", true)));
    w.start(true, 1, 2, "Y");
    w.answers = {ReplaceAction::Replace};
    EXPECT_TRUE(w.next(t.rowStore));
    EXPECT_EQ(w.questions, 3);
    EXPECT_EQ(t.rowStore.CellText(0, 0), "Y");
}

// Yes to all covers the rest of its own walk only. Over a, a, a, b: No to
// row 1, Yes to all; then the walk starts again in a way the user can start
// it (selecting row 1, and marking another value first), and every cell is
// asked about again: the one answered No stays, the one answered No again too.
TEST(Search, YesToAllEndsWithItsWalk)
{
    const struct {
        const char *name;
        bool markB;   // Mark on the b of row 4 before Repeat
        std::vector<ReplaceAction> answers;
        std::vector<std::string> column;
        int questions;
    } cases[] = {
        {"selected row 1, No", false, {ReplaceAction::Skip}, {"a", "Z", "Z", "b"}, 1},
        {"selected row 1, Yes", false, {ReplaceAction::Replace}, {"Z", "Z", "Z", "b"}, 1},
        {"marked b, No to both", true, {ReplaceAction::Skip, ReplaceAction::Skip}, {"a", "Z", "Z", "b"}, 2},
        {"marked b, Cancel", true, {ReplaceAction::Cancel}, {"a", "Z", "Z", "b"}, 1},
    };
    for (const auto &c : cases) {
        Table t({{"a"}, {"a"}, {"a"}, {"b"}});
        ASSERT_TRUE(MarkSearch(t.rowStore, 1, TextMatcher("a", true), true));
        Recorder w;
        w.answers = {ReplaceAction::Skip, ReplaceAction::ReplaceAll};
        w.start(true, 1, 1, "Z");
        w.next(t.rowStore);
        ASSERT_EQ(w.replaced, (Cells{{2, 1}, {3, 1}})) << c.name;
        if (c.markB)
            MarkCells(t.rowStore, 4, 1, 4, 1);
        w.walk.CellSelected(1, 1);
        w.questions = 0;
        w.answers = c.answers;
        w.next(t.rowStore);
        std::vector<std::string> col;
        for (int64_t r = 0; r < t.rowStore.RowCount(); ++r)
            col.push_back(t.rowStore.CellText(r, 0));
        EXPECT_EQ(col, c.column) << c.name;
        EXPECT_EQ(w.questions, c.questions) << c.name;
    }
}

// A replacement the field refuses ends the walk with the field's error; the
// cell keeps its value and a Repeat goes on after it, asking again.
TEST(Search, RefusedReplacementStopsTheWalk)
{
    Table t({{"12"}, {"13"}, {"12"}});
    ASSERT_TRUE(MarkSearch(t.rowStore, 1, TextMatcher("1*", true)));
    Recorder w;
    w.answers = {ReplaceAction::ReplaceAll};
    w.start(true, 1, 1, "abc");
    try {
        w.next(t.rowStore);
        FAIL() << "no error";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.rowStore.CellText(0, 0), "12");
    EXPECT_EQ(t.rowStore.Field(0).Values.UseCount(t.rowStore.CellIndex(0, 0)), 2);
    EXPECT_EQ(w.walk.FoundY, 1);
    EXPECT_EQ(w.walk.FoundX, 2);
    w.walk.ReplaceWith = "7";
    w.answers = {ReplaceAction::ReplaceAll};
    w.next(t.rowStore);
    EXPECT_EQ(w.questions, 2);
    EXPECT_EQ(t.rowStore.CellText(0, 0), "12");
    EXPECT_EQ(t.rowStore.CellText(1, 0), "7");
    EXPECT_EQ(t.rowStore.CellText(2, 0), "7");
}

// A replacement that equals a marked value: the walk does not come back to
// the cells it changed, and an empty replacement makes the cell null.
TEST(Search, ReplacementsAreNotVisitedAgain)
{
    Table t({{"ab"}, {"abc"}, {"ab"}});
    ASSERT_TRUE(MarkSearch(t.rowStore, 0, TextMatcher("ab*", true)));
    Recorder w;
    w.answers = {ReplaceAction::ReplaceAll};
    w.start(true, 1, 1, "abc");
    w.next(t.rowStore);
    EXPECT_EQ(w.replaced, (Cells{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(w.questions, 1);
    ASSERT_TRUE(MarkSearch(t.rowStore, 0, TextMatcher("abc", true)));
    w.answers = {ReplaceAction::ReplaceAll};
    w.start(true, 1, 1, "");
    w.next(t.rowStore);
    EXPECT_EQ(t.rowStore.CellIndex(1, 0), -1);
    EXPECT_EQ(t.rowStore.Field(0).NumberOfNulls, 3);
}
