/*
 * Prints a grid view through a painter onto a printer: layOut() measures margins, fonts, column
 * widths and page breaks once per job, and drawPage() draws one page from that layout. Column
 * widths are taken from the screen and converted to device pixels, then the whole grid is scaled
 * down when it is wider than the page. print() walks the pages, skips those outside the printer's
 * chosen ranges, and asks the caller before each further page.
 */
#include "printing/gridprinter.h"

#include "recordgrid/gridviewsource.h"

#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace {

// Margin on each side in millimetres, turned into device pixels from the logical DPI.
constexpr double kMarginMm = 10;
constexpr double kRowSpacing = 1.4; // a row is this many text heights

} // namespace

struct GridPrinter::Layout
{
    QRectF page;          // inside the margins, device pixels
    double scale = 1;     // grid drawing scale (below 1 when the columns are wider than the page)
    QList<double> widths; // columns in unscaled device pixels
    double rowHeight = 0, titleHeight = 0;
    // firstPageRows is smaller than rowsPerPage when a title takes room on the first page.
    int firstPageRows = 0, rowsPerPage = 0, pages = 1;
    QFont font;
};

GridPrinter::GridPrinter(const GridViewSource &grid)
    : mGrid(grid)
    , mTitleFont(QStringLiteral("MS Sans Serif"), 8)
{
}

GridPrinter::Layout GridPrinter::layOut(QPainter &painter) const
{
    Layout l;
    QPaintDevice *device = painter.device();
    // Pixels per millimetre, at 25.4 millimetres to the inch.
    const double mmX = device->logicalDpiX() / 25.4, mmY = device->logicalDpiY() / 25.4;
    l.page = QRectF(kMarginMm * mmX, kMarginMm * mmY, device->width() - 2 * kMarginMm * mmX,
                    device->height() - 2 * kMarginMm * mmY);
    l.font = QFont(mGrid.font(), device);
    // screen pixels become printer pixels at the same physical size
    const double screenToDevice = double(device->logicalDpiX()) / 96.0;
    double total = 0;
    for (int c = 0; c < mGrid.columns(); ++c) {
        // A zero-width column still gets one screen pixel.
        l.widths << std::max(1, mGrid.width(c)) * screenToDevice;
        total += l.widths.last();
    }
    // Columns totalling 5000 pixels on a 4000-pixel page give a scale of 0.8.
    if (total > l.page.width())
        l.scale = l.page.width() / total;
    l.rowHeight = QFontMetricsF(l.font, device).height() * kRowSpacing;
    if (!mTitle.isEmpty())
        l.titleHeight = QFontMetricsF(QFont(mTitleFont, device), device).height() *
                        (mTitle.count(QLatin1Char('\n')) + 1) * kRowSpacing;
    // Dividing by the scale gives the page height in the grid's unscaled units, since rows are
    // drawn under the scale.
    const double gridHeight = l.page.height() / l.scale; // in unscaled pixels
    // every page repeats the column titles
    l.rowsPerPage = std::max(1, int(std::floor(gridHeight / l.rowHeight)) - 1);
    l.firstPageRows = std::max(1, int(std::floor((gridHeight - l.titleHeight / l.scale) / l.rowHeight)) - 1);
    const int rest = std::max(0, mGrid.rows() - l.firstPageRows);
    // Ceiling division over the rows left after the first page: 100 rows, 35 on the first page and
    // 39 per page leave 65, giving 1 + 2 = 3 pages.
    l.pages = 1 + (rest + l.rowsPerPage - 1) / l.rowsPerPage;
    return l;
}

void GridPrinter::drawPage(QPainter &painter, const Layout &l, int page) const
{
    painter.save();
    double top = l.page.top();
    // The title is drawn at full size, before the scale is applied.
    if (page == 0 && !mTitle.isEmpty()) {
        painter.setFont(QFont(mTitleFont, painter.device()));
        painter.drawText(QRectF(l.page.left(), top, l.page.width(), l.titleHeight), Qt::AlignLeft | Qt::AlignTop,
                         mTitle);
        top += l.titleHeight;
    }
    // Rows before this page are all of the first page plus the full pages between: page index 2
    // starts at firstPageRows + rowsPerPage.
    const int first = page == 0 ? 0 : l.firstPageRows + (page - 1) * l.rowsPerPage;
    const int count = std::min(mGrid.rows() - first, page == 0 ? l.firstPageRows : l.rowsPerPage);
    painter.translate(l.page.left(), top);
    // Translation then scale, so cells are laid out in unscaled units from the grid's top-left
    // corner.
    painter.scale(l.scale, l.scale);
    painter.setFont(l.font);
    // A pen width of 0 draws one-device-pixel lines whatever the scale.
    painter.setPen(QPen(Qt::black, 0));
    const double pad = l.rowHeight * 0.15;
    // Draws one line of cells across all columns; for the titles, row is not read and the cells
    // are shaded.
    auto line = [&](double y, bool titles, int row) {
        double x = 0;
        for (int c = 0; c < mGrid.columns(); ++c) {
            const QRectF cell(x, y, l.widths.at(c), l.rowHeight);
            if (titles)
                painter.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
            painter.drawRect(cell);
            const QRectF inside = cell.adjusted(pad, 0, -pad, 0);
            const QString text = titles ? mGrid.title(c) : mGrid.text(row, c);
            const Qt::Alignment align = titles ? Qt::AlignHCenter : mGrid.alignment(c) & Qt::AlignHorizontal_Mask;
            QString flat = text; // one line a row
            flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            // Text too wide for the padded cell is cut and ends with an ellipsis.
            const QString shown = painter.fontMetrics().elidedText(flat, Qt::ElideRight, int(inside.width()));
            painter.drawText(inside, align | Qt::AlignVCenter, shown);
            x += l.widths.at(c);
        }
    };
    // Column titles first, then the data rows, each one row height below the previous.
    line(0, true, -1);
    for (int i = 0; i < count; ++i)
        line((i + 1) * l.rowHeight, false, first + i);
    painter.restore();
}

int GridPrinter::print(QPrinter *printer, const std::function<bool()> &keepGoing)
{
    QPainter painter;
    if (!painter.begin(printer))
        return -1;
    const Layout layout = layOut(painter);
    mPageCount = layout.pages;
    // Page ranges count from 1; an empty list means every page.
    const QPageRanges chosen = printer->pageRanges();
    int drawn = 0;
    for (int page = 0; page < layout.pages; ++page) {
        if (!chosen.isEmpty() && !chosen.contains(page + 1))
            continue;
        // A new page is started only between two drawn pages, and keepGoing is asked just before
        // it; skipped pages count for neither.
        if (drawn > 0) {
            if (keepGoing && !keepGoing())
                break;
            printer->newPage();
        }
        drawPage(painter, layout, page);
        ++drawn;
    }
    painter.end();
    return drawn;
}
