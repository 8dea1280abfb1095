// The themes and the shared grid commands: theme numbers, optimal
// widths, the export with its question, and the grid preview window.
#include "recordgrid/dataset.h"
#include "recordgrid/datasetexport.h"
#include "recordgrid/recordgrid.h"
#include "services/appservices.h"
#include "services/apptheme.h"
#include "gridfixture.h"
#include "questionfixture.h"
#include "recordgrid/recordgridframe.h"
#include "printing/printpreviewwindow.h"
#include "printing/gridprintpreview.h"
#include "common/usermessage.h"
#include "common/weblinks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

namespace {

// Records what the export opens.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// A grid of `rows` rows and three columns: Name, Amount, Note.
struct Grid
{
    QStandardItemModel model;
    QTableView view;
    explicit Grid(int rows, QWidget *parent = nullptr)
        : model(rows, 3)
        , view(parent)
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Note")});
        for (int r = 0; r < rows; ++r) {
            model.setItem(r, 0, new QStandardItem(QStringLiteral("Row%1").arg(r + 1)));
            model.setItem(r, 1, new QStandardItem(QString::number(r)));
            model.setItem(r, 2, new QStandardItem(QStringLiteral("a,b \"c\"")));
        }
        view.setModel(&model);
    }
};

QAction *act(GridPrintPreview *w, const char *name)
{
    return w->action(QString::fromLatin1(name));
}

} // namespace

class TestAppServices : public QObject
{
    Q_OBJECT
private slots:
    void init() { mBoxes.emplace(); }
    void cleanup() { mBoxes.reset(); }

    // The theme numbering: 1 is Olive (not Silver), 12 and beyond
    // keep the style but still restyle every window.
    void themeNumbers()
    {
        AppServices services;
        QCOMPARE(AppServices::instance(), &services);
        AppTheme theme;
        QCOMPARE(theme.themeId(), -1);
        QSignalSpy changed(theme.styler(), &ThemeStyler::changed);
        theme.setTheme(1);
        QCOMPARE(theme.styler()->style(), TmsStyle::Office2003Olive);
        theme.setTheme(9);
        QCOMPARE(theme.styler()->style(), TmsStyle::WindowsVista);
        theme.setTheme(12);
        QCOMPARE(theme.themeId(), 12);
        QCOMPARE(theme.styler()->style(), TmsStyle::WindowsVista);
        QCOMPARE(changed.size(), 3);
        theme.setTheme(-5);
        QCOMPARE(theme.themeId(), -5);
        QCOMPARE(changed.size(), 4);
    }

    // A theme reaches the windows already open and those made afterwards.
    void themeReachesOldAndNewWindows()
    {
        AppTheme theme;
        QMainWindow before;
        QToolBar *bar = before.addToolBar(QStringLiteral("T"));
        bar->addAction(QStringLiteral("A"));
        before.show();
        QVERIFY(QTest::qWaitForWindowExposed(&before));
        theme.setTheme(6); // Office 2010 Black
        const QColor window = QColor::fromRgb(themeLook(TmsStyle::Office2010Black).window);
        QCOMPARE(before.palette().color(QPalette::Window), window);
        QWidget after;
        after.show();
        QVERIFY(QTest::qWaitForWindowExposed(&after));
        QCOMPARE(after.palette().color(QPalette::Window), window);
        const QImage image = bar->grab().toImage();
        QVERIFY(QColor(image.pixel(image.width() - 3, image.height() / 2)).lightness() < 128);
    }

    // Every row is measured; a column wider than the grid gets half its width.
    void optimizeGrid()
    {
        QStringList names, cities;
        for (int i = 0; i < 3000; ++i) {
            names << QStringLiteral("N%1").arg(i);
            cities << QStringLiteral("C");
        }
        names[2500] = QStringLiteral("Far down the grid");
        cities[10] = QString(40, QLatin1Char('W'));
        auto ds = makePeople(names, cities);
        RecordGrid grid;
        grid.setDataSet(ds.get());
        grid.resize(301, 200);
        AppServices services;
        services.optimizeGrid(&grid);
        const int nameWidth = grid.view()->fontMetrics().horizontalAdvance(QStringLiteral("Far down the grid"));
        QVERIFY(grid.columnWidth(1) >= nameWidth);
        QVERIFY(grid.columnWidth(1) <= 301);
        QCOMPARE(grid.columnWidth(2), 150);
        QVERIFY(grid.columnWidth(0) < 150);
    }

