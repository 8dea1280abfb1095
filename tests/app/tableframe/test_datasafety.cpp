// The user's rows and edits are never lost: the question before a table with
// edits is closed, reloaded or replaced, which tabs count as empty, and the
// state the frame shows after failures and appended rows.
#include "mainwindowfixture.h"

#include "tableframe/tablegrid.h"
#include "mainwindow/mainwindow.h"
#include "tableframe/tableframe.h"
#include "mainwindow/recentfiles.h"
#include "tableframe/savecontroller.h"
#include "tableframe/tablemodel.h"
#include "common/numbertext.h"
#include "common/themes.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

using usermessage::Kind;

namespace {

// Answers every box of one test in order and records what was asked.
struct Boxes
{
    struct Asked
    {
        Kind kind;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    QList<Asked> asked;
    QList<QMessageBox::StandardButton> answers; // questions only; none left: Cancel

    Boxes()
    {
        usermessage::setAsker([this](QWidget *, Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
            asked.append({kind, text, buttons, defaultButton});
            if (buttons == QMessageBox::Ok)
                return QMessageBox::Ok;
            return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
        });
    }
    ~Boxes() { usermessage::setAsker({}); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const Asked &a : asked)
            out << a.text;
        return out;
    }
};

bool setCell(TableFrame &f, int r, int c, const QString &text)
{
    return f.model()->setData(f.model()->index(r - 1, c - 1), text);
}

// A writable copy of a fixture in `dir`.
QString copyFixture(const QTemporaryDir &dir, const QString &relative)
{
    const QString target = dir.filePath(QFileInfo(relative).fileName());
    if (!QFile::copy(fixture(relative), target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool showForTyping(QWidget &w)
{
    w.resize(900, 600);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    QApplication::setActiveWindow(&w);
    return true;
}

bool waitIdle(MainWindow &w)
{
    return QTest::qWaitFor([&w] {
        QCoreApplication::processEvents();
        return !w.anyLoading();
    });
}

// Puts a typed value into a new table so that it holds an edit.
void editNewTable(TableFrame *f)
{
    QVERIFY(setCell(*f, 1, 1, QStringLiteral("typed")));
    QVERIFY(f->hasUnsavedEdits());
}

const QString Geo = QStringLiteral("qvd/ae_GeoData.qvd");
const QString Orders = QStringLiteral("qvd/ae_Orders.qvd");
const QString Damaged = QStringLiteral("qvd/qvd4js_damaged.qvd");

#define REQUIRE_FIXTURES()                                                                                             \
    do {                                                                                                               \
        if (!haveFixtures())                                                                                           \
            QSKIP("fixtures folder missing");                                                                          \
    } while (false)

} // namespace

class TestDataSafety : public StoreTest
{
    Q_OBJECT
private slots:
    // A new table nobody touched holds nothing to lose; a typed value, an
    // appended row or a renamed field does.
    void whatCountsAsAnEdit()
    {
        Boxes boxes;
        TableFrame f(nullptr);
        QVERIFY(f.isModified());
        QVERIFY(!f.hasUnsavedEdits());
        QVERIFY(f.maySaveChanges());
        QVERIFY(boxes.asked.isEmpty());

        const std::vector<std::pair<const char *, std::function<bool(TableFrame &)>>> edits = {
            {"cell", [](TableFrame &g) { return setCell(g, 2, 2, QStringLiteral("x")); }},
            {"appended row", [](TableFrame &g) { return g.model()->appendRow(); }},
            {"field name",
             [](TableFrame &g) { return g.model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("Renamed")); }},
        };
        for (const auto &[what, edit] : edits) {
            TableFrame g(nullptr);
            QVERIFY2(edit(g), what);
            QVERIFY2(g.hasUnsavedEdits(), what);
        }
        // the same name again changes nothing
        TableFrame same(nullptr);
        QVERIFY(same.model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("F1")));
        QVERIFY(!same.hasUnsavedEdits());
    }

    // Reload and the Partial button ask first when the table holds edits:
    // Cancel keeps the table (and the button's mode), Discard reloads the
    // file, Save writes the edits to the file and then reloads.
    void reloadAsksFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        for (const char *command : {"tbRefresh", "tbPartial"}) {
            for (const auto answer : {QMessageBox::Cancel, QMessageBox::Discard, QMessageBox::Save})
                QTest::addRow("%s %s", command,
                              answer == QMessageBox::Cancel    ? "Cancel"
                              : answer == QMessageBox::Discard ? "Discard"
                                                               : "Save")
                    << QString::fromLatin1(command) << int(answer);
        }
    }
    void reloadAsksFirst()
    {
        REQUIRE_FIXTURES();
        QFETCH(QString, command);
        QFETCH(int, answer);
        QTemporaryDir dir;
        const QString file = copyFixture(dir, Geo);
        QVERIFY(!file.isEmpty());
        const QByteArray before = fileBytes(file);
        Boxes boxes;
        TableFrame f(nullptr);
        f.setPartialLoad(false);
        QVERIFY(f.loadData(file));
        const QString original = f.gridText(1, 1);
        QVERIFY(setCell(f, 1, 1, QStringLiteral("edited")));

        boxes.answers << QMessageBox::StandardButton(answer);
        f.action(command)->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        const Boxes::Asked &q = boxes.asked.first();
        QCOMPARE(q.text, QStringLiteral("Save changes to ae_GeoData.qvd?"));
        QCOMPARE(q.kind, Kind::Confirmation);
        QCOMPARE(q.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(q.defaultButton, QMessageBox::Save);

        switch (answer) {
        case QMessageBox::Cancel:
            QCOMPARE(f.gridText(1, 1), QStringLiteral("edited"));
            QVERIFY(f.hasUnsavedEdits());
            QVERIFY(!f.partialLoad()); // the button keeps the table's mode
            QCOMPARE(fileBytes(file), before);
            break;
        case QMessageBox::Discard:
            QCOMPARE(f.gridText(1, 1), original);
            QVERIFY(!f.hasUnsavedEdits());
            QCOMPARE(fileBytes(file), before);
            break;
        default: {
            QCOMPARE(f.gridText(1, 1), QStringLiteral("edited")); // reloaded from the saved file
            QVERIFY(!f.hasUnsavedEdits());
            TableFrame back(nullptr);
            QVERIFY(back.loadData(file));
            QCOMPARE(back.gridText(1, 1), QStringLiteral("edited"));
            QCOMPARE(back.model()->rowCount(), 85);
        }
        }
        QCOMPARE(f.partialLoad(), command == QLatin1String("tbPartial") && answer != QMessageBox::Cancel);
        QCOMPARE(boxes.asked.size(), 1);
    }

    // A save that fails (here: two fields of one name) keeps the table and
    // its edits; a table without edits reloads without a word.
    void failedSaveKeepsTheTable()
    {
        REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString file = copyFixture(dir, Geo);
        Boxes boxes;
        TableFrame f(nullptr);
        QVERIFY(f.loadData(file));
        QVERIFY(f.model()->setHeaderData(1, Qt::Horizontal, f.gridText(0, 1))); // a second "City"
        QVERIFY(setCell(f, 1, 1, QStringLiteral("edited")));
        boxes.answers << QMessageBox::Save;
        QVERIFY(!f.maySaveChanges());
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked.at(1).kind, Kind::Error);
        QVERIFY(boxes.asked.at(1).text.contains(QStringLiteral("is duplicated")));
        f.action(QStringLiteral("tbRefresh"))->trigger(); // asked again: Cancel
        QCOMPARE(boxes.asked.size(), 3);
        QCOMPARE(f.gridText(1, 1), QStringLiteral("edited"));

        TableFrame clean(nullptr);
        QVERIFY(clean.loadData(file));
        clean.action(QStringLiteral("tbRefresh"))->trigger();
        QCOMPARE(boxes.asked.size(), 3);
    }

