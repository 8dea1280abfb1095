#include "tableframe/tablegrid.h"

#include "tableframe/tablemodel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionHeader>

#include <memory>
#include <utility>

namespace {

// Keys that end the field-name editor.
class NameEditorKeys : public QObject
{
public:
    explicit NameEditorKeys(TableGrid *grid)
        : QObject(grid)
        , mGrid(grid)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                mGrid->finishFieldNameEdit(key == Qt::Key_Escape);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            mGrid->finishFieldNameEdit(false);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TableGrid *mGrid;
};

// Qt's header asks, for every section it paints, whether the neighbouring
// sections are wholly selected, which walks every row of a column: seconds
// per paint once a column of millions of rows is selected. This header
// fills the section's look without asking.
class GridHeader : public QHeaderView
{
public:
    GridHeader(Qt::Orientation orientation, QWidget *parent)
        : QHeaderView(orientation, parent)
    {
        setSectionsClickable(true);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *opt, int logicalIndex) const override
    {
        if (!isEnabled())
            opt->state &= ~QStyle::State_Enabled;
        if (window()->isActiveWindow())
            opt->state |= QStyle::State_Active;
        opt->state |= QStyle::State_Raised;
        opt->orientation = orientation();
        opt->section = logicalIndex;
        opt->text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
        opt->textAlignment = defaultAlignment();
        opt->iconAlignment = Qt::AlignVCenter;
        const int visual = visualIndex(logicalIndex);
        const bool first = visual == 0, last = visual == count() - 1;
        opt->position = first && last ? QStyleOptionHeader::OnlyOneSection
                        : first       ? QStyleOptionHeader::Beginning
                        : last        ? QStyleOptionHeader::End
                                      : QStyleOptionHeader::Middle;
        opt->selectedPosition = QStyleOptionHeader::NotAdjacent;
        opt->sortIndicator = QStyleOptionHeader::None;
        if (auto *v2 = qstyleoption_cast<QStyleOptionHeaderV2 *>(opt))
            v2->textElideMode = textElideMode();
    }
};

} // namespace

TableGrid::TableGrid(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("DataGrid"));
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(RowHeight);
    rows->setDefaultSectionSize(RowHeight);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setHighlightSections(false);

    QHeaderView *cols = horizontalHeader();
    QFont headerFont(QStringLiteral("Tahoma"));
    headerFont.setPixelSize(11);
    headerFont.setBold(true);
    cols->setFont(headerFont);
    rows->setFont(headerFont);
    // The row-number column stays when the table has no rows.
    rows->setMinimumWidth(QFontMetrics(headerFont).horizontalAdvance(QLatin1Char('0')) +
                          2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows) + 2);
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->setSectionsMovable(true);
    cols->setHighlightSections(false);
    cols->setDefaultAlignment(Qt::AlignCenter);
    cols->setMinimumHeight(RowHeight);

    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    connect(cols, &QHeaderView::sectionDoubleClicked, this, &TableGrid::editFieldName);
    connect(cols, &QHeaderView::sectionMoved, this, &TableGrid::sectionMoved);
}

void TableGrid::setTableModel(TableModel *model)
{
    mModel = model;
    setModel(model);
    connect(model, &TableModel::cellEdited, this, [this] { mEditTaken = true; });
}

int TableGrid::fitWidth(int chars) const
{
    // Digits are of middle width in proportional fonts.
    const int lineWidth = showGrid() ? 1 : 0;
    return fontMetrics().horizontalAdvance(QString(qMax(chars, 0), QLatin1Char('0'))) + lineWidth + 2;
}

QRect TableGrid::selectedRect() const
{
    QRect box;
    if (selectionModel()) {
        // one range in contiguous mode; the bounding box keeps it one rectangle anyway
        const QItemSelection ranges = selectionModel()->selection();
        for (const QItemSelectionRange &r : ranges)
            box |= QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom()));
    }
    if (box.isNull() && currentIndex().isValid())
        box = QRect(currentIndex().column(), currentIndex().row(), 1, 1);
    return box;
}

void TableGrid::selectRect(const QRect &rect)
{
    if (!mModel || !selectionModel())
        return;
    const QRect r = rect & QRect(0, 0, mModel->columnCount(), mModel->rowCount());
    if (r.isEmpty()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex topLeft = mModel->index(r.top(), r.left());
    selectionModel()->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, mModel->index(r.bottom(), r.right())),
                             QItemSelectionModel::ClearAndSelect);
}

