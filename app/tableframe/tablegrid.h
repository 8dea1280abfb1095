#pragma once

#include <QTableView>

class QLineEdit;
class TableModel;

// The grid of a table frame over a TableModel. Rows all have one height
// (fixed sections: no per-row measuring on tables of millions of rows); the
// field names are the column headers and the row numbers the row headers.
// Double-clicking a column header edits its field name; dragging a header
// asks for a column move (the model moves the field, not the view); Enter
// ends an edit and moves down (a refused value keeps the cell); Down, and
// Enter after an edit, on the last row append a null row. The selection is
// always one rectangle of cells (Ctrl adds no second range).
class TableGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 18;

    explicit TableGrid(QWidget *parent = nullptr);
    using QTableView::edit;

    void setTableModel(TableModel *model);

    // Opens the field-name editor over a column header.
    void editFieldName(int col);
    QLineEdit *fieldNameEditor() const { return mNameEditor; }
    // Ends the field-name edit: the name is stored unless `cancel`.
    void finishFieldNameEdit(bool cancel = false);

    // Stores what an open cell or field-name editor holds and closes it.
    void commitEdits();
    // A cell or field-name editor is open.
    bool editing() const;

    // Width of a column fitted to `chars` characters of the grid's font.
    int fitWidth(int chars) const;

    // The selected rectangle in model coordinates (inclusive edges); the
    // current cell when nothing is selected; a null QRect when neither is.
    QRect selectedRect() const;
    // Selects the rectangle (clipped to the table) and makes its top-left
    // cell current; a rectangle outside the table clears the selection.
    void selectRect(const QRect &rect);

signals:
    // A header was dragged from display column `from` to `to`.
    void columnMoveRequested(int from, int to);
    // The current cell moved (model coordinates; -1 when none).
    void cellSelected(int row, int col);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget *editor) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    void sectionMoved(int logical, int oldVisual, int newVisual);

    TableModel *mModel = nullptr;
    QLineEdit *mNameEditor = nullptr;
    int mNameColumn = -1;
    QPersistentModelIndex mEditIndex; // the cell whose editor is open
    bool mEditTaken = false;          // the model took the editor's last value
    bool mUndoingMove = false;
};
