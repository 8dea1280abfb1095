/*
 * Wraps one RecordGrid under a docked toolbar and a context menu, both built from static tables
 * whose actions are kept by object name so that later code finds them with action(). Every command
 * goes through run(), which turns DataSetError and std::exception into error messages, and most
 * commands call hooks from gridCommands(); their buttons are enabled again each time
 * GridCommandsNotifier reports a change. Toolbar order, user-removed buttons and icon size are
 * written under the WindowStateStore prefix. Column layouts of every child RecordGrid are saved
 * and restored on that store's saving and restored signals. Toolbar options are read once, on the
 * first show, so a store set after construction is still used.
 */
#include "recordgrid/recordgridframe.h"

#include "settings/settingsstore.h"
#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid.h"
#include "recordgrid/columnchooserdialog.h"
#include "recordgrid/toolbaroptionsdialog.h"
#include "settings/windowstorage.h"
#include "recordgrid/gridworkbookexport.h"
#include "recordgrid/gridcommands.h"
#include "common/modaldialog.h"
#include "common/icons.h"
#include "common/usermessage.h"
#include "common/toolbarsizing.h"
#include "common/stdtext.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Title filters apply as soon as their list closes, in every grid.
const bool ourStartUp = [] {
    // The lambda runs once, when this file's statics are initialized; the constructor names
    // ourStartUp only so the variable counts as used.
    RecordGrid::setFiltersApplyOnClose(true);
    return true;
}();

// The theme's panel colour (the frame's background and its grids' titles).
QColor panelColor()
{
    // Reads the application palette rather than the frame's, so prepare() can copy the colour into
    // the frame's own palette.
    return QApplication::palette().color(QPalette::Window);
}

// Desktop icons standing in for the shared picture list, by picture number.
QString iconName(int picture)
{
    // A picture number not listed gives an empty icon name.
    switch (picture) {
    case 5: return QStringLiteral("format-justify-fill");
    case 9: return QStringLiteral("document-print-preview");
    case 10: return QStringLiteral("document-print");
    case 11: return QStringLiteral("document-revert");
    case 18: return QStringLiteral("edit-find");
    case 25: return QStringLiteral("system-run");
    case 27: return QStringLiteral("document-save-as");
    case 28: return QStringLiteral("list-add");
    case 29: return QStringLiteral("edit-delete");
    case 35: return QStringLiteral("edit-copy");
    case 36: return QStringLiteral("x-office-spreadsheet");
    case 46: return QStringLiteral("view-refresh");
    case 47: return QStringLiteral("document-properties");
    case 50: return QStringLiteral("document-open");
    case 60: return QStringLiteral("emblem-package");
    case 140: return QStringLiteral("format-indent-more");
    case 144: return QStringLiteral("document-save");
    case 174: return QStringLiteral("zoom-fit-best");
    case 209: return QStringLiteral("system-search");
    default: return QString();
    }
}

// Set before the frame's first icon is looked up.
QWidget *withIconTheme(QWidget *parent)
{
    // Called from the constructor's base-class initializer, so the fallback is set before
    // buildToolbar() looks up any icon; the parent passes through unchanged.
    themeIconsFallback();
    return parent;
}

QIcon pictureIcon(int picture, const QString &hint)
{
    return commandIcon(iconName(picture), hint);
}

using Handler = void (RecordGridFrame::*)();

// The stored names the toolbar knows, once each; a name not stored (a
// button added since) goes after the one it follows in the designed order.
QStringList mergedOrder(const QStringList &stored, const QStringList &designed)
{
    // Example: stored [b, x, a], designed [a, b, c]. The first loop keeps known names once, giving
    // [b, a] (x is dropped). The second inserts c after b, at indexOf(b) + 1 = 1, giving [b, c,
    // a]. Designed names are visited in order, so the predecessor is always already in the list
    // and indexOf never returns -1.
    QStringList out;
    for (const QString &name : stored)
        if (designed.contains(name) && !out.contains(name))
            out << name;
    for (qsizetype i = 0; i < designed.size(); ++i) {
        if (!out.contains(designed.at(i)))
            out.insert(i == 0 ? 0 : out.indexOf(designed.at(i - 1)) + 1, designed.at(i));
    }
    return out;
}

} // namespace

