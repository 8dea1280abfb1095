#include "toolkit/symboltree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

using namespace orvo;

TEST(SymbolTree, NewTreeIsEmpty)
{
    SymbolTree t;
    EXPECT_EQ(t.Count(), 0);
    EXPECT_FALSE(t.NeedsRebuilding());
    EXPECT_EQ(t.IndexOf(""), -1);
    EXPECT_EQ(t.IndexOf("a"), -1);
    t.UnMark();
    t.RebuildTree();
    EXPECT_EQ(t.IndexOf(""), -1);
}

TEST(SymbolTree, ArrayAppendsAreFoundOnlyAfterRebuild)
{
    SymbolTree t;
    EXPECT_EQ(t.AddStringToArray("x"), 0);
    EXPECT_EQ(t.AddStringToArray("x"), 1);
    EXPECT_TRUE(t.NeedsRebuilding());
    EXPECT_EQ(t.IndexOf("x"), -1);
    t.RebuildTree();
    EXPECT_EQ(t.IndexOf("x"), 0);
    EXPECT_TRUE(t.NeedsRebuilding());   // only Clear clears it

    EXPECT_EQ(t.TextOf(1), "x");
    EXPECT_EQ(t.StoredText(1), "x");
    EXPECT_EQ(t.Kind(1), 0);
    EXPECT_FALSE(t.Selected(1));
    EXPECT_EQ(t.RecordId(1), -1);
    EXPECT_EQ(t.UseCount(1), 0);
}

TEST(SymbolTree, TreeAppendOfAKnownTextKeepsTheOlderRecord)
{
    SymbolTree t;
    EXPECT_EQ(t.AddStringToTree("a"), 0);
    EXPECT_EQ(t.AddStringToTree("b"), 1);
    EXPECT_EQ(t.AddStringToTree("a"), 2);
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.IndexOf("a"), 0);
    EXPECT_EQ(t.IndexOf("b"), 1);
    EXPECT_FALSE(t.AddToTree(2));
    EXPECT_FALSE(t.AddToTree(7));   // no such record
    t.RebuildTree();
    EXPECT_EQ(t.IndexOf("a"), 0);
}

TEST(SymbolTree, RebuildPrefersTheLowestIndex)
{
    // Record 1 enters the index first; a rebuild puts record 0 in its place.
    SymbolTree t;
    t.AddStringToArray("v");
    t.AddStringToTree("v");
    EXPECT_EQ(t.IndexOf("v"), 1);
    t.RebuildTree();
    EXPECT_EQ(t.IndexOf("v"), 0);
}