void TableGrid::editFieldName(int col)
{
    if (!mModel || mModel->loading() || col < 0 || col >= mModel->columnCount())
        return;
    finishFieldNameEdit(true);
    QHeaderView *header = horizontalHeader();
    mNameColumn = col;
    mNameEditor = new QLineEdit(header->viewport());
    mNameEditor->setObjectName(QStringLiteral("FieldNameEditor"));
    mNameEditor->setFrame(false);
    mNameEditor->setAlignment(Qt::AlignCenter);
    mNameEditor->setText(mModel->headerData(col, Qt::Horizontal).toString());
    mNameEditor->setGeometry(header->sectionViewportPosition(col), 0, header->sectionSize(col), header->height());
    mNameEditor->installEventFilter(new NameEditorKeys(this));
    mNameEditor->selectAll();
    mNameEditor->show();
    mNameEditor->setFocus();
}

void TableGrid::finishFieldNameEdit(bool cancel)
{
    if (!mNameEditor)
        return;
    QLineEdit *editor = mNameEditor;
    mNameEditor = nullptr; // the focus change below comes back here
    if (!cancel && mModel)
        mModel->setHeaderData(mNameColumn, Qt::Horizontal, editor->text());
    mNameColumn = -1;
    // Hiding the focused editor would hand the focus on as a Tab press does,
    // which moves the grid's current cell one column to the right: the grid
    // takes the focus first.
    if (editor->hasFocus() || window()->focusWidget() == editor)
        setFocus();
    editor->hide();
    editor->deleteLater();
}

bool TableGrid::editing() const
{
    return state() == EditingState || (mNameEditor && mNameEditor->isVisible());
}

void TableGrid::commitEdits()
{
    finishFieldNameEdit(false);
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        // no advance: the cell stays current
        mEditIndex = QPersistentModelIndex();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TableGrid::sectionMoved(int /*logical*/, int oldVisual, int newVisual)
{
    if (mUndoingMove)
        return;
    // The view keeps its own order; the move happens in the table and comes
    // back as a moved column of the model.
    mUndoingMove = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);
    mUndoingMove = false;
    emit columnMoveRequested(oldVisual, newVisual);
}

void TableGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex cur = currentIndex();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mModel && event->key() == Qt::Key_Down && mods == Qt::NoModifier && cur.isValid() &&
        cur.row() == mModel->rowCount() - 1 && !mModel->loading()) {
        if (mModel->appendRow()) {
            setCurrentIndex(mModel->index(cur.row() + 1, cur.column()));
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TableGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing) {
        mEditIndex = index;
        mEditTaken = false;
    }
    return editing;
}

void TableGrid::commitData(QWidget *editor)
{
    // The model reports a value it took through cellEdited.
    mEditTaken = false;
    QTableView::commitData(editor);
}

void TableGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QPersistentModelIndex edited = std::exchange(mEditIndex, QPersistentModelIndex());
    // A message about the value took the focus from the editor to its box:
    // when the window comes back, the focus goes to the grid, not to
    // whatever widget follows the editor.
    QWidget *focus = window()->focusWidget();
    const bool focusLeftWithBox =
        editor && focus && !editor->hasFocus() && (focus == editor || editor->isAncestorOf(focus));
    QTableView::closeEditor(editor, hint);
    if (focusLeftWithBox)
        setFocus();
    // Enter moves on to the cell below; on the last row it appends a null
    // row first. A refused value keeps the cell; an editor closed because
    // the current cell moved away stays where the cell went.
    const QModelIndex cur = currentIndex();
    if (hint != QAbstractItemDelegate::SubmitModelCache || !mModel || !mEditTaken || !cur.isValid() || cur != edited)
        return;
    if (cur.row() + 1 == mModel->rowCount() && !mModel->appendRow())
        return;
    if (cur.row() + 1 < mModel->rowCount())
        setCurrentIndex(mModel->index(cur.row() + 1, cur.column()));
}

QItemSelectionModel::SelectionFlags TableGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Ctrl would toggle cells or start a second range: it counts as no key.
    const auto *input = dynamic_cast<const QInputEvent *>(event);
    const Qt::KeyboardModifiers mods = input ? input->modifiers() : QGuiApplication::keyboardModifiers();
    if (!(mods & Qt::ControlModifier))
        return QTableView::selectionCommand(index, event);
    if (input) {
        const std::unique_ptr<QEvent> plain(event->clone());
        static_cast<QInputEvent *>(plain.get())->setModifiers(mods & ~Qt::ControlModifier);
        return QTableView::selectionCommand(index, plain.get());
    }
    // no event (a header click): Qt reads the keyboard, which still holds Ctrl
    QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    if ((flags & QItemSelectionModel::Select) && !(mods & Qt::ShiftModifier))
        flags =
            QItemSelectionModel::ClearAndSelect | (flags & (QItemSelectionModel::Rows | QItemSelectionModel::Columns));
    return flags;
}

void TableGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    emit cellSelected(current.isValid() ? current.row() : -1, current.isValid() ? current.column() : -1);
}
