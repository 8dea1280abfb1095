#pragma once

#include "printing/printpreviewwindow.h"

#include <QPointer>
#include <QTimer>

#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QTableView;
class QToolButton;

// The print preview of a grid, an ordinary window (maximised) that lays out
// the grid's pages in landscape whenever it needs them. While pages are being
// made ("a print job runs") Stop and Esc abort them, and closing waits for
// the abort. Previous and Next repeat while held: one page after 400 ms, then
// one every 100 ms, none more on release.
class GridPrintPreview : public PrintPreviewWindow
{
    Q_OBJECT
public:
    explicit GridPrintPreview(QWidget *parent = nullptr);
    ~GridPrintPreview() override;

    // What to print: the grid as it is when pages are made, under a title.
    void setGrid(QTableView *grid, const QString &title);

    QPrinter *printer() const { return mPrinter.get(); }
    QPrintPreviewWidget *preview() const { return mPreview; }
    int pageIndex() const;
    int pageCount() const;
    bool printing() const { return mPrinting; }
    int timerInterval() const { return mTimer.interval(); }
    bool timerActive() const { return mTimer.isActive(); }

    // Shows the window: restored, on top.
    void openPreviewer();

    void print();
    void setUpPrinter();
    void stopPrinting();
    void chooseScale(int tag);
    // A page button's click; `sender` null when the timer repeats it.
    void previousPage(QObject *sender);
    void nextPage(QObject *sender);
    void repeatPageStep();
    // The enabling rules, the status text, the checked scale and the caption.
    void updateState();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makePages(QPrinter *printer);
    void goToPage(int page);
    int viewMode() const;

    std::unique_ptr<QPrinter> mPrinter;
    QPrintPreviewWidget *mPreview;
    QPointer<QTableView> mGrid;
    QString mTitle;
    QTimer mTimer;
    QToolButton *mPressedButton = nullptr;
    bool mNeedClose = false;
    bool mPrinting = false;
    bool mPrintingOut = false; // Print runs: the pages go to the printer, not to the preview
    bool mAbort = false;
    int mScaleTag = 9;
};
