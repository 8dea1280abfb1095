/*
 * Implements the widget for one tab: a toolbar of grouped commands, a grid over a TableModel, and
 * a status bar that shows load progress. The frame owns the QvDocument and sets its callbacks
 * (file name, status text, progress, status info, yield), so a running load updates the status bar
 * and keeps the event loop turning. Commands are QActions kept by name in mActions, and the
 * context menu finds toolbar actions by those names, so the toolbar must be built before the menu.
 * Many commands return at once while a load runs, because events are processed during the load and
 * could otherwise start a second one.
 */
#include "qvframe.h"

#include "aboutfrm.h"
#include "datagrid.h"
#include "flowlayout.h"
#include "formstorage.h"
#include "lockkeys.h"
#include "orvopropdlgfrm.h"
#include "tablemodel.h"
#include "themes.h"
#include "usermessage.h"
#include "weblinks.h"

#include "toolkit/zultools.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace {

// Converts with the string's explicit length, so the whole byte range becomes UTF-8 text, embedded
// NULs included.
QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// "#,##0.00" with the regional separators.
QString formatRate(double rate)
{
    // Example: 1234.567 gives "1234.57", dot at 4, so the result is groupedNumber(1234) + the
    // regional decimal separator + "57".
    const QString fixed = QString::number(rate, 'f', 2);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    return groupedNumber(fixed.left(dot).toLongLong()) + fromStd(orvo::GetFormatSettings().DecimalSeparator)
           + fixed.mid(dot + 1);
}

// Narrows a 64-bit count for QProgressBar, which takes int: 5000000000 becomes INT_MAX and -1
// becomes 0.
int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, INT_MAX));
}

// Two decimals, general form: "33.33", "100", "0.5".
QString uniquenessText(double percent)
{
    // Rounds to two decimals, then strips trailing zeros and a bare point: 33.3333 gives "33.33",
    // 100 gives "100.00", then "100.", then "100", and 0.5 gives "0.50", then "0.5".
    QString s = QString::number(std::round(percent * 100.0) / 100.0, 'f', 2);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // The point is swapped for the regional separator only after trimming, because the trimming
    // loops look for '.'.
    s.replace(QLatin1Char('.'), fromStd(orvo::GetFormatSettings().DecimalSeparator));
    return s + QLatin1Char('%');
}

// The desktop's icon theme, else the one most Linux systems carry.
void themeIconsFallback()
{
    // The static initializer runs the lambda on the first call only, so later toolbars do not
    // reset the fallback theme.
    static const bool once = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(once);
}

// A plain icon of a command's first letter, where no theme has one.
QIcon letterIcon(const QString &caption)
{
    // Draws a 24x24 rounded square, matching the toolbar icon size, with the first non-blank
    // character centred in it; an empty or all-blank caption gives a plain square.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3A, 0x7B, 0xD5));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, caption.trimmed().left(1));
    return QIcon(pm);
}

