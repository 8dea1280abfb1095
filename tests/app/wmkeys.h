#pragma once
// Keys typed under a real X server with a window manager (run_with_wm.sh):
// they reach the window that has the focus.

#include "mainwindow/mainwindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest>

inline bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsSet("ORVO_WM");
}

// A key typed on the keyboard: it reaches the window that has the focus.
inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindow *w = QGuiApplication::focusWindow();
    QVERIFY(w);
    QTest::keyClick(w, key, mods);
}

inline void type(const char *text)
{
    for (const char *c = text; *c; ++c) {
        QWindow *w = QGuiApplication::focusWindow();
        QVERIFY(w);
        QTest::keyClick(w, *c);
    }
}

inline bool active(QWidget *w)
{
    return QTest::qWaitForWindowActive(w) &&
           QTest::qWaitFor([w] { return w->windowHandle() == QGuiApplication::focusWindow(); });
}

// A shown main window with the focus.
struct ActiveMainWindow
{
    ActiveMainWindow()
    {
        w.show();
        QVERIFY(active(&w));
    }
    MainWindow w;
};