    // Delete asks "Delete record?" when nothing is selected (Cancel keeps
    // the record), leaves a selection to the grid's own question, does
    // nothing in an empty data set and only sets the grid's confirmation on
    // a closed one.
    void deleteGridRecord()
    {
        AppServices services;
        MessageBoxes &questions = *mBoxes;
        auto ds = makePeople(words({"Ann"}));
        RecordGrid grid;
        grid.setDataSet(ds.get());
        QVERIFY(!grid.confirmDelete());
        services.deleteGridRecord(&grid);
        QCOMPARE(questions.texts(), QStringList{QStringLiteral("Delete record?")});
        QVERIFY(questions.allAskedWith(QMessageBox::Ok | QMessageBox::Cancel));
        QCOMPARE(ds->recordCount(), 1);
        QVERIFY(grid.confirmDelete());
        questions.yes = true;
        services.deleteGridRecord(&grid);
        QCOMPARE(ds->recordCount(), 0);
        services.deleteGridRecord(&grid);
        QCOMPARE(questions.asked.size(), 2);

        auto closed = makePeople(words({"A", "B"}));
        closed->close();
        RecordGrid closedGrid;
        closedGrid.setDataSet(closed.get());
        services.deleteGridRecord(&closedGrid);
        QCOMPARE(questions.asked.size(), 2);
        QVERIFY(closedGrid.confirmDelete());
        closed->open();
        QCOMPARE(closed->recordCount(), 2);

        auto three = makePeople(words({"A", "B", "C"}));
        RecordGrid selected;
        selected.setDataSet(three.get());
        selected.selectRow(0, true);
        selected.selectRow(2, true);
        services.deleteGridRecord(&selected);
        QCOMPARE(column(*three, 1), words({"B"}));
        QCOMPARE(questions.texts().mid(2), words({"Delete all selected records?"}));
        QVERIFY(questions.allAskedWith(QMessageBox::Ok | QMessageBox::Cancel));
    }

    // Installed, the module's routines serve the grid frames' commands; the
    // workbook export writes the frame's data set with its types.
    void gridFrameCommands()
    {
        QTemporaryDir dir;
        auto ds = makePeople(words({"Ann", "Bob"}), words({"Oslo", "Rome"}));
        RecordGridFrame frame;
        frame.setDataSet(ds.get());
        frame.prepareWithImport();
        {
            AppServices services;
            services.installGridCommands();
            for (const char *name : {"tbPrint", "tbPreview", "tbExport", "tbAutoFormat", "tbDelete"})
                QVERIFY2(frame.action(QString::fromLatin1(name))->isEnabled(), name);
            const QString target = dir.filePath(QStringLiteral("people.xls"));
            FileDialogs files([&](filedialog::Request &request) {
                request.filter = 2;
                return target;
            });
            MessageBoxes &questions = *mBoxes; // No: the export is not opened
            frame.exportGrid();
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
            QVERIFY(!ds->controlsDisabled());

            frame.printPreview();
            QCOMPARE(frame.openPreviews().size(), 1);
            auto *preview = qobject_cast<GridPrintPreview *>(frame.openPreviews().first());
            QVERIFY(preview);
            QCOMPARE(preview->pageCount(), 1);
            preview->close();
        }
        // gone with the module
        QVERIFY(!frame.action(QStringLiteral("tbPrint"))->isEnabled());
        QVERIFY(!frame.action(QStringLiteral("tbDelete"))->isEnabled());
    }

