#pragma once
// How a search text tests a value's text, and the marking of one field's
// matching values.
//
// Modes, by the search text S and the case option:
//   case-sensitive, no "*" or "?"  exact: one lookup of S among the values;
//   case-sensitive with "*" or "?" S as a pattern over the whole text;
//   case-insensitive               S as a pattern, the letters a-z folded to
//                                  A-Z on both sides (no other letter folds).
// In a pattern "*" matches any run of characters (none too) and "?" exactly
// one character, a code point of the UTF-8 text; every other character
// matches itself. A pattern that is exactly "*" matches every text, the
// empty one too; any other pattern never matches the empty text.

#include "toolkit/symboltree.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo {

inline constexpr const char *BlankSearchText = "Search string cannot be blank";

// The error of an empty pattern (message BlankSearchText).
class BlankSearchError : public std::invalid_argument {
public:
    BlankSearchError() : std::invalid_argument(BlankSearchText) {}
};

bool HasWildcards(std::string_view s);

// Whole-text pattern match; foldAZ folds a-z to A-Z on both sides. Runs in
// O(pattern x text) at worst, without recursion.
bool WildcardMatch(std::string_view pattern, std::string_view text, bool foldAZ);

class TextMatcher {
public:
    // Throws BlankSearchError for an empty text in the modes that match a
    // pattern; an exact search for the empty text looks for the empty value.
    TextMatcher(std::string searchText, bool caseSensitive);

    const std::string &Text() const { return mText; }
    bool Exact() const { return mExact; }
    // Whether a value's text matches (the exact mode compares the texts).
    bool Matches(std::string_view text) const;

private:
    std::string mText;
    bool mFold;
    bool mExact;
};

// Marks the matching values of one field and returns whether any matched.
// Exact: every value with the text gets its mark, the others keep theirs.
// Otherwise every value's mark is set to whether it matches, tested on
// several threads, each value once. The index is rebuilt first.
bool MarkMatchingValues(SymbolTree &values, const TextMatcher &matcher);

}   // namespace orvo
