/*
 * Runs a four-page wizard that reads a spreadsheet workbook and appends its rows to a DataSet. The
 * file page opens the workbook. The sheet page resolves the picked or typed sheet name and loads
 * that sheet into the preview model. The ready page's Process Now button imports the rows one by
 * one and writes each row's result into the preview's status column. mWorkbook, mSheetId and the
 * preview carry state from page to page, so the pages must be accepted in order. While mImporting
 * is set, Next, Start Page, Finish, Cancel, Esc and closing are all refused. showImportWizard()
 * runs the wizard modally, and installImportWizard() registers it in the grid commands.
 */
#include "import/importwizard.h"

#include "common/filedialog.h"
#include "common/modaldialog.h"
#include "common/stdtext.h"
#include "recordgrid/dataset.h"
#include "recordgrid/gridcommands.h"
#include "import/importpreviewmodel.h"
#include "common/usermessage.h"
#include "common/versioninfo.h"

#include "workbook/cellformat.h"
#include "workbook/workbook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// kCream is the wizard's window colour and kSkyBlue the route map's background.
const QColor kCream(255, 251, 240);
const QColor kSkyBlue(166, 202, 240);

// The welcome subtitle before the first show. prepareFirstShow() compares it, trimmed, with "By "
// plus the company value to decide whether the route picture stays.
QString designedWelcomeSubTitle()
{
    return QStringLiteral("By Tarvell   ");
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText); // leading blanks stay
    return l;
}

// The route map's picture: a sheet's cells flowing into a table.
QPixmap routeMapPixmap()
{
    // Two 52 by 54 grids, the second lower and to the right, each with a coloured header strip,
    // four columns and rows every 9 pixels. An orange arrow with a triangular head points toward
    // the second grid.
    QPixmap pm(120, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const auto sheet = [&p](QRectF r, QColor head) {
        p.setPen(QPen(QColor(70, 90, 110), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 9), head);
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(r.left() + r.width() * i / 4, r.top()),
                       QPointF(r.left() + r.width() * i / 4, r.bottom()));
        for (qreal y = r.top() + 9; y < r.bottom(); y += 9)
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    };
    sheet(QRectF(6.5, 8.5, 52, 54), QColor(33, 115, 70));
    sheet(QRectF(62.5, 34.5, 52, 54), QColor(40, 90, 160));
    p.setPen(QPen(QColor(230, 120, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 74), QPointF(56, 74));
    p.setBrush(QColor(230, 120, 20));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(54, 67), QPointF(62, 74), QPointF(54, 81)}));
    return pm;
}

// A cell's value for a field: a time alone or a duration (a cell under a
// time or [h]:mm:ss format) goes into a date field as its days, since date
// fields read no time without a date; any other cell as its text.
QVariant cellValue(FieldType type, std::string_view text)
{
    double days = 0;
    // Only date and date-time fields try the duration reading. When it fails, or for any other
    // field type, the text is passed on unchanged.
    if ((type == FieldType::Date || type == FieldType::DateTime) && orvo::workbook::DurationTextToDays(text, days))
        return days;
    return fromStd(text);
}

} // namespace

