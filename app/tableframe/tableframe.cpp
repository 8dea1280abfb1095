#include "tableframe/tableframe.h"

#include "common/filedialog.h"
#include "common/modaldialog.h"
#include "common/stdtext.h"
#include "dialogs/aboutdialog.h"
#include "tableframe/tablegrid.h"
#include "settings/windowstorage.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/savecontroller.h"
#include "tableframe/tablemodel.h"
#include "tableframe/tablehistory.h"
#include "common/numbertext.h"
#include "common/themes.h"
#include "common/usermessage.h"
#include "common/weblinks.h"

#include "qlikfiles/qvdtext.h"
#include "toolkit/text.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// "#,##0.00" with the regional separators.
QString formatRate(double rate)
{
    const QString fixed = QString::number(rate, 'f', 2);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    return groupedNumber(fixed.left(dot).toLongLong()) + fromStd(orvo::GetFormatSettings().DecimalSeparator) +
           fixed.mid(dot + 1);
}

int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, INT_MAX));
}

// A maximum of 0 would turn the bar into a busy indicator: a count of
// nothing shows as an empty bar.
void setProgress(QProgressBar *bar, qint64 position, qint64 max)
{
    bar->setMaximum(std::max(clampInt(max), 1));
    bar->setValue(clampInt(position));
}

// Two decimals, general form: "33.33", "100", "0.5".
QString uniquenessText(double percent)
{
    QString s = QString::number(std::round(percent * 100.0) / 100.0, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    s.replace(QLatin1Char('.'), fromStd(orvo::GetFormatSettings().DecimalSeparator));
    return s + QLatin1Char('%');
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

TableFrame::TableFrame(OptionsDialog *options, QWidget *parent)
    : QWidget(parent)
    , mOptions(options)
{
    setObjectName(QStringLiteral("QvFrame"));
    mModel = new TableModel(mDoc, this);
    mModel->setMessageParent(this);
    mGrid = new TableGrid(this);
    mGrid->setTableModel(mModel);
    mHistory = new TableHistory(mDoc, this);
    mModel->setHistory(mHistory);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    buildPopup();
    layout->addWidget(mGrid, 1);
    buildStatusBar();

    mGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mPopup->popup(mGrid->viewport()->mapToGlobal(pos)); });
    connect(mGrid, &TableGrid::cellSelected, this, &TableFrame::noteSelectedCell);
    connect(mGrid, &TableGrid::columnMoveRequested, this, &TableFrame::moveColumn);
    // "Records Loaded" follows rows the grid or a command adds or removes.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(mModel, signal, this, &TableFrame::showRowCount);
    connect(mModel, &QAbstractItemModel::modelReset, this, &TableFrame::showRowCount);

    mDoc.OnChangeFile = [this](const std::string &name) { emit fileNameChanged(fromStd(name)); };
    mDoc.OnStatusText = [this](const std::string &text) { setStatusText(fromStd(text)); };
    mDoc.OnProgress = [this](const std::string &name, int64_t value, int64_t values) {
        updateProgress(fromStd(name), value, values);
    };
    mDoc.OnShowStatus = [this](const orvo::StatusInfo &info) { showStatus(info); };
    mDoc.OnYield = [] { processEvents(); };

    setPartialLoad(mOptions && mOptions->partialLoadByDefault());

    mWindowState = new WindowStateStore(this, settings::tableframe::prefix, WindowStateStore::KeepNone, false);
    connect(mWindowState, &WindowStateStore::restored, mWindowState, &WindowStateStore::saveWindowPlacement);
    mSaver = new SaveController(this, mOptions);
    setUpHistory();
}

TableFrame::~TableFrame()
{
    // An open cell editor commits when the window goes: the grid and the
    // model go before the table they show.
    delete mGrid;
    delete mModel;
    delete mHistory; // it may still point the table at a step being recorded
}

// ---- file and loading ---------------------------------------------------------

QString TableFrame::fileName() const
{
    return fromStd(mDoc.FileName());
}

void TableFrame::setFileName(const QString &fileName)
{
    mDoc.SetFileName(pathToStd(fileName));
}

