#pragma once

#include "printing/printpreviewwindow.h"

class QPrinter;
class QPrintPreviewWidget;
class QsciScintilla;
class TextPrinter;

// The print preview of an editor's text, shown modally and maximised. It
// opens at 100 %; a left click in the page zooms in (to 100 % from the
// whole-page view, else twice the scale, at most 400 %), any other click
// zooms out (half the scale, at least 25 %).
class TextPrintPreview : public PrintPreviewWindow
{
    Q_OBJECT
public:
    enum class ScaleMode { Percent, PageWidth, WholePage };

    // The printer also prints the text (Print); it must outlive the window.
    TextPrintPreview(TextPrinter *printer, QsciScintilla *editor, QWidget *parent = nullptr);

    ScaleMode scaleMode() const { return mMode; }
    int scalePercent() const { return mPercent; }
    void setScaleMode(ScaleMode mode);
    void setScalePercent(int percent); // switches to Percent
    QPrintPreviewWidget *preview() const { return mPreview; }
    int currentPage() const;
    int pageCount() const;

    void print();
    void setUpPrinter();
    void previousPage();
    void nextPage();
    // A scale item: -2 page width, -1 whole page, else its percentage.
    void chooseScale(int tag);
    // A click in the page.
    void zoomByClick(Qt::MouseButton button);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyScale();
    void previewPage();

    TextPrinter *mPrinter;
    QsciScintilla *mEditor;
    QPrintPreviewWidget *mPreview;
    ScaleMode mMode = ScaleMode::WholePage;
    int mPercent = 100;
    bool mShown = false;
};