ImportWizard::ImportWizard(QWidget *parent)
    : QWizard(parent)
{
    setObjectName(QStringLiteral("DatasetImportWizardFrm"));
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setWizardStyle(QWizard::ModernStyle);
    setTitleFormat(Qt::PlainText);
    setSubTitleFormat(Qt::PlainText);
    setOption(QWizard::NoBackButtonOnStartPage);
    setOption(QWizard::HaveCustomButton1);
    setOption(QWizard::HaveCustomButton2);
    setOption(QWizard::HaveHelpButton);
    setButtonText(QWizard::CustomButton1, QStringLiteral("To &Start Page"));
    setButtonText(QWizard::CustomButton2, QStringLiteral("To &Last Page"));
    setButtonText(QWizard::BackButton, QStringLiteral("< &Back"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Next >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finish"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    setButtonText(QWizard::HelpButton, QStringLiteral("&Help"));
    for (auto which : {QWizard::CustomButton1, QWizard::CustomButton2, QWizard::BackButton, QWizard::NextButton,
                       QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
        button(which)->setMinimumHeight(26); // a button bar about 42 high
    // Start Page goes back to the welcome page, but not while rows are being imported.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1 && !mImporting)
            restart();
    });

    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCream);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    // Without auto-fill the cream window colour would not be painted behind the wizard.
    setAutoFillBackground(true);

    // The page ids come from the enum; validateCurrentPage() and pageChanged() switch on them.
    setPage(WelcomePage, makeWelcomePage());
    setPage(FilePage, makeFilePage());
    setPage(SheetPage, makeSheetPage());
    setPage(ReadyPage, makeReadyPage());
    setStartId(WelcomePage);
    setSideWidget(makeRouteMap());
    connect(this, &QWizard::currentIdChanged, this, &ImportWizard::pageChanged);
    // The welcome page's button layout is applied at once, without waiting for a page change.
    pageChanged(WelcomePage);
    resize(760, 520);
}

ImportWizard::~ImportWizard() = default;

DataSet *ImportWizard::dataSet() const
{
    return mDataSet;
}

void ImportWizard::setDataSet(DataSet *ds)
{
    mDataSet = ds;
}

QWizardPage *ImportWizard::makeWelcomePage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("WelcomeP"));
    page->setTitle(QStringLiteral("Welcome to Data Import Wizard"));
    page->setSubTitle(designedWelcomeSubTitle());
    auto *layout = new QVBoxLayout(page);
    auto *label25 = plainLabel(QStringLiteral("Please click next to start using Data Import wizard"), page);
    label25->setObjectName(QStringLiteral("Label25"));
    auto *label1 = plainLabel(
        QStringList{
            QStringLiteral("This Wizard will guide through data import process "),
            QStringLiteral("          "),
            QStringLiteral(" Make sure that sorce file has exact format as data grid"),
            QStringLiteral("    same number of columns"),
            QStringLiteral("    same fields order"),
            QStringLiteral("    same format for date and number fields"),
            QStringLiteral("    no currency signs"),
        }
            .join(QLatin1Char('\n')),
        page);
    label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label25);
    layout->addSpacing(16);
    layout->addWidget(label1);
    layout->addStretch();
    return page;
}

QWizardPage *ImportWizard::makeFilePage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("UseMaskP"));
    page->setTitle(QStringLiteral("Source File"));
    page->setSubTitle(QStringLiteral("Please Choose a Source File"));
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("File Name:"), page);
    box->setObjectName(QStringLiteral("JvgGroupBox2"));
    auto *row = new QHBoxLayout(box);
    // The only source of the file name; acceptFilePage() reads this edit.
    mFileEdit = new QLineEdit(box);
    mFileEdit->setObjectName(QStringLiteral("fe"));
    mFileEdit->setToolTip(QStringLiteral("Source File"));
    // A file-system model with an empty root path feeds the completer, so typed paths are
    // completed. Both the model and the completer are children of the edit.
    auto *files = new QFileSystemModel(mFileEdit);
    files->setRootPath(QString());
    auto *completer = new QCompleter(files, mFileEdit);
    mFileEdit->setCompleter(completer);
    auto *browse = new QToolButton(box);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Source File"));
    connect(browse, &QToolButton::clicked, this, &ImportWizard::browse);
    row->addWidget(mFileEdit, 1);
    row->addWidget(browse);
    layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWizardPage *ImportWizard::makeSheetPage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("SourceIsTableOrSqlP"));
    page->setTitle(QStringLiteral("Source Tables"));
    page->setSubTitle(QStringLiteral(" Select source sheet to load data from"));
    auto *layout = new QVBoxLayout(page);
    auto *label7 = plainLabel(QStringLiteral("Source Sheet:"), page);
    label7->setObjectName(QStringLiteral("Label7"));
    mSheetBox = new QComboBox(page);
    mSheetBox->setObjectName(QStringLiteral("cbSheet"));
    mSheetBox->setEditable(true); // a name may be typed, in double quotes too
    // Typed names are never added, so the list holds only the workbook's sheets.
    mSheetBox->setInsertPolicy(QComboBox::NoInsert);
    label7->setBuddy(mSheetBox);
    layout->addWidget(label7);
    layout->addWidget(mSheetBox);
    layout->addStretch();
    return page;
}