void processEvents()
{
    // Lets the UI repaint and take input in the middle of a load; this is why the handlers check
    // isLoading before acting.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

QvFrame::QvFrame(OrvoPropDlgFrm *options, QWidget *parent)
    : QWidget(parent)
    , mOptions(options)
{
    setObjectName(QStringLiteral("QvFrame"));
    // The model is built over mDoc, so the document member must exist before the model, and the
    // grid gets the model before any data is loaded.
    mModel = new TableModel(mDoc, this);
    mModel->setErrorReporter([this](const QString &text) { usermessage::error(this, text); });
    mGrid = new DataGrid(this);
    mGrid->setTableModel(mModel);

    // The layout is made the widget's layout here because buildToolbar and buildStatusBar fetch it
    // through layout(). Their calls, with the grid added between them, fix the order toolbar,
    // grid, status bar, and the grid gets the stretch.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    // Must follow buildToolbar: popup items copy the enabled state of toolbar actions and forward
    // to them by name.
    buildPopup();
    layout->addWidget(mGrid, 1);
    buildStatusBar();

    mGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mPopup->popup(mGrid->viewport()->mapToGlobal(pos)); });
    connect(mGrid, &DataGrid::cellSelected, this, &QvFrame::dataGridSelectCell);
    connect(mGrid, &DataGrid::columnMoveRequested, this, &QvFrame::dataGridColumnMoved);

    // The document reports through these callbacks; each converts std::string to QString and
    // forwards it to the matching frame method or signal.
    mDoc.OnChangeFile = [this](const std::string &name) { emit fileNameChanged(fromStd(name)); };
    mDoc.OnStatusText = [this](const std::string &text) { setStatusText(fromStd(text)); };
    mDoc.OnProgress = [this](const std::string &name, int64_t value, int64_t values) {
        updateProgress(fromStd(name), value, values);
    };
    mDoc.OnShowStatus = [this](const orvo::StatusInfo &info) { showStatus(info); };
    mDoc.OnYield = [] { processEvents(); };

    // Needs the tbPartial action that buildToolbar created. With no options dialog, partial
    // loading starts off.
    setPartialLoad(mOptions && mOptions->partialLoadByDefault());

    // When FormStorage reports a restore, it immediately saves the placement again.
    mFs = new FormStorage(this, settings::tableframe::prefix, FormStorage::KeepNone, false);
    connect(mFs, &FormStorage::restored, mFs, &FormStorage::saveFormPlacement);
}

QvFrame::~QvFrame()
{
    // An open cell editor commits when the window goes: the grid and the
    // model go before the table they show.
    delete mGrid;
    delete mModel;
}

// ---- layout ---------------------------------------------------------------

QAction *QvFrame::makeAction(const QString &name, const QString &caption, const QString &hint,
                             void (QvFrame::*handler)())
{
    // Each action is owned by the frame and registered in mActions under its name; buildToolbar,
    // buildPopup and the partial-load accessors look actions up there.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    else
        a->setEnabled(false);   // a command of its own issue, not built yet
    mActions.insert(name, a);
    return a;
}

