// The spreadsheet import wizard: its pages and texts, the sheet list, the
// preview, and the import of workbooks of every kind into a data set.
#include "import/importwizard.h"
#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid.h"
#include "recordgrid/recordgridframe.h"
#include "recordgrid/gridcommands.h"
#include "import/importpreviewmodel.h"
#include "common/usermessage.h"
#include "questionfixture.h"

#include "common/fixtures.h"
#include "common/workbooks.h"
#include "tableexport/xlswriter.h"
#include "toolkit/text.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <xlsxwriter.h>

using orvotest::TempDir;

namespace {

// Records the message boxes instead of showing them.
struct Boxes
{
    // Installs an asker that records each message's text and kind and answers Ok, so the wizard
    // carries on as if the user had closed the box; nothing is shown and no test waits on a
    // dialog.
    Boxes()
    {
        usermessage::setAsker([this](QWidget *, usermessage::Kind kind, const QString &text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            shown << text;
            kinds << kind;
            return QMessageBox::Ok;
        });
    }
    // Restores the empty asker. Tests declare Boxes before the wizard, so the wizard is destroyed
    // first and cannot raise a message after the recorder is gone.
    ~Boxes() { usermessage::setAsker({}); }
    // shown and kinds grow together, one entry per message, so the same index pairs a text with
    // its kind.
    QStringList shown;
    QList<usermessage::Kind> kinds;
};

// Fields: Name (text), Amount (float), When (date), Count (integer).
std::unique_ptr<DataSet> makeSet()
{
    // The four field types line up with the four columns of kData, so the header row and the count
    // "abc" fail conversion while the other rows import.
    auto ds = std::make_unique<DataSet>();
    ds->addField({QStringLiteral("Name"), FieldType::String});
    ds->addField({QStringLiteral("Amount"), FieldType::Float});
    ds->addField({QStringLiteral("When"), FieldType::Date});
    ds->addField({QStringLiteral("Count"), FieldType::Integer});
    ds->open();
    return ds;
}

// A record's values as texts; "null" for null.
QStringList values(const DataSet &ds, int row)
{
    // Each field gives one text; an invalid variant becomes "null" so a null field is told apart
    // from an empty string.
    QStringList out;
    for (int f = 0; f < ds.fieldCount(); ++f) {
        const QVariant v = ds.value(row, f);
        out << (v.isValid() ? ds.text(row, f) : QStringLiteral("null"));
    }
    return out;
}

// One status text per preview row, header row included; rows the import never touched give an
// empty text, as the freed data set case expects.
QStringList statuses(const ImportWizard &w)
{
    QStringList out;
    for (int r = 0; r < w.preview()->rowCount(); ++r)
        out << w.preview()->status(r);
    return out;
}

// The sheet "Data" of every test workbook: a header row, then rows of name,
// amount, date and count, with empty cells and a count that is no number.
const QList<QStringList> kData = {
    {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("When"), QStringLiteral("Count")},
    {QStringLiteral("Alpha"), QStringLiteral("1.5"), QStringLiteral("2024-03-05"), QStringLiteral("7")},
    {QStringLiteral("Beta"), QString(), QString(), QStringLiteral("abc")},
    {QString(), QStringLiteral("-2"), QStringLiteral("1999-12-31"), QString()},
};

// The records the import makes of kData, and the statuses.
const QList<QStringList> kRecords = {
    {QStringLiteral("Alpha"), QStringLiteral("1.5"), QStringLiteral("2024-03-05"), QStringLiteral("7")},
    {QStringLiteral("null"), QStringLiteral("-2"), QStringLiteral("1999-12-31"), QStringLiteral("null")},
};
// Traced through makeSet: row 1 is the header, whose text "Amount" cannot go into the Float field;
// row 2 imports; row 3 fails on "abc" in the Integer field, so the whole record is dropped
// although "Beta" is valid; row 4 has no name, which goes in as null. Two records result, as
// kRecords lists.
const QStringList kStatuses = {
    QStringLiteral("Failed-'Amount' is not a valid floating point value"),
    QStringLiteral("OK"),
    QStringLiteral("Failed-'abc' is not a valid integer value"),
    QStringLiteral("OK"),
};

// Each non-empty cell of kData in order: a text (the header row, texts that
// are no numbers), else a number (null text), a date as its day number.
template <typename F>
void forEachCell(F &&f)
{
    // Rows run top to bottom and columns left to right, so callers see the cells in sheet order
    // and a row change marks a new row.
    for (int r = 0; r < kData.size(); ++r) {
        for (int c = 0; c < 4; ++c) {
            const QString t = kData[r][c];
            bool isNumber = false;
            // The conversion runs before the empty check; an empty text fails it anyway and is
            // skipped just below.
            const double d = t.toDouble(&isNumber);
            if (t.isEmpty())
                continue;
            // Below the header, column 3 is always a date and goes out as its day count from
            // 1899-12-30, e.g. 1999-12-31 gives 2 + 36524 - 1 = 36525. The header row always stays
            // text.
            if (r > 0 && c == 2)
                f(r, c, QString(), double(QDate(1899, 12, 30).daysTo(QDate::fromString(t, Qt::ISODate))), true);
            else if (r > 0 && isNumber)
                f(r, c, QString(), d, false);
            else
                f(r, c, t, 0.0, false);
        }
    }
}

// The sheets are added as Zeta, Data, alpha, an order that differs from a sorted list; Zeta holds
// one cell and alpha none. A vba path makes the workbook carry that project file.
void writeXlsx(const std::string &path, const char *vba = nullptr)
{
    lxw_workbook *wb = workbook_new(path.c_str());
    if (vba)
        workbook_add_vba_project(wb, vba);
    lxw_worksheet *z = workbook_add_worksheet(wb, "Zeta");
    worksheet_write_string(z, 0, 0, "z", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Data");
    // The cells show dates day first, while kRecords holds the data set's own date text, so the
    // date must reach the import as a date value rather than as the shown text.
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    forEachCell([&](int r, int c, const QString &text, double number, bool isDate) {
        if (isDate) {
            // Turns the day count back into a calendar date for lxw_datetime, with a time of
            // midnight.
            const QDate day = QDate(1899, 12, 30).addDays(qint64(number));
            lxw_datetime dt = {day.year(), day.month(), day.day(), 0, 0, 0};
            worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, date);
        } else if (text.isNull()) {
            // Plain numbers get no format, so only column 3 reads as dates.
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), number, nullptr);
        } else {
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
        }
    });
    workbook_add_worksheet(wb, "alpha");
    // Closing writes the file; a failure is recorded in the running test.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
}

