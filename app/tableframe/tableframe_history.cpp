// The table frame's Undo and Redo.
#include "tableframe/tableframe.h"

#include "dialogs/optionsdialog.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tablehistory.h"
#include "tableframe/tablemodel.h"
#include "common/usermessage.h"

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>

// Connects the frame to its undo history and keeps the Undo and Redo commands and the view in step
// with it. setUpHistory gives the history a reader and a restorer for the grid's column widths
// and, when options exist, a source for its byte limit. It also routes the history's changed,
// tableChanged and stepDropped signals to updateUndoActions, showUndoneTable and tellStepDropped.
// undo and redo both go through moveInHistory, which asks startCommand first and names the step in
// the status bar. After a step is applied, showUndoneTable reloads the model and puts back the
// current cell and scroll position, clamped to the table's new size.
void TableFrame::setUpHistory()
{
    mHistory->setColumnWidths(
        [this] {
            QVector<int> widths(mModel->columnCount());
            for (int c = 0; c < widths.size(); ++c)
                widths[c] = mGrid->columnWidth(c);
            return widths;
        },
        [this](const QVector<int> &widths) {
            // Only the shorter of the saved list and the current column count is applied: 5 saved
            // widths for a 3-column table set columns 0 to 2, and columns beyond the list keep
            // their widths.
            for (int c = 0; c < std::min(int(widths.size()), mModel->columnCount()); ++c)
                mGrid->setColumnWidth(c, widths[c]);
        });
    // Without options no byte limit source is given to the history.
    if (mOptions)
        mHistory->setByteLimitSource([this] { return mOptions->undoHistoryBytes(); });
    connect(mHistory, &TableHistory::changed, this, &TableFrame::updateUndoActions);
    connect(mHistory, &TableHistory::tableChanged, this, &TableFrame::showUndoneTable);
    connect(mHistory, &TableHistory::stepDropped, this, &TableFrame::tellStepDropped);
    // Called once here so the actions match the history before the first change.
    updateUndoActions();
}

void TableFrame::updateUndoActions()
{
    QAction *undo = mActions.value(QStringLiteral("tbUndo"));
    QAction *redo = mActions.value(QStringLiteral("tbRedo"));
    // Until both toolbar actions exist there is nothing to update.
    if (!undo || !redo)
        return;
    // A step recorded as "Paste" gives "Undo Paste"; with nothing to undo the text is plain
    // "Undo".
    const QString undoText =
        mHistory->canUndo() ? QStringLiteral("Undo ") + mHistory->undoText() : QStringLiteral("Undo");
    const QString redoText =
        mHistory->canRedo() ? QStringLiteral("Redo ") + mHistory->redoText() : QStringLiteral("Redo");
    undo->setEnabled(mHistory->canUndo());
    undo->setToolTip(undoText);
    redo->setEnabled(mHistory->canRedo());
    redo->setToolTip(redoText);
    if (QAction *item = mActions.value(QStringLiteral("Undo1")))
        item->setText(undoText);
    if (QAction *item = mActions.value(QStringLiteral("Redo1")))
        item->setText(redoText);
}

void TableFrame::undo()
{
    moveInHistory(false); // guarded in moveInHistory
}

void TableFrame::redo()
{
    moveInHistory(true); // guarded in moveInHistory
}

void TableFrame::moveInHistory(bool forward)
{
    if (!startCommand(Need::QuietHistory))
        return;
    const QString name = forward ? mHistory->redoText() : mHistory->undoText();
    // An empty step name means there is nothing to move to: the history is left alone and the
    // status text stays.
    if (name.isEmpty())
        return;
    forward ? mHistory->redo() : mHistory->undo();
    setStatusText((forward ? QStringLiteral("Redo ") : QStringLiteral("Undo ")) + name);
}

void TableFrame::showUndoneTable()
{
    // rows and columns may have come or gone anywhere: the view takes the
    // table anew and keeps its place where the table still reaches
    const QModelIndex cur = mGrid->currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    const int col = cur.isValid() ? cur.column() : 0;
    const int top = mGrid->verticalScrollBar()->value();
    const int left = mGrid->horizontalScrollBar()->value();
    mModel->reload();
    // A table left with no rows or no columns gets no current cell; otherwise the old cell is
    // clamped, e.g. (10, 4) in a table now 6 rows by 3 columns becomes (5, 2).
    if (mModel->rowCount() > 0 && mModel->columnCount() > 0)
        mGrid->setCurrentIndex(
            mModel->index(std::min(row, mModel->rowCount() - 1), std::min(col, mModel->columnCount() - 1)));
    // The scroll positions are set after the reload, and the scroll bars hold them within their
    // new ranges.
    mGrid->verticalScrollBar()->setValue(top);
    mGrid->horizontalScrollBar()->setValue(left);
    showCurrentCell();
    refreshGrid();
}

void TableFrame::tellStepDropped()
{
    // The shift turns bytes into whole MiB, rounding down: 3,145,728 bytes shows 3, and a limit
    // under 1 MiB shows 0.
    usermessage::ask(this, usermessage::Kind::Information,
                     QStringLiteral("The oldest changes of this table can no longer be undone: the undo history "
                                    "keeps at most %1 MiB (see Options).")
                         .arg(mHistory->byteLimit() >> 20));
}