bool TableFrame::partialLoad() const
{
    return mActions.value(QStringLiteral("tbPartial"))->isChecked();
}

void TableFrame::setPartialLoad(bool on)
{
    mActions.value(QStringLiteral("tbPartial"))->setChecked(on);
}

void TableFrame::setStatusText(const QString &text)
{
    mPanels[StepPanel]->setText(text);
}

void TableFrame::updateProgress(const QString &name, qint64 value, qint64 values)
{
    setStatusText(name);
    setProgress(mProgress, value, values);
    processEvents();
}

void TableFrame::showStatus(const orvo::StatusInfo &info)
{
    mPanels[TimePanel]->setText(fromStd(info.Time));
    // RecSec is written with the regional decimal separator
    double rate = 0;
    orvo::QvdTextToDouble(info.RecSec, rate);
    mPanels[RatePanel]->setText(formatRate(rate));
    mPanels[RecordsPanel]->setText(groupedNumber(fromStd(info.Records).toLongLong()));
    setProgress(mProgress, info.Position, info.Max);
}

namespace {
// Loads of all frames: a QVD load lets events through, and a second load
// started from another tab then would run inside the first one.
int gLoadsRunning = 0;
} // namespace

bool TableFrame::anyLoading()
{
    return gLoadsRunning > 0;
}

bool TableFrame::mayStart(Needs needs) const
{
    if (needs.testFlag(Need::NoLoadAnywhere) && anyLoading())
        return false;
    if (needs.testFlag(Need::NoLoadHere) && isLoading())
        return false;
    // a save's or a step's dialogs let events through; an open editor undoes itself
    return !needs.testFlag(Need::QuietHistory) || (!mSaving && !mHistory->recording() && !mGrid->editing());
}

bool TableFrame::startCommand(Needs needs)
{
    if (!mayStart(needs))
        return false;
    // a shortcut leaves an open editor open: what it holds belongs to the table
    if (needs.testFlag(Need::CommittedEditor))
        mGrid->commitEdits();
    return true;
}

bool TableFrame::loadData(const QString &fileName)
{
    if (fileName.isEmpty() || !startCommand(Need::NoLoadAnywhere))
        return false;
    struct Running
    {
        Running() { ++gLoadsRunning; }
        ~Running() { --gLoadsRunning; }
    } running;
    mGrid->finishFieldNameEdit(true);
    mDoc.PartialLoad = partialLoad();
    mGrid->viewport()->update();
    bool ok = false;
    try {
        ok = mDoc.LoadData(pathToStd(fileName));
    } catch (const std::exception &e) {
        usermessage::error(this, fromStd(e.what()));
    }
    if (!ok) {
        restoreFileName();
        // no step of the failed load is still running; the table is the old one
        setStatusText(QString());
        setProgress(mProgress, 0, 0);
        showRowCount();
    }
    if (ok) {
        mLoadedFileName = fileName;
        mHistory->clear();
        mModel->reload();
        mPanels[CellPanel]->clear(); // the cell it described is gone
        mPanels[LoadModePanel]->setText(fromStd(mDoc.LoadModeText()));
        refreshGrid();
        if (mOptions && mOptions->autoFormatGrid())
            fitToContent();
        mSearchField = QStringLiteral("All");
        mSearchFieldItem = 0;
    }
    // the headers were painted empty while loading
    mGrid->viewport()->update();
    mGrid->horizontalHeader()->viewport()->update();
    mGrid->verticalHeader()->viewport()->update();
    // what the load changed in the file's values, once, over the table that shows it
    if (ok && !mDoc.LoadNotice().empty())
        usermessage::ask(this, usermessage::Kind::Warning, fromStd(mDoc.LoadNotice()));
    emit loadFinished(ok);
    return ok;
}

void TableFrame::restoreFileName()
{
    // The name was set for a load that failed: the table is still the one of
    // the previous file, and saving it must not go to the file that failed.
    if (fileName() == mLoadedFileName)
        return;
    if (mLoadedFileName.isEmpty()) {
        // a new table: nothing to announce
        const auto announce = std::exchange(mDoc.OnChangeFile, nullptr);
        mDoc.SetFileName(std::string());
        mDoc.OnChangeFile = announce;
    } else {
        setFileName(mLoadedFileName);
    }
}

