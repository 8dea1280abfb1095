/*
 * Supplies the pieces the grid is built from. The table view skips layout while the data set has
 * its controls disabled, and paints the empty-data text and group bands. The title header draws
 * button-like titles with sort markers over a filter row, and turns an upward drag into a grouping
 * request. The indicator column draws the current-record arrow, check boxes and record numbers,
 * and the delegate stripes rows. The group model sits between the data set and the view: it sorts
 * record indexes by the grouped columns' values and interleaves group rows, keeping a map from
 * data rows to view rows. The panel shows the grouped columns, and the header, indicator and
 * delegate all ask the grid for dataRow and isGroupRow, so they treat group rows alike.
 */
#include "recordgrid/recordgrid_parts.h"

#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace {

const QColor kCream(255, 251, 240);
const QColor kGroupBand(228, 232, 238);

QColor textOn(const QColor &background)
{
    // A lightness below 140 (of 255) counts as dark and gets white text; the default title colour
    // (96,128,88) has lightness (128+88)/2 = 108, so its captions are white.
    return background.lightness() < 140 ? QColor(Qt::white) : QColor(Qt::black);
}

void drawTriangle(QPainter *p, const QRect &r, bool up, const QColor &color)
{
    // An 8-pixel wide, 4-pixel tall triangle centred in r; it points up only for an ascending
    // marker, and points down for a descending marker and for the filter cell's drop-down mark.
    const QPointF c = QRectF(r).center();
    QPainterPath path;
    if (up) {
        path.moveTo(c.x() - 4, c.y() + 2);
        path.lineTo(c.x() + 4, c.y() + 2);
        path.lineTo(c.x(), c.y() - 2);
    } else {
        path.moveTo(c.x() - 4, c.y() - 2);
        path.lineTo(c.x() + 4, c.y() - 2);
        path.lineTo(c.x(), c.y() + 2);
    }
    path.closeSubpath();
    p->fillPath(path, color);
}

// Orders two values of a field for grouping: nulls first, numbers as numbers.
bool lessValue(const QVariant &a, const QVariant &b)
{
    // An invalid (null) value sorts before any valid one, and two nulls compare equal, so all null
    // records share one group.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    const int ta = a.typeId(), tb = b.typeId();
    // Both values are compared as doubles only when neither is a string, so 9 comes before 10. If
    // either one is a string, both compare as text, where "9" sorts after "10".
    if (ta != QMetaType::QString && tb != QMetaType::QString)
        return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Equality comes from the ordering, so the sort and the group boundaries can't disagree: two
    // values share a group exactly when neither sorts before the other.
    return !lessValue(a, b) && !lessValue(b, a);
}

} // namespace

// ---- RecordGridTable ----

RecordGridTable::RecordGridTable(RecordGrid *grid)
    : QTableView(grid)
    , mGrid(grid)
{
    setObjectName(QStringLiteral("GridTable"));
    // Both headers are the grid's own classes, so titles, the filter row, check boxes and record
    // numbers are all painted by them.
    setHorizontalHeader(new RecordGridTitles(grid));
    setVerticalHeader(new RecordGridIndicator(grid));
    // A title is a button: pressing it sorts, it does not select the column.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    setItemDelegate(new RecordGridDelegate(grid, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers); // the grid is read-only
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame); // flat
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    horizontalHeader()->setFont(f);
    verticalHeader()->setFont(f);
    // Every row is the font height plus 4 pixels, and the fixed resize mode keeps the user from
    // changing it; the group bands use the same row height.
    const int rowHeight = QFontMetrics(f).height() + 4;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
}

// The view counts as frozen while the data set reports its controls disabled; doItemsLayout and
// dataChanged then do nothing until thaw runs.
bool RecordGridTable::frozen() const
{
    return mGrid->dataSet() && mGrid->dataSet()->controlsDisabled();
}

void RecordGridTable::doItemsLayout()
{
    if (!frozen())
        QTableView::doItemsLayout();
}

void RecordGridTable::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!frozen())
        QTableView::dataChanged(topLeft, bottomRight, roles);
}

