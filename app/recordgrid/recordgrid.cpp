/*
 * A record grid widget: a table view over a data set, or over a grouping model built on it, with a
 * search panel and a grouping panel above. Per-field sort markers and title filters are kept sized
 * to the data set's field count. The filters and the search text become one record filter on the
 * data set. The view's current row and the data set's current record are kept in step both ways,
 * with mFollowing guarding against re-entry. Column layouts are saved and restored per field name
 * in a settings store.
 */
#include "recordgrid/recordgrid.h"

#include "settings/settingsstore.h"
#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid_finddialog.h"
#include "recordgrid/recordgrid_parts.h"
#include "common/modaldialog.h"
#include "common/usermessage.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The program-wide default text for an empty grid, held in a function-local static; it stays empty
// until setDefaultEmptyDataText sets it.
QString &ourDefaultEmptyText()
{
    static QString text;
    return text;
}

// Program-wide switch: whether choosing a value from a filter editor's list applies it at once.
bool ourFiltersApplyOnClose = false;

// Written as the marker's enumerator value in decimal, the form restoreLayout parses back with
// toInt.
QString markerText(RecordGrid::SortMarker m)
{
    return QString::number(int(m));
}

// The editor of a title filter: Enter, Tab (or leaving it) applies the typed
// text, Esc closes it unchanged; a value chosen from the list applies
// itself when the program-wide close-up option is on.
class FilterEditor : public QComboBox
{
public:
    // done receives the chosen filter, or null when the edit is abandoned with Esc, and is called
    // only through finish.
    FilterEditor(QWidget *parent, std::function<void(const RecordGrid::ColumnFilter *)> done)
        : QComboBox(parent)
        , mDone(std::move(done))
    {
        setObjectName(QStringLiteral("FilterEditor"));
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        // Typed keys and focus changes reach the box, which hands them to its
        // line edit past any filter: watch both, or Enter goes on to the
        // dialog's default button.
        installEventFilter(this);
        lineEdit()->installEventFilter(this);
        // Index 0 is the "(All)" entry that editColumnFilter adds first, so choosing it applies an
        // empty filter and clears the column's filter. Any other entry applies as an exact match.
        connect(this, &QComboBox::activated, this, [this](int index) {
            if (!RecordGrid::filtersApplyOnClose())
                return; // the chosen text waits for Enter
            const RecordGrid::ColumnFilter f =
                index <= 0 ? RecordGrid::ColumnFilter{} : RecordGrid::ColumnFilter{itemText(index), true};
            finish(&f);
        });
    }

    // A key press and the focus-out that hiding the box brings can each reach here, so only the
    // first call reports. deleteLater keeps the box alive while mDone runs and the event handler
    // returns.
    void finish(const RecordGrid::ColumnFilter *filter)
    {
        if (mFinished)
            return;
        mFinished = true;
        hide();
        deleteLater();
        mDone(filter);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                finish(nullptr);
                return true;
            }
            // Tab applies as Enter does: the header the box sits in would keep it
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // Typed text applies as a contains-match (exact false), unlike a value chosen from
                // the list.
                const RecordGrid::ColumnFilter f{currentText(), false};
                finish(&f);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            // Focus moving to the box's own popup list is ignored; the text applies only when
            // focus lands outside the box or nowhere.
            QWidget *now = QApplication::focusWidget();
            if (!now || (now != this && !isAncestorOf(now))) {
                const RecordGrid::ColumnFilter f{currentText(), false};
                finish(&f);
            }
        }
        // Every event not consumed above still goes through the combo box's own handling.
        return QComboBox::eventFilter(watched, event);
    }

private:
    std::function<void(const RecordGrid::ColumnFilter *)> mDone;
    bool mFinished = false;
};

} // namespace