void QvFrame::buildToolbar()
{
    // Each Button row names an action, its caption, tooltip, theme icon name and handler; a null
    // handler leaves the action disabled (see makeAction).
    struct Button { const char *name, *caption, *hint, *icon; void (QvFrame::*handler)(); };
    struct Group { const char *name, *caption; std::initializer_list<Button> buttons; };
    const Group groups[] = {
        {"tb1", "File", {{"tbOpen", "Open", "Open", "document-open", &QvFrame::tbOpenClick},
                         {"tbSave", "Save     ", "Save", "document-save", nullptr},
                         {"tbSaveAs", "Save As", "Save As", "document-save-as", nullptr},
                         {"tbAddTab", "New", "New", "document-new", nullptr}}},
        {"tb2", "Clipboard", {{"tbPaste", "Paste", "Paste", "edit-paste", nullptr},
                              {"tbCopy", "Copy", "Copy", "edit-copy", nullptr},
                              {"tbCut", "Cut", "Cut", "edit-cut", nullptr}}},
        {"tb4", "Layout", {{"tbDeleteRow", "Delete Row(s)", "Delete Row", "list-remove", nullptr},
                           {"AddRow", "Add Row  ", "Insert Row", "list-add", nullptr},
                           {"tbAddCol", "Insert Column", "Insert Column", "insert-object", nullptr},
                           {"tbDeleteField", "Delete Colum(s)", "Delete Column", "edit-delete", nullptr}}},
        {"tb5", "Find", {{"tbFind", "Search ", "Search", "edit-find", nullptr},
                         {"tbReS", "Replace", "Replace", "edit-find-replace", nullptr},
                         {"rbRepeatSearch", "Repeat ", "Repeat Search", "go-next", nullptr}}},
        {"tb6", "Export", {{"tbExcelExport", "Excel", "Export Data Into Excel", "x-office-spreadsheet", nullptr}}},
        {"tb7", "Miscellaneous", {{"tbMark", "Mark", "Mark Value", "bookmark-new", nullptr},
                                  {"tbUnMarkAll", "UnMark", "Un Mark Values", "edit-clear", nullptr},
                                  {"tbAutoFormat", "Fit to content", "Fit to content", "zoom-fit-best", &QvFrame::tbAutoFormatClick},
                                  {"tbAbout", "About", "About", "help-about", &QvFrame::tbAboutClick},
                                  {"tbWeb", "Help", "Ask question and hope for the best", "help-browser", &QvFrame::tbWebClick},
                                  {"tbDonate", "Donate", "Donate", "emblem-favorite", &QvFrame::tbDonateClick},
                                  {"tbMetaData", "Metadata", "Table Metadata", "document-properties", nullptr}}},
        {"AdvToolBar1", "Load", {{"tbPartial", "Partial", "Load 1000 Records Only", "format-justify-fill", &QvFrame::tbLoadAllClick},
                                 {"tbRefresh", "Reload", "Reload Data", "view-refresh", &QvFrame::tbRefreshClick}}},
    };

    themeIconsFallback();
    auto *pager = new QFrame(this);
    pager->setObjectName(QStringLiteral("AdvToolBarPager1"));
    pager->setProperty("stylerPanel", true);
    // Groups wrap onto a second line when the window is narrow.
    auto *flow = new FlowLayout(pager, 0);
    flow->setContentsMargins(2, 2, 2, 0);
    for (const Group &g : groups) {
        auto *box = new QWidget(pager);
        auto *outer = new QHBoxLayout(box);
        outer->setContentsMargins(0, 0, 2, 0);
        outer->setSpacing(2);
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        auto *bar = new QToolBar(QString::fromLatin1(g.caption), box);
        bar->setObjectName(QString::fromLatin1(g.name));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setIconSize(QSize(24, 24));
        for (const Button &b : g.buttons) {
            QAction *a = makeAction(QString::fromLatin1(b.name), QString::fromLatin1(b.caption),
                                    QString::fromLatin1(b.hint), b.handler);
            a->setIcon(QIcon::fromTheme(QString::fromLatin1(b.icon)));
            bar->addAction(a);
        }
        auto *caption = new QLabel(QString::fromLatin1(g.caption), box);
        caption->setAlignment(Qt::AlignCenter);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        col->addWidget(bar);
        col->addWidget(caption);
        outer->addLayout(col);
        // Compares addresses so the last group gets no trailing separator line.
        if (&g != std::end(groups) - 1) {
            auto *line = new QFrame(box);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            outer->addWidget(line);
        }
        flow->addWidget(box);
    }

    QAction *partial = mActions.value(QStringLiteral("tbPartial"));
    partial->setCheckable(true);
    // tbAddTab has no handler in the table, so it is disabled at first; this wires it to the
    // newTabRequested signal and turns it on again.
    connect(mActions.value(QStringLiteral("tbAddTab")), &QAction::triggered, this, &QvFrame::newTabRequested);
    mActions.value(QStringLiteral("tbAddTab"))->setEnabled(true);
    // Icons the desktop theme lacks come from the style.
    const auto fallback = [this](const char *name, QStyle::StandardPixmap sp) {
        QAction *a = mActions.value(QString::fromLatin1(name));
        if (a->icon().isNull())
            a->setIcon(style()->standardIcon(sp));
    };
    fallback("tbOpen", QStyle::SP_DialogOpenButton);
    fallback("tbSave", QStyle::SP_DialogSaveButton);
    fallback("tbSaveAs", QStyle::SP_DriveFDIcon);
    fallback("tbAddTab", QStyle::SP_FileIcon);
    fallback("tbRefresh", QStyle::SP_BrowserReload);
    fallback("tbAbout", QStyle::SP_MessageBoxInformation);
    fallback("tbWeb", QStyle::SP_DialogHelpButton);
    fallback("tbDeleteField", QStyle::SP_TrashIcon);
    fallback("tbMetaData", QStyle::SP_FileDialogDetailedView);
    fallback("tbPartial", QStyle::SP_FileDialogListView);
    fallback("tbAutoFormat", QStyle::SP_TitleBarMaxButton);
    // Covers every action made so far, including those with no style fallback listed.
    for (QAction *a : std::as_const(mActions))
        if (a->icon().isNull())
            a->setIcon(letterIcon(a->text()));
    static_cast<QVBoxLayout *>(layout())->addWidget(pager);
}

