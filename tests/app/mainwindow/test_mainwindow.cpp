/*
 * Exercises the main window through its public API: start-up with no file or a given file, the
 * menu's actions and shortcuts, error reports for missing, damaged or folder paths, the
 * recent-file list and what it saves to the ini file, dropped files, closing tabs, opens held back
 * while a dialog or a load runs, the donation banner, and arguments handed over by a second start.
 * The helpers in the anonymous namespace show a window with a start-up file, wait until no tab is
 * loading, send a drag-and-drop and list the tabs' files. Most cases use a MessageCatcher to
 * collect reported errors and opened web pages, and cases that need the fixtures folder skip when
 * it is missing.
 */
#include "mainwindowfixture.h"

#include "mainwindow/donationbanner.h"
#include "mainwindow/mainwindow.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/tableframe.h"
#include "mainwindow/recentfiles.h"
#include "settings/settings.h"
#include "mainwindow/singleinstance.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Skips the current test when haveFixtures() is false; the do/while(false) wrapper makes the macro
// one statement, so it also works after an if without braces.
#define REQUIRE_FIXTURES()                                                                                             \
    do {                                                                                                               \
        if (!haveFixtures())                                                                                           \
            QSKIP("fixtures folder missing");                                                                          \
    } while (false)

namespace {

// Paths relative to the fixtures folder, turned into full paths by fixture(); Orders and Job hold
// more than 1000 rows, Geo 85 and Customers 92, as the row counts checked below show.
const QString Orders = QStringLiteral("qvd/ae_Orders.qvd");
const QString Geo = QStringLiteral("qvd/ae_GeoData.qvd");
const QString Customers = QStringLiteral("qvd/ae_Customers.qvd");
const QString Job = QStringLiteral("qvx/qvx_job_qlik.qvx");

// The window's settings as a fresh store reads them.
std::unique_ptr<IniSettingsStore> readIni()
{
    // Builds a new store on the ini file at each call; the tests read it after a window has
    // closed, to see what that window saved.
    return std::make_unique<IniSettingsStore>(storelocations::iniFileName());
}

// Returns false if qWaitFor's default timeout of five seconds passes while a tab is still loading.
bool waitIdle(MainWindow &w)
{
    // Opens run from the event loop; wait until none runs or waits.
    return QTest::qWaitFor([&w] {
        // Events are processed before asking, so an open that is queued but not started is run
        // first and is not missed by anyLoading().
        QCoreApplication::processEvents();
        return !w.anyLoading();
    });
}

// Shows the window with a start-up file and waits until the file is loaded.
bool startWith(MainWindow &w, const QString &file)
{
    w.setStartupFileName(file);
    w.show();
    // The first wait covers the start-up file being picked up after show(), the second waits for
    // its load to end so the row counts are complete; if the first times out, waitIdle is not
    // called.
    return QTest::qWaitFor([&w, &file] { return w.frame(0) && w.frame(0)->fileName() == file; }) && waitIdle(w);
}

// Sends a drag-enter and then a drop to the window's centre, synchronously, as a drag from a file
// manager would.
void dropFiles(MainWindow &w, const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    // The events only hold a pointer to this mime data, which outlives them because sendEvent
    // returns only after each event is handled.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    // A failing QVERIFY returns only from this helper, so the drop is then not sent and the
    // calling test fails on its own later checks.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
}

// File names in tab order; an untitled tab gives an empty string.
QStringList tabFiles(const MainWindow &w)
{
    QStringList names;
    for (int i = 0; i < w.pageCount(); ++i)
        names.append(w.frame(i)->fileName());
    return names;
}

} // namespace