// XLSB: texts inline, numbers as reals, the dates under a built-in date
// format.
void writeXlsb(const std::string &path)
{
    using namespace orvotest;
    // The style part lists two cell formats, number format 0 and the built-in date format 14,
    // between its opening and closing records.
    std::string styles = record(278, "") + record(617, u32(2));
    for (uint32_t fmt : {0u, 14u})
        styles += record(47, u16(0) + u16(fmt) + std::string(12, '\0'));
    styles += record(618, "") + record(279, "");
    std::string rows;
    // Starting at -1 makes the first cell open a row; as cells arrive in sheet order, each row
    // gets one header before its first cell.
    int lastRow = -1;
    forEachCell([&](int r, int c, const QString &text, double number, bool isDate) {
        if (r != lastRow)
            rows += rowHeader(uint32_t(lastRow = r));
        // Numbers, dates included, go out as reals, with dates passing 1 where other numbers pass
        // 0; texts are written inline as UTF-16.
        if (text.isNull())
            rows += record(5, cell(uint32_t(c), isDate ? 1 : 0) + f64(number));
        else
            rows += record(6, cell(uint32_t(c)) + wide(text.toStdU16String()));
    });
    // The same three sheet names in the same order as writeXlsx, so every kind of workbook gives
    // the same sheet list.
    XlsbPackage pkg;
    pkg.styles = styles;
    pkg.sheets = {{"Zeta", sheetPart(rowHeader(0) + record(6, cell(0) + wide(std::string("z"))))},
                  {"Data", sheetPart(rows)},
                  {"alpha", sheetPart("")}};
    pkg.write(path);
}

// XLS through the program's writer.
void writeXls(const std::string &path)
{
    // A 4 by 4 grid of default cells; cells that forEachCell skips, the empty ones of kData, stay
    // default.
    orvo::XlsWriter w;
    std::vector<std::vector<orvo::XlsCell>> rows(size_t(kData.size()), std::vector<orvo::XlsCell>(4));
    forEachCell([&](int r, int c, const QString &text, double number, bool isDate) {
        orvo::XlsCell &cell = rows[size_t(r)][size_t(c)];
        if (!text.isNull()) {
            cell.kind = orvo::XlsCell::Text;
            // The text is added to the writer's string table and the cell keeps what AddString
            // returns.
            cell.text = w.AddString(text.toStdString());
            w.CountReferences(1);
        } else {
            // Dates keep their day count in number; only the kind tells them from plain numbers.
            cell.kind = isDate ? orvo::XlsCell::Date : orvo::XlsCell::Number;
            cell.number = number;
        }
    });
    // The writer asks for one row at a time and the callback copies that row's four cells into its
    // buffer.
    w.WriteCells(path, "Data", uint32_t(rows.size()), 4,
                 [&](uint32_t r, orvo::XlsCell *cells) { std::copy(rows[r].begin(), rows[r].end(), cells); });
}

