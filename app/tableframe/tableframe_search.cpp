// The table frame's search commands: Search, Replace, Repeat, Mark and
// UnMark. A search marks the values that match and walks to the marked
// cells; a replace run asks before each cell takes the replacement text.
#include "tableframe/tableframe.h"

#include "common/modaldialog.h"
#include "common/stdtext.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tablehistory.h"
#include "tableframe/confirmreplacedialog.h"
#include "tableframe/replacedialog.h"
#include "settings/windowstorage.h"
#include "tableframe/tablemodel.h"
#include "common/usermessage.h"

#include "tabledoc/searchwalk.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QSet>

#include <exception>
#include <memory>
#include <optional>

void TableFrame::search()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    startSearch(false);
}

void TableFrame::replace()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    startSearch(true);
}

void TableFrame::repeatSearch()
{
    // the walk goes on without committing an open editor; a first search commits it
    if (!startCommand(Need::NoLoadHere))
        return;
    if (mWalk.EverSearched)
        findNextMarked();
    else
        search();
}

void TableFrame::startSearch(bool replace)
{
    std::unique_ptr<SearchDialog> dlg;
    ReplaceDialog *replaceDlg = nullptr;
    if (replace) {
        replaceDlg = new ReplaceDialog(this);
        dlg.reset(replaceDlg);
    } else {
        dlg = std::make_unique<SearchDialog>(this);
    }
    dlg->setSettingsStore(mWindowState->settingsStore());
    if (replaceDlg && !mWalk.ReplaceWith.empty())
        replaceDlg->setReplaceText(fromStd(mWalk.ReplaceWith));

    orvo::RowStore &rowStore = mDoc.Rows();
    QStringList names;
    for (int c = 0; c < rowStore.FieldsCount(); ++c)
        names << fromStd(rowStore.Field(c).FieldName);
    dlg->setFieldNames(names, mSearchField, mSearchFieldItem);

    // Only a confirmed dialog starts a new run: after Cancel, Repeat goes on
    // with the run before (never a replace with an empty text).
    const bool ok = modaldialog::run(*dlg) == QDialog::Accepted;
    const int field = dlg->fieldIndex();
    // the dialog let events through: no run starts over a table being replaced
    if (ok && !isLoading() && field >= 0) {
        // A search text the pattern matcher refuses is said before anything
        // is marked or walked.
        std::unique_ptr<orvo::TextMatcher> matcher;
        try {
            matcher = std::make_unique<orvo::TextMatcher>(toStd(dlg->searchText()), dlg->caseSensitive());
        } catch (const std::exception &e) {
            usermessage::error(this, fromStd(e.what()));
        }
        if (matcher) {
            // a replace run is one step, the marks it clears and sets included
            std::optional<TableHistory::Recording> step;
            if (replace)
                step.emplace(mHistory, QStringLiteral("Replace"), true);
            mWalk.Reset();
            mWalk.Replace = replace;
            mWalk.ReplaceWith.clear();
            setStatusText(QStringLiteral("Searching"));
            mPanels[StepPanel]->repaint();
            mSearchField = dlg->fieldText();
            mSearchFieldItem = field;
            orvo::RowStore &table = mDoc.Rows();
            orvo::MarkSearch(table, field, *matcher, replace);
            mWalk.StartX = field >= 1 ? field : 1;
            mWalk.EndX = field >= 1 ? field : table.FieldsCount();
            setStatusText(QString::fromLatin1(orvo::TableDocument::DoneText));
            if (replaceDlg)
                mWalk.ReplaceWith = toStd(replaceDlg->replaceText());
            findNextMarked();
        }
    }
    dlg.reset();
    refreshGrid();
}

void TableFrame::findNextMarked()
{
    std::optional<TableHistory::Recording> step;
    if (mWalk.Replace)
        step.emplace(mHistory, QStringLiteral("Replace"), true);
    orvo::RowStore &rowStore = mDoc.Rows();
    const QString with = fromStd(mWalk.ReplaceWith);
    // Without questions (Yes to all) the grid follows the walk only now and
    // then: moving the current cell costs far more than a replacement.
    QPoint lastFound;
    QSet<int> changedColumns;
    const auto showFound = [this, &lastFound] {
        if (lastFound.isNull())
            return;
        // the walk keeps its own position; the grid's selection handler must not move it
        const int64_t y = mWalk.FoundY;
        const int32_t x = mWalk.FoundX;
        setCurrentCell(lastFound.y(), lastFound.x());
        mWalk.FoundY = y;
        mWalk.FoundX = x;
        lastFound = QPoint();
    };
    const auto showChanges = [this, &changedColumns] {
        for (const int c : std::as_const(changedColumns))
            mModel->refreshColumn(c - 1);
        changedColumns.clear();
    };
    QElapsedTimer sincePaint;
    sincePaint.start();

    orvo::SearchWalk::Hooks hooks;
    hooks.Select = [this, &lastFound](int64_t r, int32_t c) {
        if (mWalk.Replace && mWalk.Action == orvo::ReplaceAction::ReplaceAll)
            lastFound = QPoint(c, int(r));
        else
            setCurrentCell(int(r), c);
    };
    hooks.Confirm = [this, &rowStore, with, &showChanges] {
        showChanges();
        // the run cleared earlier marks: none may still show while it asks
        mGrid->viewport()->repaint();
        ConfirmReplaceDialog *confirm = ConfirmReplaceDialog::instance();
        confirm->prepareCentred(with);
        const int answer = modaldialog::run(*confirm);
        // the question let events through: a load may have replaced the table
        if (&mDoc.Rows() != &rowStore || isLoading())
            return orvo::ReplaceAction::Cancel;
        switch (answer) {
        case ConfirmReplaceDialog::Yes: return orvo::ReplaceAction::Replace;
        case ConfirmReplaceDialog::No: return orvo::ReplaceAction::Skip;
        case ConfirmReplaceDialog::YesToAll: return orvo::ReplaceAction::ReplaceAll;
        default: return orvo::ReplaceAction::Cancel;
        }
    };
    hooks.Replaced = [this, &changedColumns](int64_t, int32_t c) {
        mDoc.SetModified(true);
        // repainted later; the first value of a new column may realign it
        changedColumns.insert(c);
    };
    hooks.Progress = [this, &sincePaint, &showFound, &showChanges] {
        // a long walk shows where it is
        if (sincePaint.elapsed() < 100)
            return;
        showFound();
        showChanges();
        mGrid->viewport()->repaint();
        mGrid->verticalHeader()->viewport()->repaint();
        sincePaint.restart();
    };
    try {
        mWalk.FindNextMarked(rowStore, hooks);
    } catch (const std::exception &e) {
        // a value the field refuses: that field's message, the cell unchanged
        showFound();
        showChanges();
        usermessage::error(this, fromStd(e.what()));
        return;
    }
    showFound();
    showChanges();
}

void TableFrame::markValues()
{
    if (!startCommand(Need::NoLoadHere))
        return;
    const QRect sel = selection();
    if (!sel.isNull())
        orvo::MarkCells(mDoc.Rows(), sel.top(), sel.left(), sel.bottom(), sel.right());
    refreshGrid();
}

void TableFrame::unmarkAll()
{
    if (!startCommand(Need::NoLoadHere))
        return;
    mDoc.Rows().UnMarkAll();
    refreshGrid();
}