    // The save filter, the format its entry gives, and the question after it.
    // The export's file dialog gives the name its entry's extension, also
    // for the entry the dialog names without its pattern ("Rich Text
    // Format"); the entry is chosen with the keys, as a user does.
    void exportNameTakesTheEntrysExtension_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("rtf") << 4 << "meta4"
                             << "meta4.rtf";
        QTest::newRow("csv") << 0 << "meta4"
                             << "meta4.csv";
        QTest::newRow("tab") << 1 << "meta4"
                             << "meta4.tab";
        QTest::newRow("html") << 5 << "meta4"
                              << "meta4.html";
        QTest::newRow("its own extension") << 4 << "meta4.RTF"
                                           << "meta4.RTF";
        QTest::newRow("another format's extension") << 3 << "meta4.xls"
                                                    << "meta4.xls.xlsx";
    }
    void exportNameTakesTheEntrysExtension()
    {
        QFETCH(int, entry);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        AppServices services;
        bool answered = false;
        auto *timer = new QTimer;
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, timer, [&, timer] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            timer->stop();
            timer->deleteLater();
            auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!types || !name) {
                d->reject();
                return;
            }
            for (int i = 0; i < entry; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            name->setText(dir.filePath(typed));
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        timer->start();
        int chosen = -1;
        const QString name = AppServices::askExportName(nullptr, &chosen);
        QVERIFY(answered);
        QCOMPARE(chosen, entry);
        QCOMPARE(name, dir.filePath(saved));
    }

    void exportWithQuestion()
    {
        QTemporaryDir dir;
        Grid g(3);
        g.view.setColumnHidden(1, true);
        g.view.horizontalHeader()->moveSection(2, 0);
        AppServices services;
        QStringList filters;
        QString typed;  // the name the dialog gives
        QString target; // the file written
        int entry = 0;
        FileDialogs files([&](filedialog::Request &request) {
            filters = request.nameFilters;
            request.filter = entry;
            return typed;
        });
        MessageBoxes &questions = *mBoxes;
        questions.yes = true;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });

        // the format follows the entry, not the name typed, and the name
        // takes the entry's extension
        typed = dir.filePath(QStringLiteral("out.txt"));
        target = typed + QStringLiteral(".tab");
        entry = 1; // "Tab delimited"
        services.exportGrid(&g.view, nullptr);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Note\tName\r\n\"a,b \"\"c\"\"\"\tRow1\r\n\"a,b \"\"c\"\"\"\tRow2\r\n"
                                            "\"a,b \"\"c\"\"\"\tRow3\r\n"));
        // the box shows the lone CR as a line break
        QCOMPARE(questions.texts(), QStringList{QStringLiteral("File is saved.\nWould you like to open file \"") +
                                                target + QStringLiteral("\" ?")});
        QVERIFY(questions.allAskedWith(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(target)});

        // CSV, and No leaves the file unopened
        target = dir.filePath(QStringLiteral("out.csv"));
        typed = target;
        entry = 0;
        questions.yes = false;
        services.exportGrid(&g.view, nullptr);
        file.close();
        file.setFileName(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readLine(), QByteArray("Note,Name\r\n"));
        QCOMPARE(file.readLine(), QByteArray("\"a,b \"\"c\"\"\",Row1\r\n"));
        QCOMPARE(catcher.opened.size(), 1);

        // a workbook of the shown texts when no data set is given
        target = dir.filePath(QStringLiteral("out.xlsx"));
        typed = target;
        entry = 3;
        services.exportGrid(&g.view, nullptr);
        file.close();
        file.setFileName(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));

        QCOMPARE(filters.size(), 6);
        QCOMPARE(filters.at(4), QStringLiteral("Rich Text Format (*.rtf)"));
        QVERIFY(filters.at(0).startsWith(QStringLiteral("Comma delimited (*.csv) ")));
        QCOMPARE(mBoxes->errors(), QStringList());

        // cancelled: nothing happens
        typed.clear();
        services.exportGrid(&g.view, nullptr);
        QCOMPARE(questions.asked.size(), 3);

        // Yes with no program for the file: the user is told, naming it
        WebPages web;
        web.opens = false;
        target = dir.filePath(QStringLiteral("unopened.csv"));
        typed = target;
        entry = 0;
        questions.yes = true;
        services.exportGrid(&g.view, nullptr);
        QCOMPARE(questions.asked.size(), 4);
        QCOMPARE(mBoxes->errors(), QStringList{QStringLiteral("No program to open \"") +
                                               QDir::toNativeSeparators(target) + QStringLiteral("\" was found.")});
    }

    // A failed export shows its error naming the file, keeps the old file
    // and asks nothing.
    void failedExportKeepsOldFile()
    {
        QTemporaryDir dir;
        Grid g(2);
        AppServices services;
        QDir(dir.path()).mkdir(QStringLiteral("folder.csv"));
        const QString target = dir.filePath(QStringLiteral("folder.csv"));
        FileDialogs files([&](filedialog::Request &request) {
            request.filter = 0;
            return target;
        });
        MessageBoxes &questions = *mBoxes;
        questions.yes = true;
        services.exportGrid(&g.view, nullptr);
        QCOMPARE(questions.asked.size(), 0);
        QCOMPARE(mBoxes->errors().size(), 1);
        QVERIFY2(mBoxes->errors().first().contains(target), qPrintable(mBoxes->errors().first()));
        QVERIFY(QFileInfo(target).isDir());
    }

    // A data set as a workbook reads it: every field (hidden ones too) under
    // its display name, 64-bit integers, dates as days, booleans as text,
    // nulls as nulls.
    void dataSetAsTypedTable()
    {
        DataSet ds;
        ds.addField({QStringLiteral("Id"), FieldType::LargeInt});
        ds.addField({QStringLiteral("Price"), FieldType::Float});
        ds.addField({QStringLiteral("Born"), FieldType::Date});
        ds.addField({QStringLiteral("Name"), FieldType::String});
        ds.addField({QStringLiteral("Flag"), FieldType::Boolean});
        ds.addField({QStringLiteral("Small"), FieldType::Integer});
        ds.setDisplayLabel(1, QStringLiteral("Unit price"));
        ds.setFieldVisible(3, false);
        ds.open();
        ds.append();
        ds.setValue(0, QVariant(qint64(9007199254740993)));
        ds.setValue(1, 2.5);
        ds.setValue(2, 43058.0);
        ds.setValue(3, QStringLiteral("caf\u00e9"));
        ds.setValue(4, true);
        ds.setValue(5, -7);
        ds.post();
        ds.append();
        ds.post(); // every value null

        const DataSetExportTable table(ds);
        QCOMPARE(table.FieldCount(), size_t(6));
        QCOMPARE(table.FieldTitle(1), std::string("Unit price"));
        QCOMPARE(table.FieldTitle(3), std::string("Name"));
        using K = orvo::FieldKind;
        const K kinds[] = {K::Integer, K::Float, K::DateTime, K::Text, K::Text, K::Integer};
        for (size_t f = 0; f < 6; ++f)
            QCOMPARE(int(table.Kind(f)), int(kinds[f]));
        QCOMPARE(table.RecordCount(), int64_t(2));
        std::vector<orvo::FieldValue> v;
        table.Record(0, v);
        QCOMPARE(v.at(0).Integer, int64_t(9007199254740993));
        QCOMPARE(v.at(1).Number, 2.5);
        QCOMPARE(v.at(2).Number, 43058.0);
        QCOMPARE(v.at(3).Text, std::string("caf\xc3\xa9"));
        QCOMPARE(QString::fromStdString(v.at(4).Text), ds.text(0, 4));
        QCOMPARE(v.at(5).Integer, int64_t(-7));
        for (const auto &value : v)
            QVERIFY(!value.Null);
        table.Record(1, v);
        for (const auto &value : v)
            QVERIFY(value.Null);
    }

    // The preview windows' frame: buttons in order with their captions and
    // hints, the scale menu ("Whole Page" checked), two status panels, and
    // large buttons only when switched on.
    void previewFrame()
    {
        PrintPreviewWindow frm;
        QCOMPARE(frm.windowTitle(), QStringLiteral("Print Preview"));
        const std::tuple<const char *, const char *, const char *> buttons[] = {
            {"tbPrint", "Print", "Print"},        {"tbPrinterSetupDialog", "Setup", "Printer setup"},
            {"tbScale", "Scale", "Scale"},        {"tbPrevPage", "Previous", "Previous page"},
            {"tbNextPage", "Next", "Next page"},  {"tbStop", "Stop", "Stop"},
            {"tbClose", "Close", "Close preview"}};
        QStringList order;
        for (QAction *a : frm.findChild<QToolBar *>()->actions())
            order << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        QCOMPARE(order,
                 (QStringList{QStringLiteral("tbPrint"), QStringLiteral("tbPrinterSetupDialog"),
                              QStringLiteral("tbScale"), QStringLiteral("|"), QStringLiteral("tbPrevPage"),
                              QStringLiteral("tbNextPage"), QStringLiteral("tbStop"), QStringLiteral("tbClose")}));
        for (const auto &[name, caption, hint] : buttons) {
            QAction *a = frm.action(QString::fromLatin1(name));
            QCOMPARE(a->text(), QString::fromLatin1(caption));
            QCOMPARE(a->toolTip(), QString::fromLatin1(hint));
        }
        QCOMPARE(frm.button(QStringLiteral("tbClose"))->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(frm.button(QStringLiteral("tbPrint"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QStringList items;
        for (QAction *a : frm.scaleMenu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items.join(QLatin1Char(' ')),
                 QStringLiteral("500% 200% 150% 100% 75% 50% 25% 10% - Page Width Whole Page"));
        QVERIFY(frm.scaleItems().at(9)->isChecked());
        QCOMPARE(frm.scaleItems().size(), 10);
        QCOMPARE(frm.button(QStringLiteral("tbScale"))->menu(), frm.scaleMenu());
        QVERIFY(frm.statusPanel(0) && frm.statusPanel(1) && !frm.statusPanel(2));
        QCOMPARE(frm.statusPanel(1)->width(), 78);

        QVERIFY(!frm.useLargeIcons());
        frm.setUseLargeIcons(true);
        for (const auto &[name, caption, hint] : buttons) {
            QToolButton *b = frm.button(QString::fromLatin1(name));
            QCOMPARE(b->size(), QSize(63, 52));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
        // Close closes
        frm.show();
        frm.action(QStringLiteral("tbClose"))->trigger();
        QVERIFY(!frm.isVisible());
    }

    // Page texts and the enabling rules of the grid preview.
    void gridPreviewPagesAndButtons()
    {
        Grid g(300);
        g.view.show();
        AppServices services;
        QPointer<GridPrintPreview> w = services.printPreviewGrid(&g.view, QStringLiteral("Fields"));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        QCOMPARE(w->parentWidget(), g.view.window());
        QCOMPARE(w->windowTitle(), QStringLiteral("Preview - Fields"));
        const int pages = w->pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QCOMPARE(w->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("Page 1 of %1").arg(pages));
        QVERIFY(!act(w, "tbPrevPage")->isEnabled());
        QVERIFY(act(w, "tbNextPage")->isEnabled());
        QVERIFY(!act(w, "tbStop")->isEnabled());
        QVERIFY(act(w, "tbClose")->isEnabled());
        QVERIFY(act(w, "tbPrinterSetupDialog")->isEnabled());
        QCOMPARE(act(w, "tbPrint")->isEnabled(), !QPrinterInfo::availablePrinterNames().isEmpty());
        QVERIFY(w->scaleItems().at(9)->isChecked()); // Whole Page

        w->nextPage(nullptr);
        QCOMPARE(w->pageIndex(), 2);
        QVERIFY(act(w, "tbPrevPage")->isEnabled());
        for (int i = 0; i < pages + 3; ++i)
            w->nextPage(nullptr); // stays on the last page
        QCOMPARE(w->pageIndex(), pages);
        QVERIFY(!act(w, "tbNextPage")->isEnabled());
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("Page %1 of %1").arg(pages));

        w->chooseScale(4);
        QVERIFY(w->scaleItems().at(4)->isChecked());
        QCOMPARE(w->preview()->zoomFactor(), 0.75);
        w->chooseScale(8);
        QCOMPARE(w->preview()->zoomMode(), QPrintPreviewWidget::FitToWidth);
        QVERIFY(w->scaleItems().at(8)->isChecked());

        // freed when closed
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // Page buttons repeat while held: one page at the first tick (400 ms),
    // one at every later tick (100 ms), none on release; a short click moves one.
    void gridPreviewHeldButtons()
    {
        Grid g(600);
        g.view.show();
        AppServices services;
        GridPrintPreview *w = services.printPreviewGrid(&g.view, QString());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QToolButton *next = w->button(QStringLiteral("tbNextPage"));
        QVERIFY(w->pageCount() >= 10);

        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(w->pageIndex(), 2);
        QVERIFY(!w->timerActive());

        QTest::mousePress(next, Qt::LeftButton);
        QVERIFY(w->timerActive());
        QCOMPARE(w->timerInterval(), 400);
        QCOMPARE(w->pageIndex(), 2);
        for (int tick = 0; tick < 7; ++tick)
            w->repeatPageStep();
        QCOMPARE(w->timerInterval(), 100);
        QCOMPARE(w->pageIndex(), 9);
        QTest::mouseRelease(next, Qt::LeftButton);
        QVERIFY(!w->timerActive());
        QCOMPARE(w->pageIndex(), 9);

        // a tick after release moves nothing
        w->repeatPageStep();
        QCOMPARE(w->pageIndex(), 9);
        // the next short click starts from 400 ms again and moves one page back
        QTest::mouseClick(w->button(QStringLiteral("tbPrevPage")), Qt::LeftButton);
        QCOMPARE(w->pageIndex(), 8);
        w->close();
    }

    // Esc while pages are made stops the job; a second Esc closes. Closing
    // while pages are made closes once the job has stopped.
    void gridPreviewStopAndClose()
    {
        Grid g(3000);
        g.view.show();
        AppServices services;
        QPointer<GridPrintPreview> w = services.printPreviewGrid(&g.view, QString());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const int all = w->pageCount();
        QVERIFY(all > 5);

        // Esc waits in the queue and is seen between the first pages
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w->preview()->updatePreview();
        QVERIFY(!w->printing());
        QVERIFY(w->pageCount() < all);
        QVERIFY(w->isVisible());
        QVERIFY(!act(w, "tbStop")->isEnabled());
        QTest::keyClick(w, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());

        w = services.printPreviewGrid(&g.view, QString());
        QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
        w->preview()->updatePreview();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // Print, then Setup: the pages are remade while a repaint of the old
    // ones, deleted by then, is still waiting.
    void gridPreviewPrintThenSetup()
    {
        Grid g(600);
        g.view.show();
        AppServices services;
        GridPrintPreview *w = services.printPreviewGrid(&g.view, QString());
        const int pages = w->pageCount();
        QTemporaryDir dir;
        // the print dialog writes to a file, the page setup dialog is confirmed
        const ModalDialogs dialogs([&](QDialog &d) {
            if (auto *print = qobject_cast<QPrintDialog *>(&d))
                print->printer()->setOutputFileName(dir.filePath(QStringLiteral("g.pdf")));
            return int(QDialog::Accepted);
        });
        w->print();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("g.pdf"))));
        w->setUpPrinter();
        QCOMPARE(w->pageCount(), pages);
        QVERIFY(!w->grab().isNull()); // the new pages paint
        w->close();
    }

    // A preview opened from a modal dialog belongs to it and takes input.
    void gridPreviewOverModalDialog()
    {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        Grid g(300, &dialog);
        layout->addWidget(&g.view);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        AppServices services;
        QPointer<GridPrintPreview> w = services.printPreviewGrid(&g.view, QString());
        QCOMPARE(w->parentWidget(), &dialog);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::mouseClick(w->button(QStringLiteral("tbNextPage")), Qt::LeftButton);
        QCOMPARE(w->pageIndex(), 2);
        dialog.close();
        w->close();
    }

private:
    std::optional<MessageBoxes> mBoxes; // every test's boxes
};

QTEST_MAIN(TestAppServices)
#include "test_appservices.moc"
