/*
 * Print preview window for a table view: a preview widget on a landscape high-resolution printer
 * asks for pages, and makePages draws them with GridPrinter, also when Print sends them to the
 * printer. While a job runs, mPrinting blocks new jobs, printing and setup; the JobInput event
 * filter holds back other windows and the page area, and processEvents between pages lets Stop,
 * Esc and close requests through. A close during a job is deferred: closeEvent sets mNeedClose and
 * updateState closes once the job ends. Held page buttons repeat through a timer, first after a
 * longer delay.
 */
#include "printing/gridprintpreview.h"

#include "printing/gridprinter.h"
#include "printing/printdialogs.h"
#include "recordgrid/gridviewsource.h"
#include "common/usermessage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPageRanges>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>
#include <QToolButton>

namespace {

// Zoom percentages indexed by scale tag; tags 8 and 9 follow them for page width and whole page.
constexpr int kPercents[] = {500, 200, 150, 100, 75, 50, 25, 10};
constexpr int kPageWidth = 8, kWholePage = 9;
// Milliseconds before the first repeat of a held page button, then between repeats.
constexpr int kFirstRepeat = 400, kRepeat = 100;

// While pages are made the window answers its own buttons and keys between
// pages. Input for other windows waits, so nothing closes the grid or its
// window under the job; the page area takes no input and is not painted, as
// its old pages are gone while new ones are made: a paint asked for before
// the job, or by the window system, is dropped too. Esc goes to the window.
class JobInput : public QObject
{
public:
    JobInput(QWidget *window, QWidget *pageArea)
        : mWindow(window)
        , mPageArea(pageArea)
    {
        mPageArea->setUpdatesEnabled(false);
        qApp->installEventFilter(this);
    }
    ~JobInput() override
    {
        qApp->removeEventFilter(this);
        mPageArea->setUpdatesEnabled(true);
    }

    // Returning true drops the event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        switch (event->type()) {
        case QEvent::Paint: return w == mPageArea || mPageArea->isAncestorOf(w);
        case QEvent::Close: return w->window() != mWindow;
        case QEvent::KeyPress:
            // Esc pressed in a child of the preview window is resent to the window itself, whose
            // keyPressEvent stops the job.
            if (w != mWindow && w->window() == mWindow && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(mWindow, &esc);
                return true;
            }
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        // Input passes only to the preview window's own widgets outside the page area, such as the
        // Stop command.
        case QEvent::Wheel: return w->window() != mWindow || w == mPageArea || mPageArea->isAncestorOf(w);
        default: return false;
        }
    }

private:
    QWidget *mWindow, *mPageArea;
};

} // namespace

GridPrintPreview::GridPrintPreview(QWidget *parent)
    : PrintPreviewWindow(parent)
    , mPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("zulPreviewFormEh"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlags(Qt::Window); // an ordinary window, not a dialog
    setModal(false);
    mPrinter->setPageOrientation(QPageLayout::Landscape);
    mPreview = new QPrintPreviewWidget(mPrinter.get(), this);
    mPreview->setObjectName(QStringLiteral("PreviewEh1"));
    setPageArea(mPreview);

    // Each scale item passes its index as the tag, so the item order must match kPercents followed
    // by the two fit tags.
    for (int i = 0; i < scaleItems().size(); ++i)
        connect(scaleItems().at(i), &QAction::triggered, this, [this, i] { chooseScale(i); });
    statusPanel(0)->setText(QStringLiteral("Page %1 of %2").arg(0).arg(0));
    connect(action(QStringLiteral("tbPrint")), &QAction::triggered, this, &GridPrintPreview::print);
    connect(action(QStringLiteral("tbPrinterSetupDialog")), &QAction::triggered, this, &GridPrintPreview::setUpPrinter);
    connect(action(QStringLiteral("tbStop")), &QAction::triggered, this, &GridPrintPreview::stopPrinting);
    QToolButton *prev = button(QStringLiteral("tbPrevPage"));
    QToolButton *next = button(QStringLiteral("tbNextPage"));
    connect(prev, &QToolButton::clicked, this, [this, prev] { previousPage(prev); });
    connect(next, &QToolButton::clicked, this, [this, next] { nextPage(next); });
    // The page buttons are watched for presses and releases so that a held button keeps stepping.
    prev->installEventFilter(this);
    next->installEventFilter(this);
    // Each press replaces this interval with kFirstRepeat before starting the timer.
    mTimer.setInterval(1000);
    connect(&mTimer, &QTimer::timeout, this, &GridPrintPreview::repeatPageStep);

    // Every preview refresh asks for pages through paintRequested, and so does Print.
    connect(mPreview, &QPrintPreviewWidget::paintRequested, this, &GridPrintPreview::makePages);
    connect(mPreview, &QPrintPreviewWidget::previewChanged, this, &GridPrintPreview::updateState);
    setWindowState(Qt::WindowMaximized);
    updateState();
}