// Order matters: the toolbar and menu must exist before the toggles are read by name, and the
// toggles are pushed to the grid before rebuildWindowStateStore() records their checked states as
// defaults.
RecordGridFrame::RecordGridFrame(QWidget *parent)
    : QWidget(withIconTheme(parent))
    , mDockPanel(new QWidget(this))
    , mToolBar(new QToolBar(mDockPanel))
    , mGrid(new RecordGrid(this))
    , mPopupMenu(new QMenu(this))
{
    Q_UNUSED(ourStartUp);
    setObjectName(QStringLiteral("GridFrame"));
    layOutDockedToolbar(this, mDockPanel, mToolBar, mGrid);
    mPopupMenu->setObjectName(QStringLiteral("PM"));

    buildToolbar();
    buildMenu();
    mToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // Built anew for each request and deleted on close, so its check marks show the buttons'
    // current visibility.
    connect(mToolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *m = makeToolBarOptionMenu(this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(mToolBar->mapToGlobal(pos));
    });
    mGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mGrid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mPopupMenu->popup(mGrid->view()->viewport()->mapToGlobal(pos)); });
    connect(GridCommandsNotifier::instance(), &GridCommandsNotifier::changed, this,
            &RecordGridFrame::updateGridCommands);

    // The toggles' designed states.
    mGrid->setSearchPanelEnabled(action(QStringLiteral("tbIncS"))->isChecked());
    mGrid->setGroupingPanelVisible(action(QStringLiteral("tbShowGroupping"))->isChecked());
    // Builds the state store from the names known now; setSettingsStore() builds it again.
    rebuildWindowStateStore();
    prepare();
    // Every grid without a text of its own shows this when it has no rows.
    RecordGrid::setDefaultEmptyDataText(QStringLiteral("<No Records>"));
}

RecordGridFrame::~RecordGridFrame()
{
    // A preview reads the grid: it never outlives it.
    for (const QPointer<QWidget> &w : std::as_const(mPreviews))
        delete w.data();
}

// Each toolbar entry is added in table order, which becomes both the current order (mToolOrder)
// and the designed order that mergedOrder() falls back on.
void RecordGridFrame::buildToolbar()
{
    struct Item
    {
        const char *name;
        const char *hint; // null: a separator
        int picture;
        Handler handler;
        // Only 0 and 1 make the action checkable; 1 starts it checked.
        int toggle; // -1 a button, 0 a toggle up, 1 a toggle down
        bool shown;
    };
    // Separators carry names too, because mActions, the stored order and the removed list all
    // identify entries by name.
    static const Item items[] = {
        {"tbProp", "Properties", 47, nullptr, -1, true},
        {"s1", nullptr, 0, nullptr, -1, true},
        {"tbRefresh", "Refresh", 46, &RecordGridFrame::refresh, -1, true},
        {"tbAdd", "Add", 28, nullptr, -1, true},
        {"tbPost2", "Post", 144, &RecordGridFrame::post, -1, true},
        {"tbDelete", "Delete", 29, &RecordGridFrame::deleteRecord, -1, true},
        {"tbCopyScr", "Copy Script", 35, &RecordGridFrame::duplicateCurrentRecord, -1, true},
        {"s2", nullptr, 0, nullptr, -1, true},
        {"tbPrint", "Print", 10, &RecordGridFrame::print, -1, true},
        {"tbPreview", "Preview", 9, &RecordGridFrame::printPreview, -1, true},
        {"s5", nullptr, 0, nullptr, -1, true},
        {"tbIncS", "Enable Incremental Search", 209, &RecordGridFrame::showSearchPanel, 1, true},
        {"s6", nullptr, 0, nullptr, -1, true},
        {"tbExport", "Export Grid", 27, &RecordGridFrame::exportGrid, -1, true},
        {"tbImport", "Import Data", 50, &RecordGridFrame::importData, -1, false},
        {"tbExcelExport", "Export Data Into Excel", 36, &RecordGridFrame::exportToSpreadsheet, -1, true},
        {"s7", nullptr, 0, nullptr, -1, true},
        {"tbCustGrid", "Customize Columns", 5, &RecordGridFrame::chooseColumns, -1, true},
        {"tbResetGrid", "Reset Grid Settings", 11, &RecordGridFrame::resetGrid, -1, false},
        {"tbAutoFormat", "Auto format Grid", 174, &RecordGridFrame::fitColumnWidths, 0, true},
        {"tbShowGroupping", "Show Groupping Panel", 140, &RecordGridFrame::showGrouping, 0, true},
        {"s8", nullptr, 0, nullptr, -1, true},
        {"tbOpenPackage", "Open Package", 60, nullptr, -1, true},
        {"AdvToolBarSeparator1", nullptr, 0, nullptr, -1, true},
        {"tbExecuteNow", "Execute Now", 25, nullptr, -1, true},
    };
    for (const Item &it : items) {
        QAction *a = nullptr;
        if (!it.hint) {
            a = mToolBar->addSeparator();
        } else {
            const QString hint = QString::fromLatin1(it.hint);
            a = new QAction(pictureIcon(it.picture, hint), hint, this);
            a->setToolTip(hint);
            // Keeps the picture number on the action for code that reads it back.
            a->setProperty("imageIndex", it.picture);
            if (it.toggle >= 0) {
                a->setCheckable(true);
                a->setChecked(it.toggle == 1);
            }
            if (it.handler)
                connect(a, &QAction::triggered, this, it.handler);
            mToolBar->addAction(a);
            // Must follow addAction(), which creates the QToolButton that sizeToolButton()
            // resizes.
            sizeToolButton(a);
        }
        a->setObjectName(QString::fromLatin1(it.name));
        a->setVisible(it.shown);
        // A name repeated across this table and the menu's would replace the earlier entry in
        // mActions.
        mActions.insert(a->objectName(), a);
        mToolOrder.append(a);
        mDesignedOrder.append(a->objectName());
    }
}

