#pragma once

#include "texteditor/textsearch.h"

#include <QString>

#include <functional>
#include <memory>

class QsciScintilla;
class QWidget;
class TextPrinter;

// The text editors' shared commands: search and replace with one set of
// search values for every editor window, printing and print preview.
//
// The program makes one at start-up (instance()); the text editor frames
// do nothing for these commands without one. The dialogs run through
// modaldialog::run; the beep goes through prompts(), which tests replace.
class TextEditorCommands
{
public:
    TextEditorCommands();
    ~TextEditorCommands();
    TextEditorCommands(const TextEditorCommands &) = delete;
    TextEditorCommands &operator=(const TextEditorCommands &) = delete;

    // The commands made last and still alive, or null.
    static TextEditorCommands *instance();

    TextSearchState &searchState() { return mSearch; }
    // The search (or replace) dialog; a confirmed dialog searches at once.
    void showSearchDialog(bool replace, QsciScintilla *editor);
    // One search step with the values in force; beeps when nothing is found.
    void search(bool replace, bool backwards, QsciScintilla *editor);
    void print(QsciScintilla *editor, const QString &title);
    void printPreview(QsciScintilla *editor, const QString &title);
    TextPrinter *printer() const { return mPrinter.get(); }

    struct Prompts
    {
        std::function<void()> beep;
    };
    Prompts &prompts() { return mPrompts; }

private:
    TextSearchState mSearch;
    std::unique_ptr<TextPrinter> mPrinter;
    Prompts mPrompts;
};
