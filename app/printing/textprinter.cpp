/*
 * Prints an editor's text through QsciPrinter in two passes: a layout pass that draws no page and
 * records the highest page number formatPage sees, then the real print, whose headers can state
 * that count. The text is laid out in a hidden view that shares the editor's document and is
 * prepared with the print font, colourless styles and line numbers. For every page, formatPage
 * shrinks the area to the space between header and footer and, when the page is drawn, paints
 * them. expand fills the macros from the title, the page numbers, the time stamp taken at the
 * start of each print, and the locale.
 */
#include "printing/textprinter.h"

#include "common/stdtext.h"
#include "toolkit/text.h"

#include <Qsci/qsciscintilla.h>

#include <QLocale>
#include <QPageRanges>
#include <QPainter>

namespace {

// Millimetres.
constexpr double kLeft = 25, kRight = 15, kTop = 25, kBottom = 25;
// The header and footer boxes start 15 mm from the paper's top and bottom edges; kIndent pads text
// inside a box horizontally, and kInner pads it vertically and also separates each box from the
// text area.
constexpr double kHeader = 15, kFooter = 15, kIndent = 2, kInner = 0.5;
// A page number no text reaches: laying out renders none of its pages.
constexpr int kBeyondAnyPage = 1000000000;

// A hidden view of the editor's document with the print settings; the
// editor keeps its own.
void preparePrintView(QsciScintilla &view, QsciScintilla *editor, const QFont &font)
{
    using Sci = QsciScintillaBase;
    view.setDocument(editor->document());
    view.setUtf8(editor->isUtf8());
    view.SendScintilla(Sci::SCI_STYLESETFONT, Sci::STYLE_DEFAULT, font.family().toUtf8().constData());
    view.SendScintilla(Sci::SCI_STYLESETSIZE, Sci::STYLE_DEFAULT, font.pointSize());
    // STYLECLEARALL copies the default style's font and size to every style, so the loop after it
    // has to put the weights back.
    view.SendScintilla(Sci::SCI_STYLECLEARALL);
    // highlighting stays as weights and slants; colours go
    for (int style = 0; style <= 255; ++style) {
        // Each of the 256 style numbers takes bold, italic and underline from the editor's style
        // of the same number.
        for (const auto &[get, set] : {std::pair{Sci::SCI_STYLEGETBOLD, Sci::SCI_STYLESETBOLD},
                                       std::pair{Sci::SCI_STYLEGETITALIC, Sci::SCI_STYLESETITALIC},
                                       std::pair{Sci::SCI_STYLEGETUNDERLINE, Sci::SCI_STYLESETUNDERLINE}})
            view.SendScintilla(set, static_cast<unsigned long>(style),
                               static_cast<long>(editor->SendScintilla(get, static_cast<unsigned long>(style))));
    }
    // Any colours the view still has are printed black on white.
    view.SendScintilla(Sci::SCI_SETPRINTCOLOURMODE, Sci::SC_PRINT_BLACKONWHITE);
    view.SendScintilla(Sci::SCI_SETTABWIDTH, 8);
    // Margin 0 shows line numbers, 40 pixels wide; margins 1 to 4 get width 0, so no other margin
    // columns print.
    view.SendScintilla(Sci::SCI_SETMARGINTYPEN, 0, Sci::SC_MARGIN_NUMBER);
    view.SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0, 40);
    for (int margin = 1; margin < 5; ++margin)
        view.SendScintilla(Sci::SCI_SETMARGINWIDTHN, static_cast<unsigned long>(margin), 0L);
}

// A copy of the font at another point size, used for the 6-point lines.
QFont sized(const QFont &font, int points)
{
    QFont f = font;
    f.setPointSize(points);
    return f;
}

} // namespace

TextPrinter::TextPrinter(PrinterMode mode)
    : QsciPrinter(mode)
    , mUserName(fromStd(orvo::UserName()))
    , mHeaderFont(QStringLiteral("Arial"), 10)
    , mFooterFont(QStringLiteral("Arial"), 10)
    , mTextFont(QStringLiteral("MS Sans Serif"), 8)
{
    setFullPage(true); // the margins are ours
    // Lines longer than the text area wrap at word boundaries instead of being cut.
    setWrapMode(QsciScintilla::WrapWord);
}