void RecordGridFrame::sizeToolButton(QAction *a)
{
    // Large icons give a square of largeToolbarIconSize + 8 (40 if that size were 32); otherwise
    // 24. Separators have no QToolButton, so the cast fails and they keep their size.
    const int side = mLargeIcons ? largeToolbarIconSize + 8 : 24;
    if (auto *b = qobject_cast<QToolButton *>(mToolBar->widgetForAction(a)))
        b->setFixedSize(side, side);
}

void RecordGridFrame::buildMenu()
{
    struct Item
    {
        const char *name;
        const char *caption; // null: a separator
        int picture;
        Handler handler;
        bool shown;
    };
    // A picture of -1 adds the entry without an icon.
    static const Item items[] = {
        {"EnableAll1", "Enable All", -1, nullptr, false},
        {"DisableAll1", "Disable All", -1, nullptr, false},
        {"Properties1", "Properties", 47, nullptr, true},
        {"N3", nullptr, 0, nullptr, true},
        {"ExportGrid1", "Export Data", 27, &RecordGridFrame::exportGrid, true},
        {"Find1", "Find", 18, &RecordGridFrame::find, true},
        {"N4", nullptr, 0, nullptr, true},
        {"Refresh1", "Refresh", 46, &RecordGridFrame::refresh, true},
        {"Add1", "Add", 28, nullptr, true},
        {"Delete1", "Delete", 29, &RecordGridFrame::deleteRecord, true},
        {"N1", nullptr, 0, nullptr, true},
        {"Print1", "Print", 10, &RecordGridFrame::print, true},
        {"Preview1", "Preview", 9, &RecordGridFrame::printPreview, true},
        {"N6", nullptr, 0, nullptr, true},
        {"CustomizeColumns1", "Customize Columns", 5, &RecordGridFrame::chooseColumns, true},
    };
    for (const Item &it : items) {
        QAction *a = nullptr;
        if (!it.caption) {
            a = mPopupMenu->addSeparator();
        } else {
            const QString caption = QString::fromLatin1(it.caption);
            a = it.picture >= 0 ? mPopupMenu->addAction(pictureIcon(it.picture, caption), caption)
                                : mPopupMenu->addAction(caption);
            if (it.handler)
                connect(a, &QAction::triggered, this, it.handler);
        }
        a->setObjectName(QString::fromLatin1(it.name));
        a->setVisible(it.shown);
        mActions.insert(a->objectName(), a);
    }
    // Ctrl+F works in the frame without opening the menu.
    QAction *find = action(QStringLiteral("Find1"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // With this context the shortcut fires while focus is anywhere inside the frame; it needs
    // addAction() on the frame because actions of a closed menu get no shortcuts.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(find);
}

void RecordGridFrame::addBelowToolBar(QWidget *widget)
{
    // Index 1 puts the widget right after the dock panel; the frame's layout must be the
    // QVBoxLayout built by layOutDockedToolbar().
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, widget);
}

QList<QAction *> RecordGridFrame::toolBarActions() const
{
    return mToolOrder;
}

QMenu *RecordGridFrame::makeToolBarOptionMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QMenu *buttons = menu->addMenu(QStringLiteral("Add or Remove Buttons"));
    for (QAction *a : std::as_const(mToolOrder)) {
        // Lists visible buttons plus those the user removed; a button hidden by code is left out,
        // so the user cannot bring it back.
        if (a->isSeparator() || (!a->isVisible() && !mRemovedByUser.contains(a)))
            continue;
        QAction *item = buttons->addAction(a->icon(), a->text());
        item->setCheckable(true);
        item->setChecked(a->isVisible());
        // Each toggle applies and saves at once, with no confirm step.
        connect(item, &QAction::toggled, this, [this, a](bool on) {
            setButtonRemoved(a, !on);
            saveToolBarOptions();
        });
    }
    menu->addAction(QStringLiteral("Options"), this, &RecordGridFrame::showToolBarOptions);
    return menu;
}

