#pragma once

#include <QFont>
#include <QString>

#include <functional>

class GridViewSource;
class QPainter;
class QPrinter;

// Prints what a grid shows, page by page: the title on the first page, the
// column titles on every page, then the rows, one line each; columns wider
// together than the page are drawn smaller to fit its width. The pages are
// laid out before the first is drawn.
class GridPrinter
{
public:
    explicit GridPrinter(const GridViewSource &grid);

    void setTitle(const QString &title) { mTitle = title; }

    // Prints onto `printer` (a painter of its own). `keepGoing` is asked
    // before every page after the first; false stops the job. Returns the
    // pages drawn, or -1 when the printer could not start.
    int print(QPrinter *printer, const std::function<bool()> &keepGoing = {});
    // Pages of the last print's layout.
    int pageCount() const { return mPageCount; }

private:
    struct Layout;
    Layout layOut(QPainter &painter) const;
    void drawPage(QPainter &painter, const Layout &layout, int page) const;

    const GridViewSource &mGrid;
    QString mTitle;
    QFont mTitleFont;
    int mPageCount = 0;
};