// Duals may share a text: every record with it is found, lowest first.
TEST(SymbolTree, IndexesOfFindsEveryEqualText)
{
    SymbolTree t;
    for (const char *s : {"Jan", "Feb", "Jan", "jan", "Jan"})
        t.AddStringToArray(s);
    EXPECT_TRUE(t.IndexesOf("Jan").empty());   // nothing indexed yet
    t.RebuildTree();
    EXPECT_EQ(t.IndexesOf("Jan"), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(t.IndexesOf("jan"), (std::vector<int32_t>{3}));
    EXPECT_EQ(t.IndexesOf("Feb"), (std::vector<int32_t>{1}));
    EXPECT_TRUE(t.IndexesOf("Mar").empty());
    // an equal text refused by the index counts after the next rebuild
    t.AddStringToTree("Feb");
    t.RebuildTree();
    EXPECT_EQ(t.IndexesOf("Feb"), (std::vector<int32_t>{1, 5}));
    // a changed text: the next rebuild starts over
    t.SetText(2, "Mar");
    t.RebuildTree();
    EXPECT_EQ(t.IndexesOf("Jan"), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(t.IndexesOf("Mar"), (std::vector<int32_t>{2}));

    SymbolTree distinct;
    for (const char *s : {"a", "b", "c"})
        distinct.AddStringToTree(s);
    distinct.RebuildTree();
    EXPECT_EQ(distinct.IndexesOf("b"), (std::vector<int32_t>{1}));
}

TEST(SymbolTree, KeysAreOrdinalAndCaseSensitive)
{
    SymbolTree t;
    t.AddStringToTree("a");
    t.AddStringToTree("A");
    t.AddStringToTree("");
    t.AddStringToTree("a ");
    t.AddStringToTree(std::string("a\0b", 3));
    t.AddStringToTree("\xC3\xA9");
    t.AddStringToTree("e\xCC\x81");   // the same letter, decomposed: another text
    EXPECT_EQ(t.IndexOf("a"), 0);
    EXPECT_EQ(t.IndexOf("A"), 1);
    EXPECT_EQ(t.IndexOf(""), 2);
    EXPECT_EQ(t.IndexOf("a "), 3);
    EXPECT_EQ(t.IndexOf(std::string_view("a\0b", 3)), 4);
    EXPECT_EQ(t.IndexOf("\xC3\xA9"), 5);
    EXPECT_EQ(t.IndexOf("e\xCC\x81"), 6);
    EXPECT_EQ(t.IndexOf("b"), -1);
}

TEST(SymbolTree, MarksCountsAndReset)
{
    SymbolTree t;
    t.AddStringToTree("p");
    t.AddStringToTree("q");
    t.SetSelected(1, true);
    t.SetUseCount(1, 5);
    t.SetRecordId(1, 40);
    EXPECT_TRUE(t.Selected(1));
    EXPECT_FALSE(t.Selected(0));
    EXPECT_EQ(t.UseCount(1), 5);
    EXPECT_EQ(t.RecordId(1), 40);
    t.UnMark();
    EXPECT_FALSE(t.Selected(1));
    EXPECT_EQ(t.UseCount(1), 5);
    EXPECT_THROW(t.TextOf(2), std::out_of_range);
    EXPECT_THROW(t.SetUseCount(2, 1), std::out_of_range);
    EXPECT_THROW(t.SetSelected(-1, true), std::out_of_range);

    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_FALSE(t.NeedsRebuilding());
    EXPECT_EQ(t.IndexOf("p"), -1);
    EXPECT_EQ(t.AddStringToTree("q"), 0);
    EXPECT_EQ(t.IndexOf("q"), 0);
}

TEST(SymbolTree, ChangedTextsAreFoundAfterRebuild)
{
    SymbolTree t;
    t.AddStringToTree("old");
    t.AddStringToTree("other");
    t.SetText(0, "new");
    t.RebuildTree();
    EXPECT_EQ(t.IndexOf("new"), 0);
    EXPECT_EQ(t.IndexOf("old"), -1);
    EXPECT_EQ(t.IndexOf("other"), 1);
}

// Numbers keep no text: it is made when asked for, and the index finds them
// by it like any stored text (the lowest ID among equal texts).
TEST(SymbolTree, NumbersGetTheirTextsWhenAsked)
{
    SymbolTree t;
    static int made;   // a maker is a plain function
    made = 0;
    t.SetTextMaker([](uint8_t kind, double v, std::string &out) {
        ++made;
        out = (kind == 1 ? "i" : "d") + std::to_string(int(v));
    });
    EXPECT_EQ(t.AddNumber(1, 7), 0);
    EXPECT_EQ(t.AddValue(6, 7, "i7"), 1);   // a dual showing the same text
    EXPECT_EQ(t.AddNumber(2, -3), 2);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(t.HasStoredText(0));
    EXPECT_TRUE(t.HasStoredText(1));
    EXPECT_EQ(t.StoredText(0), "");
    EXPECT_EQ(t.Kind(2), 2);
    EXPECT_EQ(t.Number(2), -3);
    std::string scratch;
    EXPECT_EQ(t.Text(2, scratch), "d-3");
    EXPECT_EQ(t.Text(1, scratch), "i7");
    EXPECT_EQ(scratch, "d-3");   // a stored text is not copied
    EXPECT_EQ(t.TextOf(0), "i7");
    t.RebuildTree();
    EXPECT_EQ(t.IndexesOf("i7"), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(t.IndexOf("d-3"), 2);
    // a number given a text keeps it
    t.SetText(2, "minus three");
    EXPECT_TRUE(t.HasStoredText(2));
    EXPECT_EQ(t.Number(2), -3);
    t.RebuildTree();
    EXPECT_EQ(t.IndexOf("minus three"), 2);
    EXPECT_EQ(t.IndexOf("d-3"), -1);
    EXPECT_EQ(t.TextOf(1), "i7");
    // a reset keeps the way numbers are shown
    t.Clear();
    t.AddNumber(1, 1);
    EXPECT_EQ(t.TextOf(0), "i1");
}

TEST(SymbolTree, MoveLeavesAUsableTree)
{
    SymbolTree a;
    a.AddStringToTree("k");
    SymbolTree b(std::move(a));
    EXPECT_EQ(b.IndexOf("k"), 0);
    EXPECT_EQ(a.Count(), 0);   // NOLINT(bugprone-use-after-move): moved-from stays valid
    a.AddStringToTree("z");
    EXPECT_EQ(a.IndexOf("z"), 0);
    b = std::move(a);
    EXPECT_EQ(b.IndexOf("z"), 0);
    EXPECT_EQ(b.IndexOf("k"), -1);
}

// Random operations against a plain model of the search tree: a map from text
// to the record that entered the tree first, rebuilt in record order.
TEST(SymbolTree, BehavesLikeAnInsertionOrderedTree)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        SymbolTree t;
        std::vector<std::string> texts;
        std::map<std::string, int32_t> model;
        const auto pick = [&] { return std::string(1, char('a' + rng() % 12)) + (rng() % 3 ? "" : "x"); };
        for (int op = 0; op < 600; ++op) {
            switch (rng() % 8) {
            case 0:
            case 1: {
                const std::string s = pick();
                EXPECT_EQ(t.AddStringToArray(s), int32_t(texts.size()));
                texts.push_back(s);
                break;
            }
            case 2:
            case 3: {
                const std::string s = pick();
                EXPECT_EQ(t.AddStringToTree(s), int32_t(texts.size()));
                model.emplace(s, int32_t(texts.size()));
                texts.push_back(s);
                break;
            }
            case 4:
                if (!texts.empty()) {
                    const auto i = int32_t(rng() % texts.size());
                    EXPECT_EQ(t.AddToTree(i), model.emplace(texts[size_t(i)], i).second);
                }
                break;
            case 5:
                t.RebuildTree();
                model.clear();
                for (size_t i = 0; i < texts.size(); ++i)
                    model.emplace(texts[i], int32_t(i));
                break;
            case 6:
                if (!texts.empty() && rng() % 4 == 0) {
                    const auto i = size_t(rng() % texts.size());
                    texts[i] = pick();
                    t.SetText(int32_t(i), texts[i]);
                    t.RebuildTree();
                    model.clear();
                    for (size_t k = 0; k < texts.size(); ++k)
                        model.emplace(texts[k], int32_t(k));
                }
                break;
            default: break;
            }
            const std::string probe = pick();
            const auto it = model.find(probe);
            ASSERT_EQ(t.IndexOf(probe), it == model.end() ? -1 : it->second) << "round " << round << " op " << op;
        }
        ASSERT_EQ(t.Count(), int32_t(texts.size()));
    }
}

TEST(SymbolTree, ManySortedTexts)
{
    SymbolTree t;
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i)
        t.AddStringToArray(std::to_string(1000000 + i));
    t.RebuildTree();
    for (int i = 0; i < n; i += 997)
        ASSERT_EQ(t.IndexOf(std::to_string(1000000 + i)), i);
    EXPECT_EQ(t.IndexOf("999999"), -1);
}

