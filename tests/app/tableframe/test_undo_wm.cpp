// Undo and Redo as the user reaches them under a real X server with a window
// manager (run by run_with_wm.sh): their keys and toolbar buttons, an open
// cell editor keeping its own Ctrl+Z, and no question on close once the table
// is undone back to its file.
#include "mainwindow/mainwindow.h"
#include "tableframe/tableframe.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tablemodel.h"
#include "storefixture.h"
#include "wmkeys.h"
#include "common/usermessage.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

const QString kFixtures = QStringLiteral(ORVO_FIXTURES_DIR);

// The toolbar button of a frame's command.
QToolButton *button(TableFrame *f, const char *name)
{
    QAction *a = f->action(QLatin1String(name));
    for (QToolBar *bar : f->findChildren<QToolBar *>())
        if (bar->actions().contains(a))
            return qobject_cast<QToolButton *>(bar->widgetForAction(a));
    return nullptr;
}

} // namespace

class TestUndoWm : public StoreTest
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!underWindowManager())
            QSKIP("needs an X server with a window manager (run_with_wm.sh)");
    }

    // Ctrl+Z takes a typed value back, Ctrl+Y and Ctrl+Shift+Z bring it
    // again; the toolbar's buttons do the same and are off when there is
    // nothing to do.
    void keysAndButtons()
    {
        ActiveMainWindow win;
        TableFrame *f = win.w.frame(0);
        TableModel *m = f->model();
        f->setCurrentCell(1, 1);
        f->grid()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f->grid());
        press(Qt::Key_F2);
        type("abc");
        press(Qt::Key_Return);
        QCOMPARE(m->gridText(1, 1), QStringLiteral("abc"));
        QTRY_COMPARE(QApplication::focusWidget(), f->grid());

        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m->gridText(1, 1), QString());
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m->gridText(1, 1), QStringLiteral("abc"));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m->gridText(1, 1), QString());
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m->gridText(1, 1), QStringLiteral("abc"));

        QToolButton *undo = button(f, "tbUndo");
        QToolButton *redo = button(f, "tbRedo");
        QVERIFY(undo && redo);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QTest::mouseClick(undo, Qt::LeftButton);
        QCOMPARE(m->gridText(1, 1), QString());
        QVERIFY(!undo->isEnabled());
        QTest::mouseClick(redo, Qt::LeftButton);
        QCOMPARE(m->gridText(1, 1), QStringLiteral("abc"));
    }

    // While a cell editor is open, Ctrl+Z undoes its typing and Ctrl+Y is
    // not the table's: the table keeps its value.
    void anOpenEditorKeepsItsOwnUndo()
    {
        ActiveMainWindow win;
        TableFrame *f = win.w.frame(0);
        TableModel *m = f->model();
        QVERIFY(m->setData(m->index(0, 0), QStringLiteral("kept")));
        QVERIFY(m->setData(m->index(1, 0), QStringLiteral("undone")));
        f->undo(); // something to redo too
        f->setCurrentCell(3, 1);
        f->grid()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f->grid());
        press(Qt::Key_F2);
        type("xy");
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), QString());
        QCOMPARE(m->gridText(1, 1), QStringLiteral("kept"));
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m->gridText(2, 1), QString());
        press(Qt::Key_Escape);
        QCOMPARE(m->gridText(1, 1), QStringLiteral("kept"));
        QCOMPARE(m->gridText(2, 1), QString());
        QCOMPARE(m->gridText(3, 1), QString());
        QVERIFY(f->action(QStringLiteral("tbUndo"))->isEnabled());
        QVERIFY(f->action(QStringLiteral("tbRedo"))->isEnabled());
    }

    // Edited, then undone back to the file: the tab closes without asking;
    // edited and left so, it asks.
    void noQuestionOnCloseOnceUndoneToTheFile()
    {
        const QString src = kFixtures + QStringLiteral("/qvd/sbentley_test_qvd_null.qvd");
        if (!QFile::exists(src))
            QSKIP("fixtures missing");
        int questions = 0;
        usermessage::setAsker([&questions](QWidget *, usermessage::Kind, const QString &, QMessageBox::StandardButtons,
                                           QMessageBox::StandardButton) {
            ++questions;
            return QMessageBox::Discard;
        });
        ActiveMainWindow win;
        for (const bool undone : {true, false}) {
            TableFrame *f = win.w.addPage();
            QVERIFY(f->loadData(src));
            f->setCurrentCell(1, 2);
            f->grid()->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), f->grid());
            press(Qt::Key_F2);
            type("Q9");
            press(Qt::Key_Return);
            QCOMPARE(f->model()->gridText(1, 2), QStringLiteral("Q9"));
            QVERIFY(f->isModified());
            if (undone) {
                QTRY_COMPARE(QApplication::focusWidget(), f->grid());
                press(Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(f->model()->gridText(1, 2), QStringLiteral("Q1"));
                QVERIFY(!f->isModified());
            }
            questions = 0;
            QVERIFY(win.w.closePage(win.w.pageCount() - 1));
            QCOMPARE(questions, undone ? 0 : 1);
        }
        usermessage::setAsker({});
    }
};

QTEST_MAIN(TestUndoWm)
#include "test_undo_wm.moc"
