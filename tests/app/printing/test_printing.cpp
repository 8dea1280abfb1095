// Printing texts and grids to PDF files, read back with poppler's pdftotext
// and pdfinfo: page counts, the header and footer texts, what each page holds.
#include "services/appservices.h"
#include "texteditor/texteditorcommands.h"
#include "printing/gridprinter.h"
#include "recordgrid/gridviewsource.h"
#include "printing/gridprintpreview.h"
#include "printing/textprintpreview.h"
#include "printing/textprinter.h"
#include "questionfixture.h"

#include "toolkit/text.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPageRanges>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a poppler tool on a PDF; its output.
QString poppler(const QString &tool, const QStringList &args)
{
    // findExecutable searches PATH, and an empty result stops the whole run with qFatal instead of
    // failing one check, since every test here reads its PDF back through these tools.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        qFatal("%s is missing: scripts/setup.sh installs poppler-utils", qPrintable(tool));
    QProcess p;
    p.start(program, args);
    // Only standard output is read after the wait, so whatever a tool writes to standard error
    // never reaches the checks.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The count is taken from the "Pages:" line of pdfinfo; with no such line, e.g. when the PDF was
// never written, the result is -1, which fails any compare against a real count.
int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(poppler(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of every page, in its layout.
QStringList pdfText(const QString &pdf)
{
    // pdftotext with "-" writes to standard output and ends every page with a form feed; -layout
    // keeps the columns apart, so patterns can use \s+ between them. Example: "p1\fp2\f" splits
    // into "p1", "p2" and an empty last part, which the next step drops, leaving two pages.
    QStringList pages = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Every PDF here is A4, so page counts depend only on the content and the orientation, and grid
// tests pass Landscape.
void toPdf(QPrinter &printer, const QString &path, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
}

// numbered(3, "Row %1") gives "Row 1\nRow 2\nRow 3": no newline after the last line, so the editor
// holds exactly `lines` lines.
QString numbered(int lines, const QString &pattern)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out << pattern.arg(i);
    return out.join(QLatin1Char('\n'));
}

bool hasLine(const QString &page, const QString &pattern)
{
    // MultilineOption lets ^ and $ match at each line of the page text, so a pattern can anchor to
    // one printed line.
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(page).hasMatch();
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    // Every page names its number and the page count, which is known before
    // the first page is printed; the title, date, time and user are there.
    void textPagesWithHeaderAndFooter()
    {
        QTemporaryDir dir;
        QsciScintilla editor;
        // Two hundred lines are enough to need at least three A4 pages, which the check below
        // relies on.
        editor.setText(numbered(200, QStringLiteral("Line %1 of the text")));
        // Tab width and the first margin are set away from their defaults so the last checks can
        // show that printing leaves them as they were.
        editor.setTabWidth(4);
        editor.setMarginWidth(0, 0);
        TextPrinter printer;
        toPdf(printer, dir.filePath(QStringLiteral("t.pdf")));
        printer.setTitle(QStringLiteral("My Title"));
        QVERIFY(printer.printEditor(&editor));

        const int pages = pdfPages(dir.filePath(QStringLiteral("t.pdf")));
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // The count the printer held while printing must equal the pages pdfinfo finds, or the "of
        // N" in every header would be wrong.
        QCOMPARE(printer.pageCount(), pages);
        const QStringList text = pdfText(dir.filePath(QStringLiteral("t.pdf")));
        QCOMPARE(text.size(), pages);
        // The footer's user is compared with what orvo::UserName returns, converted from
        // std::string.
        const QString user = QString::fromStdString(orvo::UserName());
        for (int p = 1; p <= pages; ++p) {
            const QString &page = text.at(p - 1);
            const QString n = QString::number(p), count = QString::number(pages);
            QVERIFY2(page.contains(QStringLiteral("Page: ") + n + QStringLiteral(" of ") + count), qPrintable(page));
            QVERIFY2(page.contains(n + QLatin1Char('/') + count), qPrintable(page));
            QVERIFY(page.contains(QStringLiteral("My Title")));
            QVERIFY(page.contains(QStringLiteral("Print Date: ")));
            QVERIFY(page.contains(QStringLiteral(". Time: ")));
            QVERIFY(page.contains(QStringLiteral("Printed by ") + user));
        }
        // line numbers beside the lines, every line once
        QVERIFY(hasLine(text.first(), QStringLiteral("^\\s*1\\s+Line 1 of the text")));
        QVERIFY(hasLine(text.last(), QStringLiteral("^\\s*200\\s+Line 200 of the text")));
        // A count of one shows no line is repeated across a page break.
        QCOMPARE(text.join(QString()).count(QStringLiteral("Line 150 of the text")), 1);
        // the editor keeps its own settings
        QCOMPARE(editor.tabWidth(), 4);
        QCOMPARE(editor.marginWidth(0), 0);
    }

    // Long lines wrap at words; tabs stand for 8 columns.
    void textWrapsAndTabs()
    {
        QTemporaryDir dir;
        QsciScintilla editor;
        QStringList words;
        for (int i = 1; i <= 120; ++i)
            words << QStringLiteral("word%1").arg(i);
        // The 120 words make one line far wider than a page, followed by a second line holding a
        // tab between A and B.
        editor.setText(words.join(QLatin1Char(' ')) + QStringLiteral("\nA\tB"));
        TextPrinter printer;
        toPdf(printer, dir.filePath(QStringLiteral("w.pdf")));
        QVERIFY(printer.printEditor(&editor));
        const QString page = pdfText(dir.filePath(QStringLiteral("w.pdf"))).value(0);
        const QStringList lines = page.split(QLatin1Char('\n'));
        const auto lineOf = [&](const QString &word) {
            for (int i = 0; i < lines.size(); ++i)
                if (QRegularExpression(QStringLiteral("\\b") + word + QStringLiteral("\\b"))
                        .match(lines.at(i))
                        .hasMatch())
                    return i;
            return -1;
        };
        QVERIFY(lineOf(QStringLiteral("word1")) >= 0);
        // word120 lying below word1 shows that the single long line was wrapped onto several
        // printed lines.
        QVERIFY2(lineOf(QStringLiteral("word120")) > lineOf(QStringLiteral("word1")), qPrintable(page));
        QVERIFY(lineOf(QStringLiteral("word60")) >= 0);
        // Three or more spaces between A and B show the tab was widened to columns, not printed as
        // one space.
        QVERIFY(hasLine(page, QStringLiteral("A\\s{3,}B")));
    }

    // A highlighted text prints without colours; its editor keeps them.
    void highlightedText()
    {
        QTemporaryDir dir;
        QsciScintilla editor;
        QsciLexerXML lexer;
        editor.setLexer(&lexer);
        editor.setText(QStringLiteral("<QvdTableHeader>\n  <TableName>Sales</TableName>\n</QvdTableHeader>"));
        // The colour is read before printing so that the check below can show printing did not
        // change the lexer.
        const QColor tagColour = lexer.color(QsciLexerHTML::Tag);
        TextPrinter printer;
        toPdf(printer, dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY(printer.printEditor(&editor));
        const QString page = pdfText(dir.filePath(QStringLiteral("x.pdf"))).value(0);
        QVERIFY(hasLine(page, QStringLiteral("^\\s*2\\s+<TableName>Sales</TableName>")));
        QCOMPARE(editor.lexer(), &lexer);
        QCOMPARE(lexer.color(QsciLexerHTML::Tag), tagColour);
        // no colour on the page: every pixel is grey
        const QString png = dir.filePath(QStringLiteral("x"));
        // pdftoppm renders at 50 dpi, and -singlefile writes x.png without a page-number suffix,
        // so the image is loaded from that name.
        poppler(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                 dir.filePath(QStringLiteral("x.pdf")), png});
        const QImage image(png + QStringLiteral(".png"));
        QVERIFY(!image.isNull());
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                // A pixel counts when its largest and smallest channels differ by more than 40;
                // black, white and greys have equal channels. Example: (200, 100, 100) spreads 100
                // and counts, (128, 128, 130) spreads 2 and does not. The bool adds as 0 or 1.
                coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40;
            }
        QCOMPARE(coloured, 0);
    }

    // An empty text still prints its page with header and footer.
    void emptyTextPrintsOnePage()
    {
        QTemporaryDir dir;
        QsciScintilla editor;
        TextPrinter printer;
        toPdf(printer, dir.filePath(QStringLiteral("e.pdf")));
        QVERIFY(printer.printEditor(&editor));
        // An editor with no text still yields one page.
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("e.pdf"))), 1);
        const QString page = pdfText(dir.filePath(QStringLiteral("e.pdf"))).value(0);
        QVERIFY(page.contains(QStringLiteral("Page: 1 of 1")));
        QVERIFY(page.contains(QStringLiteral("1/1")));
    }

    // Pages chosen in the print dialog: only they are printed, still counted
    // out of the whole text.
    void textPageRange()
    {
        QTemporaryDir dir;
        QsciScintilla editor;
        editor.setText(numbered(300, QStringLiteral("Row %1")));
        TextPrinter printer;
        toPdf(printer, dir.filePath(QStringLiteral("r.pdf")));
        // The range is set as the print dialog would leave it.
        printer.setFromTo(2, 3);
        QVERIFY(printer.printEditor(&editor));
        const QStringList text = pdfText(dir.filePath(QStringLiteral("r.pdf")));
        // Only the two chosen pages reach the PDF, yet their headers count the whole text, so
        // pageCount must exceed 3.
        QCOMPARE(text.size(), 2);
        const QString count = QString::number(printer.pageCount());
        QVERIFY(printer.pageCount() > 3);
        QVERIFY(text.at(0).contains(QStringLiteral("Page: 2 of ") + count));
        QVERIFY(text.at(1).contains(QStringLiteral("Page: 3 of ") + count));
        // The printer keeps the chosen range after printing.
        QCOMPARE(printer.fromPage(), 2);
        QCOMPARE(printer.toPage(), 3);
    }

    // Macros are replaced in the template only: a title keeps its dollars.
    void macros()
    {
        TextPrinter printer;
        printer.setTitle(QStringLiteral("$PAGENUM$ and $DATE$"));
        // $TITLE$ is replaced by the title as it stands and $PAGENUM$ by 7, while the unknown $X$
        // stays; the title's own $PAGENUM$ and $DATE$ are not expanded a second time.
        QCOMPARE(printer.expand(QStringLiteral("[$TITLE$] p$PAGENUM$ $X$"), 7),
                 QStringLiteral("[$PAGENUM$ and $DATE$] p7 $X$"));
        printer.setUserName(QStringLiteral("Unknown"));
    }

    // The text preview opens maximised at 100 %; clicks in the page zoom in
    // and out within 25 % and 400 %; the scale items set their modes.
    void textPreview()
    {
        TextEditorCommands commands;
        QsciScintilla editor;
        editor.setText(numbered(200, QStringLiteral("Line %1")));
        // Values are gathered inside the dialog runner, while the preview is open, and checked
        // only after printPreview returns.
        struct Seen
        {
            bool maximised = false, modal = false;
            QList<int> percents;
            QList<TextPrintPreview::ScaleMode> modes;
            QStringList status;
            int pages = 0;
            QString hint;
            qreal zoom = 0;
        } seen;
        // The preview's modal run goes through this lambda instead of waiting for a user, and its
        // return value stands for the dialog's result.
        const ModalDialogs dialogs([&](QDialog &d) {
            auto *p = qobject_cast<TextPrintPreview *>(&d);
            seen.maximised = p->windowState() & Qt::WindowMaximized;
            // Made modal and shown, so isModal can be read and the page view gets a size for the
            // real mouse click further down.
            p->setWindowModality(Qt::ApplicationModal);
            p->show();
            seen.modal = p->isModal();
            seen.pages = p->pageCount();
            seen.zoom = p->preview()->zoomFactor();
            seen.hint = p->action(QStringLiteral("tbPrint"))->toolTip();
            const auto note = [&] {
                seen.percents << p->scalePercent();
                seen.modes << p->scaleMode();
            };
            note();
            seen.status << p->statusPanel(0)->text();
            p->zoomByClick(Qt::RightButton);
            note();
            p->setScalePercent(30);
            p->zoomByClick(Qt::RightButton);
            note();
            p->setScalePercent(300);
            p->zoomByClick(Qt::LeftButton);
            note();
            p->zoomByClick(Qt::LeftButton);
            note();
            p->scaleItems().at(9)->trigger(); // Whole Page
            note();
            // a real click in the page
            QWidget *page = p->preview()->findChild<QGraphicsView *>()->viewport();
            // QTest::mouseClick sends real press and release events to the page's viewport centre,
            // so the click path is tested, not just zoomByClick.
            QTest::mouseClick(page, Qt::LeftButton, {}, page->rect().center());
            note();
            p->scaleItems().at(8)->trigger(); // Page Width
            note();
            p->scaleItems().at(4)->trigger(); // 75%
            note();
            p->nextPage();
            seen.status << p->statusPanel(0)->text();
            p->previousPage();
            // The second previousPage is made on page 1, and the status still reads page 1, so
            // going back stops at the first page.
            p->previousPage();
            seen.status << p->statusPanel(0)->text();
            return int(QDialog::Accepted);
        });
        commands.printPreview(&editor, QStringLiteral("Title"));
        using M = TextPrintPreview::ScaleMode;
        QVERIFY(seen.maximised);
        QVERIFY(seen.pages >= 3);
        QCOMPARE(seen.zoom, 1.0);
        // Traced: start 100; right click halves to 50; from 30 a right click gives 25, the floor;
        // from 300 a left click gives 400, the ceiling, and another stays 400; Whole Page keeps
        // 400 in WholePage mode; the real click gives 100; Page Width keeps 100; the 75% item sets
        // 75.
        QCOMPARE(seen.percents, (QList<int>{100, 50, 25, 400, 400, 400, 100, 100, 75}));
        QCOMPARE(seen.modes, (QList<M>{M::Percent, M::Percent, M::Percent, M::Percent, M::Percent, M::WholePage,
                                       M::Percent, M::PageWidth, M::Percent}));
        QCOMPARE(seen.status,
                 (QStringList{QStringLiteral(" Page: 1"), QStringLiteral(" Page: 2"), QStringLiteral(" Page: 1")}));
        // The tooltip names the printer in brackets only when the printer has a name.
        QCOMPARE(seen.hint, commands.printer()->printerName().isEmpty()
                                ? QStringLiteral("Print")
                                : QStringLiteral("Print (") + commands.printer()->printerName() + QLatin1Char(')'));
        QCOMPARE(commands.printer()->title(), QStringLiteral("Title"));
    }

    // A grid prints on landscape pages: the title on the first, the column
    // titles on every page, every row once; a wide grid is drawn to fit.
    void gridPages()
    {
        QTemporaryDir dir;
        QStandardItemModel model(120, 4);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Hidden"), QStringLiteral("Note")});
        for (int r = 0; r < 120; ++r) {
            model.setItem(r, 0, new QStandardItem(QStringLiteral("Row%1").arg(r + 1)));
            auto *amount = new QStandardItem(QString::number(r * 10));
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model.setItem(r, 1, amount);
            model.setItem(r, 2, new QStandardItem(QStringLiteral("secret")));
            model.setItem(r, 3, new QStandardItem(QStringLiteral("note\nsecond line")));
        }
        QTableView view;
        view.setModel(&model);
        // Hiding column 2 and moving Note to the front leave three columns in view order, which
        // the source follows, as its checks show.
        view.setColumnHidden(2, true);
        view.horizontalHeader()->moveSection(3, 0); // Note shows first
        // Column 0's 2500 pixels alone exceed the landscape page, so the grid must be drawn
        // smaller to fit.
        view.setColumnWidth(0, 2500);               // wider than the page together
        view.setColumnWidth(3, 400);
        const GridViewSource source(&view);
        QCOMPARE(source.columns(), 3);
        QCOMPARE(source.title(0), QStringLiteral("Note"));

        GridPrinter grid(source);
        grid.setTitle(QStringLiteral("Fields of T"));
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath(QStringLiteral("g.pdf")), QPageLayout::Landscape);
        const int drawn = grid.print(&printer);
        const int pages = pdfPages(dir.filePath(QStringLiteral("g.pdf")));
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // print returns the number of pages it drew, which must match the PDF.
        QCOMPARE(drawn, pages);
        QCOMPARE(grid.pageCount(), pages);
        const QStringList text = pdfText(dir.filePath(QStringLiteral("g.pdf")));
        QVERIFY(text.first().contains(QStringLiteral("Fields of T")));
        // The title appears only on the first page; the column titles repeat on every page.
        QVERIFY(!text.last().contains(QStringLiteral("Fields of T")));
        for (const QString &page : text) {
            QVERIFY(hasLine(page, QStringLiteral("Note\\s+Name\\s+Amount")));
            QVERIFY(!page.contains(QStringLiteral("secret")));
        }
        const QString all = text.join(QString());
        for (int r = 1; r <= 120; ++r)
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("\\bRow%1\\b").arg(r))), 1);
        // The two-line Note cell is expected as "note second line", with Row1 and the
        // right-aligned 0 closing the same printed line.
        QVERIFY2(hasLine(all, QStringLiteral("note second line\\s+Row1\\s+0$")), qPrintable(text.first().left(500)));
    }

    // Chosen pages only; a job stopped between pages ends there.
    void gridPageRangeAndStop()
    {
        QTemporaryDir dir;
        // Four hundred one-column rows need more than three pages.
        QStandardItemModel model(400, 1);
        for (int r = 0; r < 400; ++r)
            model.setItem(r, 0, new QStandardItem(QStringLiteral("R%1").arg(r)));
        QTableView view;
        view.setModel(&model);
        const GridViewSource source(&view);
        GridPrinter grid(source);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath(QStringLiteral("a.pdf")), QPageLayout::Landscape);
        printer.setFromTo(2, 3);
        QCOMPARE(grid.print(&printer), 2);
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("a.pdf"))), 2);
        QVERIFY(grid.pageCount() > 3);

        toPdf(printer, dir.filePath(QStringLiteral("b.pdf")), QPageLayout::Landscape);
        // An empty QPageRanges clears the range 2 to 3, so the next job covers the whole grid.
        printer.setPageRanges(QPageRanges());
        int asked = 0;
        // The callback returns true on its first call (asked 1) and false on its second (asked 2);
        // the job then ends with two pages drawn.
        QCOMPARE(grid.print(&printer, [&] { return ++asked < 2; }), 2);
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("b.pdf"))), 2);
    }

    // The pages a print chose do not limit the previews: they show, and
    // the text preview's Print prints, the whole document; the grid
    // preview's Print keeps the pages its dialog chose.
    void previewsShowEveryPage()
    {
        QTemporaryDir dir;
        // AppServices supplies printPreviewGrid for the grid part below.
        AppServices services;
        TextEditorCommands commands;
        QsciScintilla editor;
        editor.setText(numbered(300, QStringLiteral("Row %1")));
        TextPrinter *printer = commands.printer();
        toPdf(*printer, dir.filePath(QStringLiteral("all.pdf")));
        QVERIFY(printer->printEditor(&editor));
        const int textPages = pdfPages(dir.filePath(QStringLiteral("all.pdf")));
        QVERIFY(textPages > 3);
        // The printer is left holding pages 2 to 3 to show that the preview ignores them.
        printer->setFromTo(2, 3); // as a print dialog leaves it
        toPdf(*printer, dir.filePath(QStringLiteral("preview.pdf")));
        int shown = 0;
        {
            // The block ends this runner before the grid part installs its own, since both hooks
            // replace one shared runner.
            const ModalDialogs dialogs([&](QDialog &d) {
                auto *p = qobject_cast<TextPrintPreview *>(&d);
                p->show();
                shown = p->pageCount();
                // Printing from the preview writes to preview.pdf, the name set on this printer
                // just above.
                p->print();
                return int(QDialog::Accepted);
            });
            commands.printPreview(&editor, QString());
        }
        QCOMPARE(shown, textPages);
        // The PDF holds every page despite the 2 to 3 range left on the printer.
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("preview.pdf"))), textPages);

        QStandardItemModel model(400, 1);
        for (int r = 0; r < 400; ++r)
            model.setItem(r, 0, new QStandardItem(QStringLiteral("R%1").arg(r)));
        QTableView view;
        view.setModel(&model);
        view.show();
        GridPrintPreview *w = services.printPreviewGrid(&view, QString());
        const int gridPages = w->pageCount();
        QVERIFY(gridPages > 3);
        const ModalDialogs dialogs([&](QDialog &d) {
            // The grid preview's print opens a QPrintDialog; the runner sends its printer to PDF
            // and chooses pages 2 to 3 as a user would.
            QPrinter *p = qobject_cast<QPrintDialog *>(&d)->printer();
            toPdf(*p, dir.filePath(QStringLiteral("grid.pdf")), QPageLayout::Landscape);
            p->setFromTo(2, 3);
            return int(QDialog::Accepted);
        });
        w->print();
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("grid.pdf"))), 2);
        // After the preview is rebuilt, it still shows the whole grid though its printer now holds
        // pages 2 to 3.
        w->preview()->updatePreview(); // as after a printer setup
        QCOMPARE(w->pageCount(), gridPages);
        // The grid preview's status reads "Page 1 of N", unlike the text preview's " Page: n".
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("Page 1 of %1").arg(gridPages));
        w->close();
    }

    // A grid without rows prints its column titles on one page.
    void emptyGrid()
    {
        QTemporaryDir dir;
        // Zero rows with two titled columns.
        QStandardItemModel model(0, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
        QTableView view;
        view.setModel(&model);
        const GridViewSource source(&view);
        GridPrinter grid(source);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, dir.filePath(QStringLiteral("e.pdf")));
        // With no rows, print still draws exactly one page, holding only the column titles.
        QCOMPARE(grid.print(&printer), 1);
        QVERIFY(hasLine(pdfText(dir.filePath(QStringLiteral("e.pdf"))).value(0), QStringLiteral("A\\s+B")));
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test; the moc include is
// needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
