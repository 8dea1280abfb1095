/*
 * A Qt table model over the document's RowStore. Row and column counts are cached at construction
 * and in reload(); cells and headers are read from the store on every call and bounds-checked
 * against it. While the document is loading, reads return nothing and edits are refused. setData,
 * setHeaderData, moveColumn and appendRow each run inside a TableHistory::Recording, so each
 * becomes a single undo step, and they mark the document modified or edited. setData emits
 * cellEdited only for a value the store took.
 */
#include "tableframe/tablemodel.h"
#include "common/stdtext.h"
#include "tableframe/tablehistory.h"

#include "common/numbertext.h"
#include "common/usermessage.h"

#include "tabledoc/tabledocument.h"

#include <QColor>

#include <algorithm>
#include <climits>
#include <exception>

using orvo::QvdField;
using orvo::RowStore;

namespace {

// Qt's counts are ints: a store of 3,000,000,000 rows reports 2,147,483,647, and rows past that
// are not shown.
int clampToInt(int64_t n)
{
    return int(std::min<int64_t>(n, INT_MAX));
}

// The brush of a cell whose value carries a search mark.
const QColor kMarkColour(0x00, 0x80, 0x00);

} // namespace

// Only U+0020 counts, not tabs: "   ab" gives 3. An all-space string counts in full from both
// ends, so "  " gives 2 leading and 2 trailing.
int leadingSpaces(const QString &s)
{
    int n = 0;
    while (n < s.size() && s.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

int trailingSpaces(const QString &s)
{
    int n = 0;
    while (n < s.size() && s.at(s.size() - 1 - n) == QLatin1Char(' '))
        ++n;
    return n;
}

TableModel::TableModel(orvo::TableDocument &doc, QObject *parent)
    : QAbstractTableModel(parent)
    , mDoc(doc)
{
    mRows = clampToInt(mDoc.Rows().RowCount());
    mCols = mDoc.Rows().FieldsCount();
}

bool TableModel::loading() const
{
    return mDoc.Loading();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mRows;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mCols;
}

// Date fields are centred, type codes 1, 2, 5 and 6 are right-aligned, and any other code or an
// out-of-range column is left-aligned.
Qt::Alignment TableModel::columnAlignment(int col) const
{
    const RowStore &rowStore = mDoc.Rows();
    if (col < 0 || col >= rowStore.FieldsCount())
        return Qt::AlignLeft | Qt::AlignVCenter;
    const QvdField &f = rowStore.Field(col);
    if (f.IsDate)
        return Qt::AlignCenter;
    switch (f.FFieldType) {
    case 1:
    case 2:
    case 5:
    case 6: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // The table may be swapped under a running load: read nothing then.
    if (!index.isValid() || loading())
        return {};
    const RowStore &rowStore = mDoc.Rows();
    const int r = index.row(), c = index.column();
    // The bounds come from the store rather than the cached counts, so an index that is past the
    // store's current size reads nothing.
    if (r >= rowStore.RowCount() || c >= rowStore.FieldsCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return fromStd(rowStore.CellText(r, c));
    case Qt::TextAlignmentRole: return QVariant::fromValue(columnAlignment(c));
    case Qt::BackgroundRole: {
        // A cell with a negative value index gets no mark and no brush.
        const int32_t i = rowStore.CellIndex(r, c);
        if (i >= 0 && rowStore.Field(c).Values.Selected(i))
            return kMarkColour;
        return {};
    }
    case Qt::ToolTipRole: return cellHint(r, c);
    default: return {};
    }
}

QString TableModel::cellHint(int row, int col) const
{
    RowStore &rowStore = mDoc.Rows();
    if (loading() || row < 0 || col < 0 || row >= rowStore.RowCount() || col >= rowStore.FieldsCount())
        return {};
    const QString v = fromStd(rowStore.CellText(row, col));
    const QString name = fromStd(rowStore.Field(col).FieldName);
    // Rich text: the value and the name are escaped, so a value that looks
    // like markup is shown as typed; the value keeps its spaces.
    return QStringLiteral("<b>Field Name: %1</b>"
                          "<hr><b>Value:</b> <span style=\"white-space:pre-wrap\">%2</span><br/>"
                          "<b>Type:</b> %3<br/>"
                          "<b>Length:</b> %4<br/>"
                          "<b>Leading Spaces:</b> %5<br/>"
                          "<b>Trailing Spaces:</b> %6")
        .arg(name.toHtmlEscaped(), v.toHtmlEscaped(), fromStd(rowStore.GetDataType(row, col)).toHtmlEscaped())
        .arg(v.size())
        .arg(leadingSpaces(v))
        .arg(trailingSpaces(v));
}

// The alignment is given even for sections out of range; the text roles check the bounds. Row
// headers are 1-based, so section 0 shows as "1".
QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (loading())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const RowStore &rowStore = mDoc.Rows();
    if (orientation == Qt::Vertical)
        return section >= 0 && section < rowStore.RowCount() ? QVariant(groupedNumber(qint64(section) + 1))
                                                             : QVariant();
    if (section < 0 || section >= rowStore.FieldsCount())
        return {};
    return fromStd(rowStore.Field(section).FieldName);
}

// Treats the table as a grid with one extra row and column: (0,0) is an empty corner, row 0 holds
// the field names and column 0 the row numbers. For example, gridText(2, 3) reads the cell at
// model row 1, column 2.
QString TableModel::gridText(int r, int c) const
{
    if (r == 0 && c == 0)
        return {};
    if (r == 0)
        return headerData(c - 1, Qt::Horizontal).toString();
    if (c == 0)
        return headerData(r - 1, Qt::Vertical).toString();
    return data(index(r - 1, c - 1)).toString();
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // During a load, cells can still be selected but not edited.
    if (!loading())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || loading())
        return false;
    RowStore &rowStore = mDoc.Rows();
    const int r = index.row(), c = index.column();
    if (r >= rowStore.RowCount() || c >= rowStore.FieldsCount())
        return false;
    // The type and date flag are taken before the edit so a change caused by the edit can be
    // detected afterwards.
    const uint8_t typeBefore = rowStore.Field(c).FFieldType;
    const bool dateBefore = rowStore.Field(c).IsDate;
    // A text handed back as it is shown keeps its bytes: a malformed UTF-8
    // byte is shown as U+FFFD, not stored as one.
    const std::string shown = rowStore.CellText(r, c);
    const QString text = value.toString();
    // The step covers SetCellValue; if it throws, the scope still ends, and end() drops the step
    // when nothing was recorded.
    const TableHistory::Recording step(mHistory, QStringLiteral("Edit Cell"));
    try {
        rowStore.SetCellValue(r, c, text == fromStd(shown) ? shown : toStd(text));
    } catch (const std::exception &e) {
        usermessage::error(mMessageParent, fromStd(e.what()));
        return false;
    }
    mDoc.SetModified(true);
    // The first value of a new column types it: its alignment changes.
    if (rowStore.Field(c).FFieldType != typeBefore || rowStore.Field(c).IsDate != dateBefore)
        refreshColumn(c);
    else
        emit dataChanged(index, index);
    // Emitted only on success; the grid uses it to move down after Enter, while a refused value
    // returns false without it, so the cell stays.
    emit cellEdited(r, c);
    return true;
}

bool TableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || loading())
        return false;
    RowStore &rowStore = mDoc.Rows();
    if (section < 0 || section >= rowStore.FieldsCount())
        return false;
    // A name another field has is accepted here; saving refuses it. A name
    // handed back as it is shown keeps its bytes.
    if (value.toString() != fromStd(rowStore.Field(section).FieldName)) {
        const TableHistory::Recording step(mHistory, QStringLiteral("Rename Field"));
        // The rename is recorded only when the name differs; an unchanged name still returns true
        // and still emits headerDataChanged.
        rowStore.RenameField(section, toStd(value.toString()));
        mDoc.MarkEdited(); // not "modified": the file's header is still the table's
    }
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void TableModel::reload()
{
    // The reset makes views drop every index before the counts are read again from the store.
    beginResetModel();
    mRows = clampToInt(mDoc.Rows().RowCount());
    mCols = mDoc.Rows().FieldsCount();
    endResetModel();
}

bool TableModel::moveColumn(int from, int to)
{
    if (loading() || from < 0 || to < 0 || from >= mCols || to >= mCols || from == to)
        return false;
    // Qt's destination is a position in the old numbering, before which the column lands, so
    // moving right adds one: moving from 1 to 3 passes 4. Moving left passes `to` as it is.
    if (!beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to))
        return false;
    const TableHistory::Recording step(mHistory, QStringLiteral("Move Column"));
    mDoc.Rows().MoveColumn(from, to);
    mDoc.SetModified(true);
    endMoveColumns();
    return true;
}

bool TableModel::appendRow()
{
    const TableHistory::Recording step(mHistory, QStringLiteral("Add Row"));
    // Inserts after the last cached row, inside one "Add Row" step, and returns whatever
    // insertRows reports.
    return insertRows(mRows, 1);
}

void TableModel::refreshColumn(int col)
{
    // An out-of-range column or an empty table emits nothing; otherwise a single signal covers the
    // whole column.
    if (col < 0 || col >= mCols || mRows == 0)
        return;
    emit dataChanged(index(0, col), index(mRows - 1, col));
}
