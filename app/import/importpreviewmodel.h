#pragma once

#include "workbook/workbook.h"

#include <QAbstractTableModel>
#include <QStringList>

// The import wizard's preview: the cells of one sheet, then a status column
// ("Status") that the import fills row by row. The headers are the column
// numbers from 1 and the row numbers from 1.
class ImportPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows a sheet; every status is empty again.
    void setSheet(orvo::Sheet sheet);
    const orvo::Sheet &sheet() const { return mSheet; }
    int sheetRows() const { return int(mSheet.RowCount()); }
    int sheetColumns() const { return int(mSheet.ColumnCount()); }
    int statusColumn() const { return sheetColumns(); }

    // The text of a sheet cell; none when there is no cell there (also
    // outside the sheet).
    std::optional<std::string_view> cellText(int row, int column) const;
    QString status(int row) const { return mStatus.value(row); }
    void setStatus(int row, const QString &status);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    orvo::Sheet mSheet;
    QStringList mStatus; // per sheet row
    bool mLoaded = false;
};
