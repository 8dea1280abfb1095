// The table frame: loading real files fully and partially into the grid,
// editing cells and field names, column moves, Fit to content, the field
// statistics and the frame's behaviour while a file loads.
#include "tableframe/tablegrid.h"
#include "tableframe/fieldstatsdialog.h"
#include "settings/windowstorage.h"
#include "dialogs/optionsdialog.h"
#include "tableframe/tableframe.h"
#include "storefixture.h"
#include "questionfixture.h"
#include "tableframe/tablemodel.h"
#include "common/numbertext.h"
#include "common/themes.h"
#include "common/usermessage.h"

#include "qlikfiles/qvdtext.h"
#include "toolkit/text.h"

#include "common/fixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include "tableframe/savecontroller.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

namespace {

// Root of the fixture tree, fixed at build time by ORVO_FIXTURES_DIR; the QVD and QVX files sit in
// its qvd and qvx folders, and each file's expected table sits in expected/<base name>.csv.
const QString kFixtures = QStringLiteral(ORVO_FIXTURES_DIR);

// One expected cell from a fixture CSV, as sameValue compares it with what the grid shows.
struct Cell
{
    // The cell's text; a null cell keeps the \N text so that warnings can still print it.
    QString text;
    // True only for a cell the CSV reader returned as an empty optional; sameValue then expects an
    // empty grid text.
    bool null = false;
};
using CsvRow = QList<Cell>;

// The fixtures' expected CSV, null cells keeping their \N text.
QList<CsvRow> readCsv(const QString &path)
{
    // Row 0 holds the field names and rows 1 onward the records, so a file with N records gives N
    // + 1 rows here.
    QList<CsvRow> rows;
    // Each line is read as optional cells: a missing value becomes the text \N with null set, and
    // any other value keeps its text with null cleared.
    for (const auto &line : orvotest::readExpectedCsv(path.toStdString())) {
        // emplace_back returns a reference to the new row, so its cells are appended in place
        // without copying the row afterwards.
        CsvRow &row = rows.emplace_back();
        for (const orvotest::CsvCell &c : line)
            row.append(Cell{QString::fromStdString(c.value_or("\\N")), !c});
    }
    // An empty result makes the fixtures test fail at its isEmpty check rather than index a
    // missing header row.
    return rows;
}

// A shown text against a stored value: texts exactly; numbers as numbers
// (the editor shows 15 significant digits); a number shown as a date text
// through the number that date text stands for.
bool sameValue(const QString &shown, const Cell &want)
{
    // A null stored value matches only an empty grid text; a shown "\N" or "0" does not count as
    // null.
    if (want.null)
        return shown.isEmpty();
    // The fast path: most texts and integers are shown exactly as the CSV stores them.
    if (shown == want.text)
        return true;
    // The stored text is converted as UTF-8 so that strtod can report, through end, where the
    // parse stopped.
    const QByteArray w = want.text.toUtf8();
    // strtod sets end to the first character it could not read.
    char *end = nullptr;
    const double d = std::strtod(w.constData(), &end);
    // The stored text must parse completely as a number. "12" parses to its end, while "12abc"
    // stops after "12" and "" reads nothing, so both are compared only as text and fail here.
    if (w.isEmpty() || end != w.constData() + w.size())
        return false;
    // The shown text is tried as a number and then as a date, both through the library's own text
    // parsers.
    const std::string s = shown.toStdString();
    double v = 0;
    // The shown number must equal the stored one rounded to 15 significant digits. A stored
    // 0.1234567890123456 passes when the grid shows 0.123456789012346.
    if (orvo::QvdTextToDouble(s, v) && v == orvo::QvdRound15(d))
        return true;
    // A shown date matches when the number it converts to differs from the stored number by less
    // than 0.6 / 86,400,000, which keeps a date text that shows whole milliseconds within rounding
    // of the stored value.
    return orvo::QvdTextToDateTime(s, v) && std::abs(v - d) < 0.6 / 86400000.0;
}

QStringList fixtureFiles()
{
    // Paths to every fixture that has an expected CSV, all QVD files first and then all QVX files,
    // each group sorted by name.
    QStringList out;
    // The folder name and the extension are the same word, so one loop covers both kinds.
    for (const char *kind : {"qvd", "qvx"}) {
        // For "qvd" this lists <fixtures>/qvd with the filter "*.qvd".
        const QDir dir(kFixtures + QLatin1Char('/') + QLatin1String(kind));
        // Only plain files, sorted by name, so the data rows that the tests build keep the same
        // order on every run.
        for (const QString &name : dir.entryList({QStringLiteral("*.") + QLatin1String(kind)}, QDir::Files, QDir::Name))
            if (QFile::exists(kFixtures + QStringLiteral("/expected/") + QFileInfo(name).completeBaseName() +
                              QStringLiteral(".csv")))
                out << dir.filePath(name);
    }
    // Files without an expected CSV are left out: for a.b.qvd the check looks for
    // expected/a.b.csv, because completeBaseName drops only the last suffix.
    return out;
}

// Edits a cell through the model, as the grid's editor would. r and c count from 1 like gridText,
// so (1, 1) is model index (0, 0). Returns the model's answer: false for a refused value or a cell
// outside the table.
bool setCell(TableFrame &f, int r, int c, const QString &text)
{
    // Row 0 and column 0 of gridText are the headers and the row numbers, so the model index is
    // one less in each direction.
    return f.model()->setData(f.model()->index(r - 1, c - 1), text);
}

// The tooltip text of a cell, with the same 1-based row and column as setCell.
QString hint(TableFrame &f, int r, int c)
{
    // An index outside the table gives an invalid QVariant and so an empty string, which
    // hintIsEscaped relies on for row 10.
    return f.model()->data(f.model()->index(r - 1, c - 1), Qt::ToolTipRole).toString();
}

// Text of a named value label in the statistics dialog.
QString label(FieldStatsDialog &dlg, const char *name)
{
    // valueLabel is looked up by object name, so a renamed label returns null instead of a stale
    // widget.
    QLabel *l = dlg.valueLabel(QLatin1String(name));
    // A missing label yields a placeholder such as "<missing LengthLbl>". The QCOMPARE then fails
    // and names the label, rather than dereferencing a null pointer.
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Shows the frame as the active window with the grid focused, for keys.
bool showForTyping(TableFrame &f)
{
    // A fixed size keeps the cell rectangles used by the mouse clicks inside the viewport.
    f.resize(800, 500);
    // Keys and clicks reach only a shown window, so the frame must be shown before any typing.
    f.show();
    // Returns false when the window system never exposes the window; each caller wraps this call
    // in QVERIFY, so its test stops there.
    if (!QTest::qWaitForWindowExposed(&f))
        return false;
    // Without activation QTest key clicks can go to another window, and focusWidget() would not
    // return the cell editor.
    QApplication::setActiveWindow(&f);
    // The grid needs focus so that a letter key opens its editor with that letter.
    f.grid()->setFocus();
    // Reaching this point means the frame is ready for keyboard input.
    return true;
}

// Returns the 1-based column of the first field whose FFieldType equals type and which is not a
// date, or -1 when none does. editCells shows that typing "12" gives type 1.
int fieldWithType(TableFrame &f, uint8_t type)
{
    // Fields are scanned in their current order from Rows(), the same order that the grid's
    // columns use.
    for (int c = 0; c < f.document().Rows().FieldsCount(); ++c)
        if (f.document().Rows().Field(c).FFieldType == type && !f.document().Rows().Field(c).IsDate)
            return c + 1;
    // Callers check for a positive column, so a fixture lacking such a field fails the test
    // instead of editing column -1.
    return -1;
}

} // namespace

// Each slot below is one Qt Test case. StoreTest supplies iniName() and readText(), which the
// windowStateStore and optionsAtLoad cases use.
class TestTableFrame : public StoreTest
{
    Q_OBJECT
private slots:
    // Runs once before every case. All cases start from the default format settings, under which
    // groupedNumber(1000) gives "1,000"; cases that change the separators set the default back
    // afterwards.
    void initTestCase() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }

    // Save As from the toolbar writes the table, then binds the frame to the
    // new file and loads it in full; the popup's Save writes it again.
    void saveAsRebindsAndReloads()
    {
        // The temporary folder and the file written into it are removed when the test ends.
        QTemporaryDir dir;
        TableFrame f(nullptr);
        // Partial mode is set before the save so that the test can check that the reload after
        // Save As clears it.
        f.setPartialLoad(true);
        // Two typed cells give the saved table content to compare after the reload.
        QVERIFY(setCell(f, 1, 1, QStringLiteral("12")));
        QVERIFY(setCell(f, 2, 2, QStringLiteral("abc")));
        const QString target = dir.filePath(QStringLiteral("saved"));
        // The dialog stub returns a path without an extension; choosing filter 0 makes the frame
        // add ".qvd", as the following checks show.
        FileDialogs files([&](filedialog::Request &request) {
            request.filter = 0; // QVD
            return target;
        });
        MessageBoxes boxes;
        // Every yes/no question during the save is answered yes.
        boxes.yes = true;
        // After Save As the frame is bound to the new file and reloaded in full, so partialLoad is
        // off and nothing is modified.
        f.action(QStringLiteral("tbSaveAs"))->trigger();
        QVERIFY(QFile::exists(target + QStringLiteral(".qvd")));
        QCOMPARE(f.fileName(), target + QStringLiteral(".qvd"));
        QVERIFY(!f.partialLoad());
        QVERIFY(!f.isModified());
        QCOMPARE(f.gridText(1, 1), QStringLiteral("12"));
        QCOMPARE(f.gridText(2, 2), QStringLiteral("abc"));
        // Row 3 of column 2 was never typed, so it must come back null and show as empty.
        QCOMPARE(f.gridText(3, 2), QString());

        // A change after the rebind; the popup's Save must write it to the same file without
        // asking for a name.
        QVERIFY(setCell(f, 3, 2, QStringLiteral("def")));
        f.action(QStringLiteral("MenuItem2"))->trigger();
        // A second frame reads the file from disk, so the check sees what was written rather than
        // the first frame's memory.
        TableFrame again(nullptr);
        QVERIFY(again.loadData(f.fileName()));
        QCOMPARE(again.gridText(3, 2), QStringLiteral("def"));
    }