// mRemovedByUser tells user removal apart from a button hidden by code; both leave the action
// hidden.
void RecordGridFrame::setButtonRemoved(QAction *a, bool removed)
{
    if (removed)
        mRemovedByUser.insert(a);
    else
        mRemovedByUser.remove(a);
    a->setVisible(!removed);
}

ToolBarOptions RecordGridFrame::toolBarOptions() const
{
    ToolBarOptions options;
    // The order includes separators; only user-removed actions go into the removed list.
    for (QAction *a : mToolOrder) {
        options.order << a->objectName();
        if (mRemovedByUser.contains(a))
            options.removed << a->objectName();
    }
    options.largeIcons = mLargeIcons;
    return options;
}

void RecordGridFrame::applyToolBarOptions(const ToolBarOptions &options)
{
    QList<QAction *> order;
    // mergedOrder() yields only designed names, so every lookup finds an action.
    for (const QString &name : mergedOrder(options.order, mDesignedOrder))
        order << action(name);
    // Rebuilt only when the order differs; clear() drops the button widgets, which are resized
    // below.
    if (order != mToolOrder) {
        mToolOrder = order;
        mToolBar->clear(); // the toolbar keeps its actions' order: add them again
        mToolBar->addActions(order);
    }
    for (QAction *a : std::as_const(mToolOrder)) {
        const bool remove = options.removed.contains(a->objectName());
        // a button the host hid stays the host's
        if (!a->isSeparator() && remove != mRemovedByUser.contains(a) && (!remove || a->isVisible()))
            setButtonRemoved(a, remove);
    }
    mLargeIcons = options.largeIcons;
    setLargeToolbarIcons(mDockPanel, mToolBar, mLargeIcons);
    // Every button is resized after the icon size changes, including those added again by the
    // rebuild.
    for (QAction *a : std::as_const(mToolOrder))
        sizeToolButton(a);
}

void RecordGridFrame::showToolBarOptions()
{
    // The dialog lists the same entries as the option menu, with separators as entries without
    // text.
    QList<ToolBarEntry> entries;
    QSet<QString> listed;
    for (QAction *a : std::as_const(mToolOrder)) {
        if (!a->isVisible() && !mRemovedByUser.contains(a))
            continue;
        entries << ToolBarEntry{a->objectName(), a->isSeparator() ? QString() : a->text(), a->icon(), a->isVisible()};
        listed.insert(a->objectName());
    }
    // The designed order limited to the listed entries is what the dialog receives.
    QStringList designed;
    for (const QString &name : std::as_const(mDesignedOrder))
        if (listed.contains(name))
            designed << name;

    ToolBarOptionsDialog dialog(window());
    dialog.setEntries(entries, designed, mLargeIcons);
    if (modaldialog::run(dialog) != QDialog::Accepted)
        return;
    // The listed entries fill the places listed ones had; what the host hid stays put.
    ToolBarOptions options = toolBarOptions();
    const QStringList listedOrder = dialog.order();
    qsizetype next = 0;
    // Example: order [a, s1, h, b] with h hidden by code and the dialog returning [b, a, s1] gives
    // [b, a, h, s1]; h keeps its place.
    for (QString &name : options.order)
        if (listed.contains(name) && next < listedOrder.size())
            name = listedOrder.at(next++);
    // The removed list is replaced by the dialog's as a whole.
    options.removed = dialog.removed();
    options.largeIcons = dialog.largeIcons();
    applyToolBarOptions(options);
    saveToolBarOptions();
}