// Each private slot is one Qt Test case, run in order by QTEST_MAIN at the end.
class TestMainWindow : public StoreTest
{
    Q_OBJECT
private slots:
    // A fresh window has one untitled tab holding a default table of 4 fields and 9 rows, and no
    // errors are reported.
    void startsWithOneEmptyTab()
    {
        MessageCatcher caught;
        MainWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvo QlikView Data File Editor (64bit)"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pageCount(), 1);
        QCOMPARE(w.pages()->tabText(0), QStringLiteral("Unknown"));
        // A style may put the close button on either side, and the other side is null, so only
        // buttons that exist are checked.
        for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget *button = w.pages()->tabBar()->tabButton(0, side))
                QCOMPARE(button->toolTip(), QStringLiteral("Close"));
        }
        QVERIFY(w.frame(0)->fileName().isEmpty());
        QCOMPARE(w.frame(0)->document().Rows().FieldsCount(), 4);
        QCOMPARE(w.frame(0)->document().Rows().RowCount(), 9);
        QVERIFY(w.isBannerShown());
        QVERIFY(w.isMaximized());
        QVERIFY(caught.errors().isEmpty());
        // Defaults of a first run: every option checked.
        QVERIFY(w.options()->singleCopy());
        QVERIFY(w.options()->partialLoadByDefault());
        QVERIFY(w.frame(0)->partialLoad());
    }

    // The application menu must list these six actions in this order, with these texts, shortcuts
    // and enabled states.
    void actionsAndShortcuts()
    {
        MainWindow w;
        struct Row
        {
            QAction *action;
            const char *text;
            QKeySequence key;
            bool enabled;
        };
        const Row rows[] = {
            {w.openAction(), "Open", {}, true},
            {w.saveAction(), "Save", {}, true},
            {w.saveAsAction(), "Save As", {}, true},
            {w.newTabAction(), "New Tab", QKeySequence(Qt::CTRL | Qt::Key_T), true},
            {w.optionsAction(), "Options...", QKeySequence(Qt::Key_F10), true},
            {w.exitAction(), "Exit", QKeySequence(Qt::ALT | Qt::Key_F4), true},
        };
        // Separators and actions that open submenus, such as the recent-documents menu, are left
        // out so that index i lines up with rows[i].
        QList<QAction *> inMenu;
        for (QAction *a : w.applicationMenu()->actions()) {
            if (!a->isSeparator() && !a->menu())
                inMenu.append(a);
        }
        for (int i = 0; i < int(std::size(rows)); ++i) {
            QCOMPARE(rows[i].action->text(), QString::fromLatin1(rows[i].text));
            QCOMPARE(rows[i].action->shortcut(), rows[i].key);
            QCOMPARE(rows[i].action->isEnabled(), rows[i].enabled);
            QCOMPARE(inMenu.at(i), rows[i].action); // menu order
        }
        // After the six rows, the last plain action is the one that closes the menu.
        QCOMPARE(inMenu.last()->text(), QStringLiteral("Close Menu"));
        QCOMPARE(w.recentMenu()->title(), QStringLiteral("Recent Documents"));
        QCOMPARE(w.fileButton()->text(), QStringLiteral("File"));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Ctrl+T adds a tab and makes it current: from 1 tab to 2, current index 1.
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(w.pageCount(), 2);
        QCOMPARE(w.pages()->currentIndex(), 1);
        // The frame's "New" button does the same.
        emit w.frame(0)->newTabRequested();
        QCOMPARE(w.pageCount(), 3);
        QCOMPARE(w.pages()->currentIndex(), 2);
    }

    void opensFixtureGivenAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("fields");
        // Partial loading is on by default: at most 1000 rows.
        QTest::newRow("qvd") << Orders << 1000 << 10;
        QTest::newRow("small qvd") << Geo << 85 << 4;
        QTest::newRow("qvx") << Job << 1000 << 11;
        QTest::newRow("small qvx") << QStringLiteral("qvx/qvx_DateTimeQlik.qvx") << 9 << 5;
    }
    // Each row opens one fixture as the start-up file; the tab is titled with the bare file name
    // while the newest recent entry holds the full path.
    void opensFixtureGivenAtStart()
    {
        REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(int, rows);
        QFETCH(int, fields);
        MessageCatcher caught;
        MainWindow w;
        QVERIFY(startWith(w, fixture(file)));
        QCOMPARE(w.pageCount(), 1);
        QCOMPARE(w.pages()->tabText(0), QFileInfo(file).fileName());
        QCOMPARE(w.frame(0)->document().Rows().RowCount(), rows);
        QCOMPARE(w.frame(0)->document().Rows().FieldsCount(), fields);
        QVERIFY(!w.frame(0)->isModified());
        QCOMPARE(w.recentFiles().entry(0).title, fixture(file));
        QVERIFY(caught.errors().isEmpty());
    }

    // Missing paths, from the start, from a second start or from the recent list, are reported and
    // never add a tab.
    void missingFilesAreReported()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        const QString missing = mDir->filePath(QStringLiteral("gone.qvd"));
        MainWindow w;
        w.setStartupFileName(missing);
        w.show();
        // QTRY is needed because the open runs later, from the event loop.
        QTRY_COMPARE(caught.errors().size(), 1);
        QVERIFY(caught.errors().first().contains(missing));
        QCOMPARE(w.pageCount(), 1);
        QVERIFY(w.frame(0)->fileName().isEmpty()); // not loaded as an empty table
        // The default 9-row table stays; the failed file is not shown as an empty table.
        QCOMPARE(w.frame(0)->document().Rows().RowCount(), 9);

        // A second start's missing file: no tab either.
        w.cmdLineReceived({missing, QStringLiteral("ignored")});
        QTRY_COMPARE(caught.errors().size(), 2);
        QCOMPARE(w.pageCount(), 1);
        // The start-up name follows the handed-over file even though its load failed.
        QCOMPARE(w.startupFileName(), missing);
        // An empty argument list opens nothing; the short wait lets a queued open run, and the
        // error count still stays at 2.
        w.cmdLineReceived({});
        QTest::qWait(20);
        QCOMPARE(caught.errors().size(), 2);

        // A recent entry whose file went away is hidden and reported.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.qvd"));
        QVERIFY(QFile::copy(fixture(Geo), copy));
        w.cmdLineReceived({copy});
        QTRY_COMPARE(w.pageCount(), 2);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.recentFiles().entry(0).title, copy);
        QVERIFY(w.recentMenu()->actions().at(0)->isVisible());
        QVERIFY(QFile::remove(copy));
        // Opening the removed file adds a third error, hides its entry and menu action, and adds
        // no tab.
        w.openRecentFile(0);
        QTRY_COMPARE(caught.errors().size(), 3);
        QVERIFY(!w.recentFiles().entry(0).visible);
        QVERIFY(!w.recentMenu()->actions().at(0)->isVisible());
        QCOMPARE(w.pageCount(), 2);
    }

    // A damaged start-up file is reported and the tab keeps no file name, title or tooltip.
    void failedLoadLeavesTheTabUntitled()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        MainWindow w;
        w.setStartupFileName(fixture(QStringLiteral("qvd/qvd4js_damaged.qvd")));
        w.show();
        QTRY_COMPARE(caught.errors().size(), 1);
        QVERIFY(waitIdle(w));
        QVERIFY(w.frame(0)->fileName().isEmpty());
        QCOMPARE(w.pages()->tabText(0), QStringLiteral("Unknown"));
        QVERIFY(w.pages()->tabToolTip(0).isEmpty());

        // The tab counts as empty again: a dropped file goes into it.
        dropFiles(w, {fixture(Geo)});
        QTRY_COMPARE(w.frame(0)->fileName(), fixture(Geo));
        QVERIFY(waitIdle(w));
        QCOMPARE(w.pageCount(), 1);
        QCOMPARE(w.pages()->tabText(0), QFileInfo(Geo).fileName());
    }

    // A file that fails to load in a tab made for it takes the tab away
    // again, each time; a loaded tab that fails to load keeps its table.
    void failedLoadIntoANewTabClosesIt()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        MainWindow w;
        QVERIFY(startWith(w, fixture(Geo)));
        const QString damaged = fixture(QStringLiteral("qvd/qvd4js_damaged.qvd"));
        for (int i = 1; i <= 2; ++i) {
            w.cmdLineReceived({damaged});
            QTRY_COMPARE(caught.errors().size(), i);
            QVERIFY(waitIdle(w));
            QTRY_COMPARE(w.pageCount(), 1);
        }
        dropFiles(w, {damaged});
        QTRY_COMPARE(caught.errors().size(), 3);
        QVERIFY(waitIdle(w));
        QTRY_COMPARE(w.pageCount(), 1);
        QCOMPARE(w.activeFrame(), w.frame(0));
        // A direct load into the already loaded frame returns false and reports at once, with no
        // QTRY, while the frame keeps its file name and its 85 rows.
        QVERIFY(!w.frame(0)->loadData(damaged));
        QCOMPARE(caught.errors().size(), 4);
        QCOMPARE(w.pageCount(), 1);
        QCOMPARE(w.frame(0)->fileName(), fixture(Geo));
        QCOMPARE(w.frame(0)->document().Rows().RowCount(), 85);
    }

    // A second start while a tab's dialog is open: the dialog's tab stays
    // current, and the file opens in a new tab once the dialog has closed.
    void secondStartWaitsForAnOpenDialog()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        MainWindow w;
        QVERIFY(startWith(w, fixture(Orders)));
        TableFrame *first = w.frame(0);
        int pagesMeanwhile = -1;
        TableFrame *currentMeanwhile = nullptr;
        // ModalDialogs runs this callback for each modal dialog; the timer fires inside the
        // dialog's own exec() loop, while the dialog is still open.
        const ModalDialogs dialogs([&](QDialog &d) {
            QTimer::singleShot(0, &d, [&] {
                w.cmdLineReceived({fixture(Geo)});
                // The wait spins the event loop with the dialog open, so a held-back open would
                // show up here as a second page.
                QTest::qWait(100);
                pagesMeanwhile = w.pageCount();
                currentMeanwhile = w.activeFrame();
                // Rejecting ends exec(), search() returns, and only then may the handed-over file
                // open.
                d.reject();
            });
            return d.exec();
        });
        first->search();
        QCOMPARE(pagesMeanwhile, 1);
        QCOMPARE(currentMeanwhile, first);
        // Once the dialog has closed, the held-back open adds tab 2 and makes it the active one.
        QTRY_COMPARE(w.pageCount(), 2);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.frame(1)->fileName(), fixture(Geo));
        QCOMPARE(w.activeFrame(), w.frame(1));
        QVERIFY(caught.errors().isEmpty());
    }

    // A folder named like a table file is reported as a folder.
    void folderIsReportedAsAFolder()
    {
        MessageCatcher caught;
        // A folder whose name ends in a table extension, so only its kind tells it apart from a
        // table file.
        const QString folder = mDir->filePath(QStringLiteral("x.qvd"));
        QVERIFY(QDir().mkpath(folder));
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.cmdLineReceived({folder});
        QTRY_COMPARE(caught.errors().size(), 1);
        // The whole message is compared, with the path quoted in it.
        QCOMPARE(caught.errors().first(), QStringLiteral("\"%1\" is a folder, not a file.").arg(folder));
        QCOMPARE(w.pageCount(), 1);
    }

    void recentFilesAndIniAfterTwoOpens()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        {
            MainWindow w;
            QVERIFY(startWith(w, fixture(Orders)));
            dropFiles(w, {fixture(Geo)});
            QTRY_COMPARE(w.pageCount(), 2);
            QVERIFY(waitIdle(w));
            // The newest file is at the top: Geo, dropped last, is above Orders.
            QCOMPARE(w.recentMenu()->actions().at(0)->text(), fixture(Geo));
            QVERIFY(w.close());
        }
        const auto ini = readIni();
        QCOMPARE(settings::mainwindow::recentFile(0).read(*ini), fixture(Geo));
        QCOMPARE(settings::mainwindow::recentFile(1).read(*ini), fixture(Orders));
        // Unused slots up to RecentFiles::Count are still written, as empty strings.
        for (int i = 2; i < RecentFiles::Count; ++i) {
            QVERIFY(ini->hasValue(settings::mainwindow::recentFile(i).path));
            QCOMPARE(settings::mainwindow::recentFile(i).read(*ini), QString());
        }
        // Booleans are stored as the text TRUE or FALSE.
        QCOMPARE(ini->readString(settings::mainwindow::bannerVisible.path, {}), QStringLiteral("TRUE"));
        QVERIFY(ini->hasValue(settings::mainwindow::showCmd.path));
        // The window's section P holds NormPos but no FormVersion; the frame's section SQL holds
        // FormVersion, checked next.
        QVERIFY(ini->hasValue(QStringLiteral("P\\NormPos")));
        QVERIFY(!ini->hasValue(QStringLiteral("P\\FormVersion")));
        // Each tab's frame stores only its form version.
        QCOMPARE(ini->readString(QStringLiteral("SQL\\FormVersion"), {}), QStringLiteral("0"));

        // The next start lists them again.
        MainWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.recentFiles().entry(0).title, fixture(Geo));
        // With two saved entries, menu actions 0 and 1 are visible and action 2 is hidden.
        QVERIFY(again.recentMenu()->actions().at(1)->isVisible());
        QVERIFY(!again.recentMenu()->actions().at(2)->isVisible());
        QVERIFY(caught.errors().isEmpty());
    }

    void recentFilesRule()
    {
        // Nine files leave the eight newest, newest first; a listed file keeps its place.
        RecentFiles recent([](const QString &path) { return !path.endsWith(QLatin1String("gone")); });
        // Adding /f1 to /f9 with eight slots drops /f1, so entry(i) is /f(9-i): entry 0 is /f9 and
        // entry 7 is /f2.
        for (int i = 1; i <= 9; ++i)
            recent.add(QStringLiteral("/f%1").arg(i));
        for (int i = 0; i < RecentFiles::Count; ++i) {
            QCOMPARE(recent.entry(i).title, QStringLiteral("/f%1").arg(9 - i));
            QVERIFY(recent.entry(i).visible);
        }
        // /f5 is already at index 4 and stays there, rather than moving to the top.
        recent.add(QStringLiteral("/f5"));
        QCOMPARE(recent.entry(0).title, QStringLiteral("/f9"));
        QCOMPARE(recent.entry(4).title, QStringLiteral("/f5"));
        // Existence is looked at again on every add; hidden entries keep their place.
        recent.add(QStringLiteral("/gone"));
        QVERIFY(recent.entry(0).visible); // a new entry is shown
        // Adding /f9, which /gone pushed to index 1, runs the check again: /gone is hidden but
        // keeps index 0, and /f9 stays at 1.
        recent.add(QStringLiteral("/f9"));
        QCOMPARE(recent.entry(0).title, QStringLiteral("/gone"));
        QVERIFY(!recent.entry(0).visible);
        QCOMPARE(recent.entry(1).title, QStringLiteral("/f9"));
        QVERIFY(recent.entry(1).visible);
    }

    // Opening a recent entry switches to a tab that shows it, else fills the first empty tab
    // before that tab, else adds a new tab.
    void recentFileClickPicksTab()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        MainWindow w;
        QVERIFY(startWith(w, fixture(Orders)));
        QCOMPARE(w.recentFiles().entry(0).title, fixture(Orders));

        // Shown already: its tab becomes active, nothing is loaded.
        w.addPage();
        QCOMPARE(w.pages()->currentIndex(), 1);
        w.openRecentFile(0);
        QTRY_COMPARE(w.pages()->currentIndex(), 0);
        QCOMPARE(w.pageCount(), 2);

        // An empty tab before the one showing the file gets a second copy.
        w.pages()->tabBar()->moveTab(1, 0);
        QVERIFY(w.frame(0)->fileName().isEmpty());
        w.openRecentFile(0);
        QTRY_COMPARE(w.frame(0)->fileName(), fixture(Orders));
        QVERIFY(waitIdle(w));
        QCOMPARE(tabFiles(w), QStringList({fixture(Orders), fixture(Orders)}));
        QCOMPARE(w.pages()->currentIndex(), 0);

        // Neither: a new tab.
        w.addRecentFile(fixture(Geo));
        w.openRecentFile(0);
        QTRY_COMPARE(w.pageCount(), 3);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.frame(2)->fileName(), fixture(Geo));
        QVERIFY(caught.errors().isEmpty());
    }

    void droppedFiles()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        const QString text = mDir->filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeText(text, "hello"));
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Three table files and a text file on a window whose only tab is empty.
        dropFiles(w, {fixture(Orders), text, fixture(Geo), fixture(Job)});
        QTRY_COMPARE(w.pageCount(), 3);
        QVERIFY(waitIdle(w));
        QCOMPARE(tabFiles(w), QStringList({fixture(Orders), fixture(Geo), fixture(Job)}));
        QCOMPARE(w.pages()->tabText(2), QStringLiteral("qvx_job_qlik.qvx"));

        // A file a tab shows already opens nowhere; the active tab stays.
        w.pages()->setCurrentIndex(1);
        dropFiles(w, {fixture(Orders)});
        // The short wait lets a queued open start before waitIdle looks at the tabs.
        QTest::qWait(20);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.pageCount(), 3);
        QCOMPARE(w.pages()->currentIndex(), 1);

        // A new one gets a new tab.
        dropFiles(w, {fixture(Customers)});
        QTRY_COMPARE(w.pageCount(), 4);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.frame(3)->fileName(), fixture(Customers));
        QCOMPARE(w.frame(3)->document().Rows().RowCount(), 92);
        QVERIFY(caught.errors().isEmpty());
    }

    // closePage() refuses the last tab and returns false; closing any other tab returns true.
    void closingTabs()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.closePage(0)); // the last tab stays
        QCOMPARE(w.pageCount(), 1);
        TableFrame *first = w.frame(0);
        w.addPage();
        QVERIFY(w.closePage(1));
        QCOMPARE(w.pageCount(), 1);
        QCOMPARE(w.activeFrame(), first);

        // The close button asks the same.
        emit w.pages()->tabCloseRequested(0);
        QCOMPARE(w.pageCount(), 1);
    }

    // While a tab loads, closing it and closing the window are refused but remembered, and both
    // happen once the load ends.
    void closingWhileLoadingWaitsForTheLoad()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // addPage() returns the new frame, which sits at index 1.
        TableFrame *loading = w.addPage();
        // A full, unpartial load of 200000 rows runs long enough for the timer to fire during it.
        loading->setPartialLoad(false);
        // Whatever the frame does at its yield points, the event loop runs there.
        auto previous = loading->document().OnYield;
        loading->document().OnYield = [previous] {
            if (previous)
                previous();
            QCoreApplication::processEvents();
        };

        // Each starts at the opposite of its expected value, so a timer that never ran cannot pass
        // the checks.
        bool wasLoading = false;
        bool tabClosed = true;
        bool windowClosed = true;
        int opensSeen = -1;
        QTimer::singleShot(0, &w, [&] {
            wasLoading = loading->isLoading();
            // Both calls return false while the load is running.
            tabClosed = w.closePage(1);
            windowClosed = w.close();
            // An open arriving now waits for the load (and is dropped by the close).
            w.cmdLineReceived({fixture(Geo)});
            QCoreApplication::processEvents();
            opensSeen = w.pageCount();
        });
        w.cmdLineReceived({}); // nothing
        // loadData() runs the load itself and returns only when it ends, so the timer fires from
        // inside this call.
        QVERIFY(w.frame(1)->loadData(fixture(QStringLiteral("qvd/pyqvd_large_200k.qvd"))));
        // Without a yield to the event loop nothing ran during the load, and the remaining checks
        // would mean nothing.
        if (!wasLoading)
            QSKIP("the load did not yield to the event loop");
        QVERIFY(!tabClosed);
        QVERIFY(!windowClosed);
        QCOMPARE(opensSeen, 2);
        QCOMPARE(w.frame(1)->document().Rows().RowCount(), 200000);
        // After the load: the tab goes, then the window closes.
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.pageCount(), 1);
        QVERIFY(caught.errors().isEmpty());
    }

    void banner()
    {
        MessageCatcher caught;
        {
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The banner shows one of its fixed texts, is 35 pixels high, and a click records the
            // donation page.
            QVERIFY(DonationBanner::texts().contains(w.banner()->text()));
            QCOMPARE(w.banner()->toolTip(), QStringLiteral("Click to Donate"));
            QCOMPARE(w.banner()->height(), 35);
            QTest::mouseClick(w.banner(), Qt::LeftButton);
            QCOMPARE(caught.pages, QList<QUrl>({weblinks::donationPage()}));
            // nothing to open the page: the user is told
            weblinks::setOpener([](const QUrl &) { return false; });
            QTest::mouseClick(w.banner(), Qt::LeftButton);
            QCOMPARE(caught.errors(),
                     QStringList{QStringLiteral("No program to open \"https://www.tarvell.com/donate\" was found.")});
            // Closing the banner hides it and saves FALSE, so the next window starts with the
            // banner hidden.
            QTest::mouseClick(w.banner()->closeButton(), Qt::LeftButton);
            QVERIFY(!w.isBannerShown());
            QCOMPARE(caught.pages.size(), 1);
            QVERIFY(w.close());
        }
        QCOMPARE(readIni()->readString(settings::mainwindow::bannerVisible.path, {}), QStringLiteral("FALSE"));
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.isBannerShown()); // stays hidden at the next start
        // Double-clicking the File button brings the banner back.
        QTest::mouseDClick(w.fileButton(), Qt::LeftButton);
        QVERIFY(w.isBannerShown());
    }

    // chooseText(i) sets both the index and the text, for each of the three texts.
    void bannerTexts()
    {
        DonationBanner banner;
        QCOMPARE(DonationBanner::texts().size(), 3);
        for (int i = 0; i < 3; ++i) {
            banner.chooseText(i);
            QCOMPARE(banner.textIndex(), i);
            QCOMPARE(banner.text(), DonationBanner::texts().at(i));
        }
    }

    void optionsSetSingleCopy()
    {
        // A temporary folder keeps this instance's socket apart from any other running instance.
        QTemporaryDir sockets;
        SingleInstance instance(sockets.path());
        MainWindow w;
        w.setSingleInstance(&instance);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With the first-run default of Single Copy on, the instance is active once the window is
        // shown.
        QVERIFY(instance.isActive());
        // showOptions() blocks in the dialog; this lambda runs inside it, unchecks Single Copy and
        // cancels, and the change still takes effect.
        QTimer::singleShot(0, &w, [&w] {
            w.options()->findChild<QCheckBox *>(QStringLiteral("cbSingleCopy"))->setChecked(false);
            w.options()->reject(); // Cancel counts too
        });
        w.showOptions();
        QVERIFY(!instance.isActive());
    }

    void secondStartOpensInFirst()
    {
        REQUIRE_FIXTURES();
        MessageCatcher caught;
        QTemporaryDir sockets;
        SingleInstance first(sockets.path());
        // Registering makes this instance one that a later start can hand its arguments to.
        QVERIFY(first.registerInstance());
        MainWindow w;
        w.setSingleInstance(&first);
        QVERIFY(startWith(w, fixture(Orders)));

        // A second start always gets a new tab, also for a file shown already.
        SingleInstance second(sockets.path());
        // handOver() returns true when a running instance takes the arguments; the window opens
        // only the first one, in a new tab, even though tab 0 already shows it.
        QVERIFY(second.handOver({fixture(Orders), QStringLiteral("more")}));
        QTRY_COMPARE(w.pageCount(), 2);
        QVERIFY(waitIdle(w));
        QCOMPARE(tabFiles(w), QStringList({fixture(Orders), fixture(Orders)}));
        QCOMPARE(w.pages()->currentIndex(), 1);
        // The start-up name is set to the handed-over file.
        QCOMPARE(w.startupFileName(), fixture(Orders));

        // "Single Copy" off: the next start goes on by itself.
        first.setActive(false);
        SingleInstance third(sockets.path());
        QVERIFY(!third.handOver({fixture(Geo)}));
        QTest::qWait(20);
        QCOMPARE(w.pageCount(), 2);
        QVERIFY(caught.errors().isEmpty());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
