/*
 * Qt Test cases for RecordGridFrame, a toolbar of named actions and a popup menu over a RecordGrid
 * bound to a DataSet, with its toolbar options dialog, column chooser, stored toolbar options and
 * stored grid layouts. Each case builds a Host, whose window and frame names form the store prefix
 * "MetadataDlgFrm.GFFLD" and whose tag picks the "G_<tag>" layout key. Modal dialogs are answered
 * by a ModalDialogs handler that works the dialog and returns its result. Grid commands are
 * replaced by GridCommandCalls, which records each call with the grid it got. Stored values are
 * checked by reloading the ini files behind the store.
 */
#include "settings/settingsstore.h"
#include "recordgrid/recordgrid.h"
#include "recordgrid/recordgrid_finddialog.h"
#include "recordgrid/columnchooserdialog.h"
#include "recordgrid/toolbaroptionsdialog.h"
#include "settings/windowstorage.h"
#include "gridfixture.h"
#include "questionfixture.h"
#include "recordgrid/recordgridframe.h"
#include "recordgrid/gridcommands.h"
#include "settings/inifile.h"
#include "storefixture.h"
#include "common/usermessage.h"
#include "common/weblinks.h"
#include "common/toolbarsizing.h"

#include "workbook/workbook.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QCheckBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Column and field indexes of makePeople's data set, in designed screen order (Id 0, Name 1, City
// 2); the same numbers address fields and grid columns.
enum { Id, Name, City };

// Five records in mixed case; record 2 is "carl", which postAndCopyScript copies, and the chooser
// tests rely on the hidden list sorting regardless of case.
const QStringList kNames = {QStringLiteral("bob"), QStringLiteral("Ann"), QStringLiteral("carl"),
                            QStringLiteral("anna"), QStringLiteral("Bea")};

// The program's one host shape: a window holding a frame over a data set,
// its layouts rooted where the metadata dialog roots them.
struct Host
{
    // The data set and store are attached before the optional prepare callback, and the callback
    // runs before the window is shown, so a host's preparation is in place when the frame first
    // appears.
    explicit Host(std::unique_ptr<DataSet> data, int tag = 0, bool withStore = true,
                  const std::function<void(RecordGridFrame *)> &prepare = {})
        : ds(std::move(data))
        , store(RegistryStandInStore::Hive::LocalMachine)
    {
        // Both object names are set before the store is attached because together they form the
        // store prefix "MetadataDlgFrm.GFFLD" that formStoragePrefix and the toolbar option tests
        // read back.
        window.setObjectName(QStringLiteral("MetadataDlgFrm"));
        window.resize(700, 400);
        frame = new RecordGridFrame(&window);
        frame->setObjectName(QStringLiteral("GFFLD"));
        frame->resize(700, 400);
        frame->setTag(tag);
        frame->setDataSet(ds.get());
        // With withStore false the frame gets no store; framesWithoutAStoreKeepNoLayout expects an
        // empty layoutKey in that case.
        if (withStore)
            frame->setSettingsStore(&store);
        if (prepare)
            prepare(frame);
        window.show();
    }

    // Looks an action up by its object name, such as "tbPrint" or "Find1"; the names used here are
    // plain ASCII, so Latin-1 conversion is enough.
    QAction *action(const char *name) const { return frame->action(QString::fromLatin1(name)); }
    RecordGrid *grid() const { return frame->grid(); }

    // Members are destroyed in reverse order: window (and with it the frame, its child) goes
    // before store and ds, so the frame never outlives the data set or store it points at.
    std::unique_ptr<DataSet> ds;
    RegistryStandInStore store;
    QWidget window;
    RecordGridFrame *frame;
};

// Ten records named P1 to P10, so zero-based record 4 reads "P5", as refreshKeepsPositionAndLayout
// checks.
std::unique_ptr<DataSet> tenPeople()
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("P%1").arg(i);
    return makePeople(names);
}

// What the per-user store's file holds, section by section.
IniFile userHive()
{
    // Reloads from disk so values the frame's store has already written are seen, not a cached
    // copy.
    IniFile ini(storelocations::registryFileName(RegistryStandInStore::Hive::CurrentUser));
    ini.reload();
    return ini;
}

// The toolbar's entries (or only its visible ones) by name, in order.
QString toolNames(const RecordGridFrame *frame, bool shownOnly = true)
{
    QStringList names;
    for (QAction *a : frame->toolBarActions())
        if (a->isVisible() || !shownOnly)
            names << a->objectName();
    return names.join(QLatin1Char(' '));
}

// Runs the frame's "Options" from its toolbar menu, working the dialog with
// the given steps before it ends with OK (accept) or Cancel.
bool runToolBarOptions(RecordGridFrame *frame, const std::function<void(ToolBarOptionsDialog *)> &steps, bool accept)
{
    // Set only when the dialog that opens is the options dialog; any other dialog is rejected at
    // once and leaves it false.
    bool seen = false;
    const ModalDialogs dialogs([&](QDialog &d) {
        auto *dlg = qobject_cast<ToolBarOptionsDialog *>(&d);
        seen = dlg != nullptr;
        if (!dlg)
            return int(QDialog::Rejected);
        steps(dlg);
        (accept ? dlg->okButton() : dlg->cancelButton())->click();
        return d.result();
    });
    // The menu's second entry must read "Options"; a menu with fewer entries gives a null from
    // value(1), and the function returns false without opening anything.
    std::unique_ptr<QMenu> menu(frame->makeToolBarOptionMenu(nullptr));
    QAction *options = menu->actions().value(1);
    if (!options || options->text() != QLatin1String("Options"))
        return false;
    // Triggering opens the modal dialog, which the handler above works and closes, so seen tells
    // the caller it actually appeared.
    options->trigger();
    return seen;
}

// Calls of the installed grid commands, with the grid each got.
struct GridCommandCalls
{
    // Installs empty commands on destruction so later tests start with the commands uninstalled,
    // the state in which toolCommands expects the hooked actions disabled.
    ~GridCommandCalls() { setGridCommands({}); }

    QStringList calls;
    QList<RecordGrid *> grids;
    // A QPointer clears itself when the widget is deleted, which is how the preview test sees a
    // closed or orphaned preview go away.
    QPointer<QWidget> preview;

