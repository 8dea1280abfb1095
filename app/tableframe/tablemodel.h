#pragma once

#include <QAbstractTableModel>

#include <functional>

class QWidget;

namespace orvo {
class TableDocument;
}
class TableHistory;

// The table of a document as a Qt model. Model row r and column c are row r
// and display column c of the row store; the field names are the horizontal
// header and the row numbers the vertical one. Grid coordinates (row 0 the
// field names, column 0 the row numbers) are offered by gridText().
//
// Nothing is copied: every text is decoded from the row store when the view
// asks for it, so a table of millions of rows costs the model nothing. The
// document's table may be replaced by a load: call reload() afterwards.
// While the document loads, cells and headers read empty and nothing can be
// edited.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TableModel(orvo::TableDocument &doc, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A cell from its text (empty: null). A text the field cannot take is
    // reported through the error reporter and changes nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Renames the field of a column (Horizontal, EditRole).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The text of grid cell (r, c): row 0 the field names, column 0 the row
    // numbers, cell (0, 0) and cells past the table empty.
    QString gridText(int r, int c) const;
    // The hint of a data cell (HTML; the value is escaped); empty elsewhere.
    QString cellHint(int row, int col) const;

    // Takes the document's table as it stands now (after a load or any
    // change the model did not make itself).
    void reload();
    // Moves display column `from` to position `to`; the table is modified.
    bool moveColumn(int from, int to);
    // Appends one null row (the grid's automatic row); the table is modified.
    bool appendRow();
    // Columns' alignment, colours and texts may have changed (after a refit
    // or a type change of a whole column).
    void refreshColumn(int col);

    // Rows and columns, each change told to the view and the document
    // modified; false, with nothing changed, while loading or for a range
    // outside the table. Rows: null rows inserted before `row` (`row` equal
    // to rowCount() appends), rows deleted with their counts. Columns: new
    // fields inserted at display column `col`, display columns taken out
    // (refused when no column would be left). Rows never go past MaxRows:
    // a view places rows by int pixel positions, and the grid's rows are
    // 18 pixels high.
    static constexpr int MaxRows = 2147483647 / 18;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int col, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int col, int count, const QModelIndex &parent = QModelIndex()) override;
    // Takes rows and columns that a change made outside the model appended
    // at the end of the table (a paste).
    void takeAppended();

    // The window an edit error's box belongs to.
    void setMessageParent(QWidget *parent) { mMessageParent = parent; }

    bool loading() const;

    // Where each change the model makes is recorded as one undo step
    // (optional).
    void setHistory(TableHistory *history) { mHistory = history; }

    // The alignment of a data cell of a display column.
    Qt::Alignment columnAlignment(int col) const;

signals:
    // A cell changed through setData; the document is modified.
    void cellEdited(int row, int col);

private:
    orvo::TableDocument &mDoc;
    int mRows = 0;
    int mCols = 0;
    QWidget *mMessageParent = nullptr;
    TableHistory *mHistory = nullptr;
};

// Counts of spaces (U+0020) at the start and at the end of a text; a text of
// spaces only counts its full length both ways.
int leadingSpaces(const QString &s);
int trailingSpaces(const QString &s);