void RecordGridFrame::saveToolBarOptions()
{
    // Without a store nothing is written, and the choices last only while the frame lives.
    if (!mStore)
        return;
    const QString prefix = mWindowState->prefix();
    const ToolBarOptions options = toolBarOptions();
    settings::gridframe::buttonOrder(prefix).write(*mStore, options.order);
    settings::gridframe::removedButtons(prefix).write(*mStore, options.removed);
    settings::gridframe::largeIcons(prefix).write(*mStore, options.largeIcons);
    mStore->flush(); // a store that cannot be written keeps the choices for this run
}

void RecordGridFrame::restoreToolBarOptions()
{
    // Without a store the designed toolbar stays.
    if (!mStore)
        return;
    const QString prefix = mWindowState->prefix();
    ToolBarOptions options;
    options.order = settings::gridframe::buttonOrder(prefix).read(*mStore);
    options.removed = settings::gridframe::removedButtons(prefix).read(*mStore);
    options.largeIcons = settings::gridframe::largeIcons(prefix).read(*mStore);
    applyToolBarOptions(options);
}

void RecordGridFrame::showEvent(QShowEvent *event)
{
    // Only the first show applies stored options; later shows leave the user's current choices
    // alone.
    if (!mToolBarRestored) {
        mToolBarRestored = true;
        restoreToolBarOptions();
    }
    QWidget::showEvent(event);
}

void RecordGridFrame::updateGridCommands()
{
    // Each toolbar button and its menu twin are enabled exactly when the matching hook is set;
    // actions not named here keep their state.
    const GridCommands &t = gridCommands();
    const auto enable = [this](std::initializer_list<const char *> names, bool on) {
        for (const char *n : names)
            action(QString::fromLatin1(n))->setEnabled(on);
    };
    enable({"tbPrint", "Print1"}, bool(t.printGrid));
    enable({"tbPreview", "Preview1"}, bool(t.printPreviewGrid));
    enable({"tbExport", "ExportGrid1"}, bool(t.exportGrid));
    enable({"tbAutoFormat"}, bool(t.optimizeGrid));
    enable({"tbDelete", "Delete1"}, bool(t.deleteGridRecord));
    enable({"tbImport"}, bool(t.showImportWizard));
}

void RecordGridFrame::prepare()
{
    // Auto-fill paints the Window role, so the frame's background takes the panel colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, panelColor());
    setPalette(pal);
    // Commands that use targetGrid() act on the main grid again.
    mTargetGrid = mGrid;
    mResetGrid = false;
    updateGridCommands();
}

void RecordGridFrame::prepareThemed()
{
    prepare();
    // Hides three separators and gives the grid's titles the panel colour.
    for (const char *n : {"s1", "s8", "AdvToolBarSeparator1"})
        action(QString::fromLatin1(n))->setVisible(false);
    mGrid->setTitleColor(panelColor());
}

void RecordGridFrame::prepareWithImport()
{
    prepareThemed();
    for (const char *n : {"s1", "s8", "AdvToolBarSeparator1", "tbOpenPackage", "tbExecuteNow", "tbProp", "Properties1"})
        action(QString::fromLatin1(n))->setVisible(false);
    // tbImport starts hidden in the toolbar table; only this variant shows it.
    action(QStringLiteral("tbImport"))->setVisible(true);
}

void RecordGridFrame::setDataSet(DataSet *ds)
{
    mGrid->setDataSet(ds);
}

DataSet *RecordGridFrame::dataSet() const
{
    return mGrid->dataSet();
}

// ---- storage ----

void RecordGridFrame::setSettingsStore(SettingsStore *store)
{
    mStore = store;
    rebuildWindowStateStore();
}

