// The main window's stored placement under a real X server with a window
// manager (run by run_with_wm.sh): starting and closing the program again
// and again leaves the window where it was, maximised or not.
#include "mainwindow/mainwindow.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/tablesizedialog.h"
#include "common/themes.h"
#include "storefixture.h"
#include "wmkeys.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>

namespace {

QString normPos()
{
    IniSettingsStore ini(iniName());
    return ini.readString(QStringLiteral("P\\NormPos"), QString());
}

// Waits until the window manager has framed and placed a shown window.
bool framed(QWidget &w)
{
    const bool ok = QTest::qWaitFor([&w] { return w.windowHandle() && w.windowHandle()->frameMargins().top() > 0; });
    QTest::qWait(200);
    return ok;
}

// One start and close of the main window, giving where its client area was;
// false when it never showed.
bool startAndClose(QRect *place = nullptr)
{
    MainWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    if (!framed(w))
        return false;
    if (place)
        *place = w.geometry();
    return w.close();
}

} // namespace

class TestPlacement : public StoreTest
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!underWindowManager())
            QSKIP("needs an X server with a window manager (run_with_wm.sh)");
    }

    // Ten cycles: the stored normal rectangle never moves, and a window
    // started normal opens where it was closed. A stored place that would put
    // the title bar above the screen is moved down once.
    void tenStartsLeaveTheWindowWhereItWas_data()
    {
        QTest::addColumn<QString>("showCmd");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("keptAsStored");
        QTest::newRow("maximised, first run") << QString() << QString() << false;
        QTest::newRow("maximised") << QStringLiteral("3") << QStringLiteral("100,120,900,720") << true;
        QTest::newRow("normal") << QStringLiteral("1") << QStringLiteral("100,120,900,720") << true;
        QTest::newRow("title bar above the screen") << QStringLiteral("1") << QStringLiteral("0,0,800,600") << false;
    }
    void tenStartsLeaveTheWindowWhereItWas()
    {
        QFETCH(QString, showCmd);
        QFETCH(QString, stored);
        QFETCH(bool, keptAsStored);
        if (!stored.isEmpty()) {
            IniSettingsStore ini(iniName());
            ini.writeString(QStringLiteral("P\\ShowCmd"), showCmd);
            ini.writeString(QStringLiteral("P\\NormPos"), stored);
            ini.flush();
        }
        QVERIFY(startAndClose());
        const QString first = normPos();
        QVERIFY(!first.isEmpty());
        if (keptAsStored)
            QCOMPARE(first, stored);
        QVERIFY2(first.section(QLatin1Char(','), 1, 1).toInt() > 0, qPrintable(first)); // room for the title bar
        QStringList seen{first};
        QRect place;
        for (int i = 1; i < 10; ++i) {
            QRect again;
            QVERIFY(startAndClose(&again));
            seen << normPos();
            if (showCmd == QLatin1String("1") && i > 1)
                QCOMPARE(again, place); // the same place on the screen
            place = again;
        }
        QCOMPARE(seen, QStringList(10, first));
    }

    // A window the user moves and sizes is stored where the user left it.
    void aMovedWindowIsStoredWhereItWasLeft()
    {
        {
            IniSettingsStore ini(iniName());
            ini.writeString(QStringLiteral("P\\ShowCmd"), QStringLiteral("1"));
            ini.writeString(QStringLiteral("P\\NormPos"), QStringLiteral("50,60,850,660"));
            ini.flush();
        }
        QRect moved;
        {
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(framed(w));
            w.move(200, 150);
            w.resize(700, 500);
            QTest::qWait(300);
            moved = w.geometry();
            QVERIFY(w.close());
        }
        QRect place;
        QVERIFY(startAndClose(&place));
        QCOMPARE(place, moved);
    }

    // Dialogs keep their position the same way: opened again and again, the
    // options dialog (kept by the main window, restored before it is shown)
    // and the size dialog (made for each showing) stay where they were left.
    void dialogsStayWhereTheyWereLeft()
    {
        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog options(&ini, &styler);
        const auto openOptions = [&] {
            options.restoreSettings();
            options.show();
            QVERIFY(QTest::qWaitForWindowExposed(&options));
            QVERIFY(framed(options));
        };
        openOptions();
        options.move(200, 150);
        QTest::qWait(200);
        const QRect optionsPlace = options.geometry();
        options.reject();
        for (int i = 0; i < 5; ++i) {
            openOptions();
            QCOMPARE(options.geometry(), optionsPlace);
            options.reject();
        }

        QRect sizePlace;
        {
            TableSizeDialog size;
            size.show();
            QVERIFY(QTest::qWaitForWindowExposed(&size));
            QVERIFY(framed(size));
            size.move(300, 250);
            QTest::qWait(200);
            sizePlace = size.geometry();
            size.reject();
        }
        for (int i = 0; i < 5; ++i) {
            TableSizeDialog size;
            size.show();
            QVERIFY(QTest::qWaitForWindowExposed(&size));
            QVERIFY(framed(size));
            QCOMPARE(size.geometry(), sizePlace);
            size.reject();
        }
    }

    // Maximised while open, by the program or by the window manager (a
    // double-click on the title bar): the normal place stays the one the
    // window had, and the window comes back there.
    void maximisedWhileOpen_data()
    {
        QTest::addColumn<bool>("byWindowManager");
        QTest::newRow("by the program") << false;
        QTest::newRow("by the window manager") << true;
    }
    void maximisedWhileOpen()
    {
        QFETCH(bool, byWindowManager);
        if (byWindowManager && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool missing");
        const QString stored = QStringLiteral("100,120,900,720");
        {
            IniSettingsStore ini(iniName());
            ini.writeString(QStringLiteral("P\\ShowCmd"), QStringLiteral("1"));
            ini.writeString(QStringLiteral("P\\NormPos"), stored);
            ini.flush();
        }
        QRect normal;
        {
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(framed(w));
            normal = w.geometry();
            if (byWindowManager) {
                const QPoint title(w.geometry().center().x(), w.geometry().top() - 8);
                QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                           {QStringLiteral("mousemove"), QString::number(title.x()),
                                            QString::number(title.y()), QStringLiteral("click"),
                                            QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}),
                         0);
            } else {
                w.showMaximized();
            }
            QTRY_VERIFY(w.isMaximized());
            QTest::qWait(300);
            QVERIFY(w.close());
        }
        QCOMPARE(normPos(), stored);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(framed(w));
        QVERIFY(w.isMaximized());
        w.showNormal();
        QTRY_VERIFY(!w.isMaximized());
        QTest::qWait(300);
        QCOMPARE(w.geometry(), normal);
        QVERIFY(w.close());
        QCOMPARE(normPos(), stored);
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