// Byte positions are kept compactly while they follow the texts (values of one
// kind written one after another); whatever is set, each value reads back the
// position it was given, also after a text changes size.
TEST(SymbolTree, BytePositionsReadBackAsSet)
{
    struct Value {
        const char *text;   // nullptr: a number without a stored text
        int32_t id;
    };
    struct Case {
        const char *name;
        std::vector<Value> values;
    };
    // texts of one kind: the position of value i is i * 2 + the text bytes before it
    const std::vector<Case> cases = {
        {"texts in a row", {{"ab", 0}, {"", 4}, {"cde", 6}, {"f", 11}}},
        {"numbers in a row", {{nullptr, 0}, {nullptr, 9}, {nullptr, 18}, {nullptr, 27}}},
        {"a wider one breaks the run", {{nullptr, 0}, {nullptr, 5}, {nullptr, 10}, {nullptr, 19}, {nullptr, 24}}},
        {"numbers, then a text", {{nullptr, 0}, {nullptr, 5}, {"xy", 10}, {nullptr, 18}}},
        {"no positions", {{"a", -1}, {"b", -1}, {nullptr, -1}}},
        {"a first value not at 0", {{"a", 7}, {"b", 10}}},
        {"positions going back", {{"a", 0}, {"b", 3}, {"c", 1}, {"d", 9}}},
        {"one value", {{nullptr, 0}}},
        {"the second at 0", {{"", 0}, {"", 0}, {"", 2}}},
    };
    for (const Case &c : cases) {
        SymbolTree t;
        std::vector<int32_t> want;
        for (const Value &v : c.values) {
            const int32_t i = v.text ? t.AddValue(4, 0, v.text) : t.AddNumber(1, 1.5);
            if (v.id >= 0)
                t.SetRecordId(i, v.id);
            want.push_back(v.id);
        }
        const auto check = [&](const char *when) {
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(t.RecordId(int32_t(i)), want[i]) << c.name << ", value " << i << ", " << when;
        };
        check("as set");
        // a text that grows, and moving an early value's position, leave the others
        t.SetText(0, "a much longer text");
        check("text changed");
        t.SetRecordId(0, 100);
        want[0] = 100;
        check("first moved");
        t.AddValue(4, 0, "z");
        want.push_back(-1);
        check("one more without a position");
    }
    // a text set before the positions: they follow the new text
    SymbolTree t;
    t.AddValue(4, 0, "abc");
    t.AddValue(4, 0, "d");
    t.SetText(0, "x");
    t.SetRecordId(0, 0);
    t.SetRecordId(1, 3);
    EXPECT_EQ(t.RecordId(0), 0);
    EXPECT_EQ(t.RecordId(1), 3);
    EXPECT_EQ(t.StoredText(0), "x");
    EXPECT_EQ(t.StoredText(1), "d");
}