void QvFrame::buildPopup()
{
    mPopup = new QMenu(this);
    mPopup->setObjectName(QStringLiteral("pm"));
    // sameAs names the toolbar action an item stands for. The item copies that action's enabled
    // state once, when the menu is built, and forwards its trigger. An item with neither sameAs
    // nor a handler stays disabled.
    const auto item = [this](const char *name, const char *caption, const QKeySequence &key,
                             const char *sameAs, void (QvFrame::*handler)()) {
        QAction *a = makeAction(QString::fromLatin1(name), QString::fromLatin1(caption), QString(), handler);
        if (sameAs)   // the toolbar's command under another name
            a->setEnabled(mActions.value(QString::fromLatin1(sameAs))->isEnabled());
        if (sameAs && a->isEnabled())
            connect(a, &QAction::triggered, mActions.value(QString::fromLatin1(sameAs)), &QAction::trigger);
        a->setShortcut(key);
        // Added to the frame as well as the menu so the shortcuts work with the keyboard focus
        // anywhere inside this tab, and only there, which keeps each tab's Ctrl+S and other keys
        // to its own table.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        mPopup->addAction(a);
    };
    const QKeySequence none;
    item("MenuItem1", "Open", none, "tbOpen", nullptr);
    item("MenuItem2", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), "tbSave", nullptr);
    item("SavetotheRepository1", "Save As", none, "tbSaveAs", nullptr);
    mPopup->addSeparator();
    item("SelectAll1", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A), nullptr, &QvFrame::SelectAll1Click);
    item("MenuItem9", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), "tbCut", nullptr);
    item("MenuItem6", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "tbCopy", nullptr);
    item("MenuItem8", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "tbPaste", nullptr);
    item("Find1", "Search...", QKeySequence(Qt::CTRL | Qt::Key_F), "tbFind", nullptr);
    item("RepeatSearch1", "Repeat Search...", QKeySequence(Qt::Key_F3), "rbRepeatSearch", nullptr);
    item("Replace1", "Replace...", QKeySequence(Qt::CTRL | Qt::Key_R), "tbReS", nullptr);
    mPopup->addSeparator();
    item("ableMetadata1", "Metadata...", QKeySequence(Qt::Key_F5), "tbMetaData", nullptr);
    item("FieldMetadata1", "Field Metadata...", QKeySequence(Qt::Key_F6), nullptr, &QvFrame::FieldMetadata1Click);
    mPopup->addSeparator();
    item("RenameTable1", "Rename Table...", none, nullptr, nullptr);
    item("Size1", "Change Size...", none, nullptr, nullptr);
    mPopup->addSeparator();
    item("InsertColumn1", "Insert Column", QKeySequence(Qt::CTRL | Qt::Key_Insert), "tbAddCol", nullptr);
    item("DeleteColumn1", "Delete Column(s)", QKeySequence(Qt::CTRL | Qt::Key_Delete), "tbDeleteField", nullptr);
    mPopup->addSeparator();
    item("InsertRow1", "Insert Row", QKeySequence(Qt::SHIFT | Qt::Key_Insert), "AddRow", nullptr);
    item("DeleteRow1", "Delete Row(s)", QKeySequence(Qt::SHIFT | Qt::Key_Delete), "tbDeleteRow", nullptr);
}