    GridCommands commands()
    {
        GridCommands t;
        // The title is recorded in brackets; the frame passes an empty one, so a print shows up as
        // "print[]".
        t.printGrid = [this](RecordGrid *g, const QString &title) { note(QStringLiteral("print[%1]").arg(title), g); };
        t.printPreviewGrid = [this](RecordGrid *g, const QString &title) {
            note(QStringLiteral("preview[%1]").arg(title), g);
            // Each preview call creates a new parentless top-level widget, shows it and returns
            // it; the frame is then expected to reparent it to the host window and mark it
            // delete-on-close.
            preview = new QWidget;
            preview->show();
            return preview.data();
        };
        t.exportGrid = [this](RecordGrid *g) { note(QStringLiteral("export"), g); };
        t.optimizeGrid = [this](RecordGrid *g) { note(QStringLiteral("optimize"), g); };
        t.deleteGridRecord = [this](RecordGrid *g) { note(QStringLiteral("delete"), g); };
        // The import wizard receives no grid, so a null is recorded, matching the last entry
        // toolCommands expects.
        t.showImportWizard = [this](QWidget *, DataSet *) { note(QStringLiteral("import"), nullptr); };
        return t;
    }
    void note(const QString &what, RecordGrid *g)
    {
        calls << what;
        grids << g;
    }
};

} // namespace