void RecordGridTable::thaw()
{
    // Calls the base layout directly, bypassing the frozen check in doItemsLayout, so it lays out
    // even while frozen() is still true, then repaints what was skipped.
    QTableView::doItemsLayout();
    viewport()->update();
}

void RecordGridTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QPainter p(viewport());
    // With no model or no rows, the empty-data text is drawn centred over the top two row heights
    // in the disabled text colour, and no bands are drawn.
    if (!model() || model()->rowCount() == 0) {
        const QString text = mGrid->emptyDataText();
        if (!text.isEmpty()) {
            p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
            const int h = verticalHeader()->defaultSectionSize();
            p.drawText(QRect(0, 0, viewport()->width(), h * 2), Qt::AlignCenter, text);
        }
        return;
    }
    if (mGrid->groupColumns().isEmpty())
        return;
    // Group captions as bands across the whole row.
    const auto *groups = qobject_cast<const GroupModel *>(model());
    if (!groups)
        return;
    // Only visible rows get bands. rowAt(0) is clamped to 0, and rowAt at the bottom edge is -1
    // when the rows end above it, so the last row is used instead.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height());
    if (last < 0)
        last = model()->rowCount() - 1;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    for (int r = first; r <= last; ++r) {
        if (!groups->isGroupRow(r))
            continue;
        // The band spans the whole viewport width across every cell of the group row, which the
        // model leaves empty.
        const QRect band(0, rowViewportPosition(r), viewport()->width(), rowHeight(r));
        p.fillRect(band, kGroupBand);
        p.setPen(QColor(150, 150, 150));
        p.drawLine(band.bottomLeft(), band.bottomRight());
        p.setPen(Qt::black);
        // Each nesting level indents the caption by 16 pixels: level 0 starts 6 pixels in, level 2
        // at 38.
        p.drawText(band.adjusted(6 + 16 * groups->level(r), 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   groups->caption(r));
    }
}

void RecordGridTable::keyPressEvent(QKeyEvent *event)
{
    // Copy is answered here with the grid's own tab-separated text and never reaches the base
    // view.
    if (event->matches(QKeySequence::Copy)) {
        mGrid->copySelection();
        return;
    }
    // Read-only: cut, paste and delete change nothing.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Delete))
        return;
    QTableView::keyPressEvent(event);
}

void RecordGridTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The grid hears only of row changes or of the current index going invalid (row -1), so moving
    // between cells of one row never moves the data set's record.
    if (current.row() != previous.row() || !current.isValid())
        mGrid->viewCurrentChanged(current.row());
}

// ---- RecordGridTitles ----

RecordGridTitles::RecordGridTitles(RecordGrid *grid)
    : QHeaderView(Qt::Horizontal, grid)
    , mGrid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMouseTracking(true);
    // mIgnoreClick swallows the one click raised by the synthetic release in mouseMoveEvent, so
    // dragging a title to the grouping panel doesn't also sort by it. The flag is cleared after
    // every click.
    connect(this, &QHeaderView::sectionClicked, this, [this](int col) {
        if (!mIgnoreClick)
            mGrid->sortByTitle(col);
        mIgnoreClick = false;
    });
}

int RecordGridTitles::titleHeight() const
{
    // One title band is the font height plus 6 pixels; sizeHint doubles it, so the filter row
    // below is just as tall.
    return fontMetrics().height() + 6;
}

QSize RecordGridTitles::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(2 * titleHeight());
    return s;
}

QRect RecordGridTitles::filterRect(int col) const
{
    // Gives the filter cell of a column in header coordinates: from titleHeight to the header's
    // bottom, following the column's scrolled position and width.
    return QRect(sectionViewportPosition(col), titleHeight(), sectionSize(col), height() - titleHeight());
}

