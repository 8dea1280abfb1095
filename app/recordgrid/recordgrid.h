#pragma once

#include <QColor>
#include <QFlags>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class SettingsStore;
class DataSet;
class RecordGridFindDialog;
class RecordGridGroupPanel;
class RecordGridTable;
class GroupModel;
class QAbstractItemModel;
class QLineEdit;
class QTableView;

// A read-only grid over a DataSet, with the parts grid frames rely on:
// title buttons that sort the data set and show a sort marker, a filter row
// under the titles, an indicator column (current record, record numbers,
// row-selection check boxes), a search panel that filters while typing,
// a grouping panel, incremental search by typing, a find dialog, copy and
// select all, even rows cream and odd rows white, and an empty-data text.
//
// Columns: one per field of the data set, column i showing field i (its
// logical index); their screen order, widths and visibility are the grid's.
// Rows: the data set's rows (group rows come between them while grouped;
// dataRow() and viewRow() translate). The grid follows the data set's
// current record and moves it.
class RecordGrid : public QWidget
{
    Q_OBJECT
public:
    enum class SortMarker { None, Up, Down }; // Up: ascending, Down: descending
    enum class SelectionType { None, Rows, Columns, Rect, All };
    enum LayoutPart { ColIndex = 1, ColWidths = 2, SortMarkers = 4, ColVisible = 8 };
    Q_DECLARE_FLAGS(LayoutParts, LayoutPart)

    explicit RecordGrid(QWidget *parent = nullptr);
    ~RecordGrid() override;

    void setDataSet(DataSet *ds);
    DataSet *dataSet() const { return mDs; }
    // The table itself (printing and export read rows and columns from it).
    QTableView *view() const;

    // ---- columns ----
    int columnCount() const;
    QString columnTitle(int col) const;
    bool isColumnVisible(int col) const;
    void setColumnVisible(int col, bool visible);
    int columnWidth(int col) const;
    void setColumnWidth(int col, int width);
    // Visible columns in screen order.
    QList<int> visibleColumns() const;
    // Every column in screen order.
    QList<int> columnOrder() const;
    void moveColumn(int col, int toPosition);
    SortMarker sortMarker(int col) const;
    void setSortMarker(int col, SortMarker marker);
    int frozenColumns() const { return mFrozenColumns; }
    void setFrozenColumns(int n) { mFrozenColumns = n; }
    // Fits every column to its title and all of its rows.
    void optimizeColumnWidths();

    // ---- looks ----
    QColor titleColor() const { return mTitleColor; }
    void setTitleColor(const QColor &color);
    // The text shown when there are no rows: the grid's own, else the program-wide one.
    QString emptyDataText() const;
    void setEmptyDataText(const QString &text);
    static void setDefaultEmptyDataText(const QString &text);
    static QString defaultEmptyDataText();

    // ---- panels ----
    bool searchPanelEnabled() const { return mSearchEnabled; }
    void setSearchPanelEnabled(bool on);
    QLineEdit *searchEdit() const { return mSearchEdit; }
    QWidget *searchPanel() const { return mSearchPanel; }
    bool groupingPanelVisible() const;
    void setGroupingPanelVisible(bool visible);
    QWidget *groupingPanel() const;
    // The columns rows are grouped by, outermost first.
    QList<int> groupColumns() const { return mGroupColumns; }
    void setGroupColumns(const QList<int> &cols);
    bool isGroupRow(int viewRow) const;
    int dataRow(int viewRow) const; // -1 for a group row
    int viewRow(int dataRow) const;

    // ---- title filters ----
    struct ColumnFilter
    {
        QString text;
        bool exact = false; // chosen from the list: the whole display text; else contained in it
    };
    ColumnFilter columnFilter(int col) const;
    void setColumnFilter(int col, const ColumnFilter &filter);
    // Opens the filter editor of a column (its list holds "(All)" and the column's values).
    void editColumnFilter(int col);
    QWidget *filterEditor() const;
    // Program-wide: a filter applies as soon as its drop-down list closes.
    static void setFiltersApplyOnClose(bool on);
    static bool filtersApplyOnClose();

    // ---- selection and commands ----
    SelectionType selectionType() const;
    QList<int> selectedRows() const; // data rows wholly selected (by their check boxes)
    void selectRow(int dataRow, bool selected);
    // Deletes the selected records after asking; a cell selection stays (the grid is read-only).
    void deleteSelection();
    bool confirmDelete() const { return mConfirmDelete; }
    void setConfirmDelete(bool on) { mConfirmDelete = on; }
    // The find dialog is modal when the grid's window is shown modally.
    bool findDialogIsModal() const;
    void showFindDialog();
    RecordGridFindDialog *findDialog() const;
    // Finds text from the cell after the current one, row by row; false when none.
    bool findNext(const QString &text, int col, Qt::CaseSensitivity cs);
    void copySelection() const; // tab-separated cells, CR LF between rows

    // ---- layout in a store ----
    // One value per column under `section`, named by the column's field:
    // "screen position,width,sort marker,visible".
    void saveLayout(SettingsStore &store, const QString &section) const;
    void restoreLayout(const SettingsStore &store, const QString &section, LayoutParts parts);

signals:
    // A title was clicked (after its sort marker and the sort).
    void titleClicked(int col);

private:
    friend class RecordGridTable;
    friend class RecordGridTitles;
    friend class RecordGridIndicator;
    friend class RecordGridDelegate;

    void forgetDataSet();
    void sortByTitle(int col);
    void applyFilters();
    void followCurrent(int dsRow);
    void viewCurrentChanged(int viewRow);
    void useModel(QAbstractItemModel *model);
    void rebuildGroups();
    bool ask(const QString &question);
    bool selectsSeveralCells() const;

    DataSet *mDs = nullptr;
    RecordGridTable *mTable;
    QWidget *mSearchPanel;
    QLineEdit *mSearchEdit;
    RecordGridGroupPanel *mGroupPanel;
    GroupModel *mGroups = nullptr;
    QPointer<RecordGridFindDialog> mFind;
    std::vector<SortMarker> mMarkers;
    std::vector<ColumnFilter> mFilters;
    QList<int> mGroupColumns;
    QColor mTitleColor{96, 128, 88};
    QString mEmptyText;
    bool mSearchEnabled = false;
    bool mConfirmDelete = false;
    bool mFollowing = false; // the grid moves the data set: don't echo
    int mFrozenColumns = 0;
    QList<QMetaObject::Connection> mDsConnections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RecordGrid::LayoutParts)