    // Open asks before its file dialog: Cancel shows no dialog; Discard goes
    // on to it, and cancelling the dialog still keeps the table.
    void openAsksFirst()
    {
        Boxes boxes;
        TableFrame f(nullptr);
        editNewTable(&f);
        int dialogs = 0;
        FileDialogs files([&dialogs](filedialog::Request &) {
            ++dialogs;
            return QString(); // cancelled
        });

        f.action(QStringLiteral("tbOpen"))->trigger(); // Cancel
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Save changes to Unknown?")});
        QCOMPARE(dialogs, 0);
        boxes.answers << QMessageBox::Discard;
        f.action(QStringLiteral("tbOpen"))->trigger();
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(dialogs, 1);
        QCOMPARE(f.gridText(1, 1), QStringLiteral("typed"));
        QVERIFY(f.hasUnsavedEdits());
    }

    // What an open cell editor holds is one of the edits the question is about.
    void openEditorCounts()
    {
        REQUIRE_FIXTURES();
        Boxes boxes;
        TableFrame f(nullptr);
        QVERIFY(f.loadData(fixture(Geo)));
        QVERIFY(showForTyping(f));
        f.grid()->setFocus();
        f.grid()->setCurrentIndex(f.model()->index(0, 0));
        QTest::keyClick(f.grid(), Qt::Key_Q);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QVERIFY(!f.hasUnsavedEdits());
        f.action(QStringLiteral("tbRefresh"))->trigger(); // Cancel
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Save changes to ae_GeoData.qvd?")});
        QCOMPARE(f.gridText(1, 1), QStringLiteral("q"));
    }