QWizardPage *ImportWizard::makeReadyPage()
{
    auto *page = new QWizardPage;
    page->setObjectName(QStringLiteral("ReadyP"));
    page->setTitle(QStringLiteral("Ready to process"));
    page->setSubTitle(QStringLiteral("  Click Process Now to start loading the data"));
    // Final page, so Finish belongs here; the button layout below shows it in place of Next.
    page->setFinalPage(true);
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    mProgressLabel = plainLabel(QStringLiteral("Ready"), page);
    mProgressLabel->setObjectName(QStringLiteral("ProgressLbl"));
    mStartButton = new QPushButton(QStringLiteral("Process Now"), page);
    mStartButton->setObjectName(QStringLiteral("StartBtn"));
    // Not auto-default, so it never becomes the default button that Enter would press.
    mStartButton->setAutoDefault(false);
    connect(mStartButton, &QPushButton::clicked, this, &ImportWizard::importRows);
    mProgressBar = new QProgressBar(page);
    mProgressBar->setObjectName(QStringLiteral("pb"));
    mProgressBar->setRange(0, 1); // a range of 0 .. 0 would be a busy bar
    mProgressBar->setValue(0);
    mProgressBar->setTextVisible(false);
    top->addWidget(mProgressLabel);
    top->addWidget(mProgressBar, 1);
    top->addWidget(mStartButton);
    layout->addLayout(top);

    auto *iPanel = new QWidget(page);
    iPanel->setObjectName(QStringLiteral("IPanel"));
    auto *panelLayout = new QVBoxLayout(iPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    mSheetGrid = new QTableView(iPanel);
    mSheetGrid->setObjectName(QStringLiteral("gData"));
    // The model is a child of the view and is destroyed with it.
    mPreview = new ImportPreviewModel(mSheetGrid);
    mSheetGrid->setModel(mPreview);
    QFont cells(QStringLiteral("Courier New"));
    cells.setStyleHint(QFont::TypeWriter);
    cells.setFixedPitch(true);
    cells.setPixelSize(12);
    mSheetGrid->setFont(cells);
    QFont fixed(QStringLiteral("Tahoma"));
    fixed.setPixelSize(11);
    fixed.setBold(true);
    mSheetGrid->horizontalHeader()->setFont(fixed);
    mSheetGrid->verticalHeader()->setFont(fixed);
    mSheetGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    mSheetGrid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    mSheetGrid->verticalHeader()->setMinimumSectionSize(15);
    mSheetGrid->verticalHeader()->setDefaultSectionSize(15);
    mSheetGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mSheetGrid->verticalHeader()->setMinimumWidth(30);
    mSheetGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mSheetGrid->horizontalHeader()->setDefaultSectionSize(64);
    mSheetGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mSheetGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mSheetGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mSheetGrid->setWordWrap(false);
    // After each new sheet, the first four columns get fixed widths. With fewer columns only some
    // are set: a one-column sheet plus its status column sets columns 0 and 1.
    connect(mPreview, &QAbstractItemModel::modelReset, this, [this] {
        const int widths[] = {64, 64, 67, 76};
        for (int c = 0; c < 4 && c < mPreview->columnCount(); ++c)
            mSheetGrid->setColumnWidth(c, widths[c]);
    });
    panelLayout->addWidget(mSheetGrid);
    layout->addWidget(iPanel, 1);
    return page;
}

QWidget *ImportWizard::makeRouteMap()
{
    auto *map = new QWidget;
    map->setObjectName(QStringLiteral("RouteMapSteps"));
    // A plain QWidget paints its style-sheet background only with this attribute.
    map->setAttribute(Qt::WA_StyledBackground);
    map->setStyleSheet(QStringLiteral("QWidget#RouteMapSteps { background: %1; }").arg(kSkyBlue.name()));
    map->setFixedWidth(140);
    auto *layout = new QVBoxLayout(map);
    mPicture = new QLabel(map);
    mPicture->setObjectName(QStringLiteral("RouteMapPicture"));
    mPicture->setPixmap(routeMapPixmap());
    mPicture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(mPicture);
    // One step per page, each shown as a blank; the map does not navigate.
    for (int i = 0; i < 4; ++i)
        layout->addWidget(plainLabel(QStringLiteral(" "), map));
    layout->addStretch();
    // It only shows; a disabled widget would grey its picture out.
    map->setAttribute(Qt::WA_TransparentForMouseEvents);
    map->setFocusPolicy(Qt::NoFocus);
    return map;
}

void ImportWizard::pageChanged(int id)
{
    using B = QWizard::WizardButton;
    // Buttons left out of the layout are hidden. The welcome page has neither Back nor Start Page,
    // and the ready page shows Finish with no Cancel.
    QList<B> layout;
    switch (id) {
    case WelcomePage: layout = {QWizard::Stretch, QWizard::NextButton, QWizard::CancelButton}; break;
    case ReadyPage:
        layout = {QWizard::CustomButton1, QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton};
        break;
    default:
        layout = {QWizard::CustomButton1, QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                  QWizard::CancelButton};
        break;
    }
    setButtonLayout(layout);
}

void ImportWizard::showEvent(QShowEvent *event)
{
    // Done only at the first show; later shows skip it.
    if (!mShown) {
        mShown = true;
        prepareFirstShow();
    }
    QWizard::showEvent(event);
}

void ImportWizard::prepareFirstShow()
{
    // The company value comes from the build's values for this executable; an empty value gives
    // just "By ".
    const QString company = getFileVersionValue(QCoreApplication::applicationFilePath(), QStringLiteral("CompanyName"));
    const QString byCompany = QStringLiteral("By ") + company;
    QWizardPage *welcome = page(WelcomePage);
    // If the designed subtitle differs from the built text, the route picture is removed. The
    // subtitle is replaced in either case.
    if (welcome->subTitle().trimmed() != byCompany)
        mPicture->clear();
    welcome->setSubTitle(byCompany);
}

void ImportWizard::browse()
{
    // The edit's current text is passed as the starting folder.
    const QString name = filedialog::choose({.parent = this,
                                             .folder = mFileEdit->text(),
                                             .nameFilters = {QStringLiteral("Excel Files (*.xls *.xlsx *.xlsm *.xlsb)"),
                                                             QStringLiteral("All files (*.*)")}});
    // An empty result leaves the edit unchanged.
    if (!name.isEmpty())
        mFileEdit->setText(name);
}

bool ImportWizard::validateCurrentPage()
{
    // Next is refused while rows are being imported.
    if (mImporting)
        return false;
    switch (currentId()) {
    case FilePage: return acceptFilePage();
    case SheetPage: return acceptSheetPage();
    default: return true;
    }
}

bool ImportWizard::acceptFilePage()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // Opening replaces the previous workbook. On failure the workbook is reset, so a later
        // sheet page finds no workbook.
        mWorkbook = orvo::OpenWorkbook(pathToStd(mFileEdit->text()));
    } catch (const std::exception &e) {
        mWorkbook.reset();
        failure = fromStd(e.what());
    }
    // The cursor is restored before any error box, whether or not opening threw.
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        usermessage::error(this, failure);
        return false;
    }
    QStringList names;
    for (const std::string &n : mWorkbook->SheetNames())
        names << fromStd(n);
    // The list keeps itself sorted: not necessarily the workbook's order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    mSheetBox->clear();
    mSheetBox->addItems(names);
    // The first name in sorted order is preselected; an empty workbook leaves the box empty.
    if (!names.isEmpty())
        mSheetBox->setCurrentText(names.first());
    return true;
}