// Flags are kept one by one only once values differ in them: marks and the
// made texts of numbers stay each value's own however they are mixed.
TEST(SymbolTree, MarksAndMadeTextsStayEachValuesOwn)
{
    for (const char *order : {"nnnn", "ttnt", "ntnn", "tttt"}) {
        SymbolTree t;
        for (const char *k = order; *k; ++k)
            *k == 'n' ? t.AddNumber(1, double(k - order)) : t.AddValue(4, 0, "t");
        const auto stored = [&](int32_t i) { return order[i] == 't'; };
        t.SetSelected(2, true);
        t.SetSelected(3, false);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(t.HasStoredText(i), stored(i)) << order << " value " << i;
            EXPECT_EQ(t.Selected(i), i == 2) << order << " value " << i;
        }
        t.UnMark();
        t.SetText(1, "renamed");
        t.AddNumber(1, 9);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_FALSE(t.Selected(i)) << order << " value " << i;
            EXPECT_EQ(t.HasStoredText(i), i == 1 || (i < 4 && stored(i))) << order << " value " << i;
        }
        EXPECT_EQ(t.TextOf(1), "renamed");
        EXPECT_EQ(t.TextOf(4), "9");
    }
}

// Numbers are kept only once one is not 0; each reads back with every bit,
// -0 and a NaN's payload included, also when it comes after texts alone.
TEST(SymbolTree, NumbersReadBackBitForBit)
{
    const auto bits = [](double d) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    double nan;
    const uint64_t payload = 0x7FF4000000000123ull;
    std::memcpy(&nan, &payload, sizeof nan);
    SymbolTree t;
    t.AddValue(4, 0, "a");
    t.AddStringToArray("b");
    EXPECT_EQ(bits(t.Number(0)), 0u);
    t.AddNumber(2, -0.0);
    t.AddNumber(2, nan);
    t.AddValue(6, 2.5, "2.50");
    t.AddNumber(1, 0);
    const std::vector<double> want = {0, 0, -0.0, nan, 2.5, 0};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(bits(t.Number(int32_t(i))), bits(want[i])) << i;
    SymbolTree texts;
    texts.AddValue(4, 0, "x");
    texts.AddValue(4, 0, "y");
    texts.SetKindNumber(1, 5, 7);
    texts.SetKindNumber(0, 4, 0);
    EXPECT_EQ(texts.Number(0), 0);
    EXPECT_EQ(texts.Number(1), 7);
    EXPECT_EQ(texts.Kind(1), 5);
}