void TableFrame::openFile()
{
    if (!startCommand(Need::NoLoadAnywhere) || !maySaveChanges())
        return;
    const QString name =
        filedialog::choose({.parent = this, .nameFilters = {QStringLiteral("QlikView Files (*.qvd *.qvx)")}});
    // the frame takes the name once the file has loaded
    if (!name.isEmpty())
        loadData(name);
}

void TableFrame::reload()
{
    if (startCommand(Need::NoLoadAnywhere) && !fileName().isEmpty() && maySaveChanges())
        loadData(fileName());
}

void TableFrame::save()
{
    runSave(false); // guarded in runSave
}

void TableFrame::saveAs()
{
    runSave(true); // guarded in runSave
}

bool TableFrame::runSave(bool saveAs)
{
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return false;
    setStatusText(QString()); // no step text of an earlier command stays
    const bool wasSaving = std::exchange(mSaving, true);
    const bool ok = saveAs ? mSaver->saveAs(mDoc, saveContext()) : mSaver->save(mDoc, saveContext());
    mSaving = wasSaving;
    if (!ok)
        setStatusText(QString());
    // the file holds the table now: undoing back to here leaves nothing to save
    else if (!mDoc.HasUnsavedEdits())
        mHistory->setClean();
    updateUndoActions();
    return ok;
}

SaveContext TableFrame::saveContext()
{
    SaveContext c;
    // Save As to QVD or QVX binds the frame to the new file, loaded in full.
    c.reload = [this](const QString &file) {
        setPartialLoad(false);
        return loadData(file);
    };
    c.showColumn = [this](int column) {
        const QModelIndex cur = mGrid->currentIndex();
        mGrid->setCurrentIndex(mModel->index(cur.isValid() ? cur.row() : 0, column));
        mGrid->setFocus();
    };
    return c;
}

void TableFrame::togglePartialLoad()
{
    QAction *partial = mActions.value(QStringLiteral("tbPartial"));
    if (!startCommand(Need::NoLoadAnywhere) || (!fileName().isEmpty() && !maySaveChanges())) {
        // the button keeps the mode of the table as it stands
        partial->setChecked(!partial->isChecked());
        return;
    }
    if (!fileName().isEmpty())
        loadData(fileName());
}

void TableFrame::showRowCount()
{
    // not a command: the count of the table being replaced stays until the new one is in
    if (!isLoading())
        mPanels[RecordsPanel]->setText(groupedNumber(mDoc.Rows().RowCount()));
}

// ---- grid -----------------------------------------------------------------------

QString TableFrame::gridText(int r, int c) const
{
    return mModel->gridText(r, c);
}

void TableFrame::refreshGrid()
{
    mGrid->viewport()->update();
    mGrid->horizontalHeader()->viewport()->update();
    mGrid->verticalHeader()->viewport()->update();
    mGrid->setFocus();
}

void TableFrame::noteSelectedCell(int row, int col)
{
    // Grid coordinates; searching starts from here, also while loading.
    mWalk.CellSelected(row + 1, col + 1);
    // not a command but the grid's bookkeeping: it goes on during a load,
    // only the panel describes no cell of a table being replaced
    if (isLoading())
        return;
    orvo::RowStore &rowStore = mDoc.Rows();
    if (row >= 0 && col >= 0 && row < rowStore.RowCount() && col < rowStore.FieldsCount())
        mPanels[CellPanel]->setText(fromStd(rowStore.GetMetaData(row, col)));
    else
        mPanels[CellPanel]->clear();
}

void TableFrame::moveColumn(int from, int to)
{
    // a header dragged in the grid
    if (startCommand(Need::NoLoadHere))
        mModel->moveColumn(from, to);
}

void TableFrame::fitColumn(int k)
{
    const orvo::RowStore &rowStore = mDoc.Rows();
    if (k < 0 || k >= rowStore.FieldsCount())
        return;
    mGrid->setColumnWidth(k, mGrid->fitWidth(rowStore.Field(k).FieldMaxLength + 1));
}

