/*
 * Checks the theme table and the styler that applies it: the selectable themes with their style
 * values and names, the mapping from numeric theme ids to styles, and that an AppStyler repaints a
 * window that is already open and keeps tab captions legible. The first two tests are plain
 * lookups through themeItems, styleForThemeId and themeLook. The widget tests show real windows,
 * switch styles through one AppStyler and sample grabbed pixels, so they need a platform that can
 * expose windows.
 */
#include "themes.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

class TestThemes : public QObject
{
    Q_OBJECT
private slots:
    void themeList()
    {
        const QList<ThemeItem> &items = themeItems();
        QCOMPARE(items.size(), 14);
        // Expected enum value of each entry in list order, so the order of the list is checked as
        // well; values 3 and 8 appear nowhere in it.
        const int styles[] = {0, 1, 2, 4, 5, 9, 13, 14, 15, 6, 7, 10, 11, 12};
        for (int i = 0; i < 14; ++i)
            QCOMPARE(int(items.at(i).style), styles[i]);
        // Names are compared exactly, so a trailing blank is part of the expected text.
        QCOMPARE(items.at(0).name, QStringLiteral("Office 2003 Blue"));
        QCOMPARE(items.at(4).name, QStringLiteral("Office 2007 Obsidian "));
        QCOMPARE(items.at(9).name, QStringLiteral("Windows XP"));
        QCOMPARE(items.at(13).name, QStringLiteral("Terminal "));
        // Every listed theme must bring its own look; themeNumbers shows Office2003Classic does
        // not.
        for (const ThemeItem &item : items) {
            QVERIFY(item.style != TmsStyle::Office2003Classic && item.style != TmsStyle::Custom);
            QVERIFY(themeLook(item.style).hasOwnLook);
        }
    }

    void themeNumbers()
    {
        // Ids 0 to 11 map in order onto these styles, so id 2 gives style 4; styles 1 and 9 are
        // listed as themes but have no id.
        const int styles[] = {0, 2, 4, 5, 13, 14, 15, 6, 7, 10, 11, 12};
        for (int id = 0; id < 12; ++id)
            QCOMPARE(int(*styleForThemeId(id)), styles[id]);
        QVERIFY(!styleForThemeId(12));
        QVERIFY(!styleForThemeId(-1));
        QVERIFY(!themeLook(TmsStyle::Office2003Classic).hasOwnLook);
        // Style 16 lies past every listed style and must fall back to a look that is not its own.
        QVERIFY(!themeLook(TmsStyle(16)).hasOwnLook);
    }

    // A theme change reaches a window that is already open.
    void themeChangeRestylesOpenWindow()
    {
        QMainWindow window;
        auto *bar = window.addToolBar(QStringLiteral("Tools"));
        bar->addAction(QStringLiteral("Open"));
        window.statusBar()->showMessage(QStringLiteral("Ready"));
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        AppStyler styler;
        // One emission is expected per setStyle call.
        QSignalSpy changed(&styler, &AppStyler::changed);
        styler.setStyle(TmsStyle::Terminal);
        QCOMPARE(changed.size(), 1);
        // Samples 4 px in from the bar's right edge at half height, where the bar's background is
        // drawn rather than the Open button.
        const auto barPixel = [&] {
            const QImage image = bar->grab().toImage();
            return QColor(image.pixel(image.width() - 4, image.height() / 2));
        };
        // An exact match with Terminal's barTop proves the open window was restyled.
        QCOMPARE(barPixel(), QColor::fromRgb(themeLook(TmsStyle::Terminal).barTop));
        QCOMPARE(window.palette().color(QPalette::Window), QColor::fromRgb(themeLook(TmsStyle::Terminal).window));

        styler.setStyle(TmsStyle::Office2010Black);
        // For Office2010Black only a dark bar is required: lightness below 128 on the 0 to 255
        // scale.
        QVERIFY(barPixel().lightness() < 128);
        QCOMPARE(window.palette().color(QPalette::Window),
                 QColor::fromRgb(themeLook(TmsStyle::Office2010Black).window));
        const QImage whole = window.grab().toImage();
        // A point 20 px from the right and 3 px from the bottom of the window lies in the status
        // bar.
        const QColor status(whole.pixel(whole.width() - 20, whole.height() - 3));
        QVERIFY(status.lightness() < 128);

        // Choosing the same theme again applies it again.
        styler.setStyle(TmsStyle::Office2010Black);
        // Three calls so far; the repeated call must still emit, so the count is 3, not 2.
        QCOMPARE(changed.size(), 3);
    }

    // Under every theme the captions of the tabs, selected or not, can be read.
    void tabCaptionsStayReadable()
    {
        QTabBar tabs;
        // Wide captions of many M glyphs give enough ink to count; tab 0 is selected and tab 1 is
        // not, so both states are checked.
        tabs.addTab(QStringLiteral("MMMMMMMM"));
        tabs.addTab(QStringLiteral("MMMMMMMM"));
        tabs.setCurrentIndex(0);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        AppStyler styler;
        for (const ThemeItem &item : themeItems()) {
            styler.setStyle(item.style);
            const QImage image = tabs.grab().toImage();
            for (int index = 0; index < tabs.count(); ++index) {
                // The 4 px inset keeps tab borders out of the sampled area.
                const QRect tab = tabs.tabRect(index).adjusted(4, 4, -4, -4);
                // Text pixels stand out from the tab's own background.
                const QColor background(image.pixel(tab.left() + 1, tab.center().y()));
                // Counts pixels whose lightness differs from the background by more than 90.
                int strong = 0;
                for (int y = tab.top(); y <= tab.bottom(); ++y) {
                    for (int x = tab.left(); x <= tab.right(); ++x) {
                        if (std::abs(QColor(image.pixel(x, y)).lightness() - background.lightness()) > 90)
                            ++strong;
                    }
                }
                // More than 20 such pixels counts as readable; the message names the theme and tab
                // index.
                QVERIFY2(strong > 20, qPrintable(item.name + QStringLiteral(", tab ") + QString::number(index)));
            }
        }
    }
};

QTEST_MAIN(TestThemes)
#include "test_themes.moc"