    // Closing a tab that holds edits: Cancel keeps it, Discard closes it,
    // Save runs the Save command (a new table: Save As) and closes the tab
    // once the file is written; a cancelled Save As keeps the tab.
    void closingATabWithEdits_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("Discard") << int(QMessageBox::Discard) << false << true;
        QTest::newRow("Save") << int(QMessageBox::Save) << true << true;
        QTest::newRow("Save, dialog cancelled") << int(QMessageBox::Save) << false << false;
    }
    void closingATabWithEdits()
    {
        QFETCH(int, answer);
        QFETCH(bool, chooseFile);
        QFETCH(bool, closed);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kept.qvd"));
        Boxes boxes;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TableFrame *edited = w.addPage();
        editNewTable(edited);
        FileDialogs files([&](filedialog::Request &request) {
            request.filter = 0;
            return chooseFile ? target : QString();
        });
        w.addPage();
        QCOMPARE(w.pages()->currentIndex(), 2);

        boxes.answers << QMessageBox::StandardButton(answer);
        QCOMPARE(w.closePage(1), closed);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Save changes to Unknown?")});
        QCOMPARE(w.pageCount(), closed ? 2 : 3);
        if (!closed)
            QCOMPARE(w.activeFrame(), edited); // the tab the question was about
        QCOMPARE(QFile::exists(target), chooseFile);
        // a tab without edits closes without a question
        QVERIFY(w.closePage(w.pageCount() - 1));
        QCOMPARE(boxes.asked.size(), 1);
    }

    // Closing the window asks once per tab that holds edits, from the first;
    // Cancel at any of them keeps the window open with that tab shown.
    void closingTheWindowAsksPerTab()
    {
        Boxes boxes;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        editNewTable(w.addPage());
        editNewTable(w.addPage());
        w.pages()->setCurrentIndex(0);

        boxes.answers << QMessageBox::Discard << QMessageBox::Cancel;
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(w.pages()->currentIndex(), 2);
        QCOMPARE(w.pageCount(), 3);
        QVERIFY(w.frame(1)->hasUnsavedEdits()); // nothing was thrown away

        boxes.answers << QMessageBox::Discard << QMessageBox::Discard;
        QVERIFY(w.close());
        QCOMPARE(boxes.asked.size(), 4);
        QVERIFY(!w.isVisible());
    }

    // Dropped files, the recent list and the start-up file pass over a new
    // tab that holds edits: it is not empty.
    void aTabWithEditsIsNeverEmpty()
    {
        REQUIRE_FIXTURES();
        Boxes boxes;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        editNewTable(w.frame(0));
        w.openDroppedFiles({fixture(Geo)});
        QTRY_COMPARE(w.pageCount(), 2);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.frame(1)->fileName(), fixture(Geo));

        w.addRecentFile(fixture(Orders));
        w.pages()->setCurrentIndex(0);
        w.openRecentFile(0);
        QTRY_COMPARE(w.pageCount(), 3);
        QVERIFY(waitIdle(w));
        QCOMPARE(w.frame(2)->fileName(), fixture(Orders));
        QVERIFY(w.frame(0)->fileName().isEmpty());
        QCOMPARE(w.frame(0)->gridText(1, 1), QStringLiteral("typed"));
        QVERIFY(boxes.asked.isEmpty());

        // an untouched new tab still takes a file
        w.addPage();
        w.openDroppedFiles({fixture(QStringLiteral("qvd/ae_Customers.qvd"))});
        QTRY_COMPARE(w.frame(3)->fileName(), fixture(QStringLiteral("qvd/ae_Customers.qvd")));
        QVERIFY(waitIdle(w));
        QCOMPARE(w.pageCount(), 4);
        boxes.answers << QMessageBox::Discard;
        QVERIFY(w.close());
    }

    // A file that fails to load never enters the recent list, whichever
    // road it came by; its message names the file.
    void failedLoadsAreNoRecentFiles()
    {
        REQUIRE_FIXTURES();
        Boxes boxes;
        MainWindow w;
        w.setStartupFileName(fixture(Damaged));
        w.show();
        QTRY_COMPARE(boxes.asked.size(), 1);
        QVERIFY(waitIdle(w));
        w.openDroppedFiles({fixture(Geo), fixture(Damaged)});
        QTRY_COMPARE(boxes.asked.size(), 2);
        QVERIFY(waitIdle(w));
        for (const Boxes::Asked &a : std::as_const(boxes.asked)) {
            QCOMPARE(a.kind, Kind::Error);
            QVERIFY2(a.text.contains(fixture(Damaged)), qPrintable(a.text));
        }
        QCOMPARE(w.recentFiles().entry(0).title, fixture(Geo));
        QVERIFY(w.recentFiles().entry(1).title.isEmpty());
    }

    // After a failed load no step text of it stays, and the panels describe
    // the table still shown.
    void statusAfterAFailedLoad()
    {
        REQUIRE_FIXTURES();
        Boxes boxes;
        TableFrame f(nullptr);
        QVERIFY(f.loadData(fixture(Geo)));
        QVERIFY(!f.loadData(fixture(Damaged)));
        QCOMPARE(f.statusText(TableFrame::StepPanel), QString());
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("85"));
        QCOMPARE(f.progressBar()->value(), 0);
        QCOMPARE(f.fileName(), fixture(Geo));
    }

    // Each save starts from an empty step text: a QVD save after an Excel
    // export does not show the export's "Done Writing File"; a failed save
    // leaves no text either.
    void stepTextsOfSaves()
    {
        QTemporaryDir dir;
        Boxes boxes;
        TableFrame f(nullptr);
        editNewTable(&f);
        int filter = 4;
        QString name = dir.filePath(QStringLiteral("e.xls"));
        FileDialogs files([&](filedialog::Request &request) {
            request.filter = filter - 1;
            return name;
        });
        f.action(QStringLiteral("tbSaveAs"))->trigger();
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Done Writing File: ") + name);
        filter = 3;
        name = dir.filePath(QStringLiteral("e.txt"));
        f.action(QStringLiteral("tbSaveAs"))->trigger();
        QVERIFY(QFile::exists(name));
        QCOMPARE(f.statusText(TableFrame::StepPanel), QString());

        filter = 4;
        name = dir.filePath(QStringLiteral("e.xls"));
        f.action(QStringLiteral("tbSaveAs"))->trigger();
        QVERIFY(!f.statusText(TableFrame::StepPanel).isEmpty());
        QVERIFY(f.model()->setHeaderData(1, Qt::Horizontal, QStringLiteral("F1")));
        f.action(QStringLiteral("tbSaveAs"))->trigger(); // refused: duplicate names
        QCOMPARE(f.statusText(TableFrame::StepPanel), QString());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Field: F1 is duplicated, Please currect it first!")});
    }

    // "Records Loaded" follows rows the grid appends by Down and Enter.
    void recordCountFollowsAppendedRows()
    {
        REQUIRE_FIXTURES();
        TableFrame f(nullptr);
        QVERIFY(f.loadData(fixture(Geo)));
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("85"));
        QVERIFY(showForTyping(f));
        TableGrid *g = f.grid();
        g->setFocus();
        g->setCurrentIndex(f.model()->index(84, 0));
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("86"));
        QTest::keyClick(g, Qt::Key_Z);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.model()->rowCount(), 87);
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("87"));
        // and rows the row commands insert or delete
        QVERIFY(f.model()->removeRows(0, 80));
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("7"));
        QVERIFY(f.model()->insertRows(3, 1000));
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), groupedNumber(1007));
    }

    // Enter and Esc in the field-name editor leave the current cell where it
    // was, whichever column's name is edited.
    void fieldNameEditorKeepsTheCurrentColumn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("edited");
        QTest::newRow("Enter on the current column") << int(Qt::Key_Return) << 1 << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 1 << 1;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 1 << 1;
        QTest::newRow("Enter on another column") << int(Qt::Key_Return) << 0 << 2;
        QTest::newRow("Enter on the last column") << int(Qt::Key_Return) << 3 << 3;
    }
    void fieldNameEditorKeepsTheCurrentColumn()
    {
        QFETCH(int, key);
        QFETCH(int, current);
        QFETCH(int, edited);
        TableFrame f(nullptr);
        QVERIFY(showForTyping(f));
        TableGrid *g = f.grid();
        g->setFocus();
        g->setCurrentIndex(f.model()->index(2, current));
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(h->sectionViewportPosition(edited) + 5, h->height() / 2));
        QLineEdit *ed = g->fieldNameEditor();
        QVERIFY(ed);
        ed->setText(QStringLiteral("Name"));
        QTest::keyClick(ed, Qt::Key(key));
        QTest::qWait(20);
        QVERIFY(!g->fieldNameEditor());
        QCOMPARE(g->currentIndex(), f.model()->index(2, current));
        QCOMPARE(f.gridText(0, edited + 1),
                 key == Qt::Key_Escape ? QStringLiteral("F%1").arg(edited + 1) : QStringLiteral("Name"));
        QVERIFY(g->hasFocus());
    }

    // A QVX's number columns are aligned as a QVD's are: numbers to the
    // right, dates and time stamps centred, texts to the left.
    void qvxColumnsAlignAsInAQvd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("alignment");
        const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter,
                  centre = Qt::AlignCenter;
        const QString java = QStringLiteral("qvx/qvx_BasicOrders_FixPointDec.qvx");
        const QString qlik = QStringLiteral("qvx/qvx_DateTimeQlik.qvx");
        QTest::newRow("text") << java << 0 << left;
        QTest::newRow("real") << java << 1 << right;
        QTest::newRow("scaled integer") << java << 2 << right;
        QTest::newRow("fixed") << java << 3 << right;
        QTest::newRow("Qlik dual number") << qlik << 0 << right;
        QTest::newRow("Qlik dual text") << qlik << 1 << left;
        QTest::newRow("Qlik time stamp") << qlik << 2 << centre;
        QTest::newRow("Qlik date") << qlik << 4 << centre;
    }
    void qvxColumnsAlignAsInAQvd()
    {
        REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(int, column);
        QFETCH(int, alignment);
        TableFrame qvx(nullptr);
        QVERIFY(qvx.loadData(fixture(file)));
        QCOMPARE(int(qvx.model()->columnAlignment(column)), alignment);
    }

    // One title per kind of box.
    void boxTitles()
    {
        QCOMPARE(usermessage::title(Kind::Error), QStringLiteral("Error"));
        QCOMPARE(usermessage::title(Kind::Warning), QStringLiteral("Warning"));
        QCOMPARE(usermessage::title(Kind::Confirmation), QStringLiteral("Confirm"));
        QCOMPARE(usermessage::title(Kind::Information), QStringLiteral("Information"));
    }

    // The question before a tab with edits closes, and a dark theme's
    // toolbar with its disabled commands (only when ORVO_SCREENSHOTS names a
    // folder).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("ORVO_SCREENSHOTS");
        if (dir.isEmpty() || !haveFixtures())
            QSKIP("ORVO_SCREENSHOTS not set");
        ThemeStyler styler;
        styler.setStyle(TmsStyle::Office2003Blue);
        MainWindow w(&styler);
        w.setStartupFileName(fixture(Geo));
        w.show();
        QTRY_COMPARE(w.frame(0)->fileName(), fixture(Geo));
        QVERIFY(waitIdle(w));
        w.addPage();
        QVERIFY(setCell(*w.frame(0), 1, 1, QStringLiteral("edited")));
        bool shot = false;
        // the box must really show to be pictured, so it is answered once it does
        QTimer::singleShot(300, &w, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                shot = box->grab().save(dir + QStringLiteral("/save-changes-question.png")) &&
                       w.grab().save(dir + QStringLiteral("/save-changes-window.png"));
                if (auto *mb = qobject_cast<QMessageBox *>(box))
                    mb->button(QMessageBox::Cancel)->click();
            }
        });
        QVERIFY(!w.closePage(0));
        QVERIFY(shot);

        for (const TmsStyle style : {TmsStyle::Office2007Obsidian, TmsStyle::Office2010Black}) {
            styler.setStyle(style);
            QTest::qWait(100);
            QWidget *pager = w.frame(0)->findChild<QWidget *>(QStringLiteral("AdvToolBarPager1"));
            QVERIFY(pager);
            QVERIFY(pager->grab().save(dir + QStringLiteral("/toolbar-%1.png").arg(int(style))));
        }
        w.frame(0)->document().SetModified(false);
    }
};

QTEST_MAIN(TestDataSafety)
#include "test_datasafety.moc"
