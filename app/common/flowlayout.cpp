/*
 * Keeps its own list of items and places them at their size hints in rows that wrap at the right
 * edge. doLayout both places them for setGeometry and measures for heightForWidth, and the layout
 * deletes its items when destroyed.
 */
#include "common/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , mSpacing(spacing)
{
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    mItems.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // An index out of range gives null, which also ends the destructor's loop.
    return index >= 0 && index < mItems.size() ? mItems.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : mItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything.
    int width = 0, height = 0;
    for (const QLayoutItem *item : mItems) {
        const QSize s = item->sizeHint();
        // Spacing goes only between items, never before the first.
        width += s.width() + (width ? mSpacing : 0);
        height = qMax(height, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem *item : mItems) {
        const QSize s = item->sizeHint();
        // Wraps only when the line already holds something, so an item wider than the area still
        // gets a line of its own; right() + 1 is the area's exclusive right edge.
        if (x > area.x() && x + s.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + mSpacing;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + mSpacing;
        lineHeight = qMax(lineHeight, s.height());
    }
    const QMargins m = contentsMargins();
    // The height from rect's top to the last line's bottom; the top margin is already in y through
    // area.
    return y + lineHeight - rect.y() + m.bottom();
}
