// Save and Save As of a document through the save controller, with the
// message boxes and the save dialog answered by the test.
#include "appstorage.h"
#include "orvopropdlgfrm.h"
#include "savecontroller.h"
#include "storefixture.h"
#include "themes.h"

#include "tabledoc/qvdocument.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using orvo::QvDocument;

namespace {

// One box the controller raised, as the script records it: its icon and its text, kept in the
// order the boxes came.
struct Message {
    QMessageBox::Icon icon;
    QString text;
};

// Records boxes and dialog calls; answers with the planned buttons and names.
struct Script {
    QList<Message> messages;
    // Taken from the front, one for each box that offers Yes.
    QList<QMessageBox::StandardButton> answers;   // for questions, in order
    QStringList names;                            // dialog results, in order ("" = Cancel)
    // The start name the controller passed to each dialog call, so a test can check where each
    // dialog opened.
    QStringList shown;                            // the name each dialog started with
    QList<int> filters;                           // the entry chosen with each name
    // Counts dialog calls, including the ones answered with Cancel.
    int dialogs = 0;
    // Every name the context's reload callback was given, in call order.
    QStringList reloads;
    // Every column index the controller passed to the context's showColumn callback.
    QList<int> columns;

    // Routes the controller's message boxes and save dialog through the two lambdas below, so a
    // test can plan the answers and read back what was asked.
    void attach(SaveController &c)
    {
        c.setMessageFunction([this](QWidget *, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons) {
            messages.append({icon, text});
            // A box that offers Yes counts as a question and gets the next planned answer. Once
            // the plan is used up it gets No, so an unplanned question declines. Any other box is
            // answered Ok.
            if (buttons & QMessageBox::Yes)
                return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
            return QMessageBox::Ok;
        });
        // filterIndex comes in from the controller and is overwritten only when a filter is
        // planned. Otherwise the controller's choice stands. With no names left, the empty string
        // that is returned means Cancel.
        c.setSaveDialogFunction([this](QWidget *, const QString &name, int &filterIndex) {
            ++dialogs;
            shown.append(name);
            if (!filters.isEmpty())
                filterIndex = filters.takeFirst();
            return names.isEmpty() ? QString() : names.takeFirst();
        });
    }
    // The reload callback always reports success and only records the name. partial is passed
    // straight through, and only the partial-question tests set it.
    SaveController::SaveContext context(bool partial = false)
    {
        SaveController::SaveContext ctx;
        ctx.partial = partial;
        ctx.reload = [this](const QString &name) {
            reloads.append(name);
            return true;
        };
        ctx.showColumn = [this](int c) { columns.append(c); };
        return ctx;
    }
};

// Plain file names sorted by name, so a comparison with a fixed list does not depend on the order
// of the directory.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// An empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSaveController : public QObject
{
    Q_OBJECT
private slots:
    // The filter indexes used in the other tests count from 1 in this list: 1 is QVD, 2 QVX, 3
    // Text, 4 xls, 5 xlsx, 6 SQL and 7 XML.
    void filterEntries()
    {
        QCOMPARE(SaveController::nameFilters(),
                 QStringList({QStringLiteral("QlikView QVD File (*.qvd)"), QStringLiteral("QlikView QVX File (*.qvx)"),
                              QStringLiteral("Text File (*.txt)"), QStringLiteral("Excel File (xls) (*.xls)"),
                              QStringLiteral("Excel File (xlsx) (*.xlsx)"), QStringLiteral("SQL Insert (*.sql)"),
                              QStringLiteral("XML File (*.xml)")}));
    }

    // Only the text after the last dot of the file name is replaced. For example, "/d/a.b.c" with
    // filter 5 keeps "a.b" and becomes "/d/a.b.xlsx". A dot in the folder ("/d.x/a") is not
    // treated as an extension, and a trailing dot ("/d/a.") is replaced as well.
    void filterExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("result");
        QTest::newRow("typed extension replaced") << "/d/a.qvd" << 3 << "/d/a.txt";
        QTest::newRow("no extension") << "/d/a" << 3 << "/d/a.txt";
        QTest::newRow("dot in the folder") << "/d.x/a" << 1 << "/d.x/a.qvd";
        QTest::newRow("last extension only") << "/d/a.b.c" << 5 << "/d/a.b.xlsx";
        QTest::newRow("xls") << "/d/a.xlsx" << 4 << "/d/a.xls";
        QTest::newRow("sql") << "a.txt" << 6 << "a.sql";
        QTest::newRow("xml") << "/d/a." << 7 << "/d/a.xml";
    }
    void filterExtension()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, result);
        QCOMPARE(SaveController::withFilterExtension(typed, filter), result);
    }

    // Exporting to text writes "a.txt" even though "a.qvd" was typed. The document keeps its empty
    // file name and nothing is reloaded. The controller remembers filter 3 and the adjusted name
    // for its next dialog.
    void saveAsTextKeepsTheDocument()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        s.names << dir.filePath(QStringLiteral("a.qvd"));
        s.filters << 3;
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.txt")});
        QVERIFY(s.reloads.isEmpty());
        QVERIFY(doc.FileName().empty());
        QCOMPARE(c.filterIndex(), 3);
        QCOMPARE(c.dialogFileName(), dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(s.messages.isEmpty());
    }

    // The dialog starts at the frame's file; after an export that kept the
    // frame's file, at the name chosen; after the frame's file changed, at it.
    void dialogStartsAtTheFramesFile()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        const QString a = dir.filePath(QStringLiteral("a.qvd")), b = dir.filePath(QStringLiteral("b.qvd"));
        doc.SetFileName(a.toStdString());
        // The two empty names cancel the second and third dialogs, so those calls return false.
        s.names << dir.filePath(QStringLiteral("e.txt")) << QString() << QString();
        s.filters << 3 << 3 << 3;
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(!c.saveAs(doc, s.context()));
        doc.SetFileName(b.toStdString());   // another file opened in the frame
        QVERIFY(!c.saveAs(doc, s.context()));
        QCOMPARE(s.shown, QStringList({a, dir.filePath(QStringLiteral("e.txt")), b}));
    }

    // A bare "a" under filter 1 becomes "a.qvd", and "b.txt" under filter 2 becomes "b.qvx".
    // Unlike a text export, both formats reload the frame under the written name.
    void saveAsQvdAndQvxReload()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        s.names << dir.filePath(QStringLiteral("a")) << dir.filePath(QStringLiteral("b.txt"));
        s.filters << 1 << 2;
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(s.reloads, QStringList({dir.filePath(QStringLiteral("a.qvd")), dir.filePath(QStringLiteral("b.qvx"))}));
        QvDocument back;
        // Even an empty document must load back from the QVX file with the same row count.
        QVERIFY(back.LoadData(dir.filePath(QStringLiteral("b.qvx")).toStdString()));
        QCOMPARE(back.DD().RowCount(), doc.DD().RowCount());
    }

    // Save As asks the question of Save when only the loaded rows would be written.
    void partialQuestion()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        doc.SetFileName(dir.filePath(QStringLiteral("t.qvd")).toStdString());

        // Answering No to the question of Save makes save return false.
        s.answers << QMessageBox::No;
        QVERIFY(!c.save(doc, s.context(true)));
        // In Save As, the same No comes before any dialog, so no dialog runs and no file is
        // written.
        s.answers << QMessageBox::No;
        QVERIFY(!c.saveAs(doc, s.context(true)));
        QCOMPARE(s.dialogs, 0);
        QVERIFY(filesIn(dir.path()).isEmpty());
        // Both calls ask: Save with the partialQuestion text and Save As with a Warning box.
        QCOMPARE(s.messages.size(), 2);
        QCOMPARE(s.messages.at(0).text, SaveController::partialQuestion());
        QCOMPARE(s.messages.at(1).icon, QMessageBox::Warning);

        // After Yes, Save writes t.qvd in place without a reload. Save As writes u.qvd and then
        // reloads it.
        s.answers << QMessageBox::Yes;
        QVERIFY(c.save(doc, s.context(true)));
        QVERIFY(s.reloads.isEmpty());   // a plain Save never reloads
        s.answers << QMessageBox::Yes;
        s.names << dir.filePath(QStringLiteral("u.qvd"));
        QVERIFY(c.saveAs(doc, s.context(true)));
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("t.qvd"), QStringLiteral("u.qvd")}));
        QCOMPARE(s.reloads, QStringList{dir.filePath(QStringLiteral("u.qvd"))});
    }

    // A document with no file name goes through the dialog once. The partial question is asked
    // only once, not again inside the Save As it falls into.
    void saveWithoutNameRunsSaveAsAndAsksOnce()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        s.answers << QMessageBox::Yes;
        s.names << dir.filePath(QStringLiteral("n.qvd"));
        QVERIFY(c.save(doc, s.context(true)));
        QCOMPARE(s.dialogs, 1);
        QCOMPARE(s.messages.size(), 1);
        QCOMPARE(s.reloads.size(), 1);
        // Cancel in the dialog writes nothing
        QVERIFY(!c.saveAs(doc, s.context()));
        // The cancelled dialog leaves only the file written by the first save.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("n.qvd")});
    }

    void duplicateNameStopsBothCommands()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        // The message below names F1 as the duplicate once field 2 carries that name.
        doc.DD().Field(2).FieldName = "F1";
        doc.SetFileName(dir.filePath(QStringLiteral("t.txt")).toStdString());
        QVERIFY(!c.save(doc, s.context()));
        QVERIFY(!c.saveAs(doc, s.context()));
        QCOMPARE(s.dialogs, 0);
        // Each command calls showColumn once, with 0 both times, before it stops.
        QCOMPARE(s.columns, QList<int>({0, 0}));
        QCOMPARE(s.messages.size(), 2);
        // A Critical box is raised and no dialog opens. Neither command writes a file.
        QCOMPARE(s.messages.at(0).icon, QMessageBox::Critical);
        QCOMPARE(s.messages.at(0).text, QStringLiteral("Field: F1 is duplicated, Please currect it first!"));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    // A target that cannot be written is reported, and Save As binds nothing.
    void failureIsReportedAndNothingIsReloaded()
    {
        QTemporaryDir dir;
        // A plain file named "file" sits where the target path needs a folder, so "file/t.qvd"
        // cannot be created.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QvDocument doc;
        s.names << dir.filePath(QStringLiteral("file/t.qvd"));
        QVERIFY(!c.saveAs(doc, s.context()));
        QVERIFY(s.reloads.isEmpty());
        QCOMPARE(s.messages.size(), 1);
        QCOMPARE(s.messages.at(0).icon, QMessageBox::Critical);
        QVERIFY2(s.messages.at(0).text.contains(dir.filePath(QStringLiteral("file/t.qvd"))),
                 qPrintable(s.messages.at(0).text));
        // lastError keeps the same text as the box until a later save succeeds.
        QCOMPARE(c.lastError(), s.messages.at(0).text);
        // the next save works: nothing of the failed one stays open
        s.names << dir.filePath(QStringLiteral("ok.qvd"));
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(c.lastError().isEmpty());
    }

    void backupFollowsTheOption()
    {
        StoreFixture store;
        IniStorage ini(iniName());
        AppStyler styler;
        OrvoPropDlgFrm options(&ini, &styler);
        // On a fresh store, restoreSettings leaves the backup option on.
        options.restoreSettings();
        QVERIFY(options.makeBackup());
        QTemporaryDir dir;
        const QString t = dir.filePath(QStringLiteral("t.txt"));
        QFile old(t);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        SaveController c(nullptr, &options);
        Script s;
        s.attach(c);
        QvDocument doc;
        doc.SetFileName(t.toStdString());
        QVERIFY(c.save(doc, s.context()));
        QStringList files = filesIn(dir.path());
        QCOMPARE(files.size(), 2);
        // Names sort as "t.txt" before "t.txt.<…>.bak", so the backup is the second entry. It
        // holds the content the file had before the save.
        QVERIFY(files.at(1).startsWith(QStringLiteral("t.txt.")) && files.at(1).endsWith(QStringLiteral(".bak")));
        QCOMPARE(readAll(dir.filePath(files.at(1))), QByteArray("old"));

        // Unchecking the dialog's cbBackup box turns the option off for the controller holding it.
        // The next save adds no backup, and the earlier one stays.
        options.findChild<QCheckBox *>(QStringLiteral("cbBackup"))->setChecked(false);
        QVERIFY(c.save(doc, s.context()));
        QCOMPARE(filesIn(dir.path()).size(), 2);
    }

    void plainSaveKeepsAQvxFileQvx()
    {
        const QString src = QStringLiteral(ORVO_FIXTURES_DIR "/qvx/qvx_DateTimeQlik.qvx");
        if (!QFile::exists(src))
            QSKIP("no fixtures");
        QTemporaryDir dir;
        const QString t = dir.filePath(QStringLiteral("data.xml"));
        // A QVX fixture copied under an ".xml" name shows that a plain Save keeps the loaded
        // format rather than following the extension.
        QVERIFY(QFile::copy(src, t));
        // Makes the copy owner-writable so the save can write over it, whatever permissions came
        // with the fixture.
        QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner);
        QvDocument doc;
        QVERIFY(doc.LoadData(t.toStdString()));
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach(c);
        QVERIFY(c.save(doc, s.context()));
        // Saved as XML, the file would start with "<TableTag>". It must also load back with the
        // same row count.
        QVERIFY(!readAll(t).startsWith("<TableTag>"));
        QvDocument back;
        QVERIFY(back.LoadData(t.toStdString()));
        QCOMPARE(back.DD().RowCount(), doc.DD().RowCount());
    }
};

QTEST_MAIN(TestSaveController)
#include "test_savecontroller.moc"
