// Save and Save As of a document through the save controller, with the
// message boxes and the save dialog answered by the test.
#include "settings/settingsstore.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/savecontroller.h"
#include "storefixture.h"
#include "common/filedialog.h"
#include "common/themes.h"

#include "tabledoc/tabledocument.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using orvo::TableDocument;

namespace {

using usermessage::Kind;

// One box as the asker in attach received it: its kind, its text and the button it offered as the
// default.
struct Message
{
    Kind kind;
    QString text;
    QMessageBox::StandardButton defaultButton;
};

// Records boxes and dialog calls; answers with the planned buttons and names.
struct Script
{
    // Every box the controller raised, questions and notices alike, in the order they came.
    QList<Message> messages;
    // An empty list answers No, so a question a test did not plan for declines.
    QList<QMessageBox::StandardButton> answers; // for questions, in order
    QStringList names;                          // dialog results, in order ("" = Cancel)
    // Taken from request.fileName before the chooser returns, so it shows where the controller
    // started each dialog.
    QStringList shown;                          // the name each dialog started with
    QList<int> filters;                         // the entry chosen with each name
    // Counts every chooser call, including those answered with Cancel.
    int dialogs = 0;
    // The names passed to the context's reload, that is, the files a save bound the frame to.
    QStringList reloads;
    // The columns passed to showColumn, in order.
    QList<int> columns;

    // The hooks installed by attach capture this, so they are replaced with empty callables before
    // the Script goes away.
    ~Script()
    {
        usermessage::setAsker({});
        filedialog::setChooser({});
    }

    // The hooks read the lists only when they are called, so tests can append answers, names and
    // filters after attach, between saves.
    void attach()
    {
        usermessage::setAsker([this](QWidget *, Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
            messages.append({kind, text, defaultButton});
            // A box offering Yes is taken as a question and gets the next planned answer; every
            // other box is a notice and gets Ok.
            if (buttons & QMessageBox::Yes)
                return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
            return QMessageBox::Ok;
        });
        filedialog::setChooser([this](filedialog::Request &request) {
            ++dialogs;
            shown.append(request.fileName);
            // With no planned filter, request.filter keeps whatever the controller put there.
            if (!filters.isEmpty())
                request.filter = filters.takeFirst() - 1; // the dialog counts its entries from 0
            // An empty result stands for Cancel in the dialog.
            return names.isEmpty() ? QString() : names.takeFirst();
        });
    }
    // Each call builds a fresh context; its reload records the name and reports success, and its
    // showColumn records the column.
    SaveController::SaveContext context()
    {
        SaveController::SaveContext ctx;
        ctx.reload = [this](const QString &name) {
            reloads.append(name);
            return true;
        };
        ctx.showColumn = [this](int c) { columns.append(c); };
        return ctx;
    }
};

// File names only, sorted by name, so tests can compare them with an alphabetical list; folders
// are not listed.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Yields an empty array when the file cannot be opened, so a missing file compares as empty.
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
    // The filter numbers in the other tests count these entries from 1: 1 QVD, 2 QVX, 3 Text, 4
    // xls, 5 xlsx, 6 SQL, 7 XML.
    void filterEntries()
    {
        QCOMPARE(SaveController::nameFilters(),
                 QStringList({QStringLiteral("QlikView QVD File (*.qvd)"), QStringLiteral("QlikView QVX File (*.qvx)"),
                              QStringLiteral("Text File (*.txt)"), QStringLiteral("Excel File (xls) (*.xls)"),
                              QStringLiteral("Excel File (xlsx) (*.xlsx)"), QStringLiteral("SQL Insert (*.sql)"),
                              QStringLiteral("XML File (*.xml)")}));
    }