void QvFrame::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusPanel"));
    bar->setSizeGripEnabled(false);
    // The table holds one label per panel index below ProgressPanel; the progress bar that follows
    // fills the slot at index ProgressPanel.
    const struct { const char *text, *hint; int minWidth; } panels[ProgressPanel] = {
        {"Search", "", 50}, {"00:00:00", "Time Taken", 0}, {"0", "Records Per Second", 0},
        {"0", "Records Loaded", 0}, {"NUM", "", 0}, {"CAPS", "", 0}, {"Not Loaded", "", 80}, {"", "", 300},
    };
    for (int i = 0; i < ProgressPanel; ++i) {
        auto *l = new QLabel(QString::fromLatin1(panels[i].text), bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setToolTip(QString::fromLatin1(panels[i].hint));
        l->setMinimumWidth(panels[i].minWidth);
        l->setContentsMargins(4, 0, 4, 0);
        // Relies on TimePanel, RatePanel and RecordsPanel being consecutive enum values.
        if (i >= TimePanel && i <= RecordsPanel)
            l->setAlignment(Qt::AlignCenter);
        if (i == CellPanel) {
            l->setFixedWidth(300);
            l->setTextFormat(Qt::PlainText);
        }
        mPanels[i] = l;
        // Only StepPanel takes stretch, so the step text absorbs spare width and the other panels
        // keep their sizes.
        bar->addWidget(l, i == StepPanel ? 1 : 0);
    }
    mProgress = new QProgressBar(bar);
    mProgress->setObjectName(QStringLiteral("StatusPanel8"));
    mProgress->setTextVisible(true);
    mProgress->setFormat(QStringLiteral("%p%"));
    mProgress->setFixedWidth(160);
    mProgress->setMaximumHeight(16);
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    bar->addWidget(mProgress);
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);

    // Lock key states are polled once a second; the direct call right after sets the panels before
    // the first tick.
    mLockTimer = new QTimer(this);
    connect(mLockTimer, &QTimer::timeout, this, &QvFrame::updateLockKeys);
    mLockTimer->start(1000);
    updateLockKeys();
}

void QvFrame::updateLockKeys()
{
    // No value hides the panel; a known state shows it, enabled when the key is on and greyed out
    // when it is off.
    const auto show = [](QLabel *l, std::optional<bool> on) {
        l->setVisible(on.has_value());
        l->setEnabled(on.value_or(false));
    };
    show(mPanels[NumLockPanel], lockkeys::numLock());
    show(mPanels[CapsLockPanel], lockkeys::capsLock());
}

QString QvFrame::statusText(int panel) const
{
    // ProgressPanel is the progress bar, which reports its formatted text such as "42%"; any other
    // index outside 0..ProgressPanel-1 gives an empty string.
    if (panel == ProgressPanel)
        return mProgress->text();
    return panel >= 0 && panel < ProgressPanel ? mPanels[panel]->text() : QString();
}

// ---- file and loading ---------------------------------------------------------

QString QvFrame::fileName() const
{
    return fromStd(mDoc.FileName());
}

void QvFrame::setFileName(const QString &fileName)
{
    mDoc.SetFileName(fileName.toStdString());
}

bool QvFrame::partialLoad() const
{
    return mActions.value(QStringLiteral("tbPartial"))->isChecked();
}

void QvFrame::setPartialLoad(bool on)
{
    mActions.value(QStringLiteral("tbPartial"))->setChecked(on);
}

void QvFrame::setStatusText(const QString &text)
{
    mPanels[StepPanel]->setText(text);
}

void QvFrame::updateProgress(const QString &name, qint64 value, qint64 values)
{
    setStatusText(name);
    // The maximum is set before the value, so the value is not clamped to an old, smaller maximum.
    // processEvents repaints the bar in the middle of the load.
    mProgress->setMaximum(clampInt(values));
    mProgress->setValue(clampInt(value));
    processEvents();
}

void QvFrame::showStatus(const orvo::StatusInfo &info)
{
    mPanels[TimePanel]->setText(fromStd(info.Time));
    // The document sends numbers as strings; text that does not parse converts to 0.
    mPanels[RatePanel]->setText(formatRate(QString::fromStdString(info.RecSec).toDouble()));
    mPanels[RecordsPanel]->setText(groupedNumber(QString::fromStdString(info.Records).toLongLong()));
    mProgress->setMaximum(clampInt(info.Max));
    mProgress->setValue(clampInt(info.Position));
}