GridPrintPreview::~GridPrintPreview() = default;

void GridPrintPreview::setGrid(QTableView *grid, const QString &title)
{
    mGrid = grid;
    mTitle = title;
    mPrinter->setDocName(title);
    // Asks the preview for new pages, which arrive through makePages.
    mPreview->updatePreview();
}

int GridPrintPreview::pageIndex() const
{
    // Page number counted from 1.
    return mPreview->currentPage();
}

int GridPrintPreview::pageCount() const
{
    return mPreview->pageCount();
}

void GridPrintPreview::openPreviewer()
{
    // A minimised window comes back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    raise();
    if (isHidden())
        show();
    activateWindow();
}

void GridPrintPreview::makePages(QPrinter *printer)
{
    // A request while a job is running, or before a grid is set, is ignored; processEvents during
    // a job can lead here again.
    if (mPrinting || !mGrid)
        return;
    mPrinting = true;
    mAbort = false;
    updateState();
    const JobInput input(this, mPreview);
    const GridViewSource source(mGrid);
    GridPrinter pages(source);
    pages.setTitle(mTitle);
    // the preview shows every page; only Print keeps the pages its dialog chose
    const QPageRanges chosen = printer->pageRanges();
    if (!mPrintingOut)
        printer->setPageRanges(QPageRanges());
    // between pages the window answers Stop, Esc and Close
    const int made = pages.print(printer, [this] {
        QCoreApplication::processEvents();
        return !mAbort;
    });
    printer->setPageRanges(chosen);
    mPrinting = false;
    // -1 means the painter could not begin on the printer.
    if (made < 0)
        usermessage::error(this, QStringLiteral("The grid cannot be printed: no printer is ready."));
    // Also carries out a close asked for during the job.
    updateState();
}

void GridPrintPreview::print()
{
    if (mPrinting || !runPrintDialog(mPrinter.get(), this))
        return;
    // mPrintingOut tells makePages, called from within mPreview->print(), to keep the page ranges
    // chosen in the dialog.
    mPrintingOut = true;
    mPreview->print();
    mPrintingOut = false;
}

void GridPrintPreview::setUpPrinter()
{
    if (!mPrinting && runPageSetupDialog(mPrinter.get(), this))
        mPreview->updatePreview();
}

void GridPrintPreview::stopPrinting()
{
    if (mPrinting)
        mAbort = true;
}

void GridPrintPreview::chooseScale(int tag)
{
    mScaleTag = tag;
    // Tags 8 and 9 fit the page; any other tag indexes kPercents, so tag 3 gives a factor of 1.0.
    if (tag == kPageWidth) {
        mPreview->fitToWidth();
    } else if (tag == kWholePage) {
        mPreview->fitInView();
    } else {
        mPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        mPreview->setZoomFactor(kPercents[tag] / 100.0);
    }
    updateState();
}

int GridPrintPreview::viewMode() const
{
    switch (mPreview->zoomMode()) {
    case QPrintPreviewWidget::FitToWidth: return kPageWidth;
    case QPrintPreviewWidget::FitInView: return kWholePage;
    case QPrintPreviewWidget::CustomZoom: break;
    }
    // Fit modes map to their tags; a custom zoom reports the last percentage tag, or 3 (100
    // percent) when the last tag was a fit mode.
    return mScaleTag < kPageWidth ? mScaleTag : 3;
}

