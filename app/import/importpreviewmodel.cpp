/*
 * A read-only table model over one loaded sheet, plus one status column at index sheetColumns().
 * setSheet() swaps the sheet inside a model reset and makes one empty status per row. setStatus()
 * then changes single entries and signals only that cell. The display and tooltip roles return the
 * same text.
 */
#include "import/importpreviewmodel.h"

#include "common/stdtext.h"

void ImportPreviewModel::setSheet(orvo::Sheet sheet)
{
    beginResetModel();
    mSheet = std::move(sheet);
    mLoaded = true;
    // One empty string per sheet row; for example, 3 rows give three empty statuses.
    mStatus = QStringList(sheetRows());
    endResetModel();
}

std::optional<std::string_view> ImportPreviewModel::cellText(int row, int column) const
{
    // Indexes are checked before the conversion to uint32_t, so a negative value never wraps to a
    // huge one.
    if (row < 0 || column < 0 || row >= sheetRows() || column >= sheetColumns())
        return std::nullopt;
    return mSheet.Text(uint32_t(row), uint32_t(column));
}

void ImportPreviewModel::setStatus(int row, const QString &status)
{
    // A row outside the list is ignored, and no signal is sent.
    if (row < 0 || row >= mStatus.size())
        return;
    mStatus[row] = status;
    const QModelIndex at = index(row, statusColumn());
    emit dataChanged(at, at, {Qt::DisplayRole});
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sheetRows();
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const
{
    // Before a sheet is read there is no status column either.
    return parent.isValid() || !mLoaded ? 0 : sheetColumns() + 1;
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    // The columns are narrow: the hint shows a whole text.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == statusColumn())
        return status(index.row());
    // A cell with no text shows as an empty string.
    const std::optional<std::string_view> text = cellText(index.row(), index.column());
    return text ? fromStd(*text) : QString();
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section == statusColumn())
        return QStringLiteral("Status");
    // Rows and data columns are numbered from 1, so section 0 shows "1".
    return QString::number(section + 1);
}
