// The file dialog filedialog::choose builds from a request: its mode,
// options, filters, default suffix and start, and what it gives back.
#include "common/filedialog.h"
#include "questionfixture.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

using filedialog::Purpose;
using filedialog::Request;

// Registers Purpose with Qt's meta-type system, so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Purpose)

class TestFileDialog : public QObject
{
    Q_OBJECT
private slots:
    // Each row is one request and what the dialog and the request must show. In "export, patterns
    // hidden", suffixOfFilter makes the request's defaultSuffix empty, yet the dialog must show
    // "csv". That is the suffix of entry 0, which the dialog starts on because filter is -1. The
    // user then takes the Text entry, so the request gets 1 back and the typed "t.csv" comes back
    // as "t.txt".
    void dialogFollowsTheRequest_data()
    {
        QTest::addColumn<Purpose>("purpose");
        QTest::addColumn<bool>("confirmOverwrite");
        QTest::addColumn<bool>("patternsShown");
        QTest::addColumn<bool>("suffixOfFilter");
        QTest::addColumn<int>("filter");       // the entry asked for first
        QTest::addColumn<QString>("suffix");   // the dialog's default suffix
        QTest::addColumn<int>("shownFirst");   // the entry the dialog selects
        QTest::addColumn<QString>("chosen");   // the entry the user takes ("" keeps it)
        QTest::addColumn<int>("filterOut");    // the entry the request gets back
        QTest::addColumn<QString>("returned"); // the name given back ("t.csv" is typed)
        // confirmOverwrite is false here, so DontConfirmOverwrite must be set. The dialog starts
        // on entry 2 and keeps "qvd" as its default suffix, but taking entry 1 still returns
        // "t.txt".
        QTest::newRow("save as, no question")
            << Purpose::Save << false << true << false << 2 << "qvd" << 2 << "Text File (*.txt)" << 1 << "t.txt";
        QTest::newRow("export, patterns hidden")
            << Purpose::Save << true << false << true << -1 << "csv" << 0 << "Text File (*.txt)" << 1 << "t.txt";
        // Open rows choose nothing ("" keeps the entry shown). The entry given back is therefore
        // the one shown first: 0 when none was asked for (-1), otherwise the one asked for.
        QTest::newRow("open") << Purpose::Open << true << true << false << -1 << "" << 0 << "" << 0 << "t.csv";
        QTest::newRow("open, entry asked for")
            << Purpose::Open << true << true << false << 2 << "" << 2 << "" << 2 << "t.csv";
    }
    // The ModalDialogs handler stands in for the user. It records the dialog's state as it runs,
    // may switch the name filter, and accepts. It never selects a file, so the name given back
    // comes from the request's fileName.
    void dialogFollowsTheRequest()
    {
        QFETCH(Purpose, purpose);
        QFETCH(bool, confirmOverwrite);
        QFETCH(bool, patternsShown);
        QFETCH(bool, suffixOfFilter);
        QFETCH(int, filter);
        QFETCH(QString, suffix);
        QFETCH(int, shownFirst);
        QFETCH(QString, chosen);
        QFETCH(int, filterOut);
        QFETCH(QString, returned);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.csv"));
        // Creates t.csv so the dialog starts on a file that really exists. The Open rows run in
        // ExistingFile mode.
        QFile(file).open(QIODevice::WriteOnly);
        const QStringList filters{QStringLiteral("Comma File (*.csv)"), QStringLiteral("Text File (*.txt)"),
                                  QStringLiteral("All files (*.*)")};
        Request request{.purpose = purpose,
                        .fileName = file,
                        .nameFilters = filters,
                        .filter = filter,
                        .defaultSuffix = suffixOfFilter ? QString() : suffix,
                        .suffixOfFilter = suffixOfFilter,
                        .confirmOverwrite = confirmOverwrite,
                        .filterPatternsShown = patternsShown};
        // what the dialog was when it ran
        QFileDialog::AcceptMode acceptMode{};
        QFileDialog::FileMode fileMode{};
        QFileDialog::Options options;
        QStringList shownFilters;
        QString shownSuffix, folder, selectedFilter;
        bool ran = false;
        ModalDialogs dialogs([&](QDialog &d) {
            auto *dialog = qobject_cast<QFileDialog *>(&d);
            // Any dialog other than a file dialog is rejected and not recorded, so a stray dialog
            // cannot make ran true.
            if (!dialog)
                return int(QDialog::Rejected);
            ran = true;
            acceptMode = dialog->acceptMode();
            fileMode = dialog->fileMode();
            options = dialog->options();
            shownFilters = dialog->nameFilters();
            shownSuffix = dialog->defaultSuffix();
            folder = dialog->directory().absolutePath();
            selectedFilter = dialog->selectedNameFilter();
            if (!chosen.isEmpty())
                dialog->selectNameFilter(chosen);
            return int(QDialog::Accepted);
        });
        QCOMPARE(filedialog::choose(request), dir.filePath(returned));
        QVERIFY(ran);
        const bool save = purpose == Purpose::Save;
        QCOMPARE(acceptMode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QCOMPARE(fileMode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QCOMPARE(options.testFlag(QFileDialog::DontConfirmOverwrite), !confirmOverwrite);
        QCOMPARE(options.testFlag(QFileDialog::HideNameFilterDetails), !patternsShown);
        QCOMPARE(shownFilters, filters);
        QCOMPARE(shownSuffix, suffix);
        // The dialog must open in the folder that holds fileName.
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        // with the patterns hidden the dialog names the entry without them
        QVERIFY2(filters.at(shownFirst).startsWith(selectedFilter), qPrintable(selectedFilter));
        // choose writes the entry the user ended on back into the request it was given.
        QCOMPARE(request.filter, filterOut);
    }

    // Qt's static dialogs take a file as the folder to start in, with the
    // file selected.
    void folderGivenAsAFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("book.xls"));
        QFile(file).open(QIODevice::WriteOnly);
        ModalDialogs dialogs([](QDialog &) { return int(QDialog::Accepted); });
        // Only .folder is set, and it names a file. The handler accepts without choosing anything,
        // so that same file must come back as the answer.
        QCOMPARE(filedialog::choose({.folder = file}), file);
    }