void RecordGridTitles::paintSection(QPainter *p, const QRect &rect, int col) const
{
    if (!rect.isValid())
        return;
    p->save();
    const QRect title(rect.left(), rect.top(), rect.width(), titleHeight());
    // The section splits in two: the top titleHeight pixels are the title button, and the rest is
    // the filter cell.
    const QRect filter(rect.left(), title.bottom() + 1, rect.width(), rect.height() - title.height());
    // A raised button in the title colour.
    const QColor color = mGrid->titleColor();
    // Lighter top and left edges and darker bottom and right edges make the title look raised.
    p->fillRect(title, color);
    p->setPen(color.lighter(140));
    p->drawLine(title.topLeft(), title.topRight());
    p->drawLine(title.topLeft(), title.bottomLeft());
    p->setPen(color.darker(150));
    p->drawLine(title.bottomLeft(), title.bottomRight());
    p->drawLine(title.topRight(), title.bottomRight());

    const RecordGrid::SortMarker marker = mGrid->sortMarker(col);
    QRect text = title.adjusted(4, 0, -4, 0);
    // A sort marker takes the rightmost 10 pixels of the text area while the caption gives up 12,
    // so a long caption elides before the marker, not under it.
    if (marker != RecordGrid::SortMarker::None) {
        drawTriangle(p, QRect(text.right() - 9, text.top(), 10, text.height()), marker == RecordGrid::SortMarker::Up,
                     textOn(color));
        text.setRight(text.right() - 12);
    }
    p->setPen(textOn(color));
    const QString caption = model() ? model()->headerData(col, Qt::Horizontal).toString() : QString();
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));

    // The filter cell: its text and a drop-down mark.
    p->fillRect(filter, palette().color(QPalette::Base));
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(filter.bottomLeft(), filter.bottomRight());
    p->drawLine(filter.topRight(), filter.bottomRight());
    drawTriangle(p, QRect(filter.right() - 11, filter.top(), 10, filter.height()), false,
                 palette().color(QPalette::Mid));
    const RecordGrid::ColumnFilter f = mGrid->columnFilter(col);
    if (!f.text.isEmpty()) {
        p->setPen(palette().color(QPalette::Text));
        // The text stops 14 pixels short of the right edge, leaving the drop-down mark clear.
        const QRect t = filter.adjusted(4, 0, -14, 0);
        p->drawText(t, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(f.text, Qt::ElideRight, t.width()));
    }
    p->restore();
}

void RecordGridTitles::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int col = logicalIndexAt(pos);
    mPressed = -1;
    // A left press below the title band, in the filter row, opens that column's filter editor and
    // is not passed on, so it neither sorts nor starts a column move.
    if (event->button() == Qt::LeftButton && col >= 0 && pos.y() >= titleHeight()) {
        mGrid->editColumnFilter(col);
        return;
    }
    if (event->button() == Qt::LeftButton && col >= 0) {
        // Kept so a later move knows which title is being pulled and where the press began.
        mPressed = col;
        mPressPos = pos;
    }
    QHeaderView::mousePressEvent(event);
}

