// The tools module's commands of the text editors: search and replace,
// printing and print preview.
#include "services/appservices.h"

#include "printing/textprintpreview.h"
#include "printing/textprinter.h"
#include "texteditor/textsearchdialog.h"
#include "common/usermessage.h"

#include <Qsci/qsciscintilla.h>

#include <memory>

void AppServices::showSearchSynEdit(bool replace, QsciScintilla *editor)
{
    QWidget *parent = editor ? editor->window() : nullptr;
    std::unique_ptr<TextSearchDialog> dialog;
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
    if (mPrompts.exec(dialog.get()) != QDialog::Accepted)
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

    mSearch.continueFromCaret = mSearch.fromCaretOption;
    if (!mSearch.searchText.isEmpty()) {
        searchSynEdit(replace, mSearch.backwards, editor);
        mSearch.continueFromCaret = true;
    }
}

void AppServices::searchSynEdit(bool replace, bool backwards, QsciScintilla *editor)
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
    if (searchReplace(editor, mSearch.searchText, mSearch.replaceText, options) > 0)
        return;
    mPrompts.beep();
    using Sci = QsciScintillaBase;
    const long start = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    // the selection collapses onto the side the search came from
    editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, backwards ? start : end);
}

void AppServices::printSynEdit(QsciScintilla *se, const QString &title)
{
    if (!mPrompts.printDialog(mSynEditPrint.get(), se))
        return;
    mSynEditPrint->setTitle(title);
    if (!mSynEditPrint->printEditor(se))
        usermessage::error(se, QStringLiteral("The document cannot be printed: no printer is ready."));
}

void AppServices::previewSynEdit(QsciScintilla *se, const QString &title)
{
    mSynEditPrint->setTitle(title);
    TextPrintPreview preview(mSynEditPrint.get(), se, se ? se->window() : nullptr);
    preview.setPrinterSetup(mPrompts.pageSetupDialog);
    mPrompts.exec(&preview);
}