    // Cancel gives no name and leaves the entry asked for.
    void cancelGivesNothing()
    {
        ModalDialogs dialogs([](QDialog &) { return int(QDialog::Rejected); });
        Request request{.purpose = Purpose::Save,
                        .fileName = QStringLiteral("/tmp/x.qvd"),
                        .nameFilters = {QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")},
                        .filter = 1};
        QCOMPARE(filedialog::choose(request), QString());
        // A rejected dialog must leave request.filter as the caller set it.
        QCOMPARE(request.filter, 1);
    }

    // The chooser answers instead of the dialog; without it the dialog is back.
    void chooserStandsIn()
    {
        int dialogsRun = 0;
        // Counts every modal dialog that actually runs. While the chooser is installed, none may
        // run.
        ModalDialogs dialogs([&](QDialog &) {
            ++dialogsRun;
            return int(QDialog::Rejected);
        });
        {
            // The FileDialogs chooser answers in place of the dialog for as long as it is in
            // scope. It may also change the request, as the new filter shows.
            FileDialogs files([](Request &request) {
                request.filter = 3;
                return QStringLiteral("/tmp/chosen.txt");
            });
            Request request;
            QCOMPARE(filedialog::choose(request), QStringLiteral("/tmp/chosen.txt"));
            QCOMPARE(request.filter, 3);
        }
        // Once the chooser's scope has ended, the real dialog runs again (the one counted) and is
        // rejected, which gives an empty name.
        QCOMPARE(filedialog::choose({}), QString());
        QCOMPARE(dialogsRun, 1);
    }

    void filterSuffix_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        // The suffix is the pattern's extension without "*.". A pattern repeated still gives it
        // once, and an entry with no pattern gives "".
        QTest::newRow("one pattern") << "Rich Text Format (*.rtf)"
                                     << "rtf";
        QTest::newRow("pattern twice") << "Tab delimited (*.tab) (*.tab)"
                                       << "tab";
        QTest::newRow("no pattern") << "Everything"
                                    << "";
    }
    void filterSuffix()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QCOMPARE(filedialog::filterSuffix(filter), suffix);
    }
};

QTEST_MAIN(TestFileDialog)
#include "test_filedialog.moc"