void RecordGridTitles::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A title pulled up into the grouping panel groups by its column.
    if (mPressed >= 0 && (event->buttons() & Qt::LeftButton) && pos.y() < 0 && mGrid->groupingPanelVisible()) {
        const int col = mPressed;
        mPressed = -1;
        // End the header's own press (a move puts the title back where it was).
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(mPressPos), event->globalPosition(), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        mIgnoreClick = true;
        QHeaderView::mouseReleaseEvent(&release);
        mIgnoreClick = false;
        // The payload is just the column's logical index as text, which
        // RecordGridGroupPanel::dropColumn parses back.
        auto *mime = new QMimeData;
        mime->setData(RecordGridGroupPanel::mimeType(), QByteArray::number(col));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        // exec blocks until the drag ends. The header's own press was already ended by the
        // synthetic release, so the title stays where it was whatever the drop does.
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void RecordGridTitles::mouseReleaseEvent(QMouseEvent *event)
{
    // Clearing the press means no later move can start a grouping drag without a new press.
    mPressed = -1;
    QHeaderView::mouseReleaseEvent(event);
}

// ---- RecordGridIndicator ----

RecordGridIndicator::RecordGridIndicator(RecordGrid *grid)
    : QHeaderView(Qt::Vertical, grid)
    , mGrid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize RecordGridIndicator::sizeHint() const
{
    // From the widest record number alone: the base measures sections, which
    // costs far too much while records pour in.
    const int rows = model() ? model()->rowCount() : 0;
    // The width is measured from the row count, at least "9", so an empty grid still fits one
    // digit. Group rows count too, so grouped data can measure wider than the largest record
    // number.
    const int digits = fontMetrics().horizontalAdvance(QString::number(std::max(rows, 9)));
    return QSize(10 + BoxSize + 6 + digits + 6, defaultSectionSize());
}

QRect RecordGridIndicator::boxRect(const QRect &section) const
{
    // The check box sits 12 pixels from the section's left and is centred vertically.
    // mousePressEvent uses the same rect, grown by 2 pixels, as its hit area.
    return QRect(section.left() + 12, section.center().y() - BoxSize / 2, BoxSize, BoxSize);
}

void RecordGridIndicator::paintSection(QPainter *p, const QRect &rect, int row) const
{
    if (!rect.isValid())
        return;
    p->save();
    const QColor face = palette().color(QPalette::Button);
    // Group rows get only the band colour, with no arrow, box or number, matching the band the
    // table paints across the row.
    if (mGrid->isGroupRow(row)) {
        p->fillRect(rect, kGroupBand);
        p->restore();
        return;
    }
    p->fillRect(rect, face);
    p->setPen(face.darker(130));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    const QAbstractItemView *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    // The current record: a triangle pointing at it.
    if (view && view->currentIndex().isValid() && view->currentIndex().row() == row) {
        QPainterPath path;
        const QPointF c(rect.left() + 5, rect.center().y() + 0.5);
        path.moveTo(c.x() - 2, c.y() - 4);
        path.lineTo(c.x() + 3, c.y());
        path.lineTo(c.x() - 2, c.y() + 4);
        path.closeSubpath();
        p->fillPath(path, Qt::black);
    }
    // The row-selection check box.
    const QRect box = boxRect(rect);
    p->fillRect(box, Qt::white);
    p->setPen(face.darker(170));
    p->drawRect(box.adjusted(0, 0, -1, -1));
    // The check mark shows whether the view's selection model holds the whole row, so the box and
    // cell selection are one state.
    const bool checked = view && view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex());
    if (checked) {
        p->setPen(QPen(Qt::black, 1.6));
        p->setRenderHint(QPainter::Antialiasing);
        p->drawLine(QPointF(box.left() + 2.5, box.center().y()), QPointF(box.left() + 4.5, box.bottom() - 2.5));
        p->drawLine(QPointF(box.left() + 4.5, box.bottom() - 2.5), QPointF(box.right() - 2, box.top() + 2.5));
    }
    // The record number.
    p->setPen(palette().color(QPalette::ButtonText));
    // Record numbers count data rows from 1, so a record keeps its number when grouping reorders
    // the rows.
    const int record = mGrid->dataRow(row) + 1;
    p->drawText(rect.adjusted(box.right() - rect.left() + 4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight,
                QString::number(record));
    p->restore();
}

void RecordGridIndicator::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = logicalIndexAt(pos);
    if (event->button() == Qt::LeftButton && row >= 0 && !mGrid->isGroupRow(row)) {
        const QRect section(0, sectionViewportPosition(row), width(), sectionSize(row));
        // A press within 2 pixels of the check box toggles that record's selection through the
        // grid, by data row; a press anywhere else falls through to the header's own row handling.
        if (boxRect(section).adjusted(-2, -2, 2, 2).contains(pos)) {
            const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
            const bool selected = view && view->selectionModel()->isRowSelected(row, QModelIndex());
            mGrid->selectRow(mGrid->dataRow(row), !selected);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

// ---- RecordGridDelegate ----

RecordGridDelegate::RecordGridDelegate(RecordGrid *grid, QObject *parent)
    : QStyledItemDelegate(parent)
    , mGrid(grid)
{
}

void RecordGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Stripes follow record numbers, not view rows: even records are cream and odd ones white.
    // Group rows map to -1 + 1 = 0 and keep the default background.
    const int record = mGrid->dataRow(index.row()) + 1;
    if (record > 0)
        option->backgroundBrush = record % 2 == 0 ? kCream : QColor(Qt::white);
}

// ---- GroupModel ----

GroupModel::GroupModel(DataSet *ds, const QList<int> &cols, QObject *parent)
    : QAbstractTableModel(parent)
    , mDs(ds)
    , mCols(cols)
{
    // Changes are skipped while the data set has its controls disabled; otherwise the whole
    // grouping is rebuilt.
    const auto changed = [this] {
        if (!mDs->controlsDisabled())
            rebuild();
    };
    connect(ds, &QAbstractItemModel::rowsInserted, this, changed);
    connect(ds, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(ds, &QAbstractItemModel::layoutChanged, this, changed);
    connect(ds, &QAbstractItemModel::modelReset, this, changed);
    connect(
        ds, &QAbstractItemModel::dataChanged, this, [this, changed](const QModelIndex &from, const QModelIndex &to) {
            // A change touching a grouped column can move a record to another group, so the
            // grouping is rebuilt. Otherwise the changed rows are mapped to view rows and passed
            // on.
            const bool grouped =
                std::any_of(mCols.begin(), mCols.end(), [&](int c) { return c >= from.column() && c <= to.column(); });
            if (grouped) {
                changed();
            } else {
                const int a = viewRow(from.row()), b = viewRow(to.row());
                // a or b is -1 when a row lies outside the last rebuild, and then nothing is
                // emitted.
                if (a >= 0 && b >= 0)
                    emit dataChanged(index(a, from.column()), index(b, to.column()));
            }
        });
    connect(ds, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    rebuild();
}

void GroupModel::rebuild()
{
    // Every rebuild is a full model reset, so attached views lose their current index and
    // selection each time.
    beginResetModel();
    const int n = mDs->recordCount();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // Each record's group key is read once up front, so the sort never calls the data set inside a
    // comparison.
    std::vector<std::vector<QVariant>> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int c : std::as_const(mCols))
            keys[size_t(i)].push_back(mDs->value(i, c));
    // stable_sort keeps records with equal keys in data-set order, so within a group records stay
    // in the order the data set has them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto &ka = keys[size_t(a)], &kb = keys[size_t(b)];
        for (size_t k = 0; k < ka.size(); ++k) {
            if (lessValue(ka[k], kb[k]))
                return true;
            if (lessValue(kb[k], ka[k]))
                return false;
        }
        return false;
    });
    mRows.clear();
    mViewOf.assign(size_t(n), -1);
    std::vector<size_t> open(size_t(mCols.size()), 0); // the group row of each level
    for (size_t i = 0; i < order.size(); ++i) {
        const int r = order[i];
        // The first level whose value differs from the previous record's opens new groups.
        size_t from = 0;
        if (i > 0) {
            const int prev = order[i - 1];
            while (from < size_t(mCols.size()) && sameValue(keys[size_t(r)][from], keys[size_t(prev)][from]))
                ++from;
        }
        for (size_t level = from; level < size_t(mCols.size()); ++level) {
            // open holds the latest group row of each level. Each record then adds one to the
            // count of every enclosing group row, which caption shows.
            open[level] = mRows.size();
            mRows.push_back({r, int(level), 0});
        }
        for (size_t level = 0; level < size_t(mCols.size()); ++level)
            ++mRows[open[level]].count;
        // mViewOf[r] is set to the index the record row is about to get; records never placed stay
        // -1.
        mViewOf[size_t(r)] = int(mRows.size());
        mRows.push_back({r, -1, 0});
    }
    endResetModel();
}

bool GroupModel::isGroupRow(int row) const
{
    // Group rows are the entries with level 0 or more; record rows carry level -1.
    return row >= 0 && size_t(row) < mRows.size() && mRows[size_t(row)].level >= 0;
}

int GroupModel::dataRow(int row) const
{
    if (row < 0 || size_t(row) >= mRows.size() || mRows[size_t(row)].level >= 0)
        return -1;
    return mRows[size_t(row)].dataRow;
}

int GroupModel::viewRow(int dataRow) const
{
    return dataRow >= 0 && size_t(dataRow) < mViewOf.size() ? mViewOf[size_t(dataRow)] : -1;
}

int GroupModel::level(int row) const
{
    return isGroupRow(row) ? mRows[size_t(row)].level : -1;
}

QString GroupModel::caption(int row) const
{
    if (!isGroupRow(row))
        return QString();
    const Entry &e = mRows[size_t(row)];
    // A group row keeps the first record of its group, so the caption reads the grouped field's
    // display text from that record, followed by the group's record count.
    const int col = mCols.at(e.level);
    return QStringLiteral("%1: %2 (%3)")
        .arg(mDs->field(col).displayName(), mDs->displayText(e.dataRow, col))
        .arg(e.count);
}

int GroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int GroupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mDs->columnCount();
}

