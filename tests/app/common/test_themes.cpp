/*
 * Tests the theme list and its numbering, and that ThemeStyler restyles widgets that are already
 * on screen. Each readability test grabs a widget after every theme change and measures it with
 * one of two pixel helpers. contrastingPixels counts strongly contrasting pixels inside a
 * rectangle, standing for text strokes. iconContrast sums how far a toolbar icon's pixels differ
 * from the bar. Every test builds its own ThemeStyler and widgets.
 */
#include "tableframe/tableframe.h"
#include "common/themes.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Pixels of a rectangle that stand out from its background (taken at its
// left edge): the strokes of a readable text.
int contrastingPixels(const QImage &image, const QRect &rect)
{
    // The background is sampled one pixel in from the left edge, at mid height. This assumes
    // nothing is drawn there, so a rectangle must start clear of its text.
    const int background = QColor(image.pixel(rect.left() + 1, rect.center().y())).lightness();
    int strong = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // Only a lightness gap above 90 (on a 0–255 scale) counts. Faint anti-aliased edges
            // and gradients are left out, so the count tracks solid strokes.
            if (std::abs(QColor(image.pixel(x, y)).lightness() - background) > 90)
                ++strong;
        }
    }
    return strong;
}

// How far the icon of a toolbar button stands out from the bar: the summed
// lightness difference of the button's icon area to its corner pixel.
qint64 iconContrast(QToolButton *button)
{
    const QImage image = button->grab().toImage();
    // The corner pixel (1,1) is taken as the bar's background for the whole icon area.
    const int background = QColor(image.pixel(1, 1)).lightness();
    // The icon is assumed to sit centred across the button, two pixels from its top, at the
    // button's icon size. The loop bounds stop at the image's edges if the rectangle overhangs
    // them.
    const QRect icon(QPoint((image.width() - button->iconSize().width()) / 2, 2), button->iconSize());
    qint64 sum = 0;
    for (int y = icon.top(); y <= icon.bottom() && y < image.height(); ++y) {
        for (int x = icon.left(); x <= icon.right() && x < image.width(); ++x)
            sum += std::abs(QColor(image.pixel(x, y)).lightness() - background);
    }
    return sum;
}

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT
private slots:
    void themeList()
    {
        const QList<ThemeItem> &items = themeItems();
        // The list holds 14 entries in menu order, and the style numbers are not in sequence:
        // entry 5 is style 9, and entry 9 is style 6. The names are compared with their trailing
        // spaces, exactly as listed.
        QCOMPARE(items.size(), 14);
        const int styles[] = {0, 1, 2, 4, 5, 9, 13, 14, 15, 6, 7, 10, 11, 12};
        for (int i = 0; i < 14; ++i)
            QCOMPARE(int(items.at(i).style), styles[i]);
        QCOMPARE(items.at(0).name, QStringLiteral("Office 2003 Blue"));
        QCOMPARE(items.at(4).name, QStringLiteral("Office 2007 Obsidian "));
        QCOMPARE(items.at(9).name, QStringLiteral("Windows XP"));
        QCOMPARE(items.at(13).name, QStringLiteral("Terminal "));
        for (const ThemeItem &item : items) {
            // Office2003Classic and Custom are never offered. Every offered style has its own
            // look.
            QVERIFY(item.style != TmsStyle::Office2003Classic && item.style != TmsStyle::Custom);
            QVERIFY(themeLook(item.style).hasOwnLook);
        }
    }

    void themeNumbers()
    {
        // Theme ids 0 to 11 map to 12 styles. Style 1 and style 9 have no id, so id 1 gives style
        // 2. Ids outside 0–11, such as 12 and -1, give no style.
        const int styles[] = {0, 2, 4, 5, 13, 14, 15, 6, 7, 10, 11, 12};
        for (int id = 0; id < 12; ++id)
            QCOMPARE(int(*styleForThemeId(id)), styles[id]);
        QVERIFY(!styleForThemeId(12));
        QVERIFY(!styleForThemeId(-1));
        QVERIFY(!themeLook(TmsStyle::Office2003Classic).hasOwnLook);
        // Neither Office2003Classic nor an out-of-range value such as 16 has its own look.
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

        ThemeStyler styler;
        QSignalSpy changed(&styler, &ThemeStyler::changed);
        styler.setStyle(TmsStyle::Terminal);
        QCOMPARE(changed.size(), 1);
        const auto barPixel = [&] {
            const QImage image = bar->grab().toImage();
            // Sampled four pixels from the bar's right end, away from the one action button, so it
            // reads the bar's own colour. Under Terminal that colour must equal barTop.
            return QColor(image.pixel(image.width() - 4, image.height() / 2));
        };
        QCOMPARE(barPixel(), QColor::fromRgb(themeLook(TmsStyle::Terminal).barTop));
        QCOMPARE(window.palette().color(QPalette::Window), QColor::fromRgb(themeLook(TmsStyle::Terminal).window));

        styler.setStyle(TmsStyle::Office2010Black);
        QVERIFY(barPixel().lightness() < 128);
        QCOMPARE(window.palette().color(QPalette::Window),
                 QColor::fromRgb(themeLook(TmsStyle::Office2010Black).window));
        const QImage whole = window.grab().toImage();
        // A point 20 pixels from the right and 3 from the bottom of the whole window lies in the
        // status bar, which must turn dark under Office2010Black.
        const QColor status(whole.pixel(whole.width() - 20, whole.height() - 3));
        QVERIFY(status.lightness() < 128);

        // Choosing the same theme again applies it again.
        styler.setStyle(TmsStyle::Office2010Black);
        // The count is three: Terminal, Office2010Black, and Office2010Black again. Setting a
        // style equal to the current one still emits changed.
        QCOMPARE(changed.size(), 3);
    }

    // Under every theme the selected menu item can be read.
    void selectedMenuItemStaysReadable()
    {
        QMenu menu;
        QAction *item = menu.addAction(QStringLiteral("MMMMMMMM"));
        menu.addAction(QStringLiteral("Other"));
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        ThemeStyler styler;
        for (const ThemeItem &theme : themeItems()) {
            styler.setStyle(theme.style);
            // The item is made active again after each style change, so it is grabbed with its
            // highlight drawn.
            menu.setActiveAction(item);
            const QImage image = menu.grab().toImage();
            // The rectangle is inset 2 pixels so the background sample falls inside the highlight.
            // More than 20 strong pixels means the eight M's show.
            const QRect rect = menu.actionGeometry(item).adjusted(2, 2, -2, -2);
            QVERIFY2(contrastingPixels(image, rect) > 20, qPrintable(theme.name));
        }
        menu.close();
    }

    // Under every theme the captions of the tabs, selected or not, can be read.
    void tabCaptionsStayReadable()
    {
        QTabBar tabs;
        tabs.addTab(QStringLiteral("MMMMMMMM"));
        tabs.addTab(QStringLiteral("MMMMMMMM"));
        tabs.setCurrentIndex(0);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        ThemeStyler styler;
        for (const ThemeItem &item : themeItems()) {
            styler.setStyle(item.style);
            const QImage image = tabs.grab().toImage();
            for (int index = 0; index < tabs.count(); ++index) {
                // Each tab is inset 4 pixels, clear of its frame, and checked whether it is
                // selected or not.
                const QRect tab = tabs.tabRect(index).adjusted(4, 4, -4, -4);
                QVERIFY2(contrastingPixels(image, tab) > 20,
                         qPrintable(item.name + QStringLiteral(", tab ") + QString::number(index)));
            }
        }
    }

    // Under every theme, the dark ones too, a command that is not available
    // shows a faded icon: well below the contrast of the same icon enabled.
    void disabledToolbarIconsAreFaded()
    {
        // Builds a real TableFrame, because the test needs the toolbar button the frame makes for
        // its tbPaste action.
        TableFrame frame(nullptr);
        frame.resize(1200, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QAction *paste = frame.action(QStringLiteral("tbPaste"));
        QToolButton *button = nullptr;
        for (QToolBar *bar : frame.findChildren<QToolBar *>()) {
            // The frame's bars are searched for the button that shows tbPaste. If several bars
            // show it, the last one found is measured.
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(paste)))
                button = b;
        }
        QVERIFY(button);
        const bool wasEnabled = paste->isEnabled();
        ThemeStyler styler;
        for (const ThemeItem &theme : themeItems()) {
            styler.setStyle(theme.style);
            paste->setEnabled(true);
            const qint64 enabled = iconContrast(button);
            paste->setEnabled(false);
            const qint64 disabled = iconContrast(button);
            // The disabled icon must have less than half the contrast of the enabled one under the
            // same theme.
            QVERIFY2(
                disabled * 2 < enabled,
                qPrintable(QStringLiteral("%1: %2 disabled, %3 enabled").arg(theme.name).arg(disabled).arg(enabled)));
        }
        // Puts back the action's state from before the loop, since the loop leaves it disabled.
        paste->setEnabled(wasEnabled);
    }
};

QTEST_MAIN(TestThemes)
#include "test_themes.moc"
