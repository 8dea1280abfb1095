// Keys and focus under a real X server with a window manager (run by
// run_with_wm.sh): the keys go to the window that has the focus, through its
// shortcuts to its focus widget, as typed keys do. The current tab's commands
// answer their keys wherever the focus is in the main window, the focus comes
// back to the grid after a message, and dialogs take typed keys where they
// belong.
#include "tableframe/tablegrid.h"
#include "recordgrid/recordgrid.h"
#include "recordgrid/recordgridframe.h"
#include "metadata/metadatadialog.h"
#include "mainwindow/mainwindow.h"
#include "tableframe/tableframe.h"
#include "tableframe/savecontroller.h"
#include "tableframe/tablesizedialog.h"
#include "questionfixture.h"
#include "storefixture.h"
#include "wmkeys.h"
#include "tableframe/tablemodel.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// Answers the next modal window once it has the focus (these tests press
// real keys in a shown window, so the dialog must really show).
void whenModal(std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w->windowHandle() != QGuiApplication::focusWindow())
            return;
        timer->stop();
        timer->deleteLater();
        answer(w);
    });
    timer->start();
}

// Save As of a frame goes to the file set for it in `files` as QVD without
// its dialog; `saves` counts what the frames wrote.
struct SaveTargets
{
    QHash<const QWidget *, QString> files;
    QStringList saves;
    FileDialogs dialogs{[this](filedialog::Request &request) {
        request.filter = 0;
        return files.value(request.parent);
    }};

    void saveTo(TableFrame *f, const QString &file)
    {
        files.insert(f, file);
        QObject::connect(f->saveController(), &SaveController::saved, f,
                         [this](const QString &name) { saves.append(QFileInfo(name).fileName()); });
    }
};

} // namespace

class TestKeys : public StoreTest
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!underWindowManager())
            QSKIP("needs an X server with a window manager (run_with_wm.sh)");
    }

    // A value the field refuses: its message is answered with Enter, the
    // focus is on the cell again, and Ctrl+S saves.
    void ctrlSAfterARefusedValue()
    {
        QTemporaryDir dir;
        ActiveMainWindow win;
        TableFrame *f = win.w.frame(0);
        SaveTargets targets;
        targets.saveTo(f, dir.filePath(QStringLiteral("t.qvd")));
        QVERIFY(f->model()->setData(f->model()->index(0, 0), QStringLiteral("5"))); // an integer field
        f->setCurrentCell(2, 1);
        f->grid()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f->grid());

        QString message;
        whenModal([&message](QWidget *box) {
            message = qobject_cast<QMessageBox *>(box) ? qobject_cast<QMessageBox *>(box)->text() : QString();
            press(Qt::Key_Return);
        });
        press(Qt::Key_F2);
        type("abc");
        press(Qt::Key_Return);
        QVERIFY2(message.contains(QStringLiteral("'abc' is not a valid integer value")), qPrintable(message));
        QVERIFY(active(&win.w));
        QTRY_COMPARE(QApplication::focusWidget(), f->grid());
        QCOMPARE(f->grid()->currentIndex(), f->model()->index(1, 0));

        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(targets.saves, QStringList{QStringLiteral("t.qvd")});
    }

    // With the focus outside the frame (the tab bar, the "File" button) the
    // current tab's commands still answer, and only the current tab's: each
    // tab's frame has the same keys.
    void commandsOfTheCurrentTabAnswer()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous")));
        QTemporaryDir dir;
        ActiveMainWindow win;
        press(Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(win.w.pageCount(), 2);
        SaveTargets targets;
        targets.saveTo(win.w.frame(0), dir.filePath(QStringLiteral("first.qvd")));
        targets.saveTo(win.w.frame(1), dir.filePath(QStringLiteral("second.qvd")));
        QCOMPARE(win.w.pages()->currentIndex(), 1);

        win.w.pages()->tabBar()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), win.w.pages()->tabBar());
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(targets.saves, QStringList{QStringLiteral("second.qvd")});

        win.w.pages()->setCurrentIndex(0);
        win.w.fileButton()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(win.w.fileButton()));
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(targets.saves, QStringList({QStringLiteral("second.qvd"), QStringLiteral("first.qvd")}));

        // a command of the grid itself: Select All selects the current tab's table
        press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(win.w.frame(0)->selection(), QRect(1, 1, 4, 9));
        QCOMPARE(win.w.frame(1)->selection(), QRect(1, 1, 1, 1));
    }

    // Change Size opens with the focus in its Rows box: typed digits replace
    // the rows, Enter applies them.
    void changeSizeTakesTypedRows()
    {
        ActiveMainWindow win;
        TableFrame *f = win.w.frame(0);
        const ModalDialogs dialogs([](QDialog &d) {
            whenModal([](QWidget *dlg) {
                QVERIFY(qobject_cast<TableSizeDialog *>(dlg));
                type("12");
                press(Qt::Key_Return);
            });
            return d.exec();
        });
        f->action(QStringLiteral("Size1"))->trigger();
        QCOMPARE(f->model()->rowCount(), 12);
        QCOMPARE(f->model()->columnCount(), 4);
    }

    // Enter, or Tab, in a column filter of the Metadata dialog applies the
    // typed filter; the dialog stays open.
    void metadataFilterTakesEnterAndTab_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    void metadataFilterTakesEnterAndTab()
    {
        QFETCH(int, key);
        ActiveMainWindow win;
        const auto dlg = win.w.frame(0)->metadataDialog();
        QVERIFY(dlg);
        RecordGrid *grid = dlg->fieldsFrame()->grid();
        bool stayed = false;
        QString filter;
        whenModal([&](QWidget *) {
            grid->editColumnFilter(MetadataDialog::Field);
            QTRY_COMPARE(QApplication::focusWidget(), grid->filterEditor());
            type("F2");
            press(Qt::Key(key));
            QTest::qWait(50);
            QCOMPARE(QApplication::focusWidget(), grid->view());
            stayed = dlg->isVisible();
            filter = grid->columnFilter(MetadataDialog::Field).text;
            dlg->reject();
        });
        dlg->exec();
        QVERIFY(stayed);
        QCOMPARE(filter, QStringLiteral("F2"));
    }
};

QTEST_MAIN(TestKeys)
#include "test_keys.moc"