    void filterExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("result");
        // Only the last suffix of the file's own name is replaced: "/d/a.qvd" with entry 3 (Text)
        // becomes "/d/a.txt".
        QTest::newRow("typed extension replaced") << "/d/a.qvd" << 3 << "/d/a.txt";
        QTest::newRow("no extension") << "/d/a" << 3 << "/d/a.txt";
        // The dot in "/d.x" belongs to the folder, so ".qvd" is appended to "a" rather than
        // replacing ".x/a".
        QTest::newRow("dot in the folder") << "/d.x/a" << 1 << "/d.x/a.qvd";
        QTest::newRow("last extension only") << "/d/a.b.c" << 5 << "/d/a.b.xlsx";
        QTest::newRow("xls") << "/d/a.xlsx" << 4 << "/d/a.xls";
        QTest::newRow("sql") << "a.txt" << 6 << "a.sql";
        // A trailing dot with nothing after it is replaced too: "/d/a." becomes "/d/a.xml".
        QTest::newRow("xml") << "/d/a." << 7 << "/d/a.xml";
    }
    void filterExtension()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, result);
        QCOMPARE(SaveController::withFilterExtension(typed, filter), result);
    }

    // A name typed with the extension of a format the dialog offers is
    // saved in that format, whatever entry is selected; other names take the
    // entry's extension.
    void savedFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("result");
        QTest::newRow("qvx over the QVD entry") << "/d/orders.qvx" << 1 << "/d/orders.qvx";
        QTest::newRow("qvd over the text entry") << "/d/a.qvd" << 3 << "/d/a.qvd";
        // The extension is matched without regard to case and kept as typed.
        QTest::newRow("upper case") << "/d/A.TXT" << 1 << "/d/A.TXT";
        QTest::newRow("xls") << "/d/a.xls" << 5 << "/d/a.xls";
        QTest::newRow("xlsx") << "/d/a.xlsx" << 4 << "/d/a.xlsx";
        QTest::newRow("sql") << "a.sql" << 7 << "a.sql";
        QTest::newRow("xml") << "a.xml" << 6 << "a.xml";
        // ".dat" is not among the offered formats, so entry 2's ".qvx" replaces it.
        QTest::newRow("unknown extension") << "/d/a.dat" << 2 << "/d/a.qvx";
        QTest::newRow("none") << "/d/a" << 6 << "/d/a.sql";
        // A name that is only ".qvx" does not choose QVX; entry 1's extension replaces it, giving
        // "/d/.qvd".
        QTest::newRow("extension alone") << "/d/.qvx" << 1 << "/d/.qvd";
        QTest::newRow("extension in the folder") << "/d.qvx/a" << 1 << "/d.qvx/a.qvd";
    }
    void savedFileName()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, result);
        QCOMPARE(SaveController::savedFileName(typed, filter), result);
    }

    // "orders.qvx" typed while the QVD entry is selected writes a QVX file
    // of that name, and the frame is bound to it.
    void typedExtensionChoosesTheFormat()
    {
        QTemporaryDir dir;
        // Built with null for both arguments; backupFollowsTheOption passes an OptionsDialog as
        // the second.
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        const QString orders = dir.filePath(QStringLiteral("orders.qvx"));
        // Two Save As runs, both over the QVD entry: the first typed ".qvx", the second ".txt".
        s.names << orders << dir.filePath(QStringLiteral("rows.txt"));
        s.filters << 1 << 1;
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("orders.qvx"), QStringLiteral("rows.txt")}));
        // Only the QVX save binds the frame; the text export reloads nothing.
        QCOMPARE(s.reloads, QStringList{orders});
        // The QVX header tag must appear near the start of the file, which shows the typed
        // extension chose the format.
        QVERIFY(readAll(orders).left(300).contains("<QvxTableHeader>"));
        QVERIFY(!readAll(dir.filePath(QStringLiteral("rows.txt"))).startsWith("<?xml"));
        TableDocument back;
        // The QVX file must load back with the same row count as the document it came from.
        QVERIFY(back.LoadData(orders.toStdString()));
        QCOMPARE(back.Rows().RowCount(), doc.Rows().RowCount());
        QVERIFY(s.messages.isEmpty());
    }

    void saveAsTextKeepsTheDocument()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        // "a.dat" over entry 3 is written as "a.txt" by the extension rule.
        s.names << dir.filePath(QStringLiteral("a.dat"));
        s.filters << 3;
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.txt")});
        QVERIFY(s.reloads.isEmpty());
        // A text export leaves the document without a file name.
        QVERIFY(doc.FileName().empty());
        // The controller remembers the entry and the written name for the next dialog.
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
        s.attach();
        TableDocument doc;
        const QString a = dir.filePath(QStringLiteral("a.qvd")), b = dir.filePath(QStringLiteral("b.qvd"));
        doc.SetFileName(a.toStdString());
        // The first dialog picks a text export; the next two are cancelled.
        s.names << dir.filePath(QStringLiteral("e.txt")) << QString() << QString();
        s.filters << 3 << 3 << 3;
        QVERIFY(c.saveAs(doc, s.context()));
        // A cancelled Save As returns false.
        QVERIFY(!c.saveAs(doc, s.context()));
        doc.SetFileName(b.toStdString()); // another file opened in the frame
        QVERIFY(!c.saveAs(doc, s.context()));
        // First the frame's file, then the export just chosen, then the frame's new file.
        QCOMPARE(s.shown, QStringList({a, dir.filePath(QStringLiteral("e.txt")), b}));
    }

    void saveAsQvdAndQvxReload()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        // "a" over QVD becomes "a.qvd" and "b.dat" over QVX becomes "b.qvx"; both formats reload
        // the frame.
        s.names << dir.filePath(QStringLiteral("a")) << dir.filePath(QStringLiteral("b.dat"));
        s.filters << 1 << 2;
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(s.reloads,
                 QStringList({dir.filePath(QStringLiteral("a.qvd")), dir.filePath(QStringLiteral("b.qvx"))}));
        TableDocument back;
        QVERIFY(back.LoadData(dir.filePath(QStringLiteral("b.qvx")).toStdString()));
        QCOMPARE(back.Rows().RowCount(), doc.Rows().RowCount());
    }

    // Save and Save As ask, with No as the default, when a partial load left
    // rows of the file out of the table; No writes nothing.
    void partialQuestion()
    {
        const QString src = QStringLiteral(ORVO_FIXTURES_DIR "/qvd/ae_Orders.qvd");
        if (!QFile::exists(src))
            QSKIP("no fixtures");
        QTemporaryDir dir;
        const QString t = dir.filePath(QStringLiteral("t.qvd")), u = dir.filePath(QStringLiteral("u.qvd"));
        QVERIFY(QFile::copy(src, t));
        // Makes the copy writable by its owner, whatever permissions the fixture has, so the later
        // saves can write it.
        QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = readAll(t);
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        // Set before LoadData so the load reads only part of the file.
        doc.PartialLoad = true;
        QVERIFY(doc.LoadData(t.toStdString()));
        QVERIFY(doc.RowsLeftOut());

        s.answers << QMessageBox::No;
        QVERIFY(!c.save(doc, s.context()));
        s.answers << QMessageBox::No;
        QVERIFY(!c.saveAs(doc, s.context()));
        // No stops both commands before any dialog opens.
        QCOMPARE(s.dialogs, 0);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("t.qvd")});
        QCOMPARE(readAll(t), before);
        QCOMPARE(s.messages.size(), 2);
        for (const Message &m : std::as_const(s.messages)) {
            QCOMPARE(m.text, SaveController::partialQuestion());
            QCOMPARE(m.kind, Kind::Warning);
            QCOMPARE(m.defaultButton, QMessageBox::No);
        }

        // Yes lets Save As go on; its dialog returns u, which is written and bound.
        s.answers << QMessageBox::Yes;
        s.names << u;
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(s.reloads, QStringList{u});
        s.answers << QMessageBox::Yes;
        // The stub reload left the document's file as t, so this Save writes t.
        QVERIFY(c.save(doc, s.context())); // the user chose to keep the loaded rows only
        QCOMPARE(s.reloads.size(), 1);     // a plain Save never reloads
        QCOMPARE(s.messages.size(), 4);
        // the file now holds the table: no more question
        QVERIFY(!doc.RowsLeftOut());
        QVERIFY(c.save(doc, s.context()));
        QCOMPARE(s.messages.size(), 4);
        TableDocument back;
        QVERIFY(back.LoadData(t.toStdString()));
        // t now holds only the 1000 rows the partial load read.
        QCOMPARE(back.Rows().RowCount(), 1000);
    }

    // No question when every row of the file is in the table, or the table
    // never came from a file.
    void noPartialQuestion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("partial");
        // PartialLoad is set, but a table that never came from a file has no rows left out.
        QTest::newRow("new table") << QString() << true;
        // A small file fits in a partial load, so nothing is left out.
        QTest::newRow("small file, partial") << QStringLiteral("qvd/ecom_NewJerseyMalls.qvd") << true;
        QTest::newRow("large file, full") << QStringLiteral("qvd/ae_Orders.qvd") << false;
        QTest::newRow("small qvx, partial") << QStringLiteral("qvx/qvx_DateTimeQlik.qvx") << true;
    }
    void noPartialQuestion()
    {
        QFETCH(QString, file);
        QFETCH(bool, partial);
        QTemporaryDir dir;
        TableDocument doc;
        doc.PartialLoad = partial;
        // The target keeps the fixture's name; a new table gets t.qvd.
        const QString t = dir.filePath(file.isEmpty() ? QStringLiteral("t.qvd") : QFileInfo(file).fileName());
        if (!file.isEmpty()) {
            const QString src = QStringLiteral(ORVO_FIXTURES_DIR "/") + file;
            if (!QFile::exists(src))
                QSKIP("no fixtures");
            QVERIFY(QFile::copy(src, t));
            QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner);
            QVERIFY(doc.LoadData(t.toStdString()));
        }
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        // For a loaded file, Save As leaves the document's own file name in place, so the
        // following Save writes t without a dialog.
        s.names << dir.filePath(QStringLiteral("other.qvd"));
        if (file.isEmpty())
            s.names << t; // a new table's Save runs Save As
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(c.save(doc, s.context()));
        QVERIFY(s.messages.isEmpty());
    }

    // The extension rule may turn the chosen name into the name of another
    // file: replacing that one is asked first (No by default). A name that
    // keeps its extension, or one of no existing file, is not asked about.
    void overwriteQuestion()
    {
        QTemporaryDir dir;
        // Eight bytes of known content; any real save makes the file larger.
        const QString victim = dir.filePath(QStringLiteral("victim.qvd"));
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;

        // "victim.dat" over QVD becomes "victim.qvd", a file that exists, so the question comes
        // before anything is written.
        s.names << dir.filePath(QStringLiteral("victim.dat"));
        s.filters << 1;
        s.answers << QMessageBox::No;
        QVERIFY(!c.saveAs(doc, s.context()));
        QCOMPARE(readAll(victim), QByteArray("precious"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("victim.qvd")});
        QCOMPARE(s.messages.size(), 1);
        QCOMPARE(s.messages.at(0).text, SaveController::overwriteQuestion(victim));
        QVERIFY(s.messages.at(0).text.contains(QStringLiteral("victim.qvd")));
        QCOMPARE(s.messages.at(0).kind, Kind::Warning);
        QCOMPARE(s.messages.at(0).defaultButton, QMessageBox::No);
        QVERIFY(s.reloads.isEmpty());

        // A name without an extension also becomes "victim.qvd"; Yes overwrites it and binds the
        // frame.
        s.names << dir.filePath(QStringLiteral("victim"));
        s.filters << 1;
        s.answers << QMessageBox::Yes;
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(readAll(victim).size() > 8);
        QCOMPARE(s.reloads, QStringList{victim});

        // "victim.qvd" typed as is keeps its extension, and "fresh.qvd" names no existing file, so
        // neither is asked about.
        s.names << victim << dir.filePath(QStringLiteral("fresh.dat"));
        s.filters << 1 << 1;
        QVERIFY(c.saveAs(doc, s.context()));
        QVERIFY(c.saveAs(doc, s.context()));
        // Still two boxes: nothing was asked for the last two saves.
        QCOMPARE(s.messages.size(), 2);
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("fresh.qvd"), QStringLiteral("victim.qvd")}));
    }

    // A new table's Save goes to Save As and asks nothing on the way.
    void saveWithoutNameRunsSaveAs()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        // No filter is planned, so the entry stays as the controller set it; the name already ends
        // in ".qvd".
        s.names << dir.filePath(QStringLiteral("n.qvd"));
        QVERIFY(c.save(doc, s.context()));
        QCOMPARE(s.dialogs, 1);
        QVERIFY(s.messages.isEmpty());
        QCOMPARE(s.reloads.size(), 1);
        // Cancel in the dialog writes nothing
        QVERIFY(!c.saveAs(doc, s.context()));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("n.qvd")});
    }

    void duplicateNameStopsBothCommands()
    {
        QTemporaryDir dir;
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        // Gives a third field a name that another field of the document already uses.
        doc.Rows().Field(2).FieldName = "F1";
        doc.SetFileName(dir.filePath(QStringLiteral("t.txt")).toStdString());
        QVERIFY(!c.save(doc, s.context()));
        QVERIFY(!c.saveAs(doc, s.context()));
        QCOMPARE(s.dialogs, 0);
        // Each command called showColumn once, with column 0.
        QCOMPARE(s.columns, QList<int>({0, 0}));
        QCOMPARE(s.messages.size(), 2);
        QCOMPARE(s.messages.at(0).kind, Kind::Error);
        QCOMPARE(s.messages.at(0).text, QStringLiteral("Field: F1 is duplicated, Please currect it first!"));
        // A duplicate name stops the command before any file is written.
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    // A target that cannot be written is reported, and Save As binds nothing.
    void failureIsReportedAndNothingIsReloaded()
    {
        QTemporaryDir dir;
        // A plain file named "file" stands in the way, so "file/t.qvd" cannot be created under it.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        TableDocument doc;
        s.names << dir.filePath(QStringLiteral("file/t.qvd"));
        QVERIFY(!c.saveAs(doc, s.context()));
        QVERIFY(s.reloads.isEmpty());
        QCOMPARE(s.messages.size(), 1);
        QCOMPARE(s.messages.at(0).kind, Kind::Error);
        // The error names the target that failed.
        QVERIFY2(s.messages.at(0).text.contains(dir.filePath(QStringLiteral("file/t.qvd"))),
                 qPrintable(s.messages.at(0).text));
        // the next save works, and says nothing: nothing of the failed one stays open
        s.names << dir.filePath(QStringLiteral("ok.qvd"));
        QVERIFY(c.saveAs(doc, s.context()));
        QCOMPARE(s.messages.size(), 1);
    }

    void backupFollowsTheOption()
    {
        StoreFixture store;
        // Reads the settings file named by the store fixture, so the options start from their
        // stored values.
        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog options(&ini, &styler);
        options.restoreSettings();
        // The backup option is on before the first save.
        QVERIFY(options.makeBackup());
        QTemporaryDir dir;
        const QString t = dir.filePath(QStringLiteral("t.txt"));
        QFile old(t);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        SaveController c(nullptr, &options);
        Script s;
        s.attach();
        TableDocument doc;
        doc.SetFileName(t.toStdString());
        QVERIFY(c.save(doc, s.context()));
        QStringList files = filesIn(dir.path());
        QCOMPARE(files.size(), 2);
        // Sorted by name, the backup comes after "t.txt": it is "t.txt.", some suffix, then
        // ".bak", and it holds the old content.
        QVERIFY(files.at(1).startsWith(QStringLiteral("t.txt.")) && files.at(1).endsWith(QStringLiteral(".bak")));
        QCOMPARE(readAll(dir.filePath(files.at(1))), QByteArray("old"));

        // The dialog's checkbox drives makeBackup, so unchecking it turns the backups off for the
        // next save.
        options.findChild<QCheckBox *>(QStringLiteral("cbBackup"))->setChecked(false);
        QVERIFY(c.save(doc, s.context()));
        // Still two files: no second backup was made.
        QCOMPARE(filesIn(dir.path()).size(), 2);
    }

    void plainSaveKeepsAQvxFileQvx()
    {
        const QString src = QStringLiteral(ORVO_FIXTURES_DIR "/qvx/qvx_DateTimeQlik.qvx");
        if (!QFile::exists(src))
            QSKIP("no fixtures");
        QTemporaryDir dir;
        // QVX content under an ".xml" name: a plain Save must keep the format of what was loaded,
        // not follow the extension.
        const QString t = dir.filePath(QStringLiteral("data.xml"));
        QVERIFY(QFile::copy(src, t));
        QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner);
        TableDocument doc;
        QVERIFY(doc.LoadData(t.toStdString()));
        SaveController c(nullptr, nullptr);
        Script s;
        s.attach();
        QVERIFY(c.save(doc, s.context()));
        // The file was not rewritten as the XML export.
        QVERIFY(!readAll(t).startsWith("<TableTag>"));
        TableDocument back;
        // The saved file must load back with the same number of rows.
        QVERIFY(back.LoadData(t.toStdString()));
        QCOMPARE(back.Rows().RowCount(), doc.Rows().RowCount());
    }
};

// Builds the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TestSaveController)
#include "test_savecontroller.moc"
