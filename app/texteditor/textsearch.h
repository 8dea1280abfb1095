#pragma once

#include <QString>

class QsciScintilla;

// How one search step of the text editor runs.
struct TextSearchOptions
{
    bool replace = false; // replace every occurrence in scope, without asking
    bool backwards = false;
    bool matchCase = false;
    bool wholeWord = false;
    bool selectedOnly = false; // the selection is the scope (the whole text when nothing is selected)
    bool entireScope = true;   // from the scope's start (its end backwards), not from the caret
};

// Searches the editor's text and selects the next occurrence; with `replace`
// replaces every occurrence from the start point to the scope's end (its
// start backwards) as one undo step, going on after each replacement and
// never round again, and leaves the caret after the last one (before it
// backwards). Returns how many occurrences were found.
int searchReplace(QsciScintilla *editor, const QString &search, const QString &replacement,
                  const TextSearchOptions &options);

// The text editor's search values: one set for the whole program.
struct TextSearchState
{
    QString searchText;
    QString searchHistory; // the dialog's history, lines joined by CR LF
    QString replaceText;
    QString replaceHistory;
    bool continueFromCaret = false; // false: the next search covers the whole text
    bool fromCaretOption = false;   // copied into continueFromCaret after a confirmed dialog
    bool backwards = false;         // the direction a confirmed dialog searches
    bool caseSensitive = false;
    bool wholeWords = false;
    bool selectionOnly = false;
};
