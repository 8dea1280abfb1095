#pragma once

#include "tableexport/gridexport.h"
#include "common/stdtext.h"

#include <QFont>
#include <QList>
#include <QString>

class QTableView;

// What a table view shows: its columns that are not hidden, in the order they
// stand, with their titles, widths and alignments, and the display texts of
// its rows that are not hidden. Read by the grid exports and grid printing.
class GridViewSource : public orvo::ShownGrid
{
public:
    explicit GridViewSource(const QTableView *view);

    int columns() const { return int(mColumns.size()); }
    int rows() const { return int(mRows.size()); }
    QString title(int column) const;
    QString text(int row, int column) const;
    Qt::Alignment alignment(int column) const;
    int width(int column) const; // pixels on screen
    QFont font() const;

    size_t ColumnCount() const override { return size_t(mColumns.size()); }
    std::string ColumnTitle(size_t c) const override { return toStd(title(int(c))); }
    Align ColumnAlign(size_t c) const override;
    int ColumnWidth(size_t c) const override { return width(int(c)); }
    int64_t RowCount() const override { return mRows.size(); }
    void Row(int64_t r, std::vector<std::string> &cells) const override;

private:
    const QTableView *mView;
    QList<int> mColumns; // logical columns in visual order
    QList<int> mRows;    // model rows
    QList<Qt::Alignment> mAlign;
};
