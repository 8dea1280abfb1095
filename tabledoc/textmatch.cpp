/*
 * Tests value texts against a search text and marks the values of one field that match.
 * WildcardMatch walks the pattern and the text together one character at a time, where a character
 * is a whole UTF-8 sequence or a single stray byte, so "?" consumes one code point. TextMatcher
 * decides once, when it is built, between a plain text comparison and the pattern walk.
 * MarkMatchingValues uses the value index for exact searches and otherwise tests every value on
 * worker threads in blocks.
 */
#include "tabledoc/textmatch.h"

#include "tabledoc/parallel.h"

#include <algorithm>
#include <atomic>

namespace orvo {

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Bytes of the character at s[i]: a whole UTF-8 sequence, or one byte of
// text that is not one.
size_t charLength(std::string_view s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // Lead bytes 0xC2-0xDF start two bytes, 0xE0-0xEF three and 0xF0-0xF4 four; any other byte, a
    // stray continuation byte included, counts alone, e.g. 0xC3 0xA9 gives 2 but 0xC3 'A' gives 1.
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    // A sequence cut off by the end of the text is taken one byte at a time.
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(s[i + k])))
            return 1;
    return n;
}

char fold(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

bool sameChar(std::string_view a, std::string_view b, bool foldAZ)
{
    if (a.size() != b.size())
        return false;
    // Only single-byte characters fold, so letters outside a-z must match byte for byte.
    if (a.size() == 1 && foldAZ)
        return fold(a[0]) == fold(b[0]);
    return a == b;
}

}   // namespace

bool HasWildcards(std::string_view s)
{
    return s.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view text, bool foldAZ)
{
    // Only the pattern "*" matches the empty text, "**" included among those that do not.
    if (text.empty())
        return pattern == "*";
    // Greedy with one backtrack point: the last "*" and where it began in
    // the text; a mismatch lets that "*" take one more character.
    constexpr size_t none = std::string_view::npos;
    size_t p = 0, t = 0, starP = none, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            if (pattern[p] == '*') {
                // starP points just past the star, so a run of stars collapses into the last one.
                starP = ++p;
                starT = t;
                continue;
            }
            const size_t tl = charLength(text, t);
            if (pattern[p] == '?') {
                ++p;
                t += tl;
                continue;
            }
            const size_t pl = charLength(pattern, p);
            if (sameChar(pattern.substr(p, pl), text.substr(t, tl), foldAZ)) {
                p += pl;
                t += tl;
                continue;
            }
        }
        // Reached on a mismatch, or when the pattern ran out with text left over.
        if (starP == none)
            return false;
        // The star takes one more character and matching resumes after it; for "a*c" against
        // "abbc" the star grows to "b", then "bb", and then 'c' matches the last character.
        starT += charLength(text, starT);
        t = starT;
        p = starP;
    }
    // Stars left over at the end match the empty rest of the text.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

TextMatcher::TextMatcher(std::string searchText, bool caseSensitive)
    : mText(std::move(searchText)), mFold(!caseSensitive), mExact(caseSensitive && !HasWildcards(mText))
{
    // In exact mode an empty text is allowed and looks for the empty value.
    if (!mExact && mText.empty())
        throw BlankSearchError();
}

bool TextMatcher::Matches(std::string_view text) const
{
    return mExact ? text == mText : WildcardMatch(mText, text, mFold);
}

bool MarkMatchingValues(SymbolTree &values, const TextMatcher &matcher)
{
    values.RebuildTree();
    if (matcher.Exact()) {
        // Only the hits are set; the marks of all other values stay as they were.
        const std::vector<int32_t> ids = values.IndexesOf(matcher.Text());
        for (const int32_t id : ids)
            values.SetSelected(id, true);
        return !ids.empty();
    }
    // Blocks of neighbouring values: each thread writes the marks of its
    // own values only, and the found flag is the one shared write.
    const size_t n = size_t(values.Count());
    // Blocks hold at least 2048 values, otherwise about 16 blocks per worker; e.g. 1,000,000
    // values on 8 workers gives 1,000,000 / 128 + 1 = 7,813 per block.
    const size_t block = std::max<size_t>(2048, n / (size_t(WorkerCount()) * 16) + 1);
    std::atomic<bool> found{false};
    values.PrepareMarks();
    // The block count is rounded up, e.g. 5,000 values in blocks of 2,048 give 3 blocks, the last
    // one ending at n.
    ParallelFor((n + block - 1) / block, [&](size_t b) {
        bool any = false;
        // One scratch buffer per block, since Text may build the value's text in it.
        std::string scratch;
        const size_t end = std::min(n, (b + 1) * block);
        for (size_t i = b * block; i < end; ++i) {
            const bool hit = matcher.Matches(values.Text(int32_t(i), scratch));
            values.SetSelected(int32_t(i), hit);
            any = any || hit;
        }
        // A block stores only true, and only when it had a hit, so no block can clear another's
        // result.
        if (any)
            found.store(true, std::memory_order_relaxed);
    });
    return found.load();
}

}   // namespace orvo