bool QvFrame::loadData(const QString &fileName)
{
    // Rejects a second load while one runs, which processEvents during a load would otherwise
    // allow.
    if (fileName.isEmpty() || isLoading())
        return false;
    // Ends any field-name edit in the header before the table is replaced.
    mGrid->finishFieldNameEdit(true);
    // The mode is read from the Partial button once, when the load starts; toggling the button
    // during the load does not change this load.
    mDoc.PartialLoad = partialLoad();
    mGrid->viewport()->update();
    bool ok = false;
    try {
        // An exception leaves ok false, so the model, panels and search field keep their state
        // from before.
        ok = mDoc.LoadData(fileName.toStdString());
    } catch (const std::exception &e) {
        usermessage::error(this, QString::fromUtf8(e.what()));
    }
    if (ok) {
        // The model is reloaded before the grid refresh and the optional auto-fit, so both see the
        // new columns.
        mModel->reload();
        mPanels[LoadModePanel]->setText(fromStd(mDoc.LoadModeText()));
        refreshGrid();
        if (mOptions && mOptions->autoFormatGrid())
            tbAutoFormatClick();
        // A new table resets the search scope to every field.
        mSearchField = QStringLiteral("All");
    }
    mGrid->viewport()->update();
    // Emitted on success and on failure alike.
    emit loadFinished(ok);
    return ok;
}

void QvFrame::tbOpenClick()
{
    if (isLoading())
        return;
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("QlikView Files (*.qvd *.qvx)"));
    if (name.isEmpty())
        return;
    // The name is stored before loading, so it stays set even when the load fails.
    setFileName(name);
    loadData(name);
}

void QvFrame::tbRefreshClick()
{
    if (!isLoading())
        loadData(fileName());
}

void QvFrame::tbLoadAllClick()
{
    // A checkable QAction changes its checked state before triggered is emitted, so this flip
    // undoes the click while a load runs.
    if (isLoading()) {
        // the button keeps the mode of the running load
        QAction *partial = mActions.value(QStringLiteral("tbPartial"));
        partial->setChecked(!partial->isChecked());
        return;
    }
    // Otherwise the click has already set the new mode, and the reload uses it.
    tbRefreshClick();
}

// ---- grid -----------------------------------------------------------------------

QString QvFrame::gridText(int r, int c) const
{
    return mModel->gridText(r, c);
}

void QvFrame::refreshGrid()
{
    mGrid->viewport()->update();
    mGrid->horizontalHeader()->viewport()->update();
    mGrid->verticalHeader()->viewport()->update();
    mGrid->setFocus();
}

// row and col are 0-based grid coordinates; mFoundX and mFoundY keep them 1-based.
void QvFrame::dataGridSelectCell(int row, int col)
{
    // Grid coordinates; searching starts from here, also while loading.
    mFoundX = col + 1;
    mFoundY = row + 1;
    if (isLoading())
        return;
    orvo::DatArray &dd = mDoc.DD();
    // Bounds are checked against the document's data, so a selection outside the table clears the
    // panel instead of reading past the data.
    if (row >= 0 && col >= 0 && row < dd.RowCount() && col < dd.FieldsCount())
        mPanels[CellPanel]->setText(fromStd(dd.GetMetaData(row, col)));
    else
        mPanels[CellPanel]->clear();
}

void QvFrame::dataGridColumnMoved(int from, int to)
{
    if (!isLoading())
        mModel->moveColumn(from, to);
}

void QvFrame::fitColumn(int k)
{
    const orvo::DatArray &dd = mDoc.DD();
    if (k < 0 || k >= dd.FieldsCount())
        return;
    // Sized for the field's longest value plus one character.
    mGrid->setColumnWidth(k, mGrid->fitWidth(dd.Field(k).FieldMaxLength + 1));
}

void QvFrame::tbAutoFormatClick()
{
    if (isLoading())
        return;
    // The loop condition reads FieldsCount on every pass; with no fields, no column is touched and
    // the status still shows DoneText.
    for (int k = 0; k < mDoc.DD().FieldsCount(); ++k)
        fitColumn(k);
    setStatusText(QString::fromLatin1(orvo::QvDocument::DoneText));
}

