// Random pastes, cuts, copies and replace runs against a plain model of the
// shown table: the cells must match the model after every step, and the
// counts kept by the edits must match a recount.
#include "support.h"

#include "tabledoc/cellblock.h"
#include "tabledoc/searchwalk.h"

#include <random>

using namespace doctest;

namespace {

// A default Cell holds no value, which is how a null cell is written in the model.
const Cell N;   // null

using Cells = std::vector<std::pair<int64_t, int32_t>>;

// The clipboard text of a rectangle of the model.
std::string modelText(const Rows &m, int64_t top, int32_t left, int64_t bottom, int32_t right)
{
    // Tabs between cells and CRLF between rows, with nothing after the last ones and a null cell
    // as empty text, the same form CellBlockText gives.
    std::string out;
    for (int64_t r = top; r <= bottom; ++r) {
        for (int32_t c = left; c <= right; ++c) {
            const Cell &v = m[size_t(r)][size_t(c)];
            out += v ? *v : std::string();
            if (c < right)
                out += '\t';
        }
        if (r < bottom)
            out += "\r\n";
    }
    return out;
}

class BlockRandom : public StoreTest, public ::testing::WithParamInterface<unsigned> {};

}   // namespace

TEST_P(BlockRandom, PasteCutCopyAndReplaceMatchAModel)
{
    // A is never null, B is null in every fifth row and C in every third; the rest of C alternates
    // between "ab" and "Abc".
    Rows model;
    for (int i = 0; i < 400; ++i)
        model.push_back({std::to_string(i % 13), i % 5 ? Cell("v" + std::to_string(i % 9)) : N,
                         i % 3 ? Cell(i % 2 ? "ab" : "Abc") : N});
    RowStore &d = load({"A", "B", "C"}, model);
    // A fixed seed, so a failure reported with its step number can be replayed.
    std::mt19937 rng(GetParam());
    // Returns a value in [0, n) of n's type; n must be above zero, which holds for every call,
    // since the table starts with three fields and none are removed.
    const auto pick = [&rng](auto n) { return decltype(n)(rng() % uint64_t(n)); };
    // numbers a number field takes, texts it refuses, and the empty text
    const std::vector<std::string> texts{"0", "12", "7", "v1", "v3", "ab", "Abc", "x", ""};
    const std::vector<std::string> patterns{"v*", "?", "a*", "12", "ab", "*", "A?c", "v1"};
    const char *breaks[] = {"\r\n", "\r", "\n"};
    int refused = 0, replaced = 0;
    for (int step = 0; step < 300; ++step) {
        const int64_t rows = int64_t(model.size());
        const int32_t cols = d.FieldsCount();
        // 0 pastes, 1 copies and may cut, 2 replaces, 3 deletes or inserts rows; 1 and 3 do
        // nothing when the table has too few rows.
        const int op = int(rng() % 4);
        if (op == 0) {
            // a block pasted anywhere, now and then past the last row or column
            const int64_t top = pick(rows + 2);
            const int32_t left = pick(cols);
            const int h = 1 + int(rng() % 4), w = 1 + int(rng() % 3);
            std::vector<std::vector<std::string>> block{size_t(h)};
            std::string text;
            // one kind of break per block: a CR, an empty line and an LF are one break
            const char *lineBreak = breaks[rng() % 3];
            for (int i = 0; i < h; ++i) {
                // A line has w or w - 1 parts, so the lines of one block can differ in width.
                const int parts = std::max(1, w - int(rng() % 2));
                for (int j = 0; j < parts; ++j) {
                    block[size_t(i)].push_back(texts[rng() % texts.size()]);
                    text += (j ? "\t" : "") + block[size_t(i)].back();
                }
                // an empty last line needs its break to count
                const bool emptyLine = block[size_t(i)].size() == 1 && block[size_t(i)][0].empty();
                // A lone empty part without a break would vanish as a line, so Lines would be h -
                // 1 instead of h.
                if (i + 1 < h || rng() % 2 || emptyLine)
                    text += lineBreak;
            }
            const PasteResult res = PasteCellBlock(d, top, left, text);
            ASSERT_EQ(res.Lines, h) << "step " << step;
            // Rows added by the paste join the model as null rows of the current width.
            if (top + h > rows)
                model.resize(size_t(top + h), std::vector<Cell>(size_t(cols)));
            bool stopped = false;
            for (int i = 0; i < h && !stopped; ++i) {
                const auto &line = block[size_t(i)];
                // The model widens before any value of the line is placed, as the table adds a
                // field before a refused value in that line.
                while (left + int32_t(line.size()) > int32_t(model[0].size()))
                    for (auto &r : model)
                        r.push_back(N);
                for (size_t j = 0; j < line.size(); ++j) {
                    // The refused cell and everything after it in the paste are left unchanged;
                    // earlier cells keep their new values.
                    if (res.ErrorRow == top + i && res.ErrorColumn == left + int32_t(j)) {
                        stopped = true;
                        break;
                    }
                    model[size_t(top + i)][size_t(left) + j] = line[j].empty() ? N : Cell(line[j]);
                }
            }
            // An error without a stop in the model, or the other way round, means the two
            // disagree.
            ASSERT_EQ(stopped, !res.Error.empty()) << "step " << step;
            refused += stopped;
        } else if (op == 1 && rows > 0) {
            // copy, then cut, a rectangle
            const int64_t top = pick(rows), bottom = top + pick(std::min<int64_t>(rows - top, 30));
            const int32_t left = pick(cols), right = left + pick(cols - left);
            ASSERT_EQ(CellBlockText(d, top, left, bottom, right), modelText(model, top, left, bottom, right))
                << "step " << step;
            if (rng() % 2) {
                ClearCellBlock(d, top, left, bottom, right);
                for (int64_t r = top; r <= bottom; ++r)
                    for (int32_t c = left; c <= right; ++c)
                        model[size_t(r)][size_t(c)] = N;
            }
        } else if (op == 2) {
            // a replace run answered with Yes to all, in one field or all
            const int32_t field = rng() % 2 ? 0 : 1 + pick(cols);
            const TextMatcher matcher(patterns[rng() % patterns.size()], rng() % 2 == 0);
            const std::string with = texts[rng() % texts.size()];
            Cells want;
            for (int64_t r = 0; r < rows; ++r)
                for (int32_t c = field ? field - 1 : 0; c < (field ? field : cols); ++c)
                    if (const Cell &v = model[size_t(r)][size_t(c)]; v && matcher.Matches(*v))
                        want.emplace_back(r + 1, c + 1);
            MarkSearch(d, field, matcher, true);
            SearchWalk walk;
            walk.Replace = true;
            walk.ReplaceWith = with;
            walk.StartX = field ? field : 1;
            walk.EndX = field ? field : cols;
            Cells done;
            SearchWalk::Hooks hooks;
            hooks.Confirm = [] { return ReplaceAction::ReplaceAll; };
            hooks.Replaced = [&done](int64_t r, int32_t c) { done.emplace_back(r, c); };
            bool failed = false;
            try {
                walk.FindNextMarked(d, hooks);
            } catch (const std::runtime_error &) {
                failed = true;
                ++refused;
            }
            // every matching cell in row order, up to the one that refused
            ASSERT_LE(done.size() + failed, want.size()) << "step " << step;
            ASSERT_TRUE(std::equal(done.begin(), done.end(), want.begin())) << "step " << step;
            if (!failed) {
                ASSERT_EQ(done.size(), want.size()) << "step " << step;
            }
            for (const auto &[r, c] : done)
                model[size_t(r - 1)][size_t(c - 1)] = with.empty() ? N : Cell(with);
            replaced += int(done.size());
        } else if (op == 3 && rows > 1) {
            if (rng() % 2 == 0) {
                const int64_t at = pick(rows);
                // n is at least 1 and never reaches past the last row.
                const int64_t n = 1 + pick(std::min<int64_t>(rows - at, 20));
                d.DeleteRows(at, n);
                model.erase(model.begin() + at, model.begin() + at + n);
            } else {
                // rows itself is allowed, which inserts after the last row.
                const int64_t at = pick(rows + 1);
                d.InsertRow(at);
                model.insert(model.begin() + at, std::vector<Cell>(size_t(cols)));
            }
        }
        ASSERT_EQ(cells(d), model) << "step " << step;
        // A full recount is costly, so it runs every 25 steps and at the last one.
        if (step % 25 == 0 || step == 299)
            expectCountsConsistent();
    }
    // Both counters rise only when refusals and replacements really happened, so a seed that never
    // exercised them fails.
    EXPECT_GT(refused, 0);
    EXPECT_GT(replaced, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BlockRandom, ::testing::Values(1u, 5u, 42u, 2024u));