QVariant GroupModel::data(const QModelIndex &index, int role) const
{
    // Group rows have no cell data, so the view shows empty cells there and the table paints the
    // band over them.
    const int r = dataRow(index.row());
    if (r < 0)
        return QVariant();
    return mDs->data(mDs->index(r, index.column()), role);
}

QVariant GroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column titles pass straight through. Vertical headers map view rows back to data rows, so
    // each record keeps its own header data and group rows get none.
    if (orientation == Qt::Horizontal)
        return mDs->headerData(section, orientation, role);
    const int r = dataRow(section);
    return r < 0 ? QVariant() : mDs->headerData(r, orientation, role);
}

Qt::ItemFlags GroupModel::flags(const QModelIndex &index) const
{
    // Group rows are enabled but not selectable, so cell selections never include them.
    return isGroupRow(index.row()) ? Qt::ItemIsEnabled : mDs->flags(mDs->index(dataRow(index.row()), index.column()));
}

// ---- RecordGridGroupPanel ----

RecordGridGroupPanel::RecordGridGroupPanel(RecordGrid *grid)
    : QFrame(grid)
    , mGrid(grid)
    , mLayout(new QHBoxLayout(this))
    , mHint(new QLabel(QStringLiteral("Drag a column title here to group by that column"), this))
{
    setObjectName(QStringLiteral("GroupingPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setMinimumHeight(30);
    mLayout->setContentsMargins(6, 3, 6, 3);
    mHint->setForegroundRole(QPalette::PlaceholderText);
    mLayout->addWidget(mHint);
    // The hint comes first and the stretch last; refresh inserts the column buttons between them,
    // from layout position 1 onwards.
    mLayout->addStretch(1);
}

QString RecordGridGroupPanel::mimeType()
{
    return QStringLiteral("application/x-orvo-grid-column");
}

void RecordGridGroupPanel::refresh()
{
    // The direct-child tool buttons are the column buttons; all of them are deleted and rebuilt
    // from the grid's current group columns.
    const QList<QToolButton *> old = findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton *b : old)
        delete b;
    const QList<int> cols = mGrid->groupColumns();
    mHint->setVisible(cols.isEmpty());
    for (int i = 0; i < cols.size(); ++i) {
        auto *b = new QToolButton(this);
        b->setText(mGrid->columnTitle(cols.at(i)) + QStringLiteral("  \u00d7"));
        b->setToolTip(QStringLiteral("Click to ungroup"));
        const int col = cols.at(i);
        // Each button captures its column's logical index, so a click removes that column wherever
        // it now sits in the group list.
        connect(b, &QToolButton::clicked, this, [this, col] {
            QList<int> now = mGrid->groupColumns();
            now.removeAll(col);
            mGrid->setGroupColumns(now);
        });
        mLayout->insertWidget(1 + i, b);
    }
}

void RecordGridGroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying a column index from a widget inside this grid are accepted, so another
    // grid's titles can't group this one.
    if (event->mimeData()->hasFormat(mimeType()) && event->source() &&
        mGrid->isAncestorOf(qobject_cast<QWidget *>(event->source())))
        event->acceptProposedAction();
}

bool RecordGridGroupPanel::dropColumn(const QMimeData *mime)
{
    bool ok = false;
    const int col = mime->data(mimeType()).toInt(&ok);
    if (!ok)
        return false;
    QList<int> now = mGrid->groupColumns();
    // A column already grouped keeps its place and a new one becomes the innermost level;
    // setGroupColumns runs even for a duplicate.
    if (!now.contains(col))
        now.append(col);
    mGrid->setGroupColumns(now);
    return true;
}

void RecordGridGroupPanel::dropEvent(QDropEvent *event)
{
    if (dropColumn(event->mimeData()))
        event->acceptProposedAction();
}