// Each private slot is one test; data slots ending in _data feed rows to the slot of the same
// name.
class TestRecordGridFrame : public StoreTest
{
    Q_OBJECT
private slots:
    // One row per toolbar entry in designed order; an empty hint marks a separator, picture is the
    // action's "imageIndex" property, and shown is the first visibility before any prepare
    // routine.
    void toolbar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint"); // empty: a separator
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("toggle"); // -1 a button, 0 up, 1 down
        QTest::addColumn<bool>("shown");
        const auto row = [](const char *name, const char *hint, int picture, int toggle, bool shown) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(hint) << picture << toggle << shown;
        };
        row("tbProp", "Properties", 47, -1, true);
        row("s1", "", 0, -1, true);
        row("tbRefresh", "Refresh", 46, -1, true);
        row("tbAdd", "Add", 28, -1, true);
        row("tbPost2", "Post", 144, -1, true);
        row("tbDelete", "Delete", 29, -1, true);
        row("tbCopyScr", "Copy Script", 35, -1, true);
        row("s2", "", 0, -1, true);
        row("tbPrint", "Print", 10, -1, true);
        row("tbPreview", "Preview", 9, -1, true);
        row("s5", "", 0, -1, true);
        row("tbIncS", "Enable Incremental Search", 209, 1, true);
        row("s6", "", 0, -1, true);
        row("tbExport", "Export Grid", 27, -1, true);
        row("tbImport", "Import Data", 50, -1, false);
        row("tbExcelExport", "Export Data Into Excel", 36, -1, true);
        row("s7", "", 0, -1, true);
        row("tbCustGrid", "Customize Columns", 5, -1, true);
        row("tbResetGrid", "Reset Grid Settings", 11, -1, false);
        row("tbAutoFormat", "Auto format Grid", 174, 0, true);
        row("tbShowGroupping", "Show Groupping Panel", 140, 0, true);
        row("s8", "", 0, -1, true);
        row("tbOpenPackage", "Open Package", 60, -1, true);
        row("AdvToolBarSeparator1", "", 0, -1, true);
        row("tbExecuteNow", "Execute Now", 25, -1, true);
    }

    // Every item in its place, with its hint, picture, kind and first state.
    void toolbar()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(int, picture);
        QFETCH(int, toggle);
        QFETCH(bool, shown);
        Host h(makePeople(kNames));
        const QList<QAction *> order = h.frame->toolBarActions();
        // Exactly 25 entries, and the toolbar widget itself must hold the same actions in the same
        // order as the frame's list.
        QCOMPARE(order.size(), 25);
        QCOMPARE(h.frame->toolBar()->actions(), order);
        QAction *a = h.frame->action(name);
        QVERIFY(a);
        QVERIFY(order.contains(a));
        QCOMPARE(a->isSeparator(), hint.isEmpty());
        QCOMPARE(a->isVisible(), shown);
        // A separator has no hint, picture or toggle state to check.
        if (hint.isEmpty())
            return;
        QCOMPARE(a->toolTip(), hint);
        QCOMPARE(a->property("imageIndex").toInt(), picture);
        QCOMPARE(a->isCheckable(), toggle >= 0);
        // Only toggle 1 means checked at start; in the table that is tbIncS alone, matching the
        // search panel being on by design.
        QCOMPARE(a->isChecked(), toggle == 1);
    }

    void toolbarOrder()
    {
        Host h(makePeople(kNames));
        QStringList names;
        for (QAction *a : h.frame->toolBarActions())
            names << a->objectName();
        QCOMPARE(
            names.join(QLatin1Char(' ')),
            QStringLiteral("tbProp s1 tbRefresh tbAdd tbPost2 tbDelete tbCopyScr s2 tbPrint tbPreview s5 tbIncS s6 "
                           "tbExport tbImport tbExcelExport s7 tbCustGrid tbResetGrid tbAutoFormat tbShowGroupping "
                           "s8 tbOpenPackage AdvToolBarSeparator1 tbExecuteNow"));
        // A host's widget goes between the toolbar and the grid.
        auto *label = new QLabel(QStringLiteral("Total rows:  5"));
        // addBelowToolBar puts the widget at layout index 1, between the dock panel at 0 and the
        // grid, which moves to 2.
        h.frame->addBelowToolBar(label);
        QCOMPARE(h.frame->layout()->indexOf(h.frame->dockPanel()), 0);
        QCOMPARE(h.frame->layout()->indexOf(label), 1);
        QCOMPARE(h.frame->layout()->indexOf(h.grid()), 2);
        // The designed toggles: search panel on, grouping panel hidden.
        QVERIFY(h.grid()->searchPanelEnabled());
        QVERIFY(!h.grid()->groupingPanelVisible());
    }

    // The toolbar's own menu lists only what the host shows; unticking takes a
    // button off, ticking it again puts it back where it was.
    void addOrRemoveButtons()
    {
        Host h(makePeople(kNames));
        // prepareWithImport shows tbImport and hides Execute Now among others, so the menu below
        // lists the former and not the latter.
        h.frame->prepareWithImport();
        std::unique_ptr<QMenu> menu(h.frame->makeToolBarOptionMenu(nullptr));
        // Exactly two entries: the "Add or Remove Buttons" submenu and "Options".
        QCOMPARE(menu->actions().size(), 2);
        QMenu *buttons = menu->actions().first()->menu();
        QVERIFY(buttons);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Add or Remove Buttons"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Options"));
        QStringList listed;
        QAction *print = nullptr;
        for (QAction *item : buttons->actions()) {
            listed << item->text();
            // Every listed button starts ticked, since the menu lists only what is currently
            // shown.
            QVERIFY(item->isChecked());
            if (item->text() == QLatin1String("Print"))
                print = item;
        }
        QVERIFY(!listed.contains(QStringLiteral("Execute Now"))); // hidden by prepareWithImport
        QVERIFY(listed.contains(QStringLiteral("Import Data")));
        QVERIFY(print);
        // Unticking hides the action immediately, without closing the menu.
        print->setChecked(false);
        QVERIFY(!h.action("tbPrint")->isVisible());
        // Taken off, it is still offered, unticked.
        std::unique_ptr<QMenu> again(h.frame->makeToolBarOptionMenu(nullptr));
        bool offered = false;
        for (QAction *item : again->actions().first()->menu()->actions())
            if (item->text() == QLatin1String("Print")) {
                offered = true;
                QVERIFY(!item->isChecked());
                item->setChecked(true);
            }
        QVERIFY(offered);
        QVERIFY(h.action("tbPrint")->isVisible());
    }

    // The options dialog on its own: moves, ticks, large pictures and Reset,
    // as a list of steps ("select:ROW", "up", "down", "untick:ROW", "large",
    // "reset") and what it returns afterwards.
    void toolBarOptionsDialog_data()
    {
        // steps is a space-separated script; order and removed are the names the dialog reports
        // afterwards, space-joined in list order.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("large");
        QTest::newRow("as given") << ""
                                  << "c a s b"
                                  << "b" << false;
        // Entry c moves from row 0 to row 1, giving "a c s b".
        QTest::newRow("down from the top") << "select:0 down"
                                           << "a c s b"
                                           << "b" << false;
        QTest::newRow("up at the top stays") << "select:0 up"
                                             << "c a s b"
                                             << "b" << false;
        QTest::newRow("down at the bottom stays") << "select:3 down"
                                                  << "c a s b"
                                                  << "b" << false;
        // The separator at row 2 moves up twice, to row 1 then row 0, giving "s c a b"; separators
        // cannot be unticked but can be moved.
        QTest::newRow("a separator moves too") << "select:2 up up"
                                               << "s c a b"
                                               << "b" << false;
        // Unticking row 0 adds c to the removed list, which follows list order, so b that started
        // unticked comes after it: "c b".
        QTest::newRow("untick and large") << "untick:0 large"
                                          << "c a s b"
                                          << "c b" << true;
        // Reset discards every earlier step and returns the designed order passed to setEntries,
        // "a b c s", with nothing removed and large pictures off.
        QTest::newRow("reset") << "select:0 down untick:0 large reset"
                               << "a b c s"
                               << "" << false;
    }

    void toolBarOptionsDialog()
    {
        QFETCH(QString, steps);
        QFETCH(QString, order);
        QFETCH(QString, removed);
        QFETCH(bool, large);
        ToolBarOptionsDialog dlg;
        QListWidget *list = dlg.buttonList();
        // The fourth field false leaves b unticked at start, so it is reported removed even with
        // no steps; the words list is the designed order Reset returns to.
        dlg.setEntries({{QStringLiteral("c"), QStringLiteral("Cut"), {}, true},
                        {QStringLiteral("a"), QStringLiteral("Add"), {}, true},
                        {QStringLiteral("s"), QString(), {}, true},
                        {QStringLiteral("b"), QStringLiteral("Bold"), {}, false}},
                       words({"a", "b", "c", "s"}), false);
        // The entry with no text is shown as "Separator" and gets no checkbox.
        QCOMPARE(list->item(2)->text(), QStringLiteral("Separator"));
        QVERIFY(!(list->item(2)->flags() & Qt::ItemIsUserCheckable));
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The text after the colon, empty for steps such as "up" that take no argument.
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("select:")))
                list->setCurrentRow(arg.toInt());
            else if (step.startsWith(QLatin1String("untick:")))
                list->item(arg.toInt())->setCheckState(Qt::Unchecked);
            else if (step == QLatin1String("up"))
                dlg.moveUp();
            else if (step == QLatin1String("down"))
                dlg.moveDown();
            else if (step == QLatin1String("large"))
                dlg.findChild<QCheckBox *>(QStringLiteral("LargeIconsBox"))->setChecked(true);
            else if (step == QLatin1String("reset"))
                dlg.reset();
        }
        // Order lists every entry, ticked or not, while removed lists only the unticked ones.
        QCOMPARE(dlg.order().join(QLatin1Char(' ')), order);
        QCOMPARE(dlg.removed().join(QLatin1Char(' ')), removed);
        QCOMPARE(dlg.largeIcons(), large);
        // The move buttons follow the current row.
        auto *up = dlg.findChild<QPushButton *>(QStringLiteral("MoveUpBtn"));
        auto *down = dlg.findChild<QPushButton *>(QStringLiteral("MoveDownBtn"));
        // The move buttons are enabled by position: at row 0 only Down works, at the last row only
        // Up.
        list->setCurrentRow(0);
        QVERIFY(!up->isEnabled() && down->isEnabled());
        list->setCurrentRow(list->count() - 1);
        QVERIFY(up->isEnabled() && !down->isEnabled());
    }

    // What the user sets through "Options" and "Add or Remove Buttons" is
    // applied at once and comes back in a new window; what the host hid
    // stays hidden and keeps its place.
    void toolBarOptionsComeBack()
    {
        // The names visible after prepareWithImport, in designed order.
        const QString designed = QStringLiteral(
            "tbRefresh tbAdd tbPost2 tbDelete tbCopyScr s2 tbPrint tbPreview s5 tbIncS s6 tbExport tbImport "
            "tbExcelExport s7 tbCustGrid tbAutoFormat tbShowGroupping");
        // Print moved to the front and Export Grid unticked, as the dialog steps below produce.
        const QString arranged =
            QStringLiteral("tbPrint tbRefresh tbAdd tbPost2 tbDelete tbCopyScr s2 tbPreview s5 tbIncS s6 tbImport "
                           "tbExcelExport s7 tbCustGrid tbAutoFormat tbShowGroupping");
        // Captured inside the block so it can be compared with what a new window restores after
        // the first host is destroyed and its options written out.
        ToolBarOptions wanted;
        {
            Host h(makePeople(kNames));
            h.frame->prepareWithImport();
            QCOMPARE(toolNames(h.frame), designed);
            QVERIFY(runToolBarOptions(
                h.frame,
                [](ToolBarOptionsDialog *dlg) {
                    QListWidget *list = dlg->buttonList();
                    // Host-hidden entries are not listed, so the first row is Refresh rather than
                    // Properties.
                    QCOMPARE(list->item(0)->text(), QStringLiteral("Refresh")); // the host's hidden ones not listed
                    // Rows 0 to 5 are Refresh, Add, Post, Delete, Copy Script and a separator, so
                    // Print is row 6 and six moves bring it to row 0.
                    list->setCurrentRow(6);                                     // Print
                    for (int i = 0; i < 6; ++i)
                        dlg->moveUp();
                    // After the move the list reads Print, Refresh, Add, Post, Delete, Copy
                    // Script, separator, Preview, separator, Incremental Search, separator, so
                    // Export Grid is row 11.
                    list->item(11)->setCheckState(Qt::Unchecked); // Export Grid
                    dlg->findChild<QCheckBox *>(QStringLiteral("LargeIconsBox"))->setChecked(true);
                },
                true));
            QCOMPARE(toolNames(h.frame), arranged);
            QCOMPARE(h.frame->toolBar()->actions(), h.frame->toolBarActions());
            // The hidden ones keep their places around the moved ones.
            QCOMPARE(h.frame->toolBarActions().at(0)->objectName(), QStringLiteral("tbProp"));
            QCOMPARE(h.frame->toolBarActions().at(2)->objectName(), QStringLiteral("tbPrint"));
            // Large pictures mean 32 by 32 icons in 40 by 40 buttons; after Reset below they
            // return to 16 by 16 in 24 by 24.
            QCOMPARE(h.frame->toolBar()->iconSize(), QSize(32, 32));
            QCOMPARE(h.frame->toolBar()->widgetForAction(h.action("tbPrint"))->size(), QSize(40, 40));
            // Through "Add or Remove Buttons" too.
            std::unique_ptr<QMenu> menu(h.frame->makeToolBarOptionMenu(nullptr));
            for (QAction *item : menu->actions().first()->menu()->actions())
                if (item->text() == QLatin1String("Preview"))
                    item->setChecked(false);
            QVERIFY(!h.action("tbPreview")->isVisible());
            wanted = h.frame->toolBarOptions();
            // Both removals end up in one list, Preview first, whether made through the menu or
            // the dialog.
            QCOMPARE(wanted.removed, words({"tbPreview", "tbExport"}));
            QVERIFY(wanted.largeIcons);
        }
        // The frame's store writes to this file; by now the first host is destroyed and the file
        // holds what it stored.
        IniFile hive(storelocations::registryFileName(RegistryStandInStore::Hive::LocalMachine));
        hive.reload();
        // The store's root joined with the frame prefix.
        const QString section = QStringLiteral("SOFTWARE\\Tarvell\\MetadataDlgFrm.GFFLD");
        QCOMPARE(hive.value(section, QStringLiteral("tb_LargeIcons")), std::optional<QString>(QStringLiteral("TRUE")));
        // Removals are stored as numbered items in their own subsection; item 1 is the second name
        // of the removed list.
        QCOMPARE(hive.value(section + QStringLiteral("\\tb_RemovedButtons"), QStringLiteral("Item1")),
                 std::optional<QString>(QStringLiteral("tbExport")));
        // The stored order counts all 25 entries, hidden ones included, so their places survive.
        QCOMPARE(hive.value(section + QStringLiteral("\\tb_ButtonOrder"), QStringLiteral("Count")),
                 std::optional<QString>(QStringLiteral("25")));

        // The host hides its buttons in the callback, before the window shows; the restored
        // options then hide Preview as well.
        Host again(makePeople(kNames), 0, true, [](RecordGridFrame *f) { f->prepareWithImport(); });
        QCOMPARE(again.frame->toolBarOptions(), wanted);
        QCOMPARE(toolNames(again.frame), QString(arranged).remove(QStringLiteral(" tbPreview")));
        // The dialogs' own toolbar sizing keeps the large pictures.
        fixFormToolbars(&again.window);
        QCOMPARE(again.frame->toolBar()->height(), 44);
        QCOMPARE(again.frame->dockPanel()->height(), 46);
        QCOMPARE(again.frame->toolBar()->widgetForAction(again.action("tbPrint"))->size(), QSize(40, 40));

        // Reset, then Cancel: nothing changes; Reset, then OK: as designed.
        QVERIFY(runToolBarOptions(
            again.frame, [](ToolBarOptionsDialog *dlg) { dlg->reset(); }, false));
        QCOMPARE(again.frame->toolBarOptions(), wanted);
        QVERIFY(runToolBarOptions(
            again.frame, [](ToolBarOptionsDialog *dlg) { dlg->reset(); }, true));
        QCOMPARE(toolNames(again.frame), designed);
        QCOMPARE(again.frame->toolBar()->iconSize(), QSize(16, 16));
        QCOMPARE(again.frame->toolBar()->widgetForAction(again.action("tbPrint"))->size(), QSize(24, 24));
        fixFormToolbars(&again.window);
        QCOMPARE(again.frame->toolBar()->height(), 28);
    }

    // Stored names from another version or damaged: unknown and repeated
    // names are dropped, missing ones go after their designed neighbour, and
    // a stored removal of a button the host hides leaves it the host's.
    void storedToolBarOrderIsMended()
    {
        {
            // A separate store on the same file, written and flushed inside a block so it is gone
            // before the host reads the file.
            RegistryStandInStore store(RegistryStandInStore::Hive::LocalMachine);
            const QString prefix = QStringLiteral("MetadataDlgFrm.GFFLD");
            settings::gridframe::buttonOrder(prefix).write(store,
                                                           words({"tbRefresh", "tbBogus", "tbProp", "tbRefresh"}));
            // tbExecuteNow is hidden by the host, so its stored removal is ignored; tbBogus is
            // unknown and dropped; only tbPrint remains removed.
            settings::gridframe::removedButtons(prefix).write(store, words({"tbExecuteNow", "tbPrint", "tbBogus"}));
            QVERIFY(store.flush());
        }
        Host h(makePeople(kNames), 0, true, [](RecordGridFrame *f) { f->prepareWithImport(); });
        // Unstored names follow their designed neighbour: tbAdd through tbExecuteNow follow
        // tbRefresh, and s1 follows tbProp at the end.
        QCOMPARE(
            toolNames(h.frame, false),
            QStringLiteral("tbRefresh tbAdd tbPost2 tbDelete tbCopyScr s2 tbPrint tbPreview s5 tbIncS s6 "
                           "tbExport tbImport tbExcelExport s7 tbCustGrid tbResetGrid tbAutoFormat tbShowGroupping "
                           "s8 tbOpenPackage AdvToolBarSeparator1 tbExecuteNow tbProp s1"));
        QVERIFY(!h.action("tbPrint")->isVisible());
        QCOMPARE(h.frame->toolBarOptions().removed, words({"tbPrint"}));
        std::unique_ptr<QMenu> menu(h.frame->makeToolBarOptionMenu(nullptr));
        // A host-hidden button stays the host's: it is not offered in the menu even though a
        // removal was stored for it.
        for (QAction *item : menu->actions().first()->menu()->actions())
            QVERIFY(item->text() != QLatin1String("Execute Now"));
    }

    void popupMenu()
    {
        Host h(makePeople(kNames));
        QStringList items;
        for (QAction *a : h.frame->popupMenu()->actions())
            items << QStringLiteral("%1:%2:%3")
                         .arg(a->objectName(), a->isSeparator() ? QStringLiteral("-") : a->text(),
                              a->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        // The first two entries exist but start hidden; the N entries are separators.
        QCOMPARE(items, words({"EnableAll1:Enable All:hidden", "DisableAll1:Disable All:hidden",
                               "Properties1:Properties:shown", "N3:-:shown", "ExportGrid1:Export Data:shown",
                               "Find1:Find:shown", "N4:-:shown", "Refresh1:Refresh:shown", "Add1:Add:shown",
                               "Delete1:Delete:shown", "N1:-:shown", "Print1:Print:shown", "Preview1:Preview:shown",
                               "N6:-:shown", "CustomizeColumns1:Customize Columns:shown"}));
        QCOMPARE(h.action("Find1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    }

    void prepareRoutines_data()
    {
        // routine 0 runs prepare, 1 prepareThemed, anything else prepareWithImport.
        QTest::addColumn<int>("routine");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("prepare") << 0 << words({"tbImport", "tbResetGrid"})
                                 << words({"s1", "s8", "AdvToolBarSeparator1", "tbProp", "Properties1"});
        QTest::newRow("prepareThemed") << 1 << words({"s1", "s8", "AdvToolBarSeparator1", "tbImport"})
                                       << words({"tbProp", "Properties1", "tbOpenPackage", "tbExecuteNow"});
        QTest::newRow("prepareWithImport")
            << 2
            << words({"s1", "s8", "AdvToolBarSeparator1", "tbOpenPackage", "tbExecuteNow", "tbProp", "Properties1"})
            << words({"tbImport", "tbRefresh"});
    }

    void prepareRoutines()
    {
        QFETCH(int, routine);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, shown);
        Host h(makePeople(kNames));
        // A different grid is chosen first so the test can see each routine return the frame's
        // chosen grid to its own.
        h.frame->setTargetGrid(new RecordGrid(&h.window));
        const QColor designed = h.grid()->titleColor();
        QCOMPARE(designed, QColor(96, 128, 88));
        if (routine == 0)
            h.frame->prepare();
        else if (routine == 1)
            h.frame->prepareThemed();
        else
            h.frame->prepareWithImport();
        for (const QString &n : hidden)
            QVERIFY2(!h.frame->action(n)->isVisible(), qPrintable(n));
        for (const QString &n : shown)
            QVERIFY2(h.frame->action(n)->isVisible(), qPrintable(n));
        QCOMPARE(h.frame->targetGrid(), h.grid());
        const QColor panel = QApplication::palette().color(QPalette::Window);
        QCOMPARE(h.frame->palette().color(QPalette::Window), panel);
        // Only prepare keeps the designed title colour; the other two routines take the
        // application's window colour for the title.
        QCOMPARE(h.grid()->titleColor(), routine == 0 ? designed : panel);
    }

    // A frame sets the program-wide empty-data text and the close-up option.
    void programWideSettings()
    {
        // Cleared first so the check below proves that building a frame sets the default text.
        RecordGrid::setDefaultEmptyDataText(QString());
        Host h(makePeople({}));
        QCOMPARE(RecordGrid::defaultEmptyDataText(), QStringLiteral("<No Records>"));
        QCOMPARE(h.grid()->emptyDataText(), QStringLiteral("<No Records>"));
        QVERIFY(RecordGrid::filtersApplyOnClose());
    }

    // The frame storage: "%FORM_NAME%" is the window's and the frame's
    // names; its toggles are configured but nothing saves them.
    void formStoragePrefix()
    {
        Host h(makePeople(kNames));
        QCOMPARE(h.frame->windowStateStore()->prefix(), QStringLiteral("MetadataDlgFrm.GFFLD"));
        h.frame->windowStateStore()->restoreWindowPlacement();
        h.action("tbShowGroupping")->trigger();
        h.frame->windowStateStore()->saveWindowPlacement();
        // Each default is the opposite of the expected value, so only a value actually present in
        // the store passes.
        QVERIFY(h.store.readBoolean(QStringLiteral("MetadataDlgFrm.GFFLD\\tbIncS_Down"), false));
        QVERIFY(h.store.readBoolean(QStringLiteral("MetadataDlgFrm.GFFLD\\tbShowGroupping_Down"), false));
        QVERIFY(!h.store.readBoolean(QStringLiteral("MetadataDlgFrm.GFFLD\\tbAutoFormat_Down"), true));
        // Its save and restore events are the layout's.
        QVERIFY(userHive().keys(QStringLiteral("SOFTWARE\\Tarvell\\G_0")).contains(QStringLiteral("Name")));
    }

    // The frame's shared grid commands are disabled until they are installed; then
    // each gets the grid the frame gives it.
    void toolCommands()
    {
        Host h(makePeople(kNames));
        h.frame->prepareWithImport();
        auto *other = new RecordGrid(&h.window);
        other->setDataSet(h.ds.get());
        // Actions wired to the installed commands; each must be disabled while none are installed.
        const QStringList hooked = words({"tbPrint", "Print1", "tbPreview", "Preview1", "tbExport", "ExportGrid1",
                                          "tbAutoFormat", "tbDelete", "Delete1", "tbImport"});
        QVERIFY(h.action("tbExcelExport")->isEnabled()); // not an installed command
        for (const QString &n : hooked)
            QVERIFY2(!h.frame->action(n)->isEnabled(), qPrintable(n));
        // Triggering a disabled action runs nothing, which is why no call from it appears later.
        h.action("tbPrint")->trigger();

        GridCommandCalls calls;
        setGridCommands(calls.commands());
        // Installing the commands enables every hooked action at once.
        for (const QString &n : hooked)
            QVERIFY2(h.frame->action(n)->isEnabled(), qPrintable(n));
        h.frame->setTargetGrid(other);
        // tbAutoFormat starts unchecked, so this trigger checks it and runs optimize; Preview1 is
        // left out, giving nine calls.
        for (const char *n : {"tbPrint", "Print1", "tbPreview", "tbExport", "ExportGrid1", "tbAutoFormat", "tbDelete",
                              "Delete1", "tbImport"})
            h.action(n)->trigger();
        QCOMPARE(calls.calls, words({"print[]", "print[]", "preview[]", "export", "export", "optimize", "delete",
                                     "delete", "import"}));
        // Print, preview and export take the frame's chosen grid; the rest its own.
        QCOMPARE(calls.grids,
                 (QList<RecordGrid *>{other, other, other, other, other, h.grid(), h.grid(), h.grid(), nullptr}));

        // Auto format runs only when its toggle goes down.
        calls.calls.clear();
        // The second trigger unchecks the toggle, which runs nothing.
        h.action("tbAutoFormat")->trigger();
        QVERIFY(!h.action("tbAutoFormat")->isChecked());
        QVERIFY(calls.calls.isEmpty());
    }

    // Without a spreadsheet program to drive, "Export Data Into Excel" hands
    // the desktop a workbook of what the grid shows; a closed data set
    // sends nothing.
    void spreadsheetStandIn()
    {
        // Cities are given per record, so record 3, anna, lives in Bern.
        Host h(makePeople(kNames, words({"Riga", "Oslo", "Riga", "Bern", "Oslo"})));
        // With City first and Name hidden, the workbook has two columns, City then Id.
        h.grid()->moveColumn(City, 0);
        h.grid()->setColumnVisible(Name, false);
        QList<QUrl> opened;
        weblinks::setOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        // Puts the default opener back even when a failed check returns early.
        const auto restore = qScopeGuard([] { weblinks::setOpener({}); });
        h.action("tbExcelExport")->trigger();
        QCOMPARE(opened.size(), 1);
        const QString file = opened.first().toLocalFile();
        // The exported file is removed however the test ends.
        const auto remove = qScopeGuard([file] { QFile::remove(file); });
        QVERIFY(file.endsWith(QStringLiteral(".xlsx")));
        const orvo::Sheet sheet = orvo::OpenWorkbook(QFile::encodeName(file).toStdString())->ReadSheet(0);
        // Six rows: a header row plus the five records.
        QCOMPARE(sheet.RowCount(), 6u);
        QCOMPARE(sheet.ColumnCount(), 2u);
        const auto text = [&sheet](uint32_t row, uint32_t column) {
            const std::optional<std::string_view> t = sheet.Text(row, column);
            return t ? QString::fromUtf8(t->data(), qsizetype(t->size())) : QString();
        };
        QCOMPARE(text(0, 0), QStringLiteral("City"));
        QCOMPARE(text(0, 1), QStringLiteral("Id"));
        // Sheet row 4 is record 3 (zero-based), Bern, whose Id reads "4".
        QCOMPARE(text(4, 0), QStringLiteral("Bern"));
        QCOMPARE(text(4, 1), QStringLiteral("4"));

        // a desktop without a program for workbooks: told, naming the file kept for it
        MessageBoxes boxes;
        weblinks::setOpener([&](const QUrl &url) {
            opened << url;
            return false;
        });
        h.action("tbExcelExport")->trigger();
        QCOMPARE(opened.size(), 2);
        const QString kept = opened.last().toLocalFile();
        const auto removeKept = qScopeGuard([kept] { QFile::remove(kept); });
        QCOMPARE(boxes.errors().size(), 1);
        QVERIFY2(boxes.errors().first().contains(QDir::toNativeSeparators(kept)), qPrintable(boxes.errors().first()));
        QVERIFY(QFile::exists(kept));

        // With the data set closed the action writes nothing, asks the opener nothing and shows no
        // error.
        h.ds->close();
        h.action("tbExcelExport")->trigger();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(boxes.errors().size(), 1);
    }

    // The preview window belongs to the host window, goes when closed and
    // never outlives the frame.
    void previewNeverOutlivesTheFrame()
    {
        // Declared before the host so it is destroyed after it, uninstalling the commands only
        // once the frame is gone.
        GridCommandCalls calls;
        setGridCommands(calls.commands());
        auto h = std::make_unique<Host>(makePeople(kNames));
        h->action("tbPreview")->trigger();
        QVERIFY(calls.preview);
        QCOMPARE(calls.preview->parentWidget(), &h->window);
        QVERIFY(calls.preview->isWindow());
        QVERIFY(calls.preview->isVisible());
        QVERIFY(calls.preview->testAttribute(Qt::WA_DeleteOnClose));
        calls.preview->close();
        // QTRY_VERIFY spins the event loop, since a delete-on-close widget is deleted later rather
        // than inside close().
        QTRY_VERIFY(!calls.preview);

        h->action("Preview1")->trigger();
        QVERIFY(calls.preview);
        // Only the second preview counts, since the first was closed and deleted.
        QCOMPARE(h->frame->openPreviews().size(), 1);
        // Deleting the frame deletes its open previews at once, so the pointer is null without an
        // event loop.
        delete h->frame;
        QVERIFY(!calls.preview);
    }

    // Post does nothing in browse state and reports a closed data set's error;
    // Copy Script inserts a copy of the current record, which Post stores.
    void postAndCopyScript()
    {
        Host h(makePeople(kNames));
        MessageBoxes boxes;
        // In browse state Post changes nothing and reports nothing.
        h.action("tbPost2")->trigger();
        QCOMPARE(h.ds->state(), DataSet::State::Browse);
        QVERIFY(boxes.errors().isEmpty());

        // Record numbers count from 0, so record 2 is "carl".
        h.ds->setRecNo(2);
        // Copy Script inserts a copy of the current record at its position and stays in insert
        // state until Post.
        h.action("tbCopyScr")->trigger();
        QCOMPARE(h.ds->state(), DataSet::State::Insert);
        QCOMPARE(h.ds->recNo(), 2);
        QCOMPARE(h.ds->text(Name), QStringLiteral("carl"));
        h.action("tbPost2")->trigger();
        QCOMPARE(h.ds->state(), DataSet::State::Browse);
        QCOMPARE(column(*h.ds, Name), words({"bob", "Ann", "carl", "carl", "anna", "Bea"}));

        h.ds->close();
        h.action("tbPost2")->trigger();
        // On a closed data set Post reports the data set's error through a message box.
        QCOMPARE(boxes.errors(), words({"Cannot perform this operation on a closed dataset"}));
    }

    // A frame with Tag 7 on a store rooted at SOFTWARE\Tarvell keeps its
    // layout under that root + "\G_7" in the per-user store.
    void layoutGoesUnderTheTagKey()
    {
        Host h(makePeople(kNames), 7);
        QCOMPARE(h.frame->layoutKey(), QStringLiteral("SOFTWARE\\Tarvell\\G_7"));
        h.action("tbRefresh")->trigger();
        const IniFile ini = userHive();
        // A refresh saves the layout, one key per column, in the per-user file.
        QCOMPARE(ini.keys(QStringLiteral("SOFTWARE\\Tarvell\\G_7")), words({"Id", "Name", "City"}));
        // The other file is not even created, since nothing in this test writes toolbar options.
        QVERIFY(!QFile::exists(storelocations::registryFileName(RegistryStandInStore::Hive::LocalMachine)));
    }

    // Refresh on record 5 of 10 comes back to record 5 and keeps the columns'
    // order, widths, sort markers and visibility; a new frame with the same
    // key restores them.
    void refreshKeepsPositionAndLayout()
    {
        Host h(tenPeople(), 3);
        h.ds->setRecNo(4);
        h.grid()->moveColumn(City, 0);
        h.grid()->setColumnWidth(Name, 141);
        h.grid()->setColumnVisible(Id, false);
        h.grid()->setSortMarker(Name, RecordGrid::SortMarker::Down);
        h.action("tbRefresh")->trigger();
        QCOMPARE(h.ds->state(), DataSet::State::Browse);
        // Record 4 counted from 0 is P5, and the grid's current row follows it.
        QCOMPARE(h.ds->recNo(), 4);
        QCOMPARE(h.ds->text(Name), QStringLiteral("P5"));
        QCOMPARE(h.grid()->view()->currentIndex().row(), 4);
        QCOMPARE(h.grid()->columnWidth(Name), 141);
        QCOMPARE(h.grid()->columnOrder(), (QList<int>{City, Id, Name}));

        // A new frame on the same key reads it back (its own refresh would
        // first save its own layout there).
        Host other(tenPeople(), 3);
        QCOMPARE(other.grid()->columnOrder(), (QList<int>{Id, Name, City}));
        other.frame->restoreLayout();
        QCOMPARE(other.grid()->columnOrder(), (QList<int>{City, Id, Name}));
        QCOMPARE(other.grid()->columnWidth(Name), 141);
        QVERIFY(!other.grid()->isColumnVisible(Id));
        QCOMPARE(other.grid()->sortMarker(Name), RecordGrid::SortMarker::Down);
    }

    // Reset reopens the data set without saving or restoring a layout, and
    // the grouping panel keeps its state.
    void resetNeitherSavesNorRestores()
    {
        // Tag 4 keeps this layout under "G_4".
        Host h(tenPeople(), 4);
        h.grid()->setColumnWidth(Name, 150);
        h.action("tbRefresh")->trigger(); // stores 150
        h.grid()->setColumnWidth(Name, 90);
        // Shown directly, so the toolbar toggle stays unchecked.
        h.grid()->setGroupingPanelVisible(true); // not through its toggle
        h.ds->setRecNo(6);
        h.action("tbResetGrid")->trigger();
        QCOMPARE(h.ds->recNo(), 6);
        QCOMPARE(h.grid()->columnWidth(Name), 90);
        QVERIFY(h.grid()->groupingPanelVisible());
        // A stored column value is comma-separated with the width second; it still holds the 150
        // saved by the refresh, since Reset saved nothing.
        QCOMPARE(userHive()
                     .value(QStringLiteral("SOFTWARE\\Tarvell\\G_4"), QStringLiteral("Name"))
                     ->split(QLatin1Char(','))
                     .at(1),
                 QStringLiteral("150"));
        // A refresh restores, and the panel follows its toggle again.
        h.action("tbRefresh")->trigger();
        QCOMPARE(h.grid()->columnWidth(Name), 90);
        QVERIFY(!h.grid()->groupingPanelVisible());
    }

    // A frame without a store keeps no layout: two frames with the same tag
    // never share one.
    void framesWithoutAStoreKeepNoLayout()
    {
        Host stored(makePeople(kNames), 0);
        // Same tag 0 as the stored host, but no store, hence no layout key.
        Host bare(makePeople(kNames), 0, false);
        QVERIFY(bare.frame->layoutKey().isEmpty());
        stored.grid()->setColumnWidth(Name, 77);
        stored.action("tbRefresh")->trigger();
        bare.grid()->setColumnWidth(Name, 199);
        bare.action("tbRefresh")->trigger();
        stored.action("tbRefresh")->trigger();
        QCOMPARE(stored.grid()->columnWidth(Name), 77);
        QCOMPARE(bare.grid()->columnWidth(Name), 199);
        // The bare frame's refresh never wrote 199 under G_0, so the stored width stays 77.
        QCOMPARE(userHive()
                     .value(QStringLiteral("SOFTWARE\\Tarvell\\G_0"), QStringLiteral("Name"))
                     ->split(QLatin1Char(','))
                     .at(1),
                 QStringLiteral("77"));
    }

    // Incremental search and grouping follow their toggles.
    void panelsFollowTheirToggles()
    {
        Host h(makePeople(kNames));
        // tbIncS starts checked, so one trigger turns the search panel off.
        h.action("tbIncS")->trigger();
        QVERIFY(!h.grid()->searchPanelEnabled());
        h.action("tbShowGroupping")->trigger();
        QVERIFY(h.grid()->groupingPanelVisible());
        h.action("tbShowGroupping")->trigger();
        QVERIFY(!h.grid()->groupingPanelVisible());
    }

    // Ctrl+F in the frame opens the find dialog of the frame's chosen grid.
    void findShortcut()
    {
        Host h(makePeople(kNames));
        // The shortcut is delivered only to an exposed, active window with focus in the grid.
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.window.activateWindow();
        h.grid()->view()->setFocus();
        QTest::keyClick(h.grid()->view(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(h.grid()->findDialog());
        QVERIFY(h.grid()->findDialog()->isVisible());
    }

    // ---- the column chooser ----

    void chooserLists()
    {
        Host h(makePeople(kNames));
        h.ds->addField({QStringLiteral("zip"), FieldType::String});
        h.grid()->setColumnVisible(City, false);
        // Field 3 is the added zip field.
        h.grid()->setColumnVisible(3, false);
        h.grid()->moveColumn(Name, 0);
        ColumnChooserDialog dlg;
        dlg.fill(h.grid());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Customize Columns"));
        // Sorted without regard to case, so "City" precedes "zip".
        QCOMPARE(items(dlg.hiddenColumnList()), words({"City", "zip"})); // sorted, ignoring case
        QCOMPARE(items(dlg.shownColumnList()), words({"Name", "Id"}));   // screen order
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Hidden Fields:"));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Visible Fields:"));
        QVERIFY(!dlg.findChild<QWidget *>(QStringLiteral("seFrozen"))->isVisibleTo(&dlg));
        // The chooser has no settings store of its own.
        QVERIFY(!dlg.windowStateStore()->settingsStore());
    }

    // C and A selected among the visible entries go to the hidden list,
    // which shows them sorted; ">" with nothing selected moves nothing and
    // selects the first hidden entry; ">>" empties the hidden list.
    void chooserMoves()
    {
        Host h(makePeople(kNames));
        h.ds->addField({QStringLiteral("A"), FieldType::String});
        h.ds->addField({QStringLiteral("C"), FieldType::String});
        h.grid()->setColumnVisible(Id, false);
        ColumnChooserDialog dlg;
        dlg.fill(h.grid());
        QCOMPARE(items(dlg.shownColumnList()), words({"Name", "City", "A", "C"}));
        // Rows 2 and 3 are A and C.
        select(dlg.shownColumnList(), {2, 3});
        dlg.excludeSelected();
        QCOMPARE(items(dlg.hiddenColumnList()), words({"A", "C", "Id"}));
        QCOMPARE(items(dlg.shownColumnList()), words({"Name", "City"}));
        // After removing rows 2 and 3, the selection goes to row 1, the nearest remaining row.
        QCOMPARE(selected(dlg.shownColumnList()), words({"City"})); // near where the moved ones were

        dlg.hiddenColumnList()->clearSelection();
        // With nothing selected nothing moves, and the first hidden entry becomes selected.
        dlg.includeSelected();
        QCOMPARE(items(dlg.hiddenColumnList()), words({"A", "C", "Id"}));
        QCOMPARE(selected(dlg.hiddenColumnList()), words({"A"}));

        select(dlg.hiddenColumnList(), {1});
        // Emitting the signal directly stands for a double-click on C without synthesizing mouse
        // events; C is appended to the end of the shown list.
        emit dlg.hiddenColumnList()->itemDoubleClicked(dlg.hiddenColumnList()->item(1));
        QCOMPARE(items(dlg.shownColumnList()), words({"Name", "City", "C"}));

        dlg.includeAll();
        // With the hidden list empty only the exclude buttons stay enabled.
        QCOMPARE(dlg.hiddenColumnList()->count(), 0);
        QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("IncludeBtn"))->isEnabled());
        QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("IncAllBtn"))->isEnabled());
        QVERIFY(dlg.findChild<QPushButton *>(QStringLiteral("ExcludeBtn"))->isEnabled());
        dlg.excludeAll();
        QCOMPARE(dlg.shownColumnList()->count(), 0);
        // Everything goes to the hidden list, sorted.
        QCOMPARE(items(dlg.hiddenColumnList()), words({"A", "C", "City", "Id", "Name"}));
        QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("ExAllBtn"))->isEnabled());
    }

    // OK hides what is in the hidden list and shows the rest, by title; two
    // columns with one title, one visible and one hidden, keep their states.
    void chooserOkAppliesByTitle()
    {
        Host h(makePeople(kNames));
        // A second field titled "Name" starts hidden, so the shown list holds one "Name" and the
        // hidden list another.
        const int twin = h.ds->addField({QStringLiteral("Name2"), FieldType::String});
        h.ds->setDisplayLabel(twin, QStringLiteral("Name"));
        h.grid()->setColumnVisible(twin, false);
        h.grid()->setColumnVisible(City, false);
        ColumnChooserDialog dlg;
        dlg.fill(h.grid());
        select(dlg.shownColumnList(), {0}); // Id
        dlg.excludeSelected();
        // The hidden list is sorted, so City is found by text rather than by a fixed row.
        select(dlg.hiddenColumnList(), {int(items(dlg.hiddenColumnList()).indexOf(QStringLiteral("City")))});
        dlg.includeSelected();
        dlg.okButton()->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!h.grid()->isColumnVisible(Id));
        QVERIFY(h.grid()->isColumnVisible(City));
        QVERIFY(h.grid()->isColumnVisible(Name));
        // The hidden "Name" stays hidden and the visible one stays visible, though OK applies by
        // title.
        QVERIFY(!h.grid()->isColumnVisible(twin));
    }

    // Cancel changes no column, and the frame saves the layout all the same.
    void chooserCancelStillSavesTheLayout()
    {
        // Tag 5 keeps this layout under "G_5".
        Host h(makePeople(kNames), 5);
        h.grid()->setColumnWidth(City, 66);
        bool seen = false;
        const ModalDialogs dialogs([&](QDialog &d) {
            auto *dlg = qobject_cast<ColumnChooserDialog *>(&d);
            seen = dlg != nullptr;
            if (!dlg)
                return int(QDialog::Rejected);
            // All three shown columns are moved to the hidden list, then Cancel discards that.
            select(dlg->shownColumnList(), {0, 1, 2});
            dlg->excludeSelected();
            dlg->cancelButton()->click();
            return dlg->result();
        });
        // The popup's Customize Columns opens the chooser modally; the handler above answers it.
        h.action("CustomizeColumns1")->trigger();
        QVERIFY(seen);
        for (int c : {Id, Name, City})
            QVERIFY(h.grid()->isColumnVisible(c));
        // The layout is saved after the chooser closes even on Cancel, so the width 66 set earlier
        // is stored.
        QCOMPARE(userHive()
                     .value(QStringLiteral("SOFTWARE\\Tarvell\\G_5"), QStringLiteral("City"))
                     ->split(QLatin1Char(','))
                     .at(1),
                 QStringLiteral("66"));
    }

private:
    // Every entry's text, in list order.
    static QStringList items(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Texts of the selected entries, in list order.
    static QStringList selected(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                out << list->item(i)->text();
        return out;
    }
    // Clears any earlier selection first; each row given must exist in the list.
    static void select(QListWidget *list, const QList<int> &rows)
    {
        list->clearSelection();
        for (int r : rows)
            list->item(r)->setSelected(true);
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot in turn.
QTEST_MAIN(TestRecordGridFrame)
#include "test_recordgridframe.moc"