QString TextPrinter::expand(const QString &text, int page) const
{
    // The default locale, so dates and times follow the user's locale settings.
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t')); // no time zone
    // The values are fixed for the whole text; the time format is trimmed because removing the
    // zone letter can leave a trailing space, e.g. "HH:mm:ss t" becomes "HH:mm:ss ".
    const std::pair<QString, QString> macros[] = {
        {QStringLiteral("$PAGENUM$"), QString::number(page)},
        {QStringLiteral("$PAGECOUNT$"), QString::number(mPageCount)},
        {QStringLiteral("$TITLE$"), mTitle},
        {QStringLiteral("$DATE$"), locale.toString(mPrinted.date(), QLocale::ShortFormat)},
        {QStringLiteral("$TIME$"), locale.toString(mPrinted.time(), timeFormat.trimmed())},
    };
    // one pass over the text, so a title holding "$DATE$" stays as it is
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        // Only a '$' can start a macro; the first macro that matches at i wins, and a '$' matching
        // none is copied as is. Example: "$PAGENUM$/$PAGECOUNT$" on page 2 of 5 gives "2/5".
        if (text.at(i) == QLatin1Char('$')) {
            for (const auto &[macro, value] : macros) {
                if (text.mid(i, macro.size()) == macro) {
                    out += value;
                    // Jumping past the macro keeps the inserted value from being scanned.
                    i += macro.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

void TextPrinter::formatPage(QPainter &painter, bool drawing, QRect &area, int pagenr)
{
    // In the layout pass the highest page number seen becomes the count; pages are numbered from
    // 1.
    if (mCounting)
        mPageCount = std::max(mPageCount, pagenr);
    QPaintDevice *device = painter.device();
    // Device pixels per millimetre: at 600 dpi about 23.6, so the 25 mm left margin is about 590
    // pixels.
    const double mmX = device->logicalDpiX() / 25.4;
    const double mmY = device->logicalDpiY() / 25.4;
    // The fonts are built for the device, so their metrics match what is drawn on it.
    const QFont header(mHeaderFont, device), headerSmall(sized(mHeaderFont, 6), device);
    const QFont footer(mFooterFont, device), footerSmall(sized(mFooterFont, 6), device);
    const double line1 = QFontMetricsF(header, device).height();
    // The second header line holds both the title and the 6-point date, so it is as tall as the
    // taller of the two.
    const double line2 = std::max(line1, QFontMetricsF(headerSmall, device).height());
    const double footerLine =
        std::max(QFontMetricsF(footer, device).height(), QFontMetricsF(footerSmall, device).height());

    const QRectF page(area);
    const double left = page.left() + kLeft * mmX;
    const double right = page.right() - kRight * mmX;
    // The header box holds both lines plus kInner above and below them.
    const QRectF headerBox(left, page.top() + kHeader * mmY, right - left, 2 * kInner * mmY + line1 + line2);
    const double footerHeight = 2 * kInner * mmY + footerLine;
    const QRectF footerBox(left, page.bottom() - kFooter * mmY - footerHeight, right - left, footerHeight);
    // The text starts at the top margin or just under the header box, whichever is lower, so a
    // tall header font pushes the text down instead of overlapping it; bottom likewise stays above
    // the footer box.
    const double top = std::max(page.top() + kTop * mmY, headerBox.bottom() + kInner * mmY);
    const double bottom = std::min(page.bottom() - kBottom * mmY, footerBox.top() - kInner * mmY);
    // area is the out-parameter QsciPrinter lays the text into; a height of at least 1 keeps it
    // non-empty even when the header and footer meet.
    area = QRectF(left, top, right - left, std::max(bottom - top, 1.0)).toRect();
    // Pages that are not drawn still get the same area, so their layout matches the drawn pages.
    if (!drawing)
        return;

    painter.save();
    // A pen of width 0 is a cosmetic one-pixel line on any device; the light grey brush shades the
    // box.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(QColor(0xE8, 0xE8, 0xE8));
    painter.drawRect(headerBox);
    const QRectF inside = headerBox.adjusted(kIndent * mmX, kInner * mmY, -kIndent * mmX, -kInner * mmY);
    const QRectF first(inside.left(), inside.top(), inside.width(), line1);
    // Both lines span the inner box's width, and the second starts right below the first.
    const QRectF second(inside.left(), inside.top() + line1, inside.width(), line2);
    painter.setFont(header);
    painter.drawText(first, Qt::AlignRight | Qt::AlignVCenter,
                     expand(QStringLiteral("Page: $PAGENUM$ of $PAGECOUNT$"), pagenr));
    painter.drawText(second, Qt::AlignLeft | Qt::AlignVCenter, expand(QStringLiteral("$TITLE$"), pagenr));
    painter.setFont(headerSmall);
    // The date and time go right-aligned, in the 6-point font, into the same rectangle as the
    // left-aligned title.
    painter.drawText(second, Qt::AlignRight | Qt::AlignVCenter,
                     expand(QStringLiteral("Print Date: $DATE$. Time: $TIME$"), pagenr));

    const QRectF foot = footerBox.adjusted(kIndent * mmX, kInner * mmY, -kIndent * mmX, -kInner * mmY);
    painter.setFont(footer);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, expand(QStringLiteral("$PAGENUM$/$PAGECOUNT$"), pagenr));
    painter.setFont(footerSmall);
    // The user name is printed literally, not passed through expand.
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Printed by ") + mUserName);
    painter.restore();
}

bool TextPrinter::printEditor(QsciScintilla *editor)
{
    QPainter painter;
    // begin fails when no printer is usable; nothing is printed and false is returned.
    if (!painter.begin(this))
        return false;
    const bool printed = printPages(editor, painter);
    // Ending the painter finishes the print job.
    painter.end();
    return printed;
}

bool TextPrinter::printEditor(QsciScintilla *editor, QPainter &painter)
{
    // a preview shows every page, whatever range the last print chose
    const QPageRanges chosen = pageRanges();
    setPageRanges(QPageRanges());
    const bool printed = printPages(editor, painter);
    // The chosen ranges are restored afterwards, so a later print with this printer's own painter
    // still uses them.
    setPageRanges(chosen);
    return printed;
}

bool TextPrinter::printPages(QsciScintilla *editor, QPainter &painter)
{
    // A null editor prints nothing; the guard below is built only after this check, so it never
    // dereferences a null pointer.
    if (!editor)
        return false;
    // the tab width belongs to the document the editor shares with the view
    struct TabWidthBack
    {
        QsciScintilla *editor;
        int width;
        // The destructor puts the editor's tab width back on every return below, because
        // preparePrintView sets 8 on the shared document.
        ~TabWidthBack() { editor->setTabWidth(width); }
    } tabWidthBack{editor, editor->tabWidth()};
    QsciScintilla view;
    preparePrintView(view, editor, mTextFont);
    // One time stamp per print, so every page shows the same date and time.
    mPrinted = QDateTime::currentDateTime();

    // lay out first: the header of page 1 names the page count
    const QPageRanges chosen = pageRanges();
    mPageCount = 0;
    const bool empty = view.length() == 0;
    if (!empty) {
        mCounting = true;
        // A from and to page beyond any text makes printRange lay out every page, calling
        // formatPage for each, while rendering none; mPageCount ends at the last page number, e.g.
        // 7 for a seven-page text.
        setFromTo(kBeyondAnyPage, kBeyondAnyPage);
        printRange(&view, painter);
        // setFromTo replaced the ranges, so the chosen ones are put back before the real print.
        setPageRanges(chosen);
        mCounting = false;
    }
    // Never below 1, so an empty text reads "Page: 1 of 1".
    mPageCount = std::max(mPageCount, 1);
    if (empty) { // an empty text still gets its page with header and footer
        // With no text to lay out, the single page is formatted directly on the device's full
        // area, with drawing on so the header and footer show.
        QRect area(0, 0, painter.device()->width(), painter.device()->height());
        formatPage(painter, true, area, 1);
        return true;
    }
    return printRange(&view, painter);
}
