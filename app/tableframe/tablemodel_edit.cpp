// The table model's rows and columns: inserting, deleting, appending.
#include "tableframe/tablemodel.h"
#include "tableframe/tablehistory.h"

#include "tabledoc/tabledocument.h"

#include <algorithm>
#include <climits>

// Rejects a non-root parent, a load in progress, an empty or negative count, a position past the
// end, and growth beyond MaxRows. `row` may equal mRows, which appends. The limit is tested as
// mRows > MaxRows - count so the sum never overflows int. For example, with MaxRows 119304647 and
// mRows 119304640, a count of 7 passes and a count of 8 is refused.
bool TableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || loading() || count <= 0 || row < 0 || row > mRows || mRows > MaxRows - count)
        return false;
    orvo::RowStore &rowStore = mDoc.Rows();
    // The recording is opened before the store changes and held until the function returns, so
    // every store change below happens while it is alive.
    const TableHistory::Recording step(mHistory, QStringLiteral("Insert Row"));
    beginInsertRows(QModelIndex(), row, row + count - 1);
    // Appending grows the store in one call. Any other position inserts one row at a time at the
    // same index, each pushing the one before it down, so all `count` null rows end up before the
    // old row `row`.
    if (row == rowStore.RowCount())
        rowStore.SetRowCount(rowStore.RowCount() + count); // null rows at the end, at once
    else
        for (int i = 0; i < count; ++i)
            rowStore.InsertRow(row);
    // mRows changes between begin and end, so the view reads the new count when endInsertRows
    // tells it.
    mRows += count;
    mDoc.SetModified(true);
    endInsertRows();
    return true;
}

bool TableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // row > mRows - count refuses any range that runs past the last row. It cannot overflow,
    // because count is positive and mRows is never negative.
    if (parent.isValid() || loading() || count <= 0 || row < 0 || row > mRows - count)
        return false;
    const TableHistory::Recording step(mHistory, QStringLiteral("Delete Row"));
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    mDoc.Rows().DeleteRows(row, count);
    mRows -= count;
    mDoc.SetModified(true);
    endRemoveRows();
    return true;
}

bool TableModel::insertColumns(int col, int count, const QModelIndex &parent)
{
    // Columns have no pixel limit, so only int overflow is guarded; it is written as mCols >
    // INT_MAX - count for the same reason as the rows.
    if (parent.isValid() || loading() || count <= 0 || col < 0 || col > mCols || mCols > INT_MAX - count)
        return false;
    orvo::RowStore &rowStore = mDoc.Rows();
    const TableHistory::Recording step(mHistory, QStringLiteral("Insert Column"));
    beginInsertColumns(QModelIndex(), col, col + count - 1);
    for (int i = 0; i < count; ++i)
        rowStore.InsertCol(col + i);
    mCols += count;
    mDoc.SetModified(true);
    endInsertColumns();
    return true;
}

bool TableModel::removeColumns(int col, int count, const QModelIndex &parent)
{
    // the last column is never deleted
    if (parent.isValid() || loading() || count <= 0 || col < 0 || col > mCols - count || count >= mCols)
        return false;
    const TableHistory::Recording step(mHistory, QStringLiteral("Delete Column"));
    beginRemoveColumns(QModelIndex(), col, col + count - 1);
    mDoc.Rows().DeleteCols(col, count);
    // The count is read back from the store's field count after the deletion rather than computed
    // by subtraction.
    mCols = mDoc.Rows().FieldsCount();
    mDoc.SetModified(true);
    endRemoveColumns();
    return true;
}

void TableModel::takeAppended()
{
    const orvo::RowStore &rowStore = mDoc.Rows();
    // The store counts rows in 64 bits while the model counts in int, so the count is clamped to
    // INT_MAX.
    const int rows = int(std::min<int64_t>(rowStore.RowCount(), INT_MAX));
    // Only growth is announced. For example, with mRows 10 and 13 rows in the store, rows 10 to 12
    // are inserted. A store smaller than the model changes nothing here, and neither does one of
    // equal size.
    if (rows > mRows) {
        beginInsertRows(QModelIndex(), mRows, rows - 1);
        mRows = rows;
        endInsertRows();
    }
    if (rowStore.FieldsCount() > mCols) {
        beginInsertColumns(QModelIndex(), mCols, rowStore.FieldsCount() - 1);
        mCols = rowStore.FieldsCount();
        endInsertColumns();
    }
}