    void newTable()
    {
        // A frame made without a file starts with an empty table.
        TableFrame f(nullptr);
        // The blank table has 9 rows and 4 fields named F1 to F4.
        QCOMPARE(f.model()->rowCount(), 9);
        QCOMPARE(f.model()->columnCount(), 4);
        // gridText(0, 0) is the corner where the header row meets the row numbers, and it stays
        // empty.
        QCOMPARE(f.gridText(0, 0), QString());
        QCOMPARE(f.gridText(0, 1), QStringLiteral("F1"));
        QCOMPARE(f.gridText(0, 4), QStringLiteral("F4"));
        QCOMPARE(f.gridText(1, 0), QStringLiteral("1"));
        QCOMPARE(f.gridText(9, 0), QStringLiteral("9"));
        // Row 10 lies past the 9 rows, so gridText returns an empty text instead of failing.
        QCOMPARE(f.gridText(10, 0), QString()); // past the table
        QCOMPARE(f.gridText(5, 2), QString());
        QCOMPARE(f.statusText(TableFrame::LoadModePanel), QStringLiteral("Not Loaded"));
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Search"));
        // A table that was never loaded or saved counts as modified, so leaving it can be caught
        // before data is lost.
        QVERIFY(f.isModified());
        QCOMPARE(f.document().TableName, std::string("Table"));
    }

    // Restoring the frame's storage writes its form version, nothing else.
    void windowStateStore()
    {
        // Settings are read from and written to the test's own INI file, named by iniName().
        IniSettingsStore ini(iniName());
        TableFrame f(nullptr);
        // The store must be set before restoreWindowPlacement, which reads and writes through it.
        f.windowStateStore()->setSettingsStore(&ini);
        f.windowStateStore()->restoreWindowPlacement();
        QVERIFY(ini.hasValue(settings::tableframe::formVersion.path));
        // A new store starts with form version 0.
        QCOMPARE(settings::tableframe::formVersion.read(ini), 0);
        const QString text = readText(iniName());
        // The written file is checked for an [SQL] group, and its whole text is printed on
        // failure.
        QVERIFY2(text.contains(QStringLiteral("[SQL]")), qPrintable(text));
    }

    // Every command of the toolbar and the popup is there and works.
    void toolbarCommands()
    {
        // A frame without a file already enables every listed command.
        TableFrame f(nullptr);
        for (const char *name :
             {"tbOpen",     "tbSave",         "tbSaveAs",       "tbAddTab",    "tbAutoFormat",
              "tbAbout",    "tbWeb",          "tbDonate",       "tbPartial",   "tbRefresh",
              "SelectAll1", "FieldMetadata1", "MenuItem1",      "MenuItem2",   "SavetotheRepository1",
              "tbPaste",    "tbCopy",         "tbCut",          "tbDeleteRow", "AddRow",
              "tbAddCol",   "tbDeleteField",  "tbExcelExport",  "tbMetaData",  "ableMetadata1",
              "tbFind",     "tbReS",          "rbRepeatSearch", "tbMark",      "tbUnMarkAll",
              "Find1",      "RepeatSearch1",  "Replace1"}) {
            // QVERIFY2 with the name makes a failure report which action is missing.
            QVERIFY2(f.action(QLatin1String(name)), name);
            QVERIFY2(f.action(QLatin1String(name))->isEnabled(), name);
        }
        // The partial button's tooltip names the 1000-record limit that the fixtures and
        // partialButtonReloads cases check.
        QCOMPARE(f.action(QStringLiteral("tbPartial"))->toolTip(), QStringLiteral("Load 1000 Records Only"));
        QCOMPARE(f.action(QStringLiteral("FieldMetadata1"))->shortcut(), QKeySequence(Qt::Key_F6));
        // tbAddTab leaves the frame alone and only emits newTabRequested, so a spy on that signal
        // is enough to check it.
        QSignalSpy newTab(&f, &TableFrame::newTabRequested);
        f.action(QStringLiteral("tbAddTab"))->trigger();
        QCOMPARE(newTab.count(), 1);
    }

    void fixtures_data()
    {
        // Each data row gives a fixture path and whether it is loaded in partial mode.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("partial");
        const QStringList files = fixtureFiles();
        // Without fixtures there is no data row, and the whole case is skipped instead of passing
        // with nothing checked.
        if (files.isEmpty())
            QSKIP("no fixtures");
        for (const QString &p : files) {
            // Row names such as "x.qvd full" and "x.qvd partial" identify a failing file in the
            // report.
            const QByteArray base = QFileInfo(p).fileName().toUtf8();
            QTest::newRow((base + " full").constData()) << p << false;
            QTest::newRow((base + " partial").constData()) << p << true;
        }
    }

    // The grid shows every file's names, row numbers and values.
    void fixtures()
    {
        QFETCH(QString, path);
        QFETCH(bool, partial);
        // The expected CSV shares the fixture's base name: qvd/x.qvd is checked against
        // expected/x.csv.
        const QList<CsvRow> csv = readCsv(kFixtures + QStringLiteral("/expected/") +
                                          QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
        QVERIFY(!csv.isEmpty());
        // Error boxes are recorded instead of shown, so a load error cannot block the test and can
        // be counted.
        MessageBoxes messages;
        TableFrame f(nullptr);
        f.setPartialLoad(partial);
        // loadFinished must fire once, with true, for a load that succeeds.
        QSignalSpy finished(&f, &TableFrame::loadFinished);
        QVERIFY(f.loadData(path));
        QVERIFY(messages.errors().isEmpty());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!f.isModified());
        QCOMPARE(f.fileName(), path);
        QCOMPARE(f.statusText(TableFrame::LoadModePanel),
                 partial ? QStringLiteral("Partial Load") : QStringLiteral("Full Load"));
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Done!"));

        // The CSV's first row is the field names, so the record count is its size minus 1.
        const int fileRows = int(csv.size()) - 1;
        // Partial mode shows at most 1000 records: a 10,957-record file shows 1000 and an
        // 836-record one shows all 836.
        const int rows = partial ? qMin(fileRows, 1000) : fileRows;
        const int cols = int(csv[0].size());
        QCOMPARE(f.model()->rowCount(), rows);
        QCOMPARE(f.model()->columnCount(), cols);
        for (int c = 0; c < cols; ++c)
            QCOMPARE(f.gridText(0, c + 1), csv[0][c].text);
        if (rows > 0) {
            QCOMPARE(f.gridText(1, 0), QStringLiteral("1"));
            // The last row number is shown with thousands grouping, so 10957 is expected as
            // "10,957".
            QCOMPARE(f.gridText(rows, 0), groupedNumber(rows));
        }
        // The row after the last must be empty, which shows that the grid holds no extra rows.
        QCOMPARE(f.gridText(rows + 1, 1), QString());
        // Mismatches are counted and printed, so one run reports several wrong cells instead of
        // stopping at the first.
        int failures = 0;
        // No new row is started once 10 mismatches are counted, which keeps the log short on a
        // badly wrong file; the row in progress may still add more.
        for (int r = 1; r <= rows && failures < 10; ++r) {
            const CsvRow &want = csv[r];
            // Every record in the CSV must have as many cells as the header row, or the field
            // lookups below would go past the row.
            QCOMPARE(int(want.size()), cols);
            for (int c = 1; c <= cols; ++c) {
                const QString shown = f.gridText(r, c);
                if (!sameValue(shown, want[c - 1])) {
                    ++failures;
                    qWarning("row %d field %s: shown '%s', stored '%s'", r, qPrintable(csv[0][c - 1].text),
                             qPrintable(shown), qPrintable(want[c - 1].text));
                }
            }
        }
        // Any mismatch fails the case, after the warnings above have said which cells differ.
        QCOMPARE(failures, 0);
    }