void RecordGridFrame::rebuildWindowStateStore()
{
    // "%FORM_NAME%": the owning window's name and the frame's, joined by ".".
    const QWidget *w = window();
    // Example: window "Main" with frame "GridFrame" gives "Main.GridFrame"; an unnamed window, or
    // the frame as its own window, gives "GridFrame".
    const QString prefix =
        w && w != this && !w->objectName().isEmpty() ? w->objectName() + QLatin1Char('.') + objectName() : objectName();
    // The old store goes first; deleting it also drops its signal connections.
    delete mWindowState;
    mWindowState = new WindowStateStore(this, prefix, WindowStateStore::KeepNone, false);
    mWindowState->setSettingsStore(mStore);
    // Its placement events are the layout's (nothing saves or restores it as a whole).
    connect(mWindowState, &WindowStateStore::saving, this, &RecordGridFrame::saveLayout);
    connect(mWindowState, &WindowStateStore::restored, this, &RecordGridFrame::restoreLayout);
    for (const char *n : {"tbShowGroupping", "tbAutoFormat", "tbIncS"}) {
        QAction *a = action(QString::fromLatin1(n));
        // Example key: "Main.GridFrame\tbShowGroupping_Down", defaulting to the toggle's checked
        // state at this moment.
        mWindowState->addProperty<bool>(
            Setting<bool>{prefix + QLatin1Char('\\') + a->objectName() + QLatin1String("_Down"), a->isChecked()},
            [a] { return a->isChecked(); }, [a](const bool &v) { a->setChecked(v); });
    }
}

QString RecordGridFrame::layoutKey() const
{
    // Layout keys exist only for a RegistryStandInStore; any other store gives an empty string.
    const auto *reg = dynamic_cast<const RegistryStandInStore *>(mStore);
    return reg ? settings::gridLayoutKey(reg->rootKey(), mTag) : QString();
}

void RecordGridFrame::saveLayout()
{
    const auto *reg = dynamic_cast<const RegistryStandInStore *>(mStore);
    // While resetGrid() runs, nothing is saved, so the refresh cannot store the layout being
    // discarded.
    if (mResetGrid || !reg)
        return;
    // Every child RecordGrid saves under the same key, built from mTag: tag 7 gives "G_7".
    RegistryStandInStore layouts(RegistryStandInStore::Hive::CurrentUser, reg->rootKey());
    const QString key = QStringLiteral("G_") + QString::number(mTag);
    const QList<RecordGrid *> grids = findChildren<RecordGrid *>();
    for (RecordGrid *g : grids)
        g->saveLayout(layouts, key);
    layouts.flush();
}

void RecordGridFrame::restoreLayout()
{
    const auto *reg = dynamic_cast<const RegistryStandInStore *>(mStore);
    // While resetGrid() runs, nothing is restored, so the reopened grid keeps its defaults.
    if (mResetGrid)
        return;
    if (reg) {
        const RegistryStandInStore layouts(RegistryStandInStore::Hive::CurrentUser, reg->rootKey());
        const QString key = QStringLiteral("G_") + QString::number(mTag);
        const QList<RecordGrid *> grids = findChildren<RecordGrid *>();
        for (RecordGrid *g : grids)
            g->restoreLayout(layouts, key,
                             RecordGrid::ColIndex | RecordGrid::ColWidths | RecordGrid::SortMarkers |
                                 RecordGrid::ColVisible);
    }
    // Done even without a store, so the grouping panel follows the toggle state the window store
    // has just restored.
    mGrid->setTitleColor(panelColor());
    showGrouping();
}

// ---- commands ----

void RecordGridFrame::run(const std::function<void()> &command)
{
    // Only these two exception kinds are caught; any other leaves the command and propagates.
    try {
        command();
    } catch (const DataSetError &e) {
        usermessage::error(this, e.message());
    } catch (const std::exception &e) {
        usermessage::error(this, fromStd(e.what()));
    }
}

void RecordGridFrame::refresh()
{
    run([this] {
        // The layout is saved before close and restored after open, so the reopened data set gets
        // the columns the user had.
        saveLayout();
        if (DataSet *ds = dataSet()) {
            // The bookmark is taken before close; the data set returns to it only if one was
            // taken.
            const DataSet::Bookmark mark = ds->bookmark();
            ds->close();
            ds->open();
            if (mark)
                ds->gotoBookmark(mark);
        }
        restoreLayout(); // not reached when the refresh failed
    });
}