// An XLSX of one sheet "S" of texts (null: no cell).
void writeTexts(const std::string &path, const std::vector<std::vector<const char *>> &rows)
{
    // Cells are written only for non-null entries, so a null or a short row leaves gaps the
    // preview must show as empty.
    lxw_workbook *wb = workbook_new(path.c_str());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c])
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c], nullptr);
    workbook_close(wb);
}

// An XLSX made by hand whose one sheet "S" is the given part.
void writeOneSheetXlsx(const std::string &path, const std::string &sheetXml)
{
    // Prefix of the relationship types; the document, worksheet and relationship parts are joined
    // to it.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The package has only the root relationships, the workbook, its relationships and the one
    // sheet; with no shared string or style part, the sheet XML alone decides what the reader
    // meets.
    orvotest::writeZip(path, {
                                 {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rel +
                                                     "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                                 {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + rel +
                                                                    "worksheet\" Target=\"s.xml\"/></Relationships>"},
                                 {"xl/workbook.xml",
                                  "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"s\"/></sheets></workbook>"},
                                 {"xl/s.xml", sheetXml},
                             });
}

// Goes from the welcome page to the sheet page with a file.
bool toSheetPage(ImportWizard &w, const QString &file)
{
    // Refuses unless the wizard starts on the welcome page, so a failure here is not mistaken for
    // a refused file.
    if (w.currentId() != ImportWizard::WelcomePage)
        return false;
    // The first next only reaches the file page; the second one is where the wizard checks the
    // file and may stay put.
    w.next();
    w.fileEdit()->setText(file);
    w.next();
    return w.currentId() == ImportWizard::SheetPage;
}

// ... and on to the ready page with a sheet.
bool toReadyPage(ImportWizard &w, const QString &file, const QString &sheet)
{
    if (!toSheetPage(w, file))
        return false;
    // The box's text is set directly, so names not in the list, quoted, in another case or
    // unknown, reach the wizard's check as typed.
    w.sheetBox()->setCurrentText(sheet);
    w.next();
    return w.currentId() == ImportWizard::ReadyPage;
}

} // namespace

