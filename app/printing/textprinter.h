#pragma once

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QFont>

class QsciScintilla;

// Prints an editor's text: line numbers, tab width 8, long lines wrapped,
// highlighted without colours, in "MS Sans Serif" 8 pt, with a framed and
// shaded header ("Page: $PAGENUM$ of $PAGECOUNT$"; "$TITLE$" and "Print Date:
// $DATE$. Time: $TIME$") and a footer ("$PAGENUM$/$PAGECOUNT$"; "Printed by "
// and the user's name). Margins in millimetres: left 25, right 15, top 25,
// bottom 25; header and footer 15 from the paper's edge.
//
// The editor itself is left as it is: the text is laid out in a hidden view
// of the same document with the print settings. It is laid out once before
// the first page is drawn, so every page knows the page count.
class TextPrinter : public QsciPrinter
{
public:
    explicit TextPrinter(PrinterMode mode = HighResolution);

    void setTitle(const QString &title) { mTitle = title; }
    QString title() const { return mTitle; }
    // The footer's user; the login name taken at start-up by default.
    void setUserName(const QString &name) { mUserName = name; }

    // Prints the chosen pages (pageRanges(), all when none) onto this
    // printer with a painter of its own, or every page with `painter`
    // already active on it (a print preview's). False when nothing could be
    // printed (no printer).
    bool printEditor(QsciScintilla *editor);
    bool printEditor(QsciScintilla *editor, QPainter &painter);
    // Pages of the last print.
    int pageCount() const { return mPageCount; }

    // A header or footer text with its macros replaced.
    QString expand(const QString &text, int page) const;

protected:
    void formatPage(QPainter &painter, bool drawing, QRect &area, int pagenr) override;

private:
    bool printPages(QsciScintilla *editor, QPainter &painter);

    QString mTitle, mUserName;
    QFont mHeaderFont, mFooterFont, mTextFont;
    QDateTime mPrinted;
    bool mCounting = false;
    int mPageCount = 0;
};