void RecordGridFrame::post()
{
    run([this] {
        DataSet *ds = dataSet();
        // Posts only outside Browse state, so with no pending edit nothing is sent.
        if (ds && ds->state() != DataSet::State::Browse)
            ds->post();
    });
}

void RecordGridFrame::deleteRecord()
{
    // Checks the hook before run(), so a missing hook does nothing instead of calling an empty
    // one.
    if (gridCommands().deleteGridRecord)
        run([this] { gridCommands().deleteGridRecord(mGrid); });
}

void RecordGridFrame::duplicateCurrentRecord()
{
    run([this] {
        // Uses the target grid's data set, while deleteRecord() passes mGrid.
        if (DataSet *ds = targetGrid()->dataSet())
            ::duplicateRecord(*ds);
    });
}

void RecordGridFrame::print()
{
    if (gridCommands().printGrid)
        run([this] { gridCommands().printGrid(targetGrid(), QString()); });
}

void RecordGridFrame::printPreview()
{
    if (!gridCommands().printPreviewGrid)
        return;
    QWidget *w = nullptr;
    // w is set by reference; if the hook throws, it stays null and nothing more happens.
    run([this, &w] { w = gridCommands().printPreviewGrid(targetGrid(), QString()); });
    if (!w)
        return;
    // Parented to this window (usable over a modal host), gone when closed.
    QWidget *host = window();
    if (w->parentWidget() != host) {
        const bool shown = w->isVisible();
        // setParent() hides a widget, so a preview that was shown is shown again.
        w->setParent(host, w->windowFlags() | Qt::Window);
        if (shown)
            w->show();
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Kept as a QPointer, so a preview closed and deleted becomes null in the list.
    mPreviews.append(w);
}

QList<QWidget *> RecordGridFrame::openPreviews() const
{
    QList<QWidget *> out;
    // Previews already closed are skipped.
    for (const QPointer<QWidget> &w : mPreviews)
        if (w)
            out.append(w);
    return out;
}

void RecordGridFrame::find()
{
    targetGrid()->showFindDialog();
}

void RecordGridFrame::exportGrid()
{
    if (gridCommands().exportGrid)
        run([this] { gridCommands().exportGrid(targetGrid()); });
}

void RecordGridFrame::importData()
{
    // Only offered with a data set, since the wizard receives it.
    if (gridCommands().showImportWizard && dataSet())
        run([this] { gridCommands().showImportWizard(window(), dataSet()); });
}

void RecordGridFrame::exportToSpreadsheet()
{
    DataSet *ds = dataSet();
    // Nothing is exported from a missing or closed data set; the workbook is built from mGrid, not
    // targetGrid().
    if (!ds || !ds->isActive())
        return;
    // a workbook file of what the grid shows, opened by the desktop's spreadsheet program
    run([this] { sendGridToSpreadsheet(*mGrid); });
}

void RecordGridFrame::chooseColumns()
{
    customizeGridColumns(targetGrid());
    saveLayout(); // also after Cancel
}

void RecordGridFrame::resetGrid()
{
    // The flag is set only for the duration of refresh(), which makes saveLayout() and
    // restoreLayout() return at once.
    mResetGrid = true;
    refresh();
    mResetGrid = false;
}

void RecordGridFrame::fitColumnWidths()
{
    // Runs on the toggle's trigger; switching it off fits nothing and leaves the widths as they
    // are.
    if (action(QStringLiteral("tbAutoFormat"))->isChecked() && gridCommands().optimizeGrid)
        run([this] { gridCommands().optimizeGrid(mGrid); });
}

void RecordGridFrame::showGrouping()
{
    // Called by the toggle and by restoreLayout(), so the panel follows the restored checked
    // state.
    mGrid->setGroupingPanelVisible(action(QStringLiteral("tbShowGroupping"))->isChecked());
}

void RecordGridFrame::showSearchPanel()
{
    // The grid reads the toggle on each trigger, so a restored checked state applies on the next
    // trigger.
    mGrid->setSearchPanelEnabled(action(QStringLiteral("tbIncS"))->isChecked());
}
