// The table frame's commands on the clipboard, rows and columns, the
// table's size and name, and the spreadsheet transfer.
#include "tableframe/tableframe.h"

#include "common/modaldialog.h"
#include "common/stdtext.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tablesizedialog.h"
#include "common/spreadsheettransfer.h"
#include "tableframe/tablemodel.h"
#include "tableframe/tablehistory.h"
#include "common/usermessage.h"

#include "tabledoc/cellblock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScrollBar>

#include <algorithm>
#include <climits>

static_assert(TableModel::MaxRows == INT_MAX / TableGrid::RowHeight);

const qint64 TableFrame::MaxRows = TableModel::MaxRows;
const int TableFrame::MaxColumns = 16384;

// The current cell's description, also when the cell stayed current while
// its value changed.
void TableFrame::showCurrentCell()
{
    const QModelIndex cur = mGrid->currentIndex();
    noteSelectedCell(cur.isValid() ? cur.row() : -1, cur.isValid() ? cur.column() : -1);
}

// ---- clipboard --------------------------------------------------------------------

void TableFrame::copy()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    const QRect s = selection();
    if (s.isNull())
        return;
    const std::string text = orvo::CellBlockText(mDoc.Rows(), s.top() - 1, s.left() - 1, s.bottom() - 1, s.right() - 1);
    QGuiApplication::clipboard()->setText(fromStd(text));
}

void TableFrame::cut()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    copy();
    const QRect s = selection();
    if (s.isNull())
        return;
    const TableHistory::Recording step(mHistory, QStringLiteral("Cut"));
    orvo::ClearCellBlock(mDoc.Rows(), s.top() - 1, s.left() - 1, s.bottom() - 1, s.right() - 1);
    mDoc.SetModified(true);
    for (int c = s.left() - 1; c < s.right(); ++c)
        mModel->refreshColumn(c);
    showCurrentCell();
    refreshGrid();
}

void TableFrame::paste()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    // a table without rows takes the text from row 1 on
    const QRect s = selection();
    const int top = s.isNull() ? 1 : s.top();
    const int left = s.isNull() ? 1 : s.left();
    const int topRow = mGrid->verticalScrollBar()->value();
    const int leftColumn = mGrid->horizontalScrollBar()->value();
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    const orvo::PasteResult r = [&] {
        // the rows and fields it appends belong to the step too; it ends after
        // the view took the new columns, whose widths are the step's
        const TableHistory::Recording step(mHistory, QStringLiteral("Paste"));
        const orvo::PasteResult pasted = orvo::PasteCellBlock(mDoc.Rows(), top - 1, left - 1,
                                                              std::string_view(text.constData(), size_t(text.size())));
        if (pasted.Lines > 0) {
            // also when a refused value stopped it: the cells before it changed
            mDoc.SetModified(true);
            mModel->takeAppended();
        }
        return pasted;
    }();
    if (r.Lines == 0)
        return;
    for (int c = left - 1; c < std::min(left - 1 + r.Columns, mModel->columnCount()); ++c)
        mModel->refreshColumn(c);
    mGrid->setCurrentIndex(mModel->index(top - 1, left - 1));
    mGrid->verticalScrollBar()->setValue(topRow);
    mGrid->horizontalScrollBar()->setValue(leftColumn);
    showCurrentCell();
    refreshGrid();
    if (!r.Error.empty())
        usermessage::error(this, fromStd(r.Error));
}

// ---- rows and columns -------------------------------------------------------------
// The selection keeps its grid coordinates across a change, so a repeated
// command works on the same place (the view alone would move or split it).

void TableFrame::deleteRows()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    const QRect s = selection();
    // the last row stays; a selection of every row of more deletes them all
    if (s.isNull() || mModel->rowCount() == 1)
        return;
    if (mModel->removeRows(s.top() - 1, s.height()))
        setSelection(s);
    refreshGrid();
}

void TableFrame::insertRow()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    // below the selection's top row; row 1 of a table without rows
    const QRect s = selection();
    if (mModel->insertRows(s.isNull() ? 0 : s.top(), 1) && !s.isNull())
        setSelection(s);
    refreshGrid();
}

void TableFrame::insertColumn()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    const QRect s = selection();
    if (mModel->insertColumns(s.isNull() ? 0 : s.left() - 1, 1) && !s.isNull())
        setSelection(s);
    refreshGrid();
}

void TableFrame::deleteColumns()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    const QRect s = selection();
    if (!s.isNull() && mModel->removeColumns(s.left() - 1, s.width()))
        setSelection(s);
    refreshGrid();
}

void TableFrame::changeSize()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    const int rows = mModel->rowCount();
    const int cols = mModel->columnCount();
    TableSizeDialog dlg(this);
    // a table larger than the limits can still keep its size
    dlg.setMaximums(int(std::max<qint64>(MaxRows, rows)), std::max(MaxColumns, cols));
    dlg.setRows(rows);
    dlg.setColumns(cols);
    if (modaldialog::run(dlg) != QDialog::Accepted)
        return;
    const TableHistory::Recording step(mHistory, QStringLiteral("Change Size"));
    resizeRows(dlg.rows());
    resizeColumns(dlg.columns());
}

void TableFrame::resizeRows(qint64 n)
{
    const int rows = mModel->rowCount();
    if (n == rows)
        return;
    if (n < rows)
        mModel->removeRows(int(n), rows - int(n));
    else
        mModel->insertRows(rows, int(n - rows));
    refreshGrid();
}

void TableFrame::resizeColumns(qint64 n)
{
    const int cols = mModel->columnCount();
    if (n == cols)
        return;
    if (n < cols)
        mModel->removeColumns(int(n), cols - int(n));
    else
        mModel->insertColumns(cols, int(n - cols));
    refreshGrid();
}

// ---- the table --------------------------------------------------------------------

void TableFrame::renameTable()
{
    if (!startCommand(Need::NoLoadHere))
        return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Table Name"));
    dialog.setLabelText(QString());
    dialog.setTextValue(fromStd(mDoc.TableName));
    // an empty name too; saving asks for one
    if (modaldialog::run(dialog) == QDialog::Accepted)
        mDoc.TableName = toStd(dialog.textValue());
}

void TableFrame::exportToExcel()
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return;
    if (!mSpreadsheet)
        mSpreadsheet = std::make_shared<WorkbookFileTransfer>();
    mSpreadsheet->send(this, mDoc);
}
