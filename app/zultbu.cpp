/*
 * Gives the toolbars of a form or frame fixed heights by walking all its descendant widgets.
 * Widgets marked with a "dockPanel" property get 30 pixels, toolbars 28, and widgets placed
 * directly on a toolbar 24, with toolbar buttons also fixed in width.
 */
#include "zultbu.h"

#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace {

void fixToolbars(QWidget *owner)
{
    // A null owner is ignored.
    if (!owner)
        return;
    const QList<QWidget *> widgets = owner->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->property("dockPanel").toBool())
            w->setFixedHeight(30);
        if (qobject_cast<QToolBar *>(w))
            w->setFixedHeight(28);
        // Only direct children of a toolbar count; deeper descendants are left alone.
        const bool onToolbar = qobject_cast<QToolBar *>(w->parentWidget()) != nullptr;
        if (onToolbar && qobject_cast<QToolButton *>(w))
            w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (onToolbar)
            w->setFixedHeight(24);
    }
}

} // namespace

void fixFormToolbars(QWidget *form)
{
    fixToolbars(form);
}

void fixFrameToolbars(QWidget *frame)
{
    fixToolbars(frame);
}
