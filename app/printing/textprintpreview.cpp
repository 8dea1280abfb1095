/*
 * Joins the shared preview frame to a QPrintPreviewWidget built on the TextPrinter: whenever the
 * widget asks for pages, a lambda paints every page of the editor's text with a painter on the
 * printer it is given. The scale is kept as a mode plus a percentage; chooseScale, zoomByClick and
 * showEvent all end in applyScale, which sets the widget's zoom and checks the matching menu item.
 * The page buttons move within 1 to pageCount, and every move refreshes the first status panel.
 */
#include "printing/textprintpreview.h"

#include "printing/printdialogs.h"
#include "printing/textprinter.h"
#include "common/usermessage.h"

#include <QAction>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPageRanges>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

TextPrintPreview::TextPrintPreview(TextPrinter *printer, QsciScintilla *editor, QWidget *parent)
    : PrintPreviewWindow(parent)
    , mPrinter(printer)
    , mEditor(editor)
    , mPreview(new QPrintPreviewWidget(printer, this))
{
    setObjectName(QStringLiteral("SePrintPreviewFrm"));
    mPreview->setObjectName(QStringLiteral("SynEditPrintPreview"));
    setPageArea(mPreview);

    // The widget was built on mPrinter; printing with a painter shows every page, whatever range
    // was chosen before.
    connect(mPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) {
        QPainter painter(p);
        mPrinter->printEditor(mEditor, painter);
    });
    // Any change in the preview refreshes the page number in the status panel.
    connect(mPreview, &QPrintPreviewWidget::previewChanged, this, [this] { previewPage(); });
    connect(action(QStringLiteral("tbPrint")), &QAction::triggered, this, &TextPrintPreview::print);
    connect(action(QStringLiteral("tbPrinterSetupDialog")), &QAction::triggered, this, &TextPrintPreview::setUpPrinter);
    connect(action(QStringLiteral("tbPrevPage")), &QAction::triggered, this, &TextPrintPreview::previousPage);
    connect(action(QStringLiteral("tbNextPage")), &QAction::triggered, this, &TextPrintPreview::nextPage);
    for (QAction *item : scaleItems()) {
        const int data = item->data().toInt();
        // Menu data 8 and 9 become the tags -2 and -1; any other data is taken as a percentage,
        // e.g. the "50%" item gives 50.
        const int tag = data == 8 ? -2 : data == 9 ? -1 : data;
        connect(item, &QAction::triggered, this, [this, tag] { chooseScale(tag); });
    }
    // clicks in the page zoom
    if (auto *view = mPreview->findChild<QGraphicsView *>())
        view->viewport()->installEventFilter(this);
    setWindowState(Qt::WindowMaximized);
}

int TextPrintPreview::currentPage() const
{
    return mPreview->currentPage();
}

int TextPrintPreview::pageCount() const
{
    return mPreview->pageCount();
}

void TextPrintPreview::showEvent(QShowEvent *event)
{
    PrintPreviewWindow::showEvent(event);
    // Only the first show sets things up; showing again after a hide keeps the current page and
    // scale.
    if (mShown)
        return;
    mShown = true;
    // Makes the pages, then goes to page 1 and shows it in the status panel.
    mPreview->updatePreview();
    mPreview->setCurrentPage(1);
    previewPage();
    const QString name = mPrinter->printerName();
    // With no printer name, the Print tooltip keeps its plain text.
    if (!name.isEmpty()) {
        QAction *print = action(QStringLiteral("tbPrint"));
        print->setToolTip(QStringLiteral("Print (") + name + QLatin1Char(')'));
        print->setStatusTip(QStringLiteral("Print the document on ") + name);
    }
    setScalePercent(mPercent); // every preview opens at 100 %
    // at the top of the first page, once the window has its size
    QTimer::singleShot(0, this, [this] {
        if (auto *view = mPreview->findChild<QGraphicsView *>())
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    });
}

void TextPrintPreview::setScaleMode(ScaleMode mode)
{
    // mPercent is kept, so switching back to Percent returns to the last percentage.
    mMode = mode;
    applyScale();
}

void TextPrintPreview::setScalePercent(int percent)
{
    mPercent = percent;
    mMode = ScaleMode::Percent;
    applyScale();
}

void TextPrintPreview::applyScale()
{
    switch (mMode) {
    case ScaleMode::PageWidth: mPreview->setZoomMode(QPrintPreviewWidget::FitToWidth); break;
    case ScaleMode::WholePage: mPreview->setZoomMode(QPrintPreviewWidget::FitInView); break;
    case ScaleMode::Percent:
        mPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        // The percentage becomes a factor, e.g. 150 gives 1.5.
        mPreview->setZoomFactor(mPercent / 100.0);
        break;
    }
    // the menu shows the scale in force, also after a click in the page
    for (QAction *item : scaleItems()) {
        const int data = item->data().toInt();
        // At most one item is checked: the fit item of the current mode, or the percentage item
        // equal to mPercent; a percentage without an item, such as 400 after zooming, leaves none
        // checked.
        item->setChecked(data == 8   ? mMode == ScaleMode::PageWidth
                         : data == 9 ? mMode == ScaleMode::WholePage
                                     : mMode == ScaleMode::Percent && data == mPercent);
    }
}

void TextPrintPreview::chooseScale(int tag)
{
    if (tag == -2)
        setScaleMode(ScaleMode::PageWidth);
    else if (tag == -1)
        setScaleMode(ScaleMode::WholePage);
    else
        setScalePercent(tag);
}

void TextPrintPreview::zoomByClick(Qt::MouseButton button)
{
    // In Page Width mode and in Percent mode, a left click doubles the last percentage, e.g. 150
    // becomes 300 and 300 becomes 400, the cap.
    if (button == Qt::LeftButton)
        setScalePercent(mMode == ScaleMode::WholePage ? 100 : std::min(mPercent * 2, 400));
    else
        setScalePercent(std::max(mPercent / 2, 25));
}

bool TextPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Every press on the viewport zooms; the event then goes on to the base class's filter instead
    // of being consumed here.
    if (event->type() == QEvent::MouseButtonPress)
        zoomByClick(static_cast<QMouseEvent *>(event)->button());
    return PrintPreviewWindow::eventFilter(watched, event);
}

void TextPrintPreview::print()
{
    // the whole document, not the pages an earlier print chose
    mPrinter->setPageRanges(QPageRanges());
    // printEditor opens its own painter, so the pages go to the printer rather than the preview; a
    // painter that cannot begin yields false and this message.
    if (!mPrinter->printEditor(mEditor))
        usermessage::error(this, QStringLiteral("The document cannot be printed: no printer is ready."));
}

void TextPrintPreview::setUpPrinter()
{
    // the preview is made again whatever the dialog's answer
    runPageSetupDialog(mPrinter, this);
    mPreview->updatePreview();
}

void TextPrintPreview::previousPage()
{
    // The move stops at page 1; the status panel is refreshed either way.
    if (currentPage() > 1)
        mPreview->setCurrentPage(currentPage() - 1);
    previewPage();
}

void TextPrintPreview::nextPage()
{
    // The move stops at the last page; the status panel is refreshed either way.
    if (currentPage() < pageCount())
        mPreview->setCurrentPage(currentPage() + 1);
    previewPage();
}

void TextPrintPreview::previewPage()
{
    statusPanel(0)->setText(QStringLiteral(" Page: ") + QString::number(currentPage()));
}
