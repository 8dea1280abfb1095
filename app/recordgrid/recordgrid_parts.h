#pragma once
// The pieces a RecordGrid is made of; only recordgrid*.cpp use them.

#include <QAbstractTableModel>
#include <QFrame>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

class DataSet;
class RecordGrid;
class QHBoxLayout;
class QLabel;
class QMimeData;

// The table: group bands and the empty-data text over the cells, copy.
// While the data set's controls are disabled it lays out nothing and
// ignores changed values: with every record added, Qt would measure all
// rows again, which makes filling a data set under a grid quadratic.
class RecordGridTable : public QTableView
{
    Q_OBJECT
public:
    explicit RecordGridTable(RecordGrid *grid);

    void doItemsLayout() override;
    // Lays out and repaints what changed while frozen.
    void thaw();

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool frozen() const;
    RecordGrid *mGrid;
};

// Column titles (buttons with a sort marker) above a filter row.
class RecordGridTitles : public QHeaderView
{
    Q_OBJECT
public:
    explicit RecordGridTitles(RecordGrid *grid);
    int titleHeight() const;
    // The filter cell of a column, in the header's viewport.
    QRect filterRect(int col) const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RecordGrid *mGrid;
    int mPressed = -1; // a title pressed: the column, which may be dragged to the grouping panel
    QPoint mPressPos;
    bool mIgnoreClick = false;
    friend class RecordGrid;
};

// The indicator column: current record, record number, row-selection check box.
class RecordGridIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit RecordGridIndicator(RecordGrid *grid);
    QSize sizeHint() const override;
    static constexpr int BoxSize = 11;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect boxRect(const QRect &section) const;
    RecordGrid *mGrid;
};

// Cream even records, white odd ones.
class RecordGridDelegate : public QStyledItemDelegate
{
public:
    RecordGridDelegate(RecordGrid *grid, QObject *parent);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    RecordGrid *mGrid;
};

// A data set's rows ordered by the grouping columns, a caption row before
// each group. Rebuilt (reset) when the data set changes, except while its
// controls are disabled.
class GroupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    GroupModel(DataSet *ds, const QList<int> &cols, QObject *parent);

    bool isGroupRow(int row) const;
    int dataRow(int row) const;
    int viewRow(int dataRow) const;
    int level(int row) const;
    QString caption(int row) const; // "Title: value (n)" of a group row

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void rebuild();

private:
    struct Entry
    {
        int dataRow; // a group row: its first record
        int level;   // -1 for a record
        int count;   // records of a group
    };
    DataSet *mDs;
    QList<int> mCols;
    std::vector<Entry> mRows;
    std::vector<int> mViewOf;
};

// The grouping panel: the grouped columns as buttons (a click ungroups),
// and the place titles are dropped on to group by them.
class RecordGridGroupPanel : public QFrame
{
    Q_OBJECT
public:
    explicit RecordGridGroupPanel(RecordGrid *grid);
    void refresh();
    static QString mimeType();
    // Groups by the column a drop carries; false when it carries none.
    bool dropColumn(const QMimeData *mime);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    RecordGrid *mGrid;
    QHBoxLayout *mLayout;
    QLabel *mHint;
};