void QvFrame::SelectAll1Click()
{
    mGrid->selectAll();
}

// ---- field statistics -------------------------------------------------------------

std::optional<FieldStats> QvFrame::fieldStats(int r, int c)
{
    orvo::DatArray &dd = mDoc.DD();
    if (isLoading() || dd.RowCount() == 0 || r < 1 || c < 1 || r > dd.RowCount() || c > dd.FieldsCount())
        return std::nullopt;
    const int64_t row = r - 1;
    const int32_t col = c - 1;
    const orvo::QvdField &f = dd.Field(col);
    FieldStats s;
    s.fieldName = fromStd(f.FieldName);
    s.selectedValue = fromStd(dd.CellText(row, col));
    s.length = int(s.selectedValue.size());
    s.leadingSpaces = leadingSpaces(s.selectedValue);
    s.trailingSpaces = trailingSpaces(s.selectedValue);
    s.selectedValueCount = dd.GetCellValuesCount(row, col);
    s.dataType = fromStd(dd.GetDataType(row, col));
    // Distinct values stored in the field less those no row uses: 3 used values over 9 rows gives
    // 33.33% uniqueness.
    s.uniqueValues = qint64(f.Values.Count()) - f.NumberOfUnusedValues;
    s.nullValues = f.NumberOfNulls;
    s.uniqueness = uniquenessText(double(s.uniqueValues) / double(dd.RowCount()) * 100.0);
    s.bitWidth = f.BitWidth;
    s.sizeBytes = f.FieldLength;
    s.xmlType = fromStd(f.FTypeName);
    s.tags = fromStd(f.Tags);
    s.comments = fromStd(f.Comment);
    return s;
}

std::unique_ptr<FieldPropDlgFrm> QvFrame::fieldStatsDialog(int r, int c)
{
    const std::optional<FieldStats> stats = fieldStats(r, c);
    if (!stats)
        return nullptr;
    auto dlg = std::make_unique<FieldPropDlgFrm>(this);
    // Without a styler the Custom theme's colours are used.
    const ThemeLook look = themeLook(mStyler ? mStyler->style() : TmsStyle::Custom);
    dlg->setColours(QColor::fromRgb(look.barBottom), QColor::fromRgb(look.highlight));
    dlg->setStats(*stats);
    return dlg;
}

void QvFrame::DataGridDblClickCell(int r, int c)
{
    // Opens the dialog modally only when fieldStats gave a result; the dialog is freed when this
    // returns.
    if (auto dlg = fieldStatsDialog(r, c))
        dlg->exec();
}

void QvFrame::FieldMetadata1Click()
{
    if (isLoading())
        return;
    const QModelIndex cur = mGrid->currentIndex();
    // The grid index is 0-based and the stats path expects 1-based, so one is added to each.
    if (cur.isValid())
        DataGridDblClickCell(cur.row() + 1, cur.column() + 1);
}

void QvFrame::RenameField1Click()
{
    const QModelIndex cur = mGrid->currentIndex();
    if (isLoading() || !cur.isValid())
        return;
    bool ok = false;
    // The dialog starts with the current header text; Cancel leaves the name as it is, and the
    // grid is refreshed in both cases.
    const QString name = QInputDialog::getText(this, QStringLiteral("Field Name"), QString(), QLineEdit::Normal,
                                               mModel->headerData(cur.column(), Qt::Horizontal).toString(), &ok);
    if (ok)
        mModel->setHeaderData(cur.column(), Qt::Horizontal, name);
    refreshGrid();
}

// ---- links ------------------------------------------------------------------------

void QvFrame::tbAboutClick()
{
    if (isLoading())
        return;
    AboutFrm about(this);
    about.exec();
}

void QvFrame::tbWebClick()
{
    if (!isLoading())
        weblinks::open(weblinks::supportForum());
}

void QvFrame::tbDonateClick()
{
    if (!isLoading())
        weblinks::open(weblinks::donationPage());
}