    // A file without rows: the row-number column stays, and the progress bar
    // shows a finished count of nothing, not a busy bar.
    void tableWithoutRows()
    {
        // A fixture without any records.
        const QString path = kFixtures + QStringLiteral("/qvd/qvd4js_empty.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        TableFrame f(nullptr);
        // The frame is shown so that the vertical header has a real width to measure.
        f.resize(800, 400);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.loadData(path));
        QCOMPARE(f.model()->rowCount(), 0);
        QVERIFY(f.model()->columnCount() > 0);
        QVERIFY(f.grid()->verticalHeader()->isVisible());
        // Even without any rows, the row-number header must be at least as wide as one digit.
        QVERIFY(f.grid()->verticalHeader()->width() >=
                f.grid()->verticalHeader()->fontMetrics().horizontalAdvance(QLatin1Char('0')));
        // QProgressBar shows a busy indicator when its minimum and maximum are equal; a larger
        // maximum means a finished bar with a determinate range.
        QVERIFY(f.progressBar()->maximum() > f.progressBar()->minimum());
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("0"));
    }

    // Open asks for a QVD or QVX file and loads the one chosen; Cancel
    // leaves the frame as it was.
    void openLoadsTheChosenFile()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/qvd4js_empty.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        TableFrame f(nullptr);
        // Every request to the dialog stub is kept, so the second Open can be checked as well.
        QList<filedialog::Request> asked;
        // The stub's answer is captured by reference, so clearing it before the second Open makes
        // that Open return an empty name, as Cancel does.
        QString answer = path;
        FileDialogs files([&](filedialog::Request &request) {
            asked << request;
            return answer;
        });
        f.action(QStringLiteral("tbOpen"))->trigger();
        QCOMPARE(f.fileName(), path);
        answer.clear();
        f.action(QStringLiteral("tbOpen"))->trigger();
        // After the cancelled Open the frame still holds the file it had.
        QCOMPARE(f.fileName(), path);
        QCOMPARE(asked.size(), 2);
        // The first request asks the dialog to open a file, with the frame as its parent and a
        // single filter for both extensions.
        QCOMPARE(asked.at(0).purpose, filedialog::Purpose::Open);
        QCOMPARE(asked.at(0).parent, &f);
        QCOMPARE(asked.at(0).nameFilters, QStringList{QStringLiteral("QlikView Files (*.qvd *.qvx)")});
    }

    void damagedAndMissingFilesKeepTheTable()
    {
        // Two damaged fixtures and one path that never exists. A missing file must fail the same
        // way as a damaged one.
        const QStringList bad{kFixtures + QStringLiteral("/qvd/pyqvd_damaged_old.qvd"),
                              kFixtures + QStringLiteral("/qvd/qvd4js_damaged.qvd"),
                              QDir::temp().filePath(QStringLiteral("no-such-file-here.qvd"))};
        for (const QString &p : bad) {
            // Damaged fixtures that are absent are skipped, but the no-such path always runs,
            // because its absence is the case under test.
            if (!p.contains(QStringLiteral("no-such")) && !QFile::exists(p))
                continue;
            // Each path gets new message boxes and a new frame, so the counts below cover that
            // path only.
            MessageBoxes messages;
            TableFrame f(nullptr);
            // A typed cell shows that the table on screen survives the failed load.
            QVERIFY(setCell(f, 1, 1, QStringLiteral("kept")));
            QSignalSpy finished(&f, &TableFrame::loadFinished);
            QVERIFY(!f.loadData(p));
            // Exactly one error box, with a non-empty text, is shown for each failure.
            QCOMPARE(messages.errors().size(), 1);
            QVERIFY2(!messages.errors()[0].isEmpty(), qPrintable(p));
            QCOMPARE(finished.count(), 1);
            // The single loadFinished signal carries false.
            QCOMPARE(finished.at(0).at(0).toBool(), false);
            // The frame is no longer loading after a failure, so commands and edits work again.
            QVERIFY(!f.isLoading());
            QCOMPARE(f.gridText(1, 1), QStringLiteral("kept"));
            // The field names are shown again after the failure and still read F1.
            QCOMPARE(f.gridText(0, 1), QStringLiteral("F1"));
            QCOMPARE(f.statusText(TableFrame::LoadModePanel), QStringLiteral("Not Loaded"));
        }
    }

    // A load that had to replace bytes that are not UTF-8 says so in one
    // warning after the table shows; a sound load says nothing.
    void mendedTextsAreToldOnce()
    {
        // Boxes of every kind are recorded, so the warning can be read back with its kind and
        // text.
        MessageBoxes questions;
        TableFrame f(nullptr);
        // A damaged QVX fixture whose texts are not valid UTF-8.
        QVERIFY(f.loadData(QStringLiteral(DAMAGED_QVX_DIR "/texts-not-utf8.qvx")));
        QCOMPARE(questions.asked.size(), 1);
        QCOMPARE(questions.asked[0].kind, usermessage::Kind::Warning);
        // The warning names the file, the number of values replaced and the first record and field
        // where a replacement happened.
        QVERIFY2(questions.asked[0].text.contains(QStringLiteral("texts-not-utf8.qvx\": 3 values held")) &&
                     questions.asked[0].text.contains(QStringLiteral("record 2, field 1 \"Name\"")),
                 qPrintable(questions.asked[0].text));
        // The bad bytes in record 2 of field Name show as the U+FFFD replacement character, and
        // the rest of the text is kept.
        QCOMPARE(f.gridText(2, 1), QStringLiteral("Ph\uFFFDlipsburg"));
        const QString sound = kFixtures + QStringLiteral("/qvx/qvx_job_qlik.qvx");
        if (QFile::exists(sound)) {
            // A sound file loaded into the same frame adds no further box, so the warning count
            // stays at 1.
            QVERIFY(f.loadData(sound));
            QCOMPARE(questions.asked.size(), 1);
        }
        // The replacement is reported as a warning, never as an error.
        QVERIFY(questions.errors().isEmpty());
    }

    // A failed load leaves the file name of the table shown, so that a save
    // never writes that table over the file that failed.
    void failedLoadKeepsTheFileName()
    {
        // A one-row fixture that loads, and a damaged fixture that always fails.
        const QString good = kFixtures + QStringLiteral("/qvd/bi2_random_1row.qvd");
        const QString bad = kFixtures + QStringLiteral("/qvd/qvd4js_damaged.qvd");
        if (!QFile::exists(good) || !QFile::exists(bad))
            QSKIP("no fixtures");
        MessageBoxes messages;
        TableFrame f(nullptr);
        // Counts each change of the frame's file name, including the ones made by the test itself.
        QSignalSpy names(&f, &TableFrame::fileNameChanged);
        f.setFileName(bad);
        // A new frame has no earlier file to go back to, so its name is cleared after the failure.
        QVERIFY(!f.loadData(bad));
        QCOMPARE(f.fileName(), QString());
        // Only the test's own setFileName counted: clearing the name back to that of a new table
        // emits nothing.
        QCOMPARE(names.count(), 1); // a new table: nothing more announced

        f.setFileName(good);
        QVERIFY(f.loadData(good));
        QCOMPARE(f.fileName(), good);
        // Only the signals from the second attempt are counted from here.
        names.clear();
        f.setFileName(bad);
        QVERIFY(!f.loadData(bad));
        // After the failed load the frame again shows the good file's name, so a later Save writes
        // to that file.
        QCOMPARE(f.fileName(), good);
        // One signal for the test's setFileName to the damaged file, and one when the name goes
        // back to the good file.
        QCOMPARE(names.count(), 2);
        QCOMPARE(names.last().at(0).toString(), good);
        // One error box for each failed load.
        QCOMPARE(messages.errors().size(), 2);
    }

    void editCells()
    {
        // Records error boxes: an edit in this case must not raise any.
        MessageBoxes messages;
        TableFrame f(nullptr);
        QVERIFY(setCell(f, 1, 1, QStringLiteral("12")));
        QCOMPARE(f.gridText(1, 1), QStringLiteral("12"));
        // Field type 1 is the type the column takes from "12".
        QCOMPARE(f.document().Rows().Field(0).FFieldType, uint8_t(1));
        // the column took the type of its first value: numbers to the right
        QCOMPARE(f.model()->columnAlignment(0), Qt::AlignRight | Qt::AlignVCenter);
        // A text as the first value makes column 2 left-aligned.
        QVERIFY(setCell(f, 2, 2, QStringLiteral("abc")));
        QCOMPARE(f.model()->columnAlignment(1), Qt::AlignLeft | Qt::AlignVCenter);
        // An ISO date as the first value makes column 3 centred.
        QVERIFY(setCell(f, 3, 3, QStringLiteral("2020-01-31")));
        QCOMPARE(f.model()->columnAlignment(2), Qt::Alignment(Qt::AlignCenter));
        // an empty text makes the cell null
        QVERIFY(setCell(f, 2, 2, QString()));
        QCOMPARE(f.gridText(2, 2), QString());
        // A null cell holds no symbol, so CellIndex returns -1.
        QCOMPARE(f.document().Rows().CellIndex(1, 1), -1);
        // The hint of a null cell still reports a length of 0.
        QVERIFY(hint(f, 2, 2).contains(QStringLiteral("<b>Length:</b> 0")));
        QVERIFY(messages.errors().isEmpty());
        // no edits outside the table
        QVERIFY(!f.model()->setData(f.model()->index(9, 0), QStringLiteral("x")));
    }

    // Typing into the grid and Enter store the value and move down.
    void typingIntoTheGrid()
    {
        // A shown frame with the grid focused, so the key clicks reach it.
        TableFrame f(nullptr);
        QVERIFY(showForTyping(f));
        TableGrid *g = f.grid();
        // Model index (0, 1) is row 1, field 2.
        g->setCurrentIndex(f.model()->index(0, 1));
        QTest::keyClick(g, Qt::Key_H); // a key starts the editor with it
        // The editor that the key opened has taken focus and is found through the focus widget.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ello"));
        QCOMPARE(editor->text(), QStringLiteral("hello"));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_COMPARE waits because the editor's commit reaches the model through the event loop.
        QTRY_COMPARE(f.gridText(1, 2), QStringLiteral("hello"));
        // After Enter the current cell has moved one row down in the same column.
        QCOMPARE(g->currentIndex(), f.model()->index(1, 1));
        // Down on the last row appends a null row
        g->setCurrentIndex(f.model()->index(8, 0));
        // The flag is cleared first, so that the check below shows the appended row itself marks
        // the table modified.
        f.document().SetModified(false);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(f.model()->rowCount(), 10);
        QCOMPARE(f.document().Rows().RowCount(), 10);
        QCOMPARE(g->currentIndex(), f.model()->index(9, 0));
        // Field 1 was never typed into, so all 10 of its cells, the new one included, are null.
        QCOMPARE(f.document().Rows().Field(0).NumberOfNulls, 10);
        QVERIFY(f.isModified());
        // the keypad's Down too; Shift+Down only extends the selection
        QTest::keyClick(g, Qt::Key_Down, Qt::KeypadModifier);
        QCOMPARE(f.model()->rowCount(), 11);
        QCOMPARE(g->currentIndex(), f.model()->index(10, 0));
        QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
        // Shift+Down only extends the selection and never adds a row.
        QCOMPARE(f.model()->rowCount(), 11);
    }

    // Enter on the last row ends the edit and, like Down there, appends a
    // null row and moves into it.
    void enterOnTheLastRowAppendsARow()
    {
        // A new 9-row table, shown and focused for typing.
        TableFrame f(nullptr);
        QVERIFY(showForTyping(f));
        TableGrid *g = f.grid();
        // The flag is cleared so that the appended row is what sets it again.
        f.document().SetModified(false);
        // Row 9, field 3: the last row.
        g->setCurrentIndex(f.model()->index(8, 2));
        QTest::keyClick(g, Qt::Key_Z);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits for the commit, after which the table has a tenth row.
        QTRY_COMPARE(f.model()->rowCount(), 10);
        // The typed letter is committed into row 9 before the new row is added.
        QCOMPARE(f.gridText(9, 3), QStringLiteral("z"));
        // The appended row 10 is null and is numbered 10.
        QCOMPARE(f.gridText(10, 3), QString());
        QCOMPARE(f.gridText(10, 0), QStringLiteral("10"));
        QCOMPARE(g->currentIndex(), f.model()->index(9, 2));
        QCOMPARE(f.document().Rows().RowCount(), 10);
        QCOMPARE(f.document().Rows().Field(0).NumberOfNulls, 10);
        // Field 3 holds the typed z in one of its 10 rows, so it has 9 nulls.
        QCOMPARE(f.document().Rows().Field(2).NumberOfNulls, 9);
        QVERIFY(f.isModified());
        // a value the column refuses keeps the cell where it is
        MessageBoxes messages;
        // Typing "12" into row 10 of field 1 makes that field integer, so the letter typed next is
        // refused.
        QVERIFY(setCell(f, 10, 1, QStringLiteral("12"))); // the column now holds integers
        g->setCurrentIndex(f.model()->index(9, 0));
        QTest::keyClick(g, Qt::Key_X);
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The refusal is shown once as an error box.
        QTRY_COMPARE(messages.errors().size(), 1);
        // A short wait lets any later row move or row append happen before the checks.
        QTest::qWait(50);
        // A refused value on the last row neither appends a row nor moves the cursor.
        QCOMPARE(f.model()->rowCount(), 10);
        // The cell keeps the 12 it held before.
        QCOMPARE(f.gridText(10, 1), QStringLiteral("12"));
        QCOMPARE(g->currentIndex(), f.model()->index(9, 0));
        // The same refusal on row 5, a middle row, also leaves the cursor where it was.
        g->setCurrentIndex(f.model()->index(4, 0));
        QTest::keyClick(g, Qt::Key_X);
        // The editor opened by the X key has the focus, so Enter goes to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(messages.errors().size(), 2);
        QTest::qWait(50);
        QCOMPARE(g->currentIndex(), f.model()->index(4, 0));
        // Escape on the last row appends nothing
        g->setCurrentIndex(f.model()->index(9, 2));
        QTest::keyClick(g, Qt::Key_Y);
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // Escape drops the edit, so nothing is committed and no row is appended.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(f.model()->rowCount(), 10);
        QCOMPARE(g->currentIndex(), f.model()->index(9, 2));
    }

    // The selection is one rectangle: Ctrl+click starts a new one instead of
    // adding a second range, Shift+click and Select All make one.
    void selectionIsOneRectangle()
    {
        // QRect here holds the column in x and the row in y, both counting from 1.
        TableFrame f(nullptr);
        QCOMPARE(f.selection(), QRect(1, 1, 1, 1)); // nothing selected yet: the first cell
        QVERIFY(showForTyping(f));
        TableGrid *g = f.grid();
        // Clicks the middle of a cell given by 1-based row and column, with the given keys held.
        const auto click = [&](int r, int c, Qt::KeyboardModifiers mods) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, mods,
                              g->visualRect(f.model()->index(r - 1, c - 1)).center());
        };
        click(2, 2, Qt::NoModifier);
        QCOMPARE(f.selection(), QRect(2, 2, 1, 1));
        click(4, 3, Qt::ShiftModifier);
        // The rectangle runs from (column 2, row 2) to (column 3, row 4).
        QCOMPARE(f.selection(), QRect(QPoint(2, 2), QPoint(3, 4)));
        click(6, 1, Qt::ControlModifier);
        // Ctrl+click at row 6, column 1 starts a new single cell instead of adding a second range.
        QCOMPARE(f.selection(), QRect(1, 6, 1, 1));
        // The grid's selection model holds one range only.
        QCOMPARE(g->selectionModel()->selection().size(), 1);
        QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
        // Shift+Down extends the new rectangle by one row, to row 7.
        QCOMPARE(f.selection(), QRect(QPoint(1, 6), QPoint(1, 7)));
        // whole rows by their numbers, Ctrl on the second one too
        QHeaderView *rows = g->verticalHeader();
        // Clicks the vertical header 5 pixels below the top of row r, which selects the whole row.
        const auto clickRow = [&](int r, Qt::KeyboardModifiers mods) {
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, mods,
                              QPoint(rows->width() / 2, rows->sectionViewportPosition(r - 1) + 5));
        };
        clickRow(3, Qt::NoModifier);
        // A whole row spans fields 1 to 4.
        QCOMPARE(f.selection(), QRect(QPoint(1, 3), QPoint(4, 3)));
        clickRow(5, Qt::ControlModifier);
        // Ctrl on a row number also replaces the selection, leaving one range.
        QCOMPARE(g->selectionModel()->selection().size(), 1);
        QCOMPARE(f.selection(), QRect(QPoint(1, 5), QPoint(4, 5)));
        clickRow(7, Qt::ShiftModifier);
        // Shift on row 7 extends the row selection from row 5 down to row 7.
        QCOMPARE(f.selection(), QRect(QPoint(1, 5), QPoint(4, 7)));

        // set from code: clipped to the data cells, top-left current
        f.setSelection(QRect(QPoint(3, 8), QPoint(9, 20)));
        // The rectangle asked for runs past the 4 fields and 9 rows, so it is cut to columns 3 to
        // 4 and rows 8 to 9.
        QCOMPARE(f.selection(), QRect(QPoint(3, 8), QPoint(4, 9)));
        // The top-left cell of the clipped selection becomes current: row 8, column 3 is model
        // index (7, 2).
        QCOMPARE(g->currentIndex(), f.model()->index(7, 2));
        // foundX and foundY are the current cell's column and row, counting from 1.
        QCOMPARE(f.foundX(), 3);
        QCOMPARE(f.foundY(), 8);
        f.setCurrentCell(5, 2);
        // setCurrentCell takes the row first and then the column, and selects just that cell.
        QCOMPARE(f.selection(), QRect(2, 5, 1, 1));
        f.selectAll();
        // Select All is one rectangle over all 4 fields and 9 rows.
        QCOMPARE(f.selection(), QRect(QPoint(1, 1), QPoint(4, 9)));
        QCOMPARE(g->selectionModel()->selection().size(), 1);

        // a table without rows has no cell to select
        f.document().Rows().DeleteRows(0, 9);
        f.model()->reload();
        // With no rows there is no cell, so the selection is a null rectangle.
        QVERIFY(f.selection().isNull());
    }

    // Ctrl+S while a cell or a field name is being edited saves what was typed.
    void saveTakesTheOpenEdit()
    {
        QTemporaryDir dir;
        TableFrame f(nullptr);
        QVERIFY(showForTyping(f));
        TableGrid *g = f.grid();
        // The first Ctrl+S saves a new table, so the file dialog is asked and its stub returns
        // this path.
        const QString target = dir.filePath(QStringLiteral("typed.qvd"));
        FileDialogs files([&](filedialog::Request &request) {
            // Filter 0 is QVD, matching the .qvd name returned.
            request.filter = 0;
            return target;
        });
        MessageBoxes boxes;
        boxes.yes = true;
        g->setCurrentIndex(f.model()->index(0, 0));
        // The T key opens the editor of row 1, field 1 and enters a T into it.
        QTest::keyClick(g, Qt::Key_T);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("yped"));
        // Ctrl+S is pressed while the editor is still open. The saved file must hold "typed", so
        // the edit is committed before the write.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(target));
        TableFrame saved(nullptr);
        // A second frame reads back what was written to disk.
        QVERIFY(saved.loadData(target));
        QCOMPARE(saved.gridText(1, 1), QStringLiteral("typed"));

        // editFieldName counts fields from 0, so 1 is the second field.
        g->editFieldName(1);
        g->fieldNameEditor()->setText(QStringLiteral("Named"));
        // Ctrl+S from the field-name editor writes again, this time without a dialog; the name was
        // still being edited.
        QTest::keyClick(g->fieldNameEditor(), Qt::Key_S, Qt::ControlModifier);
        // The same file, loaded again, now has the new name in field 2.
        QVERIFY(saved.loadData(target));
        QCOMPARE(saved.gridText(0, 2), QStringLiteral("Named"));
    }

    // A text a number field cannot take: a clear message and nothing changed.
    void badNumberIsRefused()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/ralf_products_source.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        MessageBoxes messages;
        TableFrame f(nullptr);
        QVERIFY(f.loadData(path));
        // The first field of type 1 that is not a date, counted from 1.
        const int c = fieldWithType(f, 1);
        QVERIFY(c > 0);
        const QString before = f.gridText(1, c);
        const orvo::QvdField &field = f.document().Rows().Field(c - 1);
        // These counts are taken before the refused edit, so that any change made by it shows
        // below.
        const int symbols = field.Values.Count(), nulls = field.NumberOfNulls;
        // The number of cells that use row 1's symbol; a refused edit must leave it as it is.
        const int uses = field.Values.UseCount(f.document().Rows().CellIndex(0, c - 1));
        QVERIFY(!setCell(f, 1, c, QStringLiteral("abc")));
        QCOMPARE(messages.errors().size(), 1);
        // The message quotes the refused text and says it is not valid.
        QVERIFY2(messages.errors()[0].contains(QStringLiteral("'abc'")), qPrintable(messages.errors()[0]));
        QVERIFY2(messages.errors()[0].contains(QStringLiteral("not a valid")), qPrintable(messages.errors()[0]));
        // The cell still shows its old text.
        QCOMPARE(f.gridText(1, c), before);
        // field is a reference into the store, so these reads show the state after the refused
        // edit.
        QCOMPARE(field.Values.Count(), symbols);
        QCOMPARE(field.NumberOfNulls, nulls);
        QCOMPARE(field.Values.UseCount(f.document().Rows().CellIndex(0, c - 1)), uses);
        // A refused edit does not mark the table modified.
        QVERIFY(!f.isModified());
        // a number it can take is stored
        QVERIFY(setCell(f, 1, c, QStringLiteral("77")));
        QCOMPARE(f.gridText(1, c), QStringLiteral("77"));
        QVERIFY(f.isModified());
        QCOMPARE(messages.errors().size(), 1);
    }

    void badValueInATypedColumn_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("bad");
        // Each row gives a first value that sets the column's kind and a text that kind must
        // refuse.
        QTest::newRow("integer") << QStringLiteral("12") << QStringLiteral("abc");
        QTest::newRow("number") << QStringLiteral("1.5") << QStringLiteral("1,5x");
        QTest::newRow("date") << QStringLiteral("2020-01-31") << QStringLiteral("yesterday");
    }

    // A new column takes its kind from its first value; a later value of
    // another kind is refused with a message and changes nothing.
    void badValueInATypedColumn()
    {
        QFETCH(QString, first);
        QFETCH(QString, bad);
        MessageBoxes messages;
        TableFrame f(nullptr);
        // Two equal values share one symbol in field 2.
        QVERIFY(setCell(f, 1, 2, first));
        QVERIFY(setCell(f, 2, 2, first));
        const orvo::QvdField &field = f.document().Rows().Field(1);
        const int symbols = field.Values.Count(), nulls = field.NumberOfNulls;
        // Cleared so that the check below can show the refused edit did not set the flag.
        f.document().SetModified(false);
        QVERIFY(!setCell(f, 2, 2, bad));
        QCOMPARE(messages.errors().size(), 1);
        // the date parser names the text in capitals
        QVERIFY2(messages.errors()[0].contains(QLatin1Char('\'') + bad + QLatin1Char('\''), Qt::CaseInsensitive),
                 qPrintable(messages.errors()[0]));
        // The refused cell still equals its neighbour above.
        QCOMPARE(f.gridText(2, 2), f.gridText(1, 2));
        QCOMPARE(field.Values.Count(), symbols);
        QCOMPARE(field.NumberOfNulls, nulls);
        // Both rows still use the shared symbol, so its use count is 2.
        QCOMPARE(field.Values.UseCount(f.document().Rows().CellIndex(1, 1)), 2);
        QVERIFY(!f.isModified());
        // A bad text in a null cell is refused too, and the null count stays the same.
        QVERIFY(!setCell(f, 3, 2, bad)); // a null cell stays null
        QCOMPARE(f.gridText(3, 2), QString());
        QCOMPARE(field.NumberOfNulls, nulls);
    }

    void fieldNameEditing()
    {
        TableFrame f(nullptr);
        // The frame is shown so that the header has real geometry for the double-click.
        f.resize(800, 500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The flag is cleared so that a rename can be checked not to set it.
        f.document().SetModified(false);
        TableGrid *g = f.grid();
        QHeaderView *h = g->horizontalHeader();
        // A point 5 pixels inside the left edge of header section 1, which is field 2.
        const QPoint at(h->sectionViewportPosition(1) + 5, h->height() / 2);
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QLineEdit *ed = g->fieldNameEditor();
        QVERIFY(ed);
        // The editor starts with the current name.
        QCOMPARE(ed->text(), QStringLiteral("F2"));
        // Angle brackets are taken as they are and kept in the stored field name.
        ed->setText(QStringLiteral("Customer <Name>"));
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(f.gridText(0, 2), QStringLiteral("Customer <Name>"));
        QCOMPARE(f.document().Rows().Field(1).FieldName, std::string("Customer <Name>"));
        // After Return the editor is closed and fieldNameEditor() returns null.
        QVERIFY(!g->fieldNameEditor());
        // renaming is no data change
        QVERIFY(!f.isModified());
        // Esc keeps the name; a name another field has is accepted here
        g->editFieldName(0);
        g->fieldNameEditor()->setText(QStringLiteral("dropped"));
        // Escape drops the typed name, so field 1 keeps F1.
        QTest::keyClick(g->fieldNameEditor(), Qt::Key_Escape);
        QCOMPARE(f.gridText(0, 1), QStringLiteral("F1"));
        g->editFieldName(0);
        g->fieldNameEditor()->setText(QStringLiteral("F3"));
        // finishFieldNameEdit commits the text just as Return does.
        g->finishFieldNameEdit();
        QCOMPARE(f.gridText(0, 1), QStringLiteral("F3"));
        // Two fields named F3 are accepted at this point.
        QCOMPARE(f.gridText(0, 3), QStringLiteral("F3"));
    }

    void columnMove()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/sbentley_test_qvd.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        TableFrame f(nullptr);
        // The frame is shown so that the header holds its section sizes.
        f.resize(900, 500);
        f.show();
        QVERIFY(f.loadData(path));
        QStringList before;
        // A snapshot of each field: its name, row 1 and row 12, joined by "|".
        for (int c = 1; c <= 4; ++c)
            before << f.gridText(0, c) + QLatin1Char('|') + f.gridText(1, c) + QLatin1Char('|') + f.gridText(12, c);
        QHeaderView *h = f.grid()->horizontalHeader();
        // A width set before the move must travel with the column.
        h->resizeSection(2, 123);
        // what a header drag does: column 3 to position 1
        h->moveSection(2, 0);
        QStringList after;
        for (int c = 1; c <= 4; ++c)
            after << f.gridText(0, c) + QLatin1Char('|') + f.gridText(1, c) + QLatin1Char('|') + f.gridText(12, c);
        // The third column is now first, and the other columns keep their order behind it.
        QCOMPARE(after, (QStringList{before[2], before[0], before[1], before[3]}));
        // The move is kept as a field order in the row store.
        QCOMPARE(f.document().Rows().FieldOrder(), (std::vector<int32_t>{2, 0, 1, 3}));
        QVERIFY(f.isModified());
        // the view keeps no order of its own; the width went with the column
        for (int i = 0; i < 4; ++i)
            QCOMPARE(h->visualIndex(i), i);
        // The 123-pixel width set on section 2 is now on section 0, where that field shows.
        QCOMPARE(h->sectionSize(0), 123);
        // the data did not move: the table's field 2 is unchanged
        QCOMPARE(f.document().Qvd().Fields[2].FieldName, before[2].section(QLatin1Char('|'), 0, 0).toStdString());
        // and back: position 1 to 3
        h->moveSection(0, 2);
        QStringList back;
        for (int c = 1; c <= 4; ++c)
            back << f.gridText(0, c) + QLatin1Char('|') + f.gridText(1, c) + QLatin1Char('|') + f.gridText(12, c);
        QCOMPARE(back, before);
    }

    void fitToContent()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/ae_Customers.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        TableFrame f(nullptr);
        QVERIFY(f.loadData(path));
        TableGrid *g = f.grid();
        // Fit to content is the toolbar's Auto Format command.
        f.action(QStringLiteral("tbAutoFormat"))->trigger();
        QCOMPARE(f.statusText(TableFrame::StepPanel), QStringLiteral("Done!"));
        for (int k = 0; k < f.model()->columnCount(); ++k) {
            const orvo::QvdField &fld = f.document().Rows().Field(k);
            // The longest text of the field, in characters, counting its name and every symbol.
            int longest = int(QString::fromStdString(fld.FieldName).size());
            for (int32_t i = 0; i < fld.Values.Count(); ++i)
                longest = qMax<int>(longest, int(QString::fromStdString(fld.Values.TextOf(i)).size()));
            // FieldMaxLength holds that longest length as counted at load.
            QCOMPARE(fld.FieldMaxLength, longest);
            const int chars = longest + 1;
            // The width is the advance of longest + 1 zeros plus 3 pixels. A longest text of 5
            // characters gives the width of "000000" plus 3.
            QCOMPARE(g->columnWidth(k), g->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 1 + 2);
        }
        // lengths of the last load: a longer value typed since does not widen
        const int text = fieldWithType(f, 4);
        QVERIFY(text > 0);
        const int w = g->columnWidth(text - 1);
        // 200 characters typed after the load.
        QVERIFY(setCell(f, 1, text, QString(200, QLatin1Char('w'))));
        f.fitToContent();
        // Fit uses the lengths from the last load, so the column keeps its width.
        QCOMPARE(g->columnWidth(text - 1), w);
    }

    // "Auto Format Grid" fits the columns at the end of a load;
    // "Parrtial Load By Default" sets the button of a new frame.
    void optionsAtLoad()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/ae_GeoData.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        // The options dialog reads the test's own INI file.
        IniSettingsStore ini(iniName());
        ThemeStyler styler;
        OptionsDialog options(&ini, &styler);
        options.restoreSettings();
        // Both boxes take the same flag, so one frame runs with both options on and one with both
        // off.
        for (bool autoFormat : {true, false}) {
            options.findChild<QCheckBox *>(QStringLiteral("cbAutoFormatGrid"))->setChecked(autoFormat);
            options.findChild<QCheckBox *>(QStringLiteral("cbPartilalLoad"))->setChecked(autoFormat);
            // A frame made with the options dialog takes the partial-load default from it.
            TableFrame f(&options);
            QCOMPARE(f.partialLoad(), autoFormat);
            // The default width is measured before the load can fit it.
            const int defaultWidth = f.grid()->columnWidth(0);
            QVERIFY(f.loadData(path));
            // fitWidth is given one character more than the longest text, as in fitToContent.
            const int fitted = f.grid()->fitWidth(f.document().Rows().Field(0).FieldMaxLength + 1);
            // Only the run with Auto Format on changes the width.
            QCOMPARE(f.grid()->columnWidth(0), autoFormat ? fitted : defaultWidth);
        }
    }

    void partialButtonReloads()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/exec_InventoryBalances.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        TableFrame f(nullptr);
        // Partial mode on for the first load.
        f.setPartialLoad(true);
        f.setFileName(path);
        QVERIFY(f.loadData(path));
        // 836 rows is fewer than the limit of 1000, so the partial load already holds every row.
        QCOMPARE(f.model()->rowCount(), 836); // fewer than 1000: all rows
        QCOMPARE(f.statusText(TableFrame::LoadModePanel), QStringLiteral("Partial Load"));
        // The button turns partial mode off and loads the file again in full.
        f.action(QStringLiteral("tbPartial"))->trigger();
        QVERIFY(!f.partialLoad());
        QCOMPARE(f.statusText(TableFrame::LoadModePanel), QStringLiteral("Full Load"));
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("836"));
        // The progress bar ends full, at the record count.
        QCOMPARE(f.progressBar()->maximum(), 836);
        QCOMPARE(f.progressBar()->value(), 836);

        // A fixture with more than 1000 rows.
        const QString big = kFixtures + QStringLiteral("/qvd/ecom_Calendar.qvd");
        f.setPartialLoad(true);
        f.setFileName(big);
        QVERIFY(f.loadData(big));
        // The partial load stops at 1000 rows; the last row number shows grouped as "1,000".
        QCOMPARE(f.model()->rowCount(), 1000);
        QCOMPARE(f.gridText(1000, 0), QStringLiteral("1,000"));
        // Refresh reloads in the current mode, so the grid still holds 1000 rows.
        f.action(QStringLiteral("tbRefresh"))->trigger();
        QCOMPARE(f.model()->rowCount(), 1000);
        f.action(QStringLiteral("tbPartial"))->trigger();
        // Turning partial off loads every row.
        QCOMPARE(f.model()->rowCount(), 10957);
        QCOMPARE(f.gridText(10957, 0), QStringLiteral("10,957"));
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("10,957"));
        // "#,##0.00" rows per second, "hh:nn:ss"
        const QString rate = f.statusText(TableFrame::RatePanel);
        // Groups of three digits with commas and two decimals, such as "2,739.25".
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d\\d$")).match(rate).hasMatch(),
                 qPrintable(rate));
        // Elapsed time as two-digit hours, minutes and seconds.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(f.statusText(TableFrame::TimePanel))
                    .hasMatch());
    }

    // The rate, the record count and the row numbers follow the regional
    // separators; the rate is read back from its regional text.
    void statusPanelsUnderRegionalSeparators()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/ecom_Calendar.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        orvo::FormatSettings fs = orvo::DefaultFormatSettings();
        // A comma as the decimal separator and a dot between thousands.
        fs.DecimalSeparator.assign(1, ',');
        fs.ThousandSeparator.assign(1, '.');
        orvo::SetFormatSettings(fs);
        // The destructor sets the default back even when a failed QCOMPARE returns from the case
        // early, so later cases keep the default separators.
        struct Restore
        {
            ~Restore() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }
        } restore;
        TableFrame f(nullptr);
        int calls = 0; // the load starts at 100 s and every later reading is 4 s on
        // The injected clock reads 100 on its first call and 104 on every later one, so the load
        // takes 4 seconds.
        f.document().Status.Clock = [&calls] { return calls++ == 0 ? 100.0 : 104.0; };
        QVERIFY(f.loadData(path));
        QCOMPARE(f.statusText(TableFrame::TimePanel), QStringLiteral("00:00:04"));
        // 10957 / 4 = 2739.25, shown under these settings as "2.739,25".
        QCOMPARE(f.statusText(TableFrame::RatePanel), QStringLiteral("2.739,25")); // 10957 / 4
        QCOMPARE(f.statusText(TableFrame::RecordsPanel), QStringLiteral("10.957"));
        // The row numbers take the dot as their thousands separator too.
        QCOMPARE(f.gridText(10957, 0), QStringLiteral("10.957"));
    }

    // While a QVD file loads the window repaints, and every command, edit and
    // grid handler leaves the frame alone.
    void loadingIgnoresInput()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/ecom_Calendar.qvd");
        const QString other = kFixtures + QStringLiteral("/qvd/ae_GeoData.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        MessageBoxes messages;
        // The frame is shown so that repaints happen while it loads.
        TableFrame f(nullptr);
        f.resize(800, 500);
        f.show();
        QSignalSpy finished(&f, &TableFrame::loadFinished);
        // Each timer tick is counted to show that the event loop ran during the load.
        int ticks = 0;
        bool checked = false;
        QTimer timer;
        // A zero interval fires on every pass of the event loop that the load gives back.
        timer.setInterval(0);
        // The lambda runs in the middle of the load. A failing QVERIFY in it returns from the
        // lambda only, but its failure is still recorded.
        connect(&timer, &QTimer::timeout, &f, [&] {
            ++ticks;
            // The probes run once, and only while the load is going on.
            if (checked || !f.isLoading())
                return;
            checked = true;
            // A second load is refused while one is running.
            QVERIFY(!f.loadData(other));
            f.reload();
            f.action(QStringLiteral("tbPartial"))->trigger();
            // The partial button is still off: it does not change the mode of the load that is
            // running.
            QVERIFY(!f.partialLoad()); // the button keeps the running mode
            QVERIFY(!setCell(f, 1, 1, QStringLiteral("x")));
            // Renames, column moves and row appends are refused as well.
            QVERIFY(!f.model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("x")));
            QVERIFY(!f.model()->moveColumn(0, 1));
            QVERIFY(!f.model()->appendRow());
            QVERIFY(!f.fieldStats(1, 1));
            // No cell is editable during the load.
            QVERIFY(!(f.model()->flags(f.model()->index(0, 0)) & Qt::ItemIsEditable));
            // The field names are hidden while the frame loads.
            QCOMPARE(f.gridText(0, 1), QString());
            f.grid()->setCurrentIndex(f.model()->index(2, 3));
            // The current cell is kept: model index (2, 3) is row 3, column 4.
            QCOMPARE(f.foundY(), 3); // the selected cell is remembered while loading
            QCOMPARE(f.foundX(), 4);
            // Fit to content is called during the load too; the checks after the load show that
            // the load finished normally.
            f.fitToContent();
        });
        timer.start();
        QVERIFY(f.loadData(path));
        timer.stop();
        // Shows that the probes ran while the frame was loading.
        QVERIFY(checked);
        QVERIFY(ticks > 0);
        QCOMPARE(finished.count(), 1);
        QVERIFY(messages.errors().isEmpty());
        QCOMPARE(f.model()->rowCount(), 10957);
        // After the load the header shows the first field's name again.
        QCOMPARE(f.gridText(0, 1), QString::fromStdString(f.document().Rows().Field(0).FieldName));
        QVERIFY(!f.isModified());
        QCOMPARE(f.fileName(), path);
    }

    // A load started from another tab while one runs would run inside it:
    // the other frames refuse, and its headers show again after a failure.
    void otherFramesWaitForALoad()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/ecom_Calendar.qvd");
        const QString other = kFixtures + QStringLiteral("/qvd/ae_GeoData.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        MessageBoxes messages;
        // f loads while g, a second frame, tries to start its own load.
        TableFrame f(nullptr), g(nullptr);
        bool checked = false;
        QTimer timer;
        timer.setInterval(0);
        // Runs from inside f's load, as in loadingIgnoresInput.
        connect(&timer, &QTimer::timeout, &f, [&] {
            if (checked || !f.isLoading())
                return;
            checked = true;
            // anyLoading is true while any frame is loading.
            QVERIFY(TableFrame::anyLoading());
            // g refuses to start a load of its own.
            QVERIFY(!g.loadData(other));
            const bool partial = g.partialLoad();
            g.action(QStringLiteral("tbPartial"))->trigger();
            // g's partial button does not change its mode while f loads.
            QCOMPARE(g.partialLoad(), partial);
            QVERIFY(!g.isLoading());
        });
        timer.start();
        QVERIFY(f.loadData(path));
        timer.stop();
        QVERIFY(checked);
        // After f has finished, no frame counts as loading.
        QVERIFY(!TableFrame::anyLoading());
        // g's field names show again after its refused load.
        QCOMPARE(g.gridText(0, 1), QStringLiteral("F1"));
        // g now loads the same file without trouble.
        QVERIFY(g.loadData(other));
        QVERIFY(messages.errors().isEmpty());
    }

    void hintIsEscaped()
    {
        TableFrame f(nullptr);
        // Leading and trailing spaces, markup characters and an ampersand, 15 characters in all.
        QVERIFY(setCell(f, 1, 1, QStringLiteral("  <b>x</b> & y ")));
        // The field name also holds markup, which must come out escaped.
        QVERIFY(f.model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("A<i>")));
        const QString h = hint(f, 1, 1);
        // the value keeps its spaces where rich text would fold them
        QVERIFY2(h.contains(QStringLiteral(
                     "<b>Value:</b> <span style=\"white-space:pre-wrap\">  &lt;b&gt;x&lt;/b&gt; &amp; y </span><br/>")),
                 qPrintable(h));
        QVERIFY2(h.contains(QStringLiteral("Field Name: A&lt;i&gt;")), qPrintable(h));
        QVERIFY(h.contains(QStringLiteral("<b>Type:</b> String")));
        // The length counts characters before escaping: 2 spaces, 8 for <b>x</b> and 5 for " & y
        // ".
        QVERIFY(h.contains(QStringLiteral("<b>Length:</b> 15<br/>")));
        QVERIFY(h.contains(QStringLiteral("<b>Leading Spaces:</b> 2<br/>")));
        QVERIFY(h.contains(QStringLiteral("<b>Trailing Spaces:</b> 1")));
        // The raw tag never reaches the tooltip, where it would be shown as bold.
        QVERIFY(!h.contains(QStringLiteral("<b>x</b>")));
        // Row 10 is past the table, so there is no hint.
        QCOMPARE(hint(f, 10, 1), QString());
    }

    void spaceCounts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("trailing");
        QTest::newRow("two spaces, two letters, one space") << QStringLiteral("  ab ") << 5 << 2 << 1;
        QTest::newRow("two letters") << QStringLiteral("ab") << 2 << 0 << 0;
        // A value of spaces only counts all of them as both leading and trailing.
        QTest::newRow("three spaces") << QStringLiteral("   ") << 3 << 3 << 3;
    }

    // The hint and the statistics dialog count alike.
    void spaceCounts()
    {
        QFETCH(QString, value);
        QFETCH(int, length);
        QFETCH(int, leading);
        QFETCH(int, trailing);
        TableFrame f(nullptr);
        // Row 2, field 3 of a new table.
        QVERIFY(setCell(f, 2, 3, value));
        // The dialog is built but never shown; its labels are read directly.
        const auto dlg = f.fieldStatsDialog(2, 3);
        QVERIFY(dlg);
        // The dialog shows the value as it is, spaces included.
        QCOMPARE(label(*dlg, "SelectedValueLbl"), value);
        QCOMPARE(label(*dlg, "LengthLbl"), QString::number(length));
        QCOMPARE(label(*dlg, "LeadingSpacesLbl"), QString::number(leading));
        QCOMPARE(label(*dlg, "TrailingSpacesLbl"), QString::number(trailing));
        const QString h = hint(f, 2, 3);
        QVERIFY(h.contains(QStringLiteral("<b>Length:</b> %1<br/>").arg(length)));
        QVERIFY(h.contains(QStringLiteral("<b>Leading Spaces:</b> %1<br/>").arg(leading)));
        QVERIFY(h.contains(QStringLiteral("<b>Trailing Spaces:</b> %1").arg(trailing)));
    }

    // The statistics of a field against the file's expected values.
    void fieldStatistics()
    {
        // A fixture with null cells.
        const QString name = QStringLiteral("sbentley_test_qvd_null");
        const QString path = kFixtures + QStringLiteral("/qvd/") + name + QStringLiteral(".qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        const QList<CsvRow> csv = readCsv(kFixtures + QStringLiteral("/expected/") + name + QStringLiteral(".csv"));
        TableFrame f(nullptr);
        QVERIFY(f.loadData(path));
        const int rows = int(csv.size()) - 1;
        // One pass per field, compared with counts worked out from the CSV.
        for (int c = 1; c <= int(csv[0].size()); ++c) {
            QSet<QString> distinct;
            int nulls = 0;
            for (int r = 1; r <= rows; ++r) {
                // Nulls and distinct non-null texts are counted from the CSV, not from the grid.
                if (csv[r][c - 1].null)
                    ++nulls;
                else
                    distinct.insert(csv[r][c - 1].text);
            }
            int nullRow = 0, valueRow = 0;
            // The scan goes from the last row to the first, and each assignment overwrites the
            // last, so each variable ends at the first row of its kind, or 0 if there is none.
            for (int r = rows; r >= 1; --r)
                (csv[r][c - 1].null ? nullRow : valueRow) = r; // the first of each
            // The first row with a value is used; row 1 is used when the field holds only nulls.
            const int probe = valueRow ? valueRow : 1;
            const auto dlg = f.fieldStatsDialog(probe, c);
            QVERIFY(dlg);
            const orvo::QvdField &fld = f.document().Rows().Field(c - 1);
            QCOMPARE(dlg->fieldNameText(), csv[0][c - 1].text);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Field Metadata"));
            QCOMPARE(label(*dlg, "UniqueValuesLbl"), QString::number(distinct.size()));
            QCOMPARE(label(*dlg, "NullValuesLbl"), QString::number(nulls));
            // The uniqueness is the percentage of distinct values rounded to two decimals: 2
            // distinct in 9 rows gives 22.22.
            const double u = std::round(double(distinct.size()) / rows * 10000.0) / 100.0;
            // Formatting with 6 significant digits drops trailing zeros, so 50.00 shows as "50%".
            QCOMPARE(label(*dlg, "UniqnessLbl"), QString::number(u, 'g', 6) + QLatin1Char('%'));
            int same = 0;
            // The number of rows holding the same text as the probed row.
            for (int r = 1; r <= rows; ++r)
                same += !csv[r][c - 1].null && csv[r][c - 1].text == csv[probe][c - 1].text;
            // Only checked when the field holds a value, since the probe is then a value row.
            if (valueRow)
                QCOMPARE(label(*dlg, "SelectedValueCountLbl"), QString::number(same));
            QCOMPARE(label(*dlg, "BitwidthLbl"), QString::number(fld.BitWidth));
            QCOMPARE(label(*dlg, "SizeBytesLbl"), QString::number(fld.FieldLength));
            if (!distinct.isEmpty())
                QVERIFY(fld.FieldLength > 0);
            QCOMPARE(label(*dlg, "XMLTypeLbl"), QString::fromStdString(fld.FTypeName));
            QCOMPARE(label(*dlg, "TagsLbl"), QString::fromStdString(fld.Tags));
            QCOMPARE(label(*dlg, "DataTypeLbl"),
                     QString::fromStdString(f.document().Rows().GetDataType(probe - 1, c - 1)));
            if (nullRow) {
                // The dialog for the field's first null cell.
                const auto nd = f.fieldStatsDialog(nullRow, c);
                QCOMPARE(label(*nd, "SelectedValueLbl"), QString());
                // a field without any value counts nothing
                QCOMPARE(label(*nd, "SelectedValueCountLbl"), QString::number(distinct.isEmpty() ? 0 : nulls));
                // A null cell has the data type Null.
                QCOMPARE(label(*nd, "DataTypeLbl"), QStringLiteral("Null"));
            }
        }
        // nothing for the header row, the row numbers or past the table
        QVERIFY(!f.fieldStatsDialog(0, 1));
        QVERIFY(!f.fieldStatsDialog(1, 0));
        QVERIFY(!f.fieldStatsDialog(rows + 1, 1));
    }

    // A null typed into a new table counts in "Selected Value Count:".
    void statisticsOfANewTable()
    {
        TableFrame f(nullptr);
        // Field 1 of the new table holds a, a, b in rows 1 to 3, and the other 6 rows are null.
        QVERIFY(setCell(f, 1, 1, QStringLiteral("a")));
        QVERIFY(setCell(f, 2, 1, QStringLiteral("a")));
        QVERIFY(setCell(f, 3, 1, QStringLiteral("b")));
        auto dlg = f.fieldStatsDialog(1, 1);
        // Two rows share the value a.
        QCOMPARE(label(*dlg, "SelectedValueCountLbl"), QStringLiteral("2"));
        QCOMPARE(label(*dlg, "UniqueValuesLbl"), QStringLiteral("2"));
        QCOMPARE(label(*dlg, "NullValuesLbl"), QStringLiteral("6"));
        // 2 distinct in 9 rows = 22.22%.
        QCOMPARE(label(*dlg, "UniqnessLbl"), QStringLiteral("22.22%"));
        // Row 3 is emptied, so field 1 now has 7 nulls.
        QVERIFY(setCell(f, 3, 1, QString()));
        dlg = f.fieldStatsDialog(3, 1);
        // For a null cell the count is the number of nulls: 7.
        QCOMPARE(label(*dlg, "SelectedValueCountLbl"), QStringLiteral("7"));
        QCOMPARE(label(*dlg, "UniqueValuesLbl"), QStringLiteral("1"));
        // Only a is left: 1 in 9 = 11.11%.
        QCOMPARE(label(*dlg, "UniqnessLbl"), QStringLiteral("11.11%"));
    }

    void cellDescriptionAndMarks()
    {
        const QString path = kFixtures + QStringLiteral("/qvd/bondski_Test_duals.qvd");
        if (!QFile::exists(path))
            QSKIP("no fixtures");
        TableFrame f(nullptr);
        QVERIFY(f.loadData(path));
        // The loaded rows, used directly to read and mark symbols.
        orvo::RowStore &rowStore = f.document().Rows();
        // Model index (1, 1) is row 2, field 2.
        f.grid()->setCurrentIndex(f.model()->index(1, 1));
        // The cell panel shows the store's description of that cell.
        QCOMPARE(f.statusText(TableFrame::CellPanel), QString::fromStdString(rowStore.GetMetaData(1, 1)));
        QVERIFY(!f.statusText(TableFrame::CellPanel).isEmpty());
        QCOMPARE(f.foundX(), 2);
        QCOMPARE(f.foundY(), 2);
        const QModelIndex i = f.model()->index(0, 0);
        // Without a mark there is no background, so the grid's style paints the cell.
        QVERIFY(!f.model()->data(i, Qt::BackgroundRole).isValid());
        // The symbol of row 1, field 1; a null cell has none.
        const int sym = rowStore.CellIndex(0, 0);
        QVERIFY(sym >= 0);
        // Marking a symbol colours its cells green through the model's background role.
        rowStore.Field(0).Values.SetSelected(sym, true);
        QCOMPARE(f.model()->data(i, Qt::BackgroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
        // a new load leaves no cell selected and describes none
        QVERIFY(f.loadData(path));
        // The reload leaves no current cell and an empty cell panel.
        QVERIFY(!f.grid()->currentIndex().isValid());
        QCOMPARE(f.statusText(TableFrame::CellPanel), QString());
    }

    void rowNumbersAreGrouped()
    {
        // Numbers below 1000 are not grouped.
        QCOMPARE(groupedNumber(7), QStringLiteral("7"));
        QCOMPARE(groupedNumber(1000), QStringLiteral("1,000"));
        QCOMPARE(groupedNumber(10000000), QStringLiteral("10,000,000"));
        orvo::FormatSettings fs = orvo::DefaultFormatSettings();
        // With a dot as the thousands separator, 1234567 shows as "1.234.567".
        fs.ThousandSeparator.assign(1, '.');
        orvo::SetFormatSettings(fs);
        QCOMPARE(groupedNumber(1234567), QStringLiteral("1.234.567"));
        // The default settings are set back for the cases that follow.
        orvo::SetFormatSettings(orvo::DefaultFormatSettings());
    }

    // Screenshots of loaded frames (a QVX with dates, a QVD with nulls), of
    // a cell being edited, of a hint and of the statistics dialog (only when
    // ORVO_SCREENSHOTS names a folder).
    void screenshots()
    {
        // Screenshots are written only when this variable names a folder; otherwise the case is
        // skipped.
        const QString dir = qEnvironmentVariable("ORVO_SCREENSHOTS");
        const QString qvx = kFixtures + QStringLiteral("/qvx/qvx_DateTimeQlik.qvx");
        const QString qvd = kFixtures + QStringLiteral("/qvd/sbentley_test_qvd_null.qvd");
        if (dir.isEmpty() || !QFile::exists(qvx) || !QFile::exists(qvd))
            QSKIP("ORVO_SCREENSHOTS not set");
        ThemeStyler styler;
        // A fixed style, so the screenshots look the same each time.
        styler.setStyle(TmsStyle::Office2003Blue);
        TableFrame f(nullptr);
        f.setStyler(&styler);
        f.resize(1200, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.loadData(qvx));
        // Fitted columns show whole values in the screenshot.
        f.fitToContent();
        f.grid()->setCurrentIndex(f.model()->index(2, 2));
        // A short wait lets the grid paint before the grab.
        QTest::qWait(200);
        QVERIFY(f.grab().save(dir + QStringLiteral("/frame-qvx-dates.png")));

        QVERIFY(f.loadData(qvd));
        f.fitToContent();
        f.grid()->setCurrentIndex(f.model()->index(3, 2));
        QTest::qWait(200);
        QVERIFY(f.grab().save(dir + QStringLiteral("/frame-qvd-nulls.png")));

        QApplication::setActiveWindow(&f);
        f.grid()->setFocus();
        f.grid()->setCurrentIndex(f.model()->index(1, 2));
        // Opens the editor on row 2, field 3 without a key press.
        f.grid()->edit(f.grid()->currentIndex());
        QTest::qWait(100);
        auto *ed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // If no editor took focus, the text is not set and only the grab is taken.
        if (ed)
            ed->setText(QStringLiteral("12,5"));
        QTest::qWait(100);
        QVERIFY(f.grab().save(dir + QStringLiteral("/frame-editing.png")));
        // the field refuses "12,5": leave the editor without it, or the
        // statistics dialog below would commit it into an error box
        if (ed)
            QTest::keyClick(ed, Qt::Key_Escape);

        QVERIFY(
            setCell(f, 2, 2, QStringLiteral("  <b>Q1</b> & ") + QStringLiteral("a long text of words ").repeated(30)));
        const QRect cell = f.grid()->visualRect(f.model()->index(1, 1));
        // The tooltip is shown by hand at the cell's centre, without waiting for a hover.
        QToolTip::showText(f.grid()->viewport()->mapToGlobal(cell.center()), hint(f, 2, 2), f.grid()->viewport());
        QTest::qWait(300);
        // The tooltip is its own top-level window of class QTipLabel; only a visible one is
        // grabbed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                QVERIFY(w->grab().save(dir + QStringLiteral("/hint.png")));
        QToolTip::hideText();

        // Row 4, field 3 is expected to be a null cell of this fixture, given the name of the
        // screenshot.
        auto dlg = f.fieldStatsDialog(4, 3);
        QVERIFY(dlg);
        dlg->show();
        // The dialog is exposed before the grab, so the screenshot is not blank.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTest::qWait(200);
        QVERIFY(dlg->grab().save(dir + QStringLiteral("/fieldstats-null.png")));
        dlg = f.fieldStatsDialog(1, 3);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTest::qWait(200);
        QVERIFY(dlg->grab().save(dir + QStringLiteral("/fieldstats.png")));
    }
};

// Creates the application object and runs every slot of the test class.
QTEST_MAIN(TestTableFrame)
#include "test_tableframe.moc"