void TableFrame::fitToContent()
{
    if (!startCommand(Need::NoLoadHere))
        return;
    for (int k = 0; k < mDoc.Rows().FieldsCount(); ++k)
        fitColumn(k);
    setStatusText(QString::fromLatin1(orvo::TableDocument::DoneText));
}

void TableFrame::selectAll()
{
    // no guard: it only moves the grid's selection, which a load leaves alone
    // (the walk of the next search starts from it, also while loading)
    mGrid->selectAll();
}

QRect TableFrame::selection() const
{
    if (mModel->rowCount() == 0 || mModel->columnCount() == 0)
        return {};
    const QRect r = mGrid->selectedRect();
    return r.isNull() ? QRect(1, 1, 1, 1) : r.translated(1, 1);
}

void TableFrame::setSelection(const QRect &rect)
{
    mGrid->selectRect(rect.translated(-1, -1));
}

void TableFrame::setCurrentCell(int r, int c)
{
    const QModelIndex i = mModel->index(r - 1, c - 1);
    if (!i.isValid())
        return;
    mGrid->setCurrentIndex(i);
    mGrid->scrollTo(i);
}

// ---- field statistics -------------------------------------------------------------

std::optional<FieldStats> TableFrame::fieldStats(int r, int c)
{
    orvo::RowStore &rowStore = mDoc.Rows();
    // a query, not a command: a table being replaced has no statistics
    if (isLoading() || rowStore.RowCount() == 0 || r < 1 || c < 1 || r > rowStore.RowCount() ||
        c > rowStore.FieldsCount())
        return std::nullopt;
    const int64_t row = r - 1;
    const int32_t col = c - 1;
    const orvo::QvdField &f = rowStore.Field(col);
    FieldStats s;
    s.fieldName = fromStd(f.FieldName);
    s.selectedValue = fromStd(rowStore.CellText(row, col));
    s.length = int(s.selectedValue.size());
    s.leadingSpaces = leadingSpaces(s.selectedValue);
    s.trailingSpaces = trailingSpaces(s.selectedValue);
    s.selectedValueCount = rowStore.GetCellValuesCount(row, col);
    s.dataType = fromStd(rowStore.GetDataType(row, col));
    s.uniqueValues = qint64(f.Values.Count()) - f.NumberOfUnusedValues;
    s.nullValues = f.NumberOfNulls;
    s.uniqueness = uniquenessText(double(s.uniqueValues) / double(rowStore.RowCount()) * 100.0);
    s.bitWidth = f.BitWidth;
    s.sizeBytes = f.FieldLength;
    s.xmlType = fromStd(f.FTypeName);
    s.tags = fromStd(f.Tags);
    s.comments = fromStd(f.Comment);
    return s;
}

std::unique_ptr<FieldStatsDialog> TableFrame::fieldStatsDialog(int r, int c)
{
    const std::optional<FieldStats> stats = fieldStats(r, c);
    if (!stats)
        return nullptr;
    auto dlg = std::make_unique<FieldStatsDialog>(this);
    const ThemeLook look = themeLook(mStyler ? mStyler->style() : TmsStyle::Custom);
    dlg->setColours(QColor::fromRgb(look.barBottom), QColor::fromRgb(look.highlight));
    dlg->setStats(*stats);
    return dlg;
}

void TableFrame::showFieldStats(int r, int c)
{
    if (auto dlg = fieldStatsDialog(r, c))
        modaldialog::run(*dlg);
}

void TableFrame::showFieldMetadata()
{
    if (!startCommand(Need::NoLoadHere))
        return;
    const QModelIndex cur = mGrid->currentIndex();
    if (cur.isValid())
        showFieldStats(cur.row() + 1, cur.column() + 1);
}

// ---- links ------------------------------------------------------------------------

void TableFrame::showAbout()
{
    if (!startCommand(Need::NoLoadHere))
        return;
    AboutDialog about(this);
    modaldialog::run(about);
}

void TableFrame::openSupportForum()
{
    if (startCommand(Need::NoLoadHere))
        weblinks::openOrTell(this, weblinks::supportForum());
}

void TableFrame::openDonationPage()
{
    if (startCommand(Need::NoLoadHere))
        weblinks::openOrTell(this, weblinks::donationPage());
}