void GridPrintPreview::goToPage(int page)
{
    const int count = pageCount();
    // A page outside the range is clamped: with 5 pages, 7 goes to 5 and 0 to 1; with no pages
    // nothing moves.
    if (count > 0)
        mPreview->setCurrentPage(std::clamp(page, 1, count));
    updateState();
}

// A null sender marks a timer repeat and always steps; a click steps unless the timer reached its
// short repeat interval, which only a press held past the first delay sets.
void GridPrintPreview::previousPage(QObject *sender)
{
    // the click of the release that ends a held press moves nothing
    if (!sender || mTimer.interval() != kRepeat)
        goToPage(pageIndex() - 1);
}

void GridPrintPreview::nextPage(QObject *sender)
{
    if (!sender || mTimer.interval() != kRepeat)
        goToPage(pageIndex() + 1);
}

void GridPrintPreview::repeatPageStep()
{
    // The first timeout switches from the initial delay to the repeat interval, which stays set
    // until the next press.
    mTimer.setInterval(kRepeat);
    // Once the button is no longer down, steps stop, though the timer runs until the release.
    if (!mPressedButton || !mPressedButton->isDown())
        return;
    try {
        if (mPressedButton == button(QStringLiteral("tbPrevPage")))
            previousPage(nullptr);
        else
            nextPage(nullptr);
    } catch (...) {
        // An exception from a step stops the timer before passing on, so no further steps follow.
        mTimer.stop();
        throw;
    }
}

bool GridPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    auto *b = qobject_cast<QToolButton *>(watched);
    // A press on an enabled watched tool button records it and starts the timer at the longer
    // first delay; a release on one stops the timer and forgets the button.
    if (b && event->type() == QEvent::MouseButtonPress && b->isEnabled()) {
        mTimer.setInterval(kFirstRepeat);
        mTimer.start();
        mPressedButton = b;
    } else if (b && event->type() == QEvent::MouseButtonRelease) {
        mTimer.stop();
        mPressedButton = nullptr;
    }
    // Every event is still passed on to the base filter.
    return PrintPreviewWindow::eventFilter(watched, event);
}

void GridPrintPreview::updateState()
{
    // A close deferred during a job happens at the first update after it ends.
    if (!mPrinting && mNeedClose) {
        mNeedClose = false;
        close();
        return;
    }
    action(QStringLiteral("tbStop"))->setEnabled(mPrinting);
    action(QStringLiteral("tbClose"))->setEnabled(!mPrinting);
    // Print also needs at least one installed printer.
    action(QStringLiteral("tbPrint"))->setEnabled(!mPrinting && !QPrinterInfo::availablePrinterNames().isEmpty());
    action(QStringLiteral("tbPrinterSetupDialog"))->setEnabled(!mPrinting);
    const int page = pageIndex(), count = pageCount();
    // Previous is on from page 2, next up to the last page; with no pages both are off.
    action(QStringLiteral("tbPrevPage"))->setEnabled(page > 1);
    action(QStringLiteral("tbNextPage"))->setEnabled(page < count);
    statusPanel(0)->setText(QStringLiteral("Page %1 of %2").arg(page).arg(count));
    const int mode = viewMode();
    // Checks the scale item matching the current zoom.
    if (mode >= 0 && mode < scaleItems().size())
        scaleItems().at(mode)->setChecked(true);
    setWindowTitle(QStringLiteral("Preview") + QStringLiteral(" - ") + mTitle);
}

void GridPrintPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc stops a running job instead of closing the window.
        if (mPrinting)
            stopPrinting();
        else
            close();
        return;
    }
    PrintPreviewWindow::keyPressEvent(event);
}

void GridPrintPreview::closeEvent(QCloseEvent *event)
{
    // While a job runs, the close is refused and the job told to stop; updateState closes the
    // window once the job returns.
    if (mPrinting) {
        // closed once the job has stopped
        mAbort = true;
        mNeedClose = true;
        event->ignore();
        return;
    }
    PrintPreviewWindow::closeEvent(event);
}