bool ImportWizard::acceptSheetPage()
{
    const QString typed = mSheetBox->currentText();
    // One leading and one trailing double quote are stripped, so a typed "Sheet 1" in quotes
    // becomes Sheet 1. The messages still show the text exactly as typed.
    mSheetName = typed;
    if (mSheetName.startsWith(QLatin1Char('"')))
        mSheetName.remove(0, 1);
    if (mSheetName.endsWith(QLatin1Char('"')))
        mSheetName.chop(1);
    const auto inform = [this](const QString &text) {
        usermessage::ask(this, usermessage::Kind::Information, text, QMessageBox::Ok);
    };
    const QString cannotAccess = QStringLiteral("Cannot access Excel sheet: ") + typed;
    if (!mWorkbook) {
        inform(cannotAccess);
        return false;
    }
    // Sheet names are compared as Excel does, without regard to case.
    mSheetId = -1;
    const auto &names = mWorkbook->SheetNames();
    // An exact match wins over a case-insensitive one. The id is 1-based and -1 means not found.
    // With names Sales and sales and "sales" typed, the first loop gives 2.
    for (size_t i = 0; i < names.size() && mSheetId < 0; ++i)
        if (fromStd(names[i]) == mSheetName)
            mSheetId = int(i) + 1;
    for (size_t i = 0; i < names.size() && mSheetId < 0; ++i)
        if (fromStd(names[i]).compare(mSheetName, Qt::CaseInsensitive) == 0)
            mSheetId = int(i) + 1;
    if (mSheetId < 0) {
        inform(QStringLiteral("Wrong selection: ") + typed);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    orvo::Sheet sheet;
    try {
        // ReadSheet takes the 0-based index, hence mSheetId - 1.
        sheet = mWorkbook->ReadSheet(size_t(mSheetId - 1));
    } catch (const std::exception &e) {
        failure = fromStd(e.what());
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        inform(cannotAccess + QStringLiteral("\n\n") + failure);
        return false;
    }
    // The counts are taken before the sheet is moved into the preview.
    mRowCount = int(sheet.RowCount());
    mColCount = int(sheet.ColumnCount());
    mPreview->setSheet(std::move(sheet));
    // A maximum of at least 1 keeps an empty sheet's bar a normal bar, not a busy one.
    mProgressBar->setRange(0, std::max(mRowCount, 1));
    mProgressBar->setValue(0);
    return true;
}

void ImportWizard::setImporting(bool on)
{
    mImporting = on;
    // Nothing may start the import again or close the wizard under it.
    mStartButton->setEnabled(!on);
    for (auto which : {QWizard::CustomButton1, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton})
        button(which)->setEnabled(!on);
}

void ImportWizard::importRows()
{
    // A second click arriving during processEvents() is ignored.
    if (mImporting)
        return;
    setImporting(true);
    QString stop;
    // The loop stops at once when there is no dataset. A refused row only gets a failed status;
    // any other exception ends the whole import.
    for (int r = 0; r < mPreview->sheetRows() && mDataSet; ++r) {
        try {
            importRow(r);
        } catch (const std::exception &e) {
            stop = fromStd(e.what()); // not a refused value: the import ends
            break;
        }
        // Lets the window repaint and show progress between rows, while the disabled buttons and
        // the done() and closeEvent() guards stay in force.
        QCoreApplication::processEvents();
        mProgressBar->setValue(r + 1);
    }
    setImporting(false);
    // The status column is fitted to its texts once all rows are done.
    mSheetGrid->resizeColumnToContents(mPreview->statusColumn());
    if (!stop.isEmpty())
        usermessage::error(this, stop);
}

void ImportWizard::importRow(int row)
{
    DataSet &ds = *mDataSet;
    bool inserted = false;
    try {
        // Appended, so the records keep the sheet's order.
        ds.append();
        inserted = true;
        int column = 0;
        // Only visible fields take sheet columns, in field order. With fields A, hidden B and C,
        // sheet column 0 goes to A and column 1 to C, while B keeps what append() gave it.
        for (int i = 0; i < ds.fieldCount(); ++i) {
            if (!ds.field(i).visible)
                continue;
            // Fields past the sheet's columns get null: the status column is no data.
            const std::optional<std::string_view> text = mPreview->cellText(row, column++);
            // A missing or empty cell sets the field to null.
            if (!text || text->empty())
                ds.setNull(i);
            else
                ds.setValue(i, cellValue(ds.field(i).type, *text));
        }
        ds.post();
        mPreview->setStatus(row, QStringLiteral("OK"));
    } catch (const DataSetError &e) {
        // cancel() runs only when append() succeeded and the set is still inserting, since a
        // failed post() may leave another state.
        if (inserted && ds.state() == DataSet::State::Insert)
            ds.cancel();
        mPreview->setStatus(row, QStringLiteral("Failed-") + e.message());
    } catch (...) {
        // Ends the import; the half-made record goes.
        if (inserted && ds.state() == DataSet::State::Insert)
            ds.cancel();
        throw;
    }
}

void ImportWizard::done(int result)
{
    if (mImporting)
        return; // Esc, Cancel or Finish while rows are imported
    QWizard::done(result);
}

void ImportWizard::closeEvent(QCloseEvent *event)
{
    if (mImporting) {
        // Ignoring the event keeps the wizard open until the import ends.
        event->ignore();
        return;
    }
    QWizard::closeEvent(event);
}

void showImportWizard(QWidget *parent, DataSet *ds)
{
    // Without a dataset nothing is shown.
    if (!ds)
        return;
    // The disabler is created before the wizard and destroyed after it, so it spans the whole
    // modal run.
    ControlsDisabler disabled(*ds);
    ImportWizard wizard(parent);
    wizard.setDataSet(ds);
    modaldialog::run(wizard);
}

void installImportWizard()
{
    GridCommands commands = gridCommands(); // what other parts installed stays
    // Only the import entry of the copy is replaced before the copy is set back.
    commands.showImportWizard = &showImportWizard;
    setGridCommands(commands);
}
