/*
 * Snapshots a table view's shown layout when constructed: the visible logical columns in visual
 * order, the model rows not hidden, and one alignment per column. Later calls index these lists by
 * shown position and read titles, texts and widths live from the view and its model. The view must
 * therefore outlive the source, and its rows and columns should stay as they were when it was
 * built.
 */
#include "recordgrid/gridviewsource.h"

#include "common/stdtext.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

GridViewSource::GridViewSource(const QTableView *view)
    : mView(view)
{
    const QAbstractItemModel *model = view->model();
    // Without a model every list stays empty, so the source reports no columns and no rows.
    if (!model)
        return;
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            mColumns << logical;
    }
    const int rowCount = model->rowCount();
    mRows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r)
        if (!view->isRowHidden(r))
            mRows << r;
    // a column is aligned as its first cell is (numbers to the right)
    for (int logical : std::as_const(mColumns)) {
        // The alignment comes from the first shown row, or row 0 if every row is hidden. With no
        // rows, or no alignment in that cell, the column is left-aligned.
        const QVariant a =
            rowCount ? model->data(model->index(mRows.value(0), logical), Qt::TextAlignmentRole) : QVariant();
        mAlign << (a.isValid() ? Qt::Alignment(a.toInt()) : Qt::Alignment(Qt::AlignLeft));
    }
}

QString GridViewSource::title(int column) const
{
    return mView->model()->headerData(mColumns.at(column), Qt::Horizontal, Qt::DisplayRole).toString();
}

QString GridViewSource::text(int row, int column) const
{
    const QAbstractItemModel *model = mView->model();
    return model->data(model->index(mRows.at(row), mColumns.at(column)), Qt::DisplayRole).toString();
}

Qt::Alignment GridViewSource::alignment(int column) const
{
    return mAlign.at(column);
}

int GridViewSource::width(int column) const
{
    return mView->columnWidth(mColumns.at(column));
}

QFont GridViewSource::font() const
{
    return mView->font();
}

orvo::ShownGrid::Align GridViewSource::ColumnAlign(size_t c) const
{
    // Only the horizontal bits count, and right wins over centre; anything else, justified
    // included, maps to left.
    const Qt::Alignment a = mAlign.at(qsizetype(c)) & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return Align::Right;
    if (a & Qt::AlignHCenter)
        return Align::Center;
    return Align::Left;
}

void GridViewSource::Row(int64_t r, std::vector<std::string> &cells) const
{
    cells.resize(mColumns.size());
    for (int c = 0; c < columns(); ++c)
        cells[size_t(c)] = toStd(text(int(r), c));
}