class TestImportWizard : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test, so format settings changed by one test do not alter the texts
    // compared in the next.
    void init() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }

    // The "..." button asks for a workbook, starting at the file in the
    // box, and puts the one chosen there; Cancel keeps the box.
    void browseFillsTheFileBox()
    {
        ImportWizard w;
        w.fileEdit()->setText(QStringLiteral("/data/old.xls"));
        QList<filedialog::Request> asked;
        QString answer = QStringLiteral("/data/new.xlsx");
        FileDialogs files([&](filedialog::Request &request) {
            asked << request;
            return answer;
        });
        // The browse button has no accessor, so it is found by its tool tip.
        QToolButton *browse = nullptr;
        for (auto *b : w.findChildren<QToolButton *>())
            if (b->toolTip() == QStringLiteral("Source File"))
                browse = b;
        QVERIFY(browse);
        browse->click();
        QCOMPARE(w.fileEdit()->text(), answer);
        // An empty answer is what a cancelled dialog gives; the box must keep the file chosen
        // before.
        answer.clear();
        browse->click();
        QCOMPARE(w.fileEdit()->text(), QStringLiteral("/data/new.xlsx"));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).purpose, filedialog::Purpose::Open);
        QCOMPARE(asked.at(0).parent, &w);
        // The request starts from the whole path in the box, file name included, not only its
        // folder.
        QCOMPARE(asked.at(0).folder, QStringLiteral("/data/old.xls"));
        QCOMPARE(asked.at(0).nameFilters, QStringList({QStringLiteral("Excel Files (*.xls *.xlsx *.xlsm *.xlsb)"),
                                                       QStringLiteral("All files (*.*)")}));
    }

    void pagesAndTexts()
    {
        ImportWizard w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Data Import Wizard"));
        const struct
        {
            int id;
            const char *title, *subTitle;
        } pages[] = {
            {ImportWizard::WelcomePage, "Welcome to Data Import Wizard", "By Tarvell   "},
            {ImportWizard::FilePage, "Source File", "Please Choose a Source File"},
            {ImportWizard::SheetPage, "Source Tables", " Select source sheet to load data from"},
            {ImportWizard::ReadyPage, "Ready to process", "  Click Process Now to start loading the data"},
        };
        // Titles and subtitles are compared exactly, leading and trailing spaces included.
        for (const auto &p : pages) {
            QCOMPARE(w.page(p.id)->title(), QString::fromLatin1(p.title));
            QCOMPARE(w.page(p.id)->subTitle(), QString::fromLatin1(p.subTitle));
        }
        // Label texts are compared exactly, line breaks and spacing included.
        QCOMPARE(
            w.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
            QStringLiteral("This Wizard will guide through data import process \n          \n"
                           " Make sure that sorce file has exact format as data grid\n    same number of columns\n"
                           "    same fields order\n    same format for date and number fields\n    no currency signs"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label25"))->text(),
                 QStringLiteral("Please click next to start using Data Import wizard"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label7"))->text(), QStringLiteral("Source Sheet:"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("ProgressLbl"))->text(), QStringLiteral("Ready"));
        QCOMPARE(w.startButton()->text(), QStringLiteral("Process Now"));
        QCOMPARE(w.fileEdit()->toolTip(), QStringLiteral("Source File"));
        const struct
        {
            QWizard::WizardButton which;
            const char *text;
        } buttons[] = {
            {QWizard::CustomButton1, "To &Start Page"},
            {QWizard::CustomButton2, "To &Last Page"},
            {QWizard::BackButton, "< &Back"},
            {QWizard::NextButton, "&Next >"},
            {QWizard::FinishButton, "&Finish"},
            {QWizard::CancelButton, "Cancel"},
            {QWizard::HelpButton, "&Help"},
        };
        for (const auto &b : buttons)
            QCOMPARE(w.buttonText(b.which), QString::fromLatin1(b.text));
    }

    void buttonsOfEachPage()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "book.xlsx";
        writeXlsx(file);
        ImportWizard w;
        w.show();
        // Lists the visible buttons in a fixed order joined by "|"; it needs the shown wizard, as
        // no button of a hidden window is visible.
        const auto shown = [&w] {
            QStringList out;
            for (auto which : {QWizard::CustomButton1, QWizard::CustomButton2, QWizard::BackButton, QWizard::NextButton,
                               QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
                if (w.button(which)->isVisible())
                    out << w.buttonText(which);
            return out.join(QLatin1Char('|'));
        };
        QCOMPARE(shown(), QStringLiteral("&Next >|Cancel"));
        w.next();
        // Welcome page: only Next and Cancel. File and sheet pages add the jump to the start and
        // Back; To Last Page never shows in these steps.
        QCOMPARE(shown(), QStringLiteral("To &Start Page|< &Back|&Next >|Cancel"));
        w.fileEdit()->setText(QString::fromStdString(file));
        w.next();
        QCOMPARE(shown(), QStringLiteral("To &Start Page|< &Back|&Next >|Cancel"));
        w.next();
        QCOMPARE(w.currentId(), int(ImportWizard::ReadyPage));
        // On the ready page Finish replaces Next and Cancel is hidden.
        QCOMPARE(shown(), QStringLiteral("To &Start Page|< &Back|&Finish"));
        // To Start Page jumps straight to the welcome page from the ready page.
        w.button(QWizard::CustomButton1)->click();
        QCOMPARE(w.currentId(), int(ImportWizard::WelcomePage));
    }

    void welcomeSubtitleAndPicture_data()
    {
        QTest::addColumn<QString>("designed");
        QTest::addColumn<bool>("keepsPicture");
        // The designed subtitle with its trailing spaces, as the form sets it.
        QTest::newRow("designed") << QStringLiteral("By Tarvell   ") << true;
        QTest::newRow("other maker") << QStringLiteral("By Someone") << false;
    }
    void welcomeSubtitleAndPicture()
    {
        QFETCH(QString, designed);
        QFETCH(bool, keepsPicture);
        ImportWizard w;
        w.page(ImportWizard::WelcomePage)->setSubTitle(designed);
        w.show();
        // Whatever was set, after showing the subtitle is the designed text without its trailing
        // spaces.
        QCOMPARE(w.page(ImportWizard::WelcomePage)->subTitle(), QStringLiteral("By Tarvell"));
        // The picture stays only when the subtitle set before showing was the designed one
        // exactly.
        QCOMPARE(!w.routeMapPicture()->pixmap().isNull(), keepsPicture);
    }

    void sheetListSortedAndFirstPreselected()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "book.xlsx";
        writeXlsx(file); // sheets Zeta, Data, alpha
        ImportWizard w;
        w.show();
        QVERIFY(toSheetPage(w, QString::fromStdString(file)));
        QStringList items;
        for (int i = 0; i < w.sheetBox()->count(); ++i)
            items << w.sheetBox()->itemText(i);
        // Sorted without regard to case, so "alpha" comes before "Data" though it was added last.
        QCOMPARE(items, (QStringList{QStringLiteral("alpha"), QStringLiteral("Data"), QStringLiteral("Zeta")}));
        // The first name of the sorted list is preselected, not the first sheet of the workbook.
        QCOMPARE(w.sheetBox()->currentText(), QStringLiteral("alpha"));
    }

    void sheetNamesTypedOnTheSheetPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: the sheet is read
        // Quotes around a name are dropped and case is ignored, so both rows reach the Data sheet.
        QTest::newRow("quoted") << QStringLiteral("\"Data\"") << QString();
        QTest::newRow("other case") << QStringLiteral("DATA") << QString();
        QTest::newRow("unknown") << QStringLiteral("Nope") << QStringLiteral("Wrong selection: Nope");
        QTest::newRow("empty") << QString() << QStringLiteral("Wrong selection: ");
    }
    void sheetNamesTypedOnTheSheetPage()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TempDir dir("orvo-wiz");
        const std::string file = dir / "book.xlsx";
        writeXlsx(file);
        Boxes boxes;
        ImportWizard w;
        w.show();
        const bool ready = toReadyPage(w, QString::fromStdString(file), typed);
        if (message.isEmpty()) {
            QVERIFY(ready);
            QVERIFY(boxes.shown.isEmpty());
            // All four sheet rows show in the preview, header row included.
            QCOMPARE(w.preview()->rowCount(), kData.size());
        } else {
            // The wizard stays on the sheet page.
            QVERIFY(!ready);
            QCOMPARE(w.currentId(), int(ImportWizard::SheetPage));
            QCOMPARE(boxes.shown, QStringList{message});
            // A wrong name raises an information box and the wizard stays on the sheet page.
            QCOMPARE(boxes.kinds.value(0), usermessage::Kind::Information);
        }
    }

    void previewLayout()
    {
        // 3 rows and 2 columns: headers "1", "2", "Status"; row numbers 1 to 3.
        TempDir dir("orvo-wiz");
        const std::string file = dir / "small.xlsx";
        // Row 1 has one cell, row 2 none, row 3 only its second cell: 3 rows by 2 columns, the
        // empty row counted because a later row has data.
        writeTexts(file, {{"a"}, {}, {nullptr, "3"}});
        ImportWizard w;
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("S")));
        const ImportPreviewModel *m = w.preview();
        QCOMPARE(m->rowCount(), 3);
        // The two sheet columns plus the Status column.
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("2"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Status"));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(m->headerData(r, Qt::Vertical).toString(), QString::number(r + 1));
        QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("a"));
        QCOMPARE(m->data(m->index(2, 1)).toString(), QStringLiteral("3"));
        // A missing cell shows as an empty text.
        QCOMPARE(m->data(m->index(1, 0)).toString(), QString());
        // The progress bar runs over the sheet's rows, here 3.
        QCOMPARE(w.progressBar()->maximum(), 3);
        // Column widths, row height, row selection and a fixed-pitch font are set on the preview
        // grid.
        QCOMPARE(w.sheetGrid()->columnWidth(0), 64);
        QCOMPARE(w.sheetGrid()->columnWidth(2), 67);
        QCOMPARE(w.sheetGrid()->verticalHeader()->defaultSectionSize(), 15);
        QCOMPARE(w.sheetGrid()->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(w.sheetGrid()->font().fixedPitch());
    }

    void importsEveryKindOfWorkbook_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
        QTest::newRow("xlsm") << QStringLiteral("xlsm");
        QTest::newRow("xlsb") << QStringLiteral("xlsb");
        QTest::newRow("xls") << QStringLiteral("xls");
    }
    void importsEveryKindOfWorkbook()
    {
        QFETCH(QString, kind);
        TempDir dir("orvo-wiz");
        const std::string file = dir / ("book." + kind.toStdString());
        if (kind == QLatin1String("xlsb")) {
            writeXlsb(file);
        } else if (kind == QLatin1String("xls")) {
            writeXls(file);
        } else if (kind == QLatin1String("xlsm")) {
            const std::string vba = dir / "vbaProject.bin";
            // Writes a 512-byte file for workbook_add_vba_project to embed, which makes the
            // workbook an xlsm.
            orvotest::writeBytes(vba, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
            writeXlsx(file, vba.c_str());
        } else {
            writeXlsx(file);
        }
        auto ds = makeSet();
        Boxes boxes;
        ImportWizard w;
        w.setDataSet(ds.get());
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("Data")));
        QCOMPARE(w.preview()->rowCount(), 4);
        // Four data columns plus Status.
        QCOMPARE(w.preview()->columnCount(), 5);
        // The click runs the whole import before it returns, so the results can be checked at
        // once.
        w.startButton()->click();
        QCOMPARE(statuses(w), kStatuses);
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(values(*ds, 0), kRecords[0]);
        QCOMPARE(values(*ds, 1), kRecords[1]);
        // Browse state: no insert is left open after the failed rows.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        // Every one of the four rows was processed.
        QCOMPARE(w.progressBar()->value(), 4);
        // Conversion failures go to the status column only, never to a message box.
        QVERIFY(boxes.shown.isEmpty());
    }

    // A workbook's dates go to 9999-12-31, a time alone goes into a date
    // field as the time of its day 0, and an elapsed time shows all its
    // hours and goes in unchanged.
    void datesPastYear3000TimesAloneAndDurations()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "dates.xlsx";
        lxw_workbook *wb = workbook_new(file.c_str());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Data");
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        lxw_format *time = workbook_add_format(wb);
        format_set_num_format(time, "hh:mm:ss");
        lxw_datetime last = {9999, 12, 31, 0, 0, 0};
        worksheet_write_datetime(ws, 0, 0, &last, date);
        // 13:45:30 as a fraction of a day: (13 * 3600 + 45 * 60 + 30) / 86400 = 49530 / 86400.
        worksheet_write_number(ws, 0, 1, (13 * 3600 + 45 * 60 + 30) / 86400.0, time);
        // A date past the year 3000, in the same date format.
        lxw_datetime later = {3001, 1, 1, 0, 0, 0};
        worksheet_write_datetime(ws, 1, 0, &later, date);
        worksheet_write_number(ws, 1, 1, 0.5, time);
        lxw_format *elapsed = workbook_add_format(wb);
        format_set_num_format(elapsed, "[h]:mm:ss");
        // Elapsed times of 1.5 and -30.25 days under an hours format that does not wrap at 24.
        worksheet_write_number(ws, 0, 2, 1.5, elapsed);
        worksheet_write_number(ws, 1, 2, -30.25, elapsed);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

        DataSet ds;
        ds.addField({QStringLiteral("When"), FieldType::Date});
        ds.addField({QStringLiteral("At"), FieldType::DateTime});
        ds.addField({QStringLiteral("Took"), FieldType::DateTime});
        ds.open();
        Boxes boxes;
        ImportWizard w;
        w.setDataSet(&ds);
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("Data")));
        // cellText may give no text; that case compares as an empty string.
        QCOMPARE(w.preview()->cellText(0, 0) ? *w.preview()->cellText(0, 0) : std::string(), std::string("9999-12-31"));
        QCOMPARE(w.preview()->cellText(0, 1) ? *w.preview()->cellText(0, 1) : std::string(), std::string("13:45:30"));
        // 1.5 days times 24 gives 36 hours, shown without wrapping to a day.
        QCOMPARE(w.preview()->cellText(0, 2) ? *w.preview()->cellText(0, 2) : std::string(), std::string("36:00:00"));
        // -30.25 days times 24 gives -726 hours, sign kept.
        QCOMPARE(w.preview()->cellText(1, 2) ? *w.preview()->cellText(1, 2) : std::string(), std::string("-726:00:00"));
        w.startButton()->click();
        QCOMPARE(statuses(w), (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
        QCOMPARE(ds.recordCount(), 2);
        // The date field holds the day number of 9999-12-31, the last date a workbook can hold.
        QCOMPARE(ds.value(0, 0).toDouble(), 2958465.0);
        // 49530 / 86400 has no exact binary value, so the check allows a small tolerance.
        QVERIFY(std::abs(ds.value(0, 1).toDouble() - 0.573263888888889) < 1e-9);
        QCOMPARE(ds.value(1, 0).toDouble(), 402134.0);
        // The time alone 12:00:00 goes in as 0.5, noon of day 0.
        QCOMPARE(ds.value(1, 1).toDouble(), 0.5);
        QCOMPARE(ds.value(0, 2).toDouble(), 1.5);
        // Elapsed times go into the DateTime field unchanged, negative ones included.
        QCOMPARE(ds.value(1, 2).toDouble(), -30.25);
        QVERIFY(boxes.shown.isEmpty());
    }

    void fieldsPastTheSheetGetNullAlsoOnASecondRun()
    {
        // Five fields, a sheet of two columns; the status column beside the
        // sheet is never data, also once it says "OK".
        TempDir dir("orvo-wiz");
        const std::string file = dir / "two.xlsx";
        // Row 1 has two cells, row 2 only one.
        writeTexts(file, {{"x", "y"}, {"z"}});
        DataSet ds;
        for (const char *n : {"A", "B", "C", "D", "E"})
            ds.addField({QString::fromLatin1(n), FieldType::String});
        ds.open();
        ImportWizard w;
        w.setDataSet(&ds);
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("S")));
        w.startButton()->click();
        // The second run appends the same rows again, after the first run's records.
        w.startButton()->click(); // "Process Now" again imports every row again
        QCOMPARE(statuses(w), (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
        // Two rows per run, two runs.
        QCOMPARE(ds.recordCount(), 4);
        const QStringList first = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("null"),
                                   QStringLiteral("null"), QStringLiteral("null")};
        const QStringList second = {QStringLiteral("z"), QStringLiteral("null"), QStringLiteral("null"),
                                    QStringLiteral("null"), QStringLiteral("null")};
        QCOMPARE(values(ds, 0), first);
        QCOMPARE(values(ds, 1), second);
        QCOMPARE(values(ds, 2), first);
        QCOMPARE(values(ds, 3), second);
    }

    void columnsGoToTheVisibleFields()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "two.xlsx";
        writeTexts(file, {{"x", "y"}});
        DataSet ds;
        for (const char *n : {"Hidden", "A", "B"})
            ds.addField({QString::fromLatin1(n), FieldType::String});
        // The first field is hidden, so sheet columns go to A and B and the hidden field stays
        // null.
        ds.setFieldVisible(0, false);
        ds.open();
        ImportWizard w;
        w.setDataSet(&ds);
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("S")));
        w.startButton()->click();
        QCOMPARE(values(ds, 0), (QStringList{QStringLiteral("null"), QStringLiteral("x"), QStringLiteral("y")}));
    }

    void nothingReentersOrClosesTheImport()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "book.xlsx";
        writeXlsx(file);
        auto ds = makeSet();
        ImportWizard w;
        w.setDataSet(ds.get());
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("Data")));
        QStringList disabled;
        // Counts dataChanged signals, so the checks below run only on the first, while row 1 is
        // being imported.
        int seen = 0;
        // While the first row is imported: every way out or back in.
        connect(w.preview(), &QAbstractItemModel::dataChanged, &w, [&] {
            // Later signals return at once; without the guard the nested calls would repeat on
            // every row.
            if (seen++)
                return;
            for (auto which :
                 {QWizard::CustomButton1, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton})
                if (!w.button(which)->isEnabled())
                    disabled << w.buttonText(which);
            if (!w.startButton()->isEnabled())
                disabled << w.startButton()->text();
            QVERIFY(w.importing());
            // While importing, a second import does nothing and reject, accept and close do not
            // end the dialog; close reports refusal with false.
            w.importRows();
            w.reject();
            w.accept();
            QVERIFY(!w.close());
        });
        w.startButton()->click();
        QCOMPARE(disabled,
                 (QStringList{QStringLiteral("To &Start Page"), QStringLiteral("< &Back"), QStringLiteral("&Finish"),
                              QStringLiteral("Cancel"), QStringLiteral("Process Now")}));
        QVERIFY(w.isVisible());
        QCOMPARE(w.currentId(), int(ImportWizard::ReadyPage));
        // Two records show the nested importRows call added nothing.
        QCOMPARE(ds->recordCount(), 2); // imported once
        QCOMPARE(statuses(w), kStatuses);
        QVERIFY(!w.importing());
        QVERIFY(w.button(QWizard::FinishButton)->isEnabled());
        QVERIFY(w.startButton()->isEnabled());
        // Once the import is over Finish closes the wizard again.
        w.button(QWizard::FinishButton)->click();
        QVERIFY(!w.isVisible());
    }

    void damagedOrMissingFileStaysOnTheFilePage_data()
    {
        // An empty content means no file is written, the missing case.
        QTest::addColumn<QString>("content"); // empty: no file
        QTest::addColumn<QString>("hint");
        QTest::newRow("missing") << QString() << QStringLiteral("does not exist");
        QTest::newRow("text") << QStringLiteral("a;b\n") << QStringLiteral("not an Excel workbook");
        QTest::newRow("cut zip") << QStringLiteral("PK\x03\x04 cut") << QStringLiteral("damaged");
    }
    void damagedOrMissingFileStaysOnTheFilePage()
    {
        QFETCH(QString, content);
        QFETCH(QString, hint);
        TempDir dir("orvo-wiz");
        const std::string file = dir / "bad.xlsx";
        // Only non-empty contents are written to disk.
        if (!content.isEmpty())
            orvotest::writeBytes(file, content.toStdString());
        Boxes boxes;
        ImportWizard w;
        w.show();
        // The wizard refuses to leave the file page and says why once, as an error.
        QVERIFY(!toSheetPage(w, QString::fromStdString(file)));
        QCOMPARE(w.currentId(), int(ImportWizard::FilePage));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.kinds.value(0), usermessage::Kind::Error);
        // The message names the file and a hint of what is wrong with it.
        QVERIFY2(boxes.shown.value(0).contains(QString::fromStdString(file)), qPrintable(boxes.shown.value(0)));
        QVERIFY2(boxes.shown.value(0).contains(hint), qPrintable(boxes.shown.value(0)));
    }

    void damagedSheetStaysOnTheSheetPage()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "bad.xlsx";
        // A shared string that the workbook does not have.
        writeOneSheetXlsx(file, "<worksheet><sheetData><row><c t=\"s\"><v>4</v></c></row></sheetData></worksheet>");
        // The sheet's one cell points at a shared string that the package lacks, so reading the
        // sheet fails only once a sheet is picked.
        Boxes boxes;
        ImportWizard w;
        w.show();
        // The file opens on the file page; the failure comes when the sheet is read.
        QVERIFY(!toReadyPage(w, QString::fromStdString(file), QStringLiteral("S")));
        QCOMPARE(w.currentId(), int(ImportWizard::SheetPage));
        QCOMPARE(boxes.shown.size(), 1);
        // The message starts with the sheet name on a line of its own and names the file.
        QVERIFY(boxes.shown[0].startsWith(QStringLiteral("Cannot access Excel sheet: S\n")));
        QVERIFY2(boxes.shown[0].contains(QString::fromStdString(file)), qPrintable(boxes.shown[0]));
    }

    void previewSizedFromTheCellsPresent()
    {
        // The sheet claims the largest size a sheet can have.
        TempDir dir("orvo-wiz");
        const std::string file = dir / "claims.xlsx";
        // The dimension claims the largest sheet, but the only cell is B2.
        writeOneSheetXlsx(file, "<worksheet><dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"2\">"
                                "<c r=\"B2\" t=\"inlineStr\"><is><t>v</t></is></c></row></sheetData></worksheet>");
        ImportWizard w;
        w.show();
        QVERIFY(toReadyPage(w, QString::fromStdString(file), QStringLiteral("S")));
        // Sized from B2 alone: 2 rows, and 2 sheet columns plus Status make 3.
        QCOMPARE(w.preview()->rowCount(), 2);
        QCOMPARE(w.preview()->columnCount(), 3);
    }

    // The data set may go while the wizard is open (its owner closes): the
    // wizard imports into nothing and lets go of it without touching it.
    void dataSetFreedWhileTheWizardIsOpen()
    {
        TempDir dir("orvo-wiz");
        const std::string file = dir / "book.xlsx";
        writeXlsx(file);
        auto ds = makeSet();
        bool ran = false;
        // The callback runs in place of the modal loop and gets the wizard; it returns the
        // dialog's result as the loop would.
        const ModalDialogs dialogs([&](QDialog &d) {
            auto *w = qobject_cast<ImportWizard *>(&d);
            ran = w != nullptr;
            // a void lambda, as the checks return on failure
            const auto answer = [&] {
                QVERIFY(toReadyPage(*w, QString::fromStdString(file), QStringLiteral("Data")));
                // Frees the data set while the wizard still refers to it.
                ds.reset();
                // The wizard lets go of a freed data set, so its accessor gives null.
                QVERIFY(!w->dataSet());
                w->startButton()->click();
                // With no data set nothing is imported and all four statuses stay empty.
                QCOMPARE(statuses(*w), QStringList(4));
                w->button(QWizard::FinishButton)->click();
            };
            if (ran) {
                d.show(); // its pages follow what is shown
                answer();
            }
            return d.result();
        });
        // Opens the wizard modally on the data set; the callback above drives it.
        showImportWizard(nullptr, ds.get());
        QVERIFY(ran);
        // No modal dialog is left open after Finish.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void reachableThroughTheGridFramesImportCommand()
    {
        // A host that shows "Import Data", as no window of the program does.
        TempDir dir("orvo-wiz");
        const std::string file = dir / "book.xlsx";
        writeXlsx(file);
        // The commands are saved here and restored below, so installing the wizard does not carry
        // over to other tests.
        const GridCommands before = gridCommands();
        // Registers the wizard as the grids' import command.
        installImportWizard();
        auto ds = makeSet();
        QWidget host;
        // The frame is owned by host and goes with it.
        auto *frame = new RecordGridFrame(&host);
        frame->setDataSet(ds.get());
        // Sets the frame up with its import action, which is hidden otherwise.
        frame->prepareWithImport();
        host.show();
        QAction *import = frame->action(QStringLiteral("tbImport"));
        QVERIFY(import->isVisible());
        QVERIFY(import->isEnabled());
        bool ran = false;
        const ModalDialogs dialogs([&](QDialog &d) {
            auto *w = qobject_cast<ImportWizard *>(&d);
            ran = w != nullptr;
            const auto answer = [&] {
                QCOMPARE(w->dataSet(), ds.get());
                // While the wizard is open the data set's controls are disabled, so grids do not
                // follow each insert.
                QVERIFY(ds->controlsDisabled()); // grids do not follow the inserts
                QVERIFY(toReadyPage(*w, QString::fromStdString(file), QStringLiteral("Data")));
                w->startButton()->click();
                w->button(QWizard::FinishButton)->click();
            };
            if (ran) {
                d.show(); // its pages follow what is shown
                answer();
            }
            return d.result();
        });
        import->trigger();
        // Restored right after the action returns, before any check can end the test early.
        setGridCommands(before);
        QVERIFY(ran);
        QCOMPARE(ds->recordCount(), 2);
        // Controls are enabled again once the wizard has closed.
        QVERIFY(!ds->controlsDisabled());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// Builds the application and runs every private slot as a test, with init before each.
QTEST_MAIN(TestImportWizard)
#include "test_importwizard.moc"
