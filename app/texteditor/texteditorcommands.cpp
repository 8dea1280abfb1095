/*
 * Holds the search values, printer and beep hook that all text editor frames share, reached
 * through a static pointer. Each constructor sets that pointer, and only that same object's
 * destructor clears it. The search dialog is loaded from the stored values and runs modally; on OK
 * it writes them back and runs the first search. Repeat searches then reuse the values through
 * search. Printing runs the print dialog before printing under the given title; the preview runs
 * as a modal window.
 */
#include "texteditor/texteditorcommands.h"

#include "printing/printdialogs.h"
#include "printing/textprintpreview.h"
#include "printing/textprinter.h"
#include "texteditor/textsearchdialog.h"
#include "common/modaldialog.h"
#include "common/usermessage.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

namespace {

TextEditorCommands *&current()
{
    // A function-local static, so the pointer exists before any constructor stores into it.
    static TextEditorCommands *commands = nullptr;
    return commands;
}

} // namespace

TextEditorCommands::TextEditorCommands()
    : mPrinter(std::make_unique<TextPrinter>())
{
    current() = this;
    mPrompts.beep = [] { QApplication::beep(); };
}

TextEditorCommands::~TextEditorCommands()
{
    // If an older object dies after a newer one was made, the newer one stays current.
    if (current() == this)
        current() = nullptr;
}

TextEditorCommands *TextEditorCommands::instance()
{
    return current();
}

void TextEditorCommands::showSearchDialog(bool replace, QsciScintilla *editor)
{
    QWidget *parent = editor ? editor->window() : nullptr;
    std::unique_ptr<TextSearchDialog> dialog;
    // A non-owning view of the same dialog, used for the replace-only fields; `dialog` owns it.
    TextReplaceDialog *replaceDialog = nullptr;
    if (replace) {
        auto made = std::make_unique<TextReplaceDialog>(parent);
        replaceDialog = made.get();
        dialog = std::move(made);
    } else {
        dialog = std::make_unique<TextSearchDialog>(parent);
    }
    dialog->setSearchText(mSearch.searchText);
    dialog->setSearchTextHistory(mSearch.searchHistory);
    if (replaceDialog) {
        replaceDialog->setReplaceText(mSearch.replaceText);
        replaceDialog->setReplaceTextHistory(mSearch.replaceHistory);
    }
    // the dialog shows the options in force and they come back from it
    dialog->setSearchWholeWords(mSearch.wholeWords);
    dialog->setSearchCaseSensitive(mSearch.caseSensitive);
    dialog->setSearchBackwards(mSearch.backwards);
    dialog->setSearchFromCursor(mSearch.fromCaretOption);
    dialog->setSearchInSelectionOnly(mSearch.selectionOnly);
    // Cancelling keeps every stored value, including the histories, as it was.
    if (modaldialog::run(*dialog) != QDialog::Accepted)
        return;
    mSearch.searchText = dialog->searchText();
    mSearch.searchHistory = dialog->searchTextHistory();
    if (replaceDialog) {
        mSearch.replaceText = replaceDialog->replaceText();
        mSearch.replaceHistory = replaceDialog->replaceTextHistory();
    }
    mSearch.wholeWords = dialog->searchWholeWords();
    mSearch.caseSensitive = dialog->searchCaseSensitive();
    mSearch.backwards = dialog->searchBackwards();
    mSearch.fromCaretOption = dialog->searchFromCursor();
    mSearch.selectionOnly = dialog->searchInSelectionOnly();

    // The first search covers the whole scope unless "from cursor" is on. After that first search
    // the flag is set, so Repeat Search continues from the caret. With an empty search text no
    // search runs, and the flag keeps the option's value.
    mSearch.continueFromCaret = mSearch.fromCaretOption;
    if (!mSearch.searchText.isEmpty()) {
        search(replace, mSearch.backwards, editor);
        mSearch.continueFromCaret = true;
    }
}

void TextEditorCommands::search(bool replace, bool backwards, QsciScintilla *editor)
{
    if (!editor)
        return;
    TextSearchOptions options;
    options.replace = replace;
    options.backwards = backwards;
    options.matchCase = mSearch.caseSensitive;
    options.wholeWord = mSearch.wholeWords;
    options.selectedOnly = mSearch.selectionOnly;
    options.entireScope = !mSearch.continueFromCaret;
    // A positive count ends here. Zero or less beeps and collapses the selection.
    if (searchReplace(editor, mSearch.searchText, mSearch.replaceText, options) > 0)
        return;
    mPrompts.beep();
    using Sci = QsciScintillaBase;
    // Where the selection is collapsed depends on the direction: a backward search leaves the
    // caret at the selection start, a forward one at its end.
    const long start = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // the selection collapses onto the side the search came from
    editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, backwards ? start : end);
}

void TextEditorCommands::print(QsciScintilla *editor, const QString &title)
{
    // A cancelled print dialog prints nothing and sets no title.
    if (!runPrintDialog(mPrinter.get(), editor))
        return;
    mPrinter->setTitle(title);
    if (!mPrinter->printEditor(editor))
        usermessage::error(editor, QStringLiteral("The document cannot be printed: no printer is ready."));
}

void TextEditorCommands::printPreview(QsciScintilla *editor, const QString &title)
{
    mPrinter->setTitle(title);
    // The preview uses the shared printer, and so whatever settings the last print dialog left in
    // it.
    TextPrintPreview preview(mPrinter.get(), editor, editor ? editor->window() : nullptr);
    modaldialog::run(preview);
}