// Stacks the grouping panel, the search panel and the table top to bottom, with the table taking
// any extra height. Both panels start hidden, and focus given to the grid passes to the table.
RecordGrid::RecordGrid(QWidget *parent)
    : QWidget(parent)
    , mTable(new RecordGridTable(this))
    , mSearchPanel(new QFrame(this))
    , mSearchEdit(new QLineEdit(mSearchPanel))
    , mGroupPanel(new RecordGridGroupPanel(this))
{
    setObjectName(QStringLiteral("DBGridEh1"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(mGroupPanel);
    box->addWidget(mSearchPanel);
    box->addWidget(mTable, 1);

    mSearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto *search = new QHBoxLayout(mSearchPanel);
    search->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(QStringLiteral("Search:"), mSearchPanel);
    label->setBuddy(mSearchEdit);
    search->addWidget(label);
    search->addWidget(mSearchEdit, 1);
    mSearchEdit->setClearButtonEnabled(true);
    mSearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    // Every change of the search text rebuilds the data set's record filter.
    connect(mSearchEdit, &QLineEdit::textChanged, this, [this] { applyFilters(); });
    mSearchPanel->hide();
    mGroupPanel->hide();
    setFocusProxy(mTable);
}

RecordGrid::~RecordGrid() = default;

QTableView *RecordGrid::view() const
{
    return mTable;
}

// Drops every connection to the current data set and any grouping built on it. It runs from
// setDataSet and from the data set's destroyed signal; the view's model is left alone here.
void RecordGrid::forgetDataSet()
{
    for (const QMetaObject::Connection &c : std::as_const(mDsConnections))
        disconnect(c);
    mDsConnections.clear();
    mDs = nullptr;
    // A data set that goes while its controls are disabled never enables them.
    mTable->setUpdatesEnabled(true);
    mGroupColumns.clear();
    // The grid owns the grouping model and deletes it here even though it is parented to the grid.
    delete mGroups;
    mGroups = nullptr;
    mGroupPanel->refresh();
}

void RecordGrid::setDataSet(DataSet *ds)
{
    forgetDataSet();
    mDs = ds;
    // A null data set gives empty marker and filter lists and an empty view.
    const int n = ds ? ds->fieldCount() : 0;
    mMarkers.assign(size_t(n), SortMarker::None);
    mFilters.assign(size_t(n), ColumnFilter{});
    // useModel keeps the header's layout only when the old and new models have the same column
    // count.
    useModel(ds);
    if (!ds)
        return;
    // The view lets go of a destroyed model itself; the rest goes here.
    mDsConnections << connect(ds, &QObject::destroyed, this, &RecordGrid::forgetDataSet)
                   << connect(ds, &DataSet::currentChanged, this, &RecordGrid::followCurrent)
                   << connect(ds, &DataSet::controlsChanged, this,
                              [this](bool disabled) {
                                  // Rows may come by the thousand: no painting until they are in.
                                  mTable->setUpdatesEnabled(!disabled);
                                  // While controls are disabled the grid only stops painting. On
                                  // re-enable it rebuilds any grouping, which may reset the
                                  // grouping model, and then thaws the table.
                                  if (disabled)
                                      return;
                                  if (mGroups)
                                      rebuildGroups();
                                  mTable->thaw();
                              })
                   << connect(ds, &DataSet::fieldChanged, this,
                              [this](int f) {
                                  // A column's visibility follows the field's visible flag each
                                  // time the field changes, overriding hiding done through the
                                  // grid.
                                  setColumnVisible(f, mDs->field(f).visible);
                                  mTable->horizontalHeader()->viewport()->update();
                              })
                   << connect(ds, &QAbstractItemModel::columnsInserted, this,
                              [this](const QModelIndex &, int from, int to) {
                                  // New fields get no marker and an empty filter, and their
                                  // columns are hidden or shown by their visible flag.
                                  mMarkers.resize(size_t(mDs->fieldCount()), SortMarker::None);
                                  mFilters.resize(size_t(mDs->fieldCount()));
                                  for (int f = from; f <= to; ++f)
                                      mTable->setColumnHidden(f, !mDs->field(f).visible);
                              });
    for (int f = 0; f < n; ++f)
        mTable->setColumnHidden(f, !ds->field(f).visible);
    // Painting starts in step with the data set's controls state before the view moves to the
    // current record.
    mTable->setUpdatesEnabled(!ds->controlsDisabled());
    followCurrent(ds->recNo());
}

void RecordGrid::useModel(QAbstractItemModel *model)
{
    QHeaderView *titles = mTable->horizontalHeader();
    const bool sameColumns = mTable->model() && model && mTable->model()->columnCount() == model->columnCount();
    // Swapping the data set for a grouping model of the same width keeps column order, widths and
    // hidden columns; a different width starts from the new model's defaults.
    const QByteArray state = sameColumns ? titles->saveState() : QByteArray();
    // mFollowing is on around setModel so that followCurrent and viewCurrentChanged ignore the
    // current-index changes the model swap brings.
    mFollowing = true;
    mTable->setModel(model);
    if (!state.isEmpty())
        titles->restoreState(state);
    mFollowing = false;
}

// ---- columns ----

int RecordGrid::columnCount() const
{
    return mDs ? mDs->fieldCount() : 0;
}

QString RecordGrid::columnTitle(int col) const
{
    // With no data set or an out-of-range column the title is empty.
    return mDs && col >= 0 && col < mDs->fieldCount() ? mDs->field(col).displayName() : QString();
}

bool RecordGrid::isColumnVisible(int col) const
{
    return col >= 0 && col < columnCount() && !mTable->isColumnHidden(col);
}

void RecordGrid::setColumnVisible(int col, bool visible)
{
    if (col >= 0 && col < columnCount())
        mTable->setColumnHidden(col, !visible);
}

int RecordGrid::columnWidth(int col) const
{
    // Not range-checked here; the column goes to the view as given.
    return mTable->columnWidth(col);
}

void RecordGrid::setColumnWidth(int col, int width)
{
    mTable->setColumnWidth(col, width);
}

// out[v] is the logical column at visual position v; for example, after moving column 2 to the
// front of three columns the list is 2, 0, 1.
QList<int> RecordGrid::columnOrder() const
{
    QList<int> out;
    const QHeaderView *h = mTable->horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        out.append(h->logicalIndex(v));
    return out;
}

QList<int> RecordGrid::visibleColumns() const
{
    QList<int> out;
    for (int col : columnOrder())
        if (!mTable->isColumnHidden(col))
            out.append(col);
    return out;
}

void RecordGrid::moveColumn(int col, int toPosition)
{
    QHeaderView *h = mTable->horizontalHeader();
    // The target is clamped to the header's range, so a position past the end puts the column
    // last.
    h->moveSection(h->visualIndex(col), std::clamp(toPosition, 0, h->count() - 1));
}

RecordGrid::SortMarker RecordGrid::sortMarker(int col) const
{
    return col >= 0 && size_t(col) < mMarkers.size() ? mMarkers[size_t(col)] : SortMarker::None;
}

void RecordGrid::setSortMarker(int col, SortMarker marker)
{
    if (col < 0 || size_t(col) >= mMarkers.size())
        return;
    mMarkers[size_t(col)] = marker;
    // Markers are drawn in the header, so only its viewport needs repainting.
    mTable->horizontalHeader()->viewport()->update();
}

void RecordGrid::optimizeColumnWidths()
{
    // Every row, not only the first thousand or so.
    QHeaderView *titles = mTable->horizontalHeader();
    // Hidden columns keep their widths, and the header's earlier precision is put back afterwards.
    const int precision = titles->resizeContentsPrecision();
    titles->setResizeContentsPrecision(-1);
    for (int col = 0; col < columnCount(); ++col)
        if (!mTable->isColumnHidden(col))
            mTable->resizeColumnToContents(col);
    titles->setResizeContentsPrecision(precision);
}

// ---- looks ----

void RecordGrid::setTitleColor(const QColor &color)
{
    mTitleColor = color;
    mTable->horizontalHeader()->viewport()->update();
}

QString RecordGrid::emptyDataText() const
{
    // An empty per-grid text falls back to the program-wide default, so a grid cannot show an
    // empty text while the default is set.
    return mEmptyText.isEmpty() ? defaultEmptyDataText() : mEmptyText;
}

void RecordGrid::setEmptyDataText(const QString &text)
{
    mEmptyText = text;
    mTable->viewport()->update();
}

void RecordGrid::setDefaultEmptyDataText(const QString &text)
{
    ourDefaultEmptyText() = text;
}

QString RecordGrid::defaultEmptyDataText()
{
    return ourDefaultEmptyText();
}

// ---- panels ----

void RecordGrid::setSearchPanelEnabled(bool on)
{
    mSearchEnabled = on;
    mSearchPanel->setVisible(on);
    // Clearing the text fires textChanged, which reapplies the filters, now without the search
    // because mSearchEnabled is already false.
    if (!on && !mSearchEdit->text().isEmpty())
        mSearchEdit->clear(); // its filter goes with it
}

bool RecordGrid::groupingPanelVisible() const
{
    // isHidden rather than isVisible, so the answer holds while the grid itself is not shown.
    return !mGroupPanel->isHidden();
}

void RecordGrid::setGroupingPanelVisible(bool visible)
{
    mGroupPanel->setVisible(visible);
}

QWidget *RecordGrid::groupingPanel() const
{
    return mGroupPanel;
}

void RecordGrid::setGroupColumns(const QList<int> &cols)
{
    // Out-of-range and repeated columns are dropped while order is kept. With 5 columns, {3, 9, 3,
    // 1} becomes {3, 1}. An unchanged list returns at once.
    QList<int> valid;
    for (int c : cols)
        if (c >= 0 && c < columnCount() && !valid.contains(c))
            valid.append(c);
    if (valid == mGroupColumns)
        return;
    mGroupColumns = valid;
    GroupModel *old = mGroups;
    // With no data set or no valid column there is no grouping model, and the view shows the data
    // set directly.
    mGroups = valid.isEmpty() || !mDs ? nullptr : new GroupModel(mDs, valid, this);
    if (mGroups) {
        // A reset would forget the columns' order, widths and visibility.
        auto state = std::make_shared<QByteArray>();
        // The saved header state is shared between the two handlers through the shared pointer, so
        // it lives as long as either connection does.
        connect(mGroups, &QAbstractItemModel::modelAboutToBeReset, this, [this, state] {
            *state = mTable->horizontalHeader()->saveState();
            // mFollowing stays on through the reset so its current-index changes are not passed to
            // the data set; afterwards the view returns to the data set's record.
            mFollowing = true;
        });
        connect(mGroups, &QAbstractItemModel::modelReset, this, [this, state] {
            mTable->horizontalHeader()->restoreState(*state);
            mFollowing = false;
            followCurrent(mDs->recNo());
        });
    }
    useModel(mGroups ? static_cast<QAbstractItemModel *>(mGroups) : mDs);
    // The old grouping model is deleted only after the view has switched models, so the view never
    // holds a deleted one.
    delete old;
    mGroupPanel->refresh();
    if (mDs)
        followCurrent(mDs->recNo());
}

void RecordGrid::rebuildGroups()
{
    if (mGroups)
        mGroups->rebuild();
}

bool RecordGrid::isGroupRow(int viewRow) const
{
    return mGroups && mGroups->isGroupRow(viewRow);
}

int RecordGrid::dataRow(int viewRow) const
{
    // Without grouping, view and data rows are the same; callers here treat a negative data row as
    // a row with no record behind it, such as a group row.
    return mGroups ? mGroups->dataRow(viewRow) : viewRow;
}

int RecordGrid::viewRow(int dataRow) const
{
    return mGroups ? mGroups->viewRow(dataRow) : dataRow;
}

// ---- title filters ----

RecordGrid::ColumnFilter RecordGrid::columnFilter(int col) const
{
    return col >= 0 && size_t(col) < mFilters.size() ? mFilters[size_t(col)] : ColumnFilter{};
}

void RecordGrid::setColumnFilter(int col, const ColumnFilter &filter)
{
    if (col < 0 || size_t(col) >= mFilters.size())
        return;
    // The filter is stored, the header repainted, and the whole record filter rebuilt from every
    // column's filter.
    mFilters[size_t(col)] = filter;
    mTable->horizontalHeader()->viewport()->update();
    applyFilters();
}

void RecordGrid::setFiltersApplyOnClose(bool on)
{
    ourFiltersApplyOnClose = on;
}

bool RecordGrid::filtersApplyOnClose()
{
    return ourFiltersApplyOnClose;
}

QWidget *RecordGrid::filterEditor() const
{
    // Found by object name among the header viewport's children; editColumnFilter deletes any open
    // editor first, so there is at most one.
    return mTable->horizontalHeader()->viewport()->findChild<QComboBox *>(QStringLiteral("FilterEditor"));
}

void RecordGrid::editColumnFilter(int col)
{
    if (!mDs || col < 0 || col >= columnCount())
        return;
    // Deleting an open editor skips its finish, so its done handler does not run.
    delete filterEditor();
    auto *titles = static_cast<RecordGridTitles *>(mTable->horizontalHeader());
    auto *box = new FilterEditor(titles->viewport(), [this, col](const ColumnFilter *f) {
        // The filter is set only when its text or exactness differ, so Esc (null) and an unchanged
        // text leave the data set alone; focus returns to the table either way.
        if (f && (f->text != mFilters[size_t(col)].text || f->exact != mFilters[size_t(col)].exact))
            setColumnFilter(col, *f);
        mTable->setFocus();
    });
    box->setGeometry(titles->filterRect(col));
    // "(All)" and the values the column shows now, sorted.
    QSet<QString> seen;
    QStringList values;
    // Keeps the first occurrence of each display text over the data set's records; the list is
    // then sorted in locale order.
    for (int r = 0; r < mDs->recordCount(); ++r) {
        const QString t = mDs->displayText(r, col);
        if (!seen.contains(t)) {
            seen.insert(t);
            values.append(t);
        }
    }
    std::sort(values.begin(), values.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    box->addItem(QStringLiteral("(All)"));
    box->addItems(values);
    // No entry is chosen; the edit text shows the column's current filter and is all selected, so
    // typing replaces it.
    box->setCurrentIndex(-1);
    box->setEditText(mFilters[size_t(col)].text);
    box->show();
    box->setFocus();
    box->lineEdit()->selectAll();
}

void RecordGrid::applyFilters()
{
    if (!mDs)
        return;
    struct Test
    {
        int col;
        ColumnFilter filter;
    };
    // Only columns with non-empty filter text take part; an empty text means no filter for that
    // column.
    std::vector<Test> tests;
    for (size_t c = 0; c < mFilters.size(); ++c)
        if (!mFilters[c].text.isEmpty())
            tests.push_back({int(c), mFilters[c]});
    const QString search = mSearchEnabled ? mSearchEdit->text() : QString();
    const QList<int> columns = visibleColumns();
    DataSet::RecordFilter filter;
    if (!tests.empty() || !search.isEmpty()) {
        DataSet *ds = mDs;
        // Tests, search text and visible columns are copied into the filter, so later changes to
        // the grid need a new applyFilters to count. With no tests and no search an empty
        // RecordFilter is passed.
        filter = [ds, tests, search, columns](const QList<QVariant> &values) {
            for (const Test &t : tests) {
                const QString shown = ds->valueDisplayText(t.col, values.at(t.col));
                // Matching is on display text. Exact means the whole text equals the filter,
                // case-sensitively; otherwise it is a case-insensitive substring. For example,
                // "ber" matches "Berlin", but an exact "Berlin" does not match "berlin".
                if (t.filter.exact ? shown != t.filter.text : !shown.contains(t.filter.text, Qt::CaseInsensitive))
                    return false;
            }
            if (search.isEmpty())
                return true;
            // After every column filter passes, the search needs a case-insensitive hit in any
            // column that was visible when the filter was built.
            return std::any_of(columns.begin(), columns.end(), [&](int c) {
                return ds->valueDisplayText(c, values.at(c)).contains(search, Qt::CaseInsensitive);
            });
        };
    }
    try {
        mDs->setFilter(std::move(filter));
    } catch (const DataSetError &e) {
        // When the data set refuses the filter the message is shown, and the grid's stored filters
        // stay as they are.
        usermessage::error(this, e.message());
    }
}

// ---- current record ----

void RecordGrid::followCurrent(int dsRow)
{
    // Moves the view to the data set's current record. It is skipped while syncing is already
    // under way, while the data set's controls are disabled, or when the view has no model.
    if (mFollowing || !mDs || mDs->controlsDisabled() || !mTable->model())
        return;
    QItemSelectionModel *sel = mTable->selectionModel();
    const int vr = dsRow < 0 ? -1 : viewRow(dsRow);
    mFollowing = true;
    // A negative row, or one the grouping model does not show, clears the view's current index.
    if (vr < 0) {
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        int col = mTable->currentIndex().column();
        // The current column is kept unless there is none or it is hidden; then the first visible
        // column in screen order is used, or 0 when none is visible.
        if (col < 0 || mTable->isColumnHidden(col)) {
            const QList<int> shown = visibleColumns();
            col = shown.isEmpty() ? 0 : shown.first();
        }
        const QModelIndex idx = mTable->model()->index(vr, col);
        // With a selection of several cells only the current index moves, so the selection
        // survives; otherwise the new current cell becomes the only selection.
        sel->setCurrentIndex(idx, selectsSeveralCells() ? QItemSelectionModel::NoUpdate
                                                        : QItemSelectionModel::ClearAndSelect);
        mTable->scrollTo(idx);
    }
    mFollowing = false;
    mTable->verticalHeader()->viewport()->update();
}

void RecordGrid::viewCurrentChanged(int row)
{
    mTable->verticalHeader()->viewport()->update();
    // Passes the view's current row on to the data set. Group rows and the record that is already
    // current do not move it.
    if (mFollowing || !mDs || !mDs->isActive())
        return;
    const int dr = dataRow(row);
    if (dr < 0 || dr == mDs->recNo())
        return;
    mFollowing = true;
    try {
        mDs->setRecNo(dr);
        mFollowing = false;
    } catch (const DataSetError &e) {
        mFollowing = false;
        usermessage::error(this, e.message());
        // The data set refused to move, so the view goes back to the record it kept.
        followCurrent(mDs->recNo()); // the record could not be left
    }
}

void RecordGrid::sortByTitle(int col)
{
    if (!mDs || col < 0 || col >= columnCount())
        return;
    // Clicking toggles the column between Up and Down, and any other state starts at Up, for
    // example None, then Up, Down, Up; every other column's marker is cleared.
    const SortMarker next = sortMarker(col) == SortMarker::Up ? SortMarker::Down : SortMarker::Up;
    std::fill(mMarkers.begin(), mMarkers.end(), SortMarker::None);
    mMarkers[size_t(col)] = next;
    mTable->horizontalHeader()->viewport()->update();
    // Markers change and titleClicked is emitted even when the data set is not active and nothing
    // is sorted.
    if (mDs->isActive()) {
        try {
            mDs->sort(col, next == SortMarker::Down ? Qt::DescendingOrder : Qt::AscendingOrder);
        } catch (const DataSetError &e) {
            usermessage::error(this, e.message());
        }
    }
    emit titleClicked(col);
}

// ---- selection ----

bool RecordGrid::selectsSeveralCells() const
{
    // From the ranges: listing the cells of a large selection costs far more.
    const QItemSelectionModel *sel = mTable->selectionModel();
    if (!sel)
        return false;
    // Counts cells range by range and stops as soon as there are more than one; the qint64 product
    // keeps a large width times height from overflowing int.
    qint64 cells = 0;
    for (const QItemSelectionRange &r : sel->selection())
        if ((cells += qint64(r.width()) * r.height()) > 1)
            return true;
    return false;
}

RecordGrid::SelectionType RecordGrid::selectionType() const
{
    const QItemSelectionModel *sel = mTable->selectionModel();
    const QAbstractItemModel *model = mTable->model();
    if (!sel || !model || !sel->hasSelection())
        return SelectionType::None;
    // A single selected cell counts as no selection.
    if (!selectsSeveralCells())
        return SelectionType::None;
    const int rows = model->rowCount();
    const QList<int> whole = selectedRows();
    if (!whole.isEmpty()) {
        int dataRows = 0;
        for (int r = 0; r < rows; ++r)
            dataRows += dataRow(r) >= 0;
        // Whole rows give All when they cover every data row in the view, group rows left out, and
        // Rows otherwise; rows are checked before columns, so selecting everything gives All.
        return whole.size() == dataRows ? SelectionType::All : SelectionType::Rows;
    }
    // Then any visible column that is wholly selected gives Columns, and anything else is Rect.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!mTable->isColumnHidden(c) && sel->isColumnSelected(c))
            return SelectionType::Columns;
    return SelectionType::Rect;
}

QList<int> RecordGrid::selectedRows() const
{
    QList<int> out;
    const QItemSelectionModel *sel = mTable->selectionModel();
    if (!sel || !sel->hasSelection())
        return out;
    const QModelIndexList rows = sel->selectedRows();
    for (const QModelIndex &i : rows) {
        // Data-set rows of fully selected view rows, with group rows dropped, in ascending order.
        const int dr = dataRow(i.row());
        if (dr >= 0)
            out.append(dr);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void RecordGrid::selectRow(int row, bool selected)
{
    QAbstractItemModel *model = mTable->model();
    // row is a data row; rows the view does not show are ignored.
    const int vr = viewRow(row);
    if (!model || vr < 0 || vr >= model->rowCount() || model->columnCount() == 0)
        return;
    // The selection spans every column, hidden ones included.
    const QItemSelection line(model->index(vr, 0), model->index(vr, model->columnCount() - 1));
    mTable->selectionModel()->select(line, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    mTable->verticalHeader()->viewport()->update();
}

bool RecordGrid::ask(const QString &question)
{
    return usermessage::ask(this, usermessage::Kind::Confirmation, question, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

void RecordGrid::deleteSelection()
{
    if (!mDs || !mDs->isActive())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !ask(QStringLiteral("Delete all selected records?")))
        return;
    // At one go: record by record, every deletion would cost the grid a pass over all rows.
    QList<DataSet::Bookmark> marks;
    marks.reserve(rows.size());
    // The rows are turned into bookmarks before the selection is cleared and anything is deleted.
    for (int r : rows)
        marks.append(mDs->bookmarkAt(r));
    mTable->clearSelection();
    mDs->deleteRecords(marks);
}

bool RecordGrid::findDialogIsModal() const
{
    const QWidget *w = window();
    // The dialog runs modally only when the grid sits inside another window that is itself modal.
    return w && w != this && w->isModal();
}

void RecordGrid::showFindDialog()
{
    if (!mFind) {
        mFind = new RecordGridFindDialog(this);
        // Created on first use and deleted when it closes.
        mFind->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (findDialogIsModal()) {
        modaldialog::run(*mFind);
    } else {
        mFind->show();
        mFind->raise();
        mFind->activateWindow();
    }
}

RecordGridFindDialog *RecordGrid::findDialog() const
{
    return mFind.data();
}

bool RecordGrid::findNext(const QString &text, int col, Qt::CaseSensitivity cs)
{
    QAbstractItemModel *model = mTable->model();
    if (!mDs || !model || text.isEmpty())
        return false;
    // With col of 0 or more only that column is searched; otherwise every visible column is
    // searched in screen order.
    const QList<int> cols = col >= 0 ? QList<int>{col} : visibleColumns();
    if (cols.isEmpty())
        return false;
    const QModelIndex cur = mTable->currentIndex();
    int row = cur.isValid() ? cur.row() : 0;
    // The search starts after the current cell and does not wrap. With cols {0,2,4} and the
    // current cell at row 3, column 2, it tries (3,4), then row 4 at columns 0, 2 and 4. If the
    // current column is not in cols, indexOf gives -1, so the whole current row is searched, the
    // current cell included.
    qsizetype at = cur.isValid() ? cols.indexOf(cur.column()) + 1 : 0;
    for (; row < model->rowCount(); ++row, at = 0) {
        const int dr = dataRow(row);
        // Group rows have no record and are skipped.
        if (dr < 0)
            continue;
        for (; at < cols.size(); ++at) {
            if (mDs->displayText(dr, cols.at(at)).contains(text, cs)) {
                mTable->setCurrentIndex(model->index(row, cols.at(at)));
                mTable->scrollTo(mTable->currentIndex());
                return true;
            }
        }
    }
    return false;
}

void RecordGrid::copySelection() const
{
    const QItemSelectionModel *sel = mTable->selectionModel();
    if (!mDs || !sel)
        return;
    QModelIndexList cells = sel->selectedIndexes();
    // With nothing selected, the current cell alone is copied.
    if (cells.isEmpty() && mTable->currentIndex().isValid())
        cells.append(mTable->currentIndex());
    if (cells.isEmpty())
        return;
    // The bounding block of the selection, columns in screen order.
    QSet<int> rowSet, colSet;
    for (const QModelIndex &i : std::as_const(cells)) {
        rowSet.insert(i.row());
        colSet.insert(i.column());
    }
    // The rows and columns that hold any selected cell are crossed. Selecting (1,A) and (3,C)
    // copies rows 1 and 3 with columns A and C, so (1,C) and (3,A) come along while row 2 does
    // not.
    QList<int> rows(rowSet.begin(), rowSet.end());
    std::sort(rows.begin(), rows.end());
    QList<int> cols;
    // Columns come in screen order, and hidden columns are dropped even when selected.
    for (int c : visibleColumns())
        if (colSet.contains(c))
            cols.append(c);
    QStringList lines;
    for (int r : std::as_const(rows)) {
        const int dr = dataRow(r);
        if (dr < 0)
            continue;
        QStringList parts;
        for (int c : std::as_const(cols))
            parts.append(mDs->displayText(dr, c));
        // Cells are tab-separated, and lines are joined with CR LF.
        lines.append(parts.join(QLatin1Char('\t')));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

// ---- layout ----

void RecordGrid::saveLayout(SettingsStore &store, const QString &section) const
{
    if (!mDs)
        return;
    const QHeaderView *h = mTable->horizontalHeader();
    for (int col = 0; col < columnCount(); ++col) {
        // Written as position, width, marker and visibility, for example "2,120,1,1" for a shown
        // column at position 2, 120 pixels wide, with marker value 1. A zero section size falls
        // back to the view's column width. The key is the section, a backslash and the field's
        // name.
        const QString value = QStringLiteral("%1,%2,%3,%4")
                                  .arg(h->visualIndex(col))
                                  .arg(h->sectionSize(col) > 0 ? h->sectionSize(col) : mTable->columnWidth(col))
                                  .arg(markerText(sortMarker(col)))
                                  .arg(isColumnVisible(col) ? 1 : 0);
        store.writeString(section + QLatin1Char('\\') + mDs->field(col).name, value);
    }
}

void RecordGrid::restoreLayout(const SettingsStore &store, const QString &section, LayoutParts parts)
{
    if (!mDs)
        return;
    struct Stored
    {
        int col, position, width, marker, visible;
    };
    std::vector<Stored> found;
    for (int col = 0; col < columnCount(); ++col) {
        const QString text = store.readString(section + QLatin1Char('\\') + mDs->field(col).name, QString());
        const QStringList v = text.split(QLatin1Char(','));
        // A value that is missing or lacks exactly four integer parts leaves that column
        // untouched.
        if (v.size() != 4)
            continue;
        bool ok[4];
        Stored s{col, v[0].toInt(&ok[0]), v[1].toInt(&ok[1]), v[2].toInt(&ok[2]), v[3].toInt(&ok[3])};
        if (ok[0] && ok[1] && ok[2] && ok[3])
            found.push_back(s);
    }
    // parts chooses which of position, width, marker and visibility are applied.
    if (parts & ColIndex) {
        // Stored positions in their order; columns not stored keep their places after them.
        std::vector<Stored> byPos = found;
        // The stored positions act as an order, not as exact places. With A stored at 2 and B at
        // 0, B moves to 0 and A to 1. Ties keep field order.
        std::stable_sort(byPos.begin(), byPos.end(),
                         [](const Stored &a, const Stored &b) { return a.position < b.position; });
        int to = 0;
        for (const Stored &s : byPos)
            moveColumn(s.col, to++);
    }
    for (const Stored &s : found) {
        // Widths outside 1 to 99999 and markers outside 0 to 2 are ignored; visibility is applied
        // from every valid entry.
        if ((parts & ColWidths) && s.width > 0 && s.width < 100000)
            setColumnWidth(s.col, s.width);
        if ((parts & SortMarkers) && s.marker >= 0 && s.marker <= 2)
            setSortMarker(s.col, SortMarker(s.marker));
        if (parts & ColVisible)
            setColumnVisible(s.col, s.visible != 0);
    }
}
