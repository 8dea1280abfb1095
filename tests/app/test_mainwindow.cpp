/*
 * Shows the main window, waits until it is exposed, checks that its central widget is a tab
 * widget, then closes it and checks that it is hidden.
 */
#include "mfrm.h"

#include <QTabWidget>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void opensAndCloses()
    {
        MFrm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(qobject_cast<QTabWidget *>(window.centralWidget()));
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
