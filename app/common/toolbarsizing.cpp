/*
 * Fixes the heights of a frame's toolbar panel, its toolbars and the widgets on them, adding the
 * same growth to each where the large-icon property is set. layOutDockedToolbar builds the
 * panel-over-body layout and marks its parts; setLargeToolbarIcons switches the icon size and
 * reruns the height pass.
 */
#include "common/toolbarsizing.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace {

// What a toolbar with large pictures adds to every height.
int growth(const QWidget *w)
{
    // The growth is largeToolbarIconSize − 16, the difference from the 16-pixel default icon.
    return w && w->property("largeIcons").toBool() ? largeToolbarIconSize - 16 : 0;
}

void fixToolbars(QWidget *owner)
{
    if (!owner)
        return;
    const QList<QWidget *> widgets = owner->findChildren<QWidget *>();
    // findChildren searches recursively, so panels and buttons nested deep in the owner are
    // reached too.
    for (QWidget *w : widgets) {
        if (w->property("dockPanel").toBool())
            w->setFixedHeight(30 + growth(w));
        if (qobject_cast<QToolBar *>(w))
            w->setFixedHeight(28 + growth(w));
        const bool onToolbar = qobject_cast<QToolBar *>(w->parentWidget()) != nullptr;
        if (onToolbar && qobject_cast<QToolButton *>(w))
            w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Every direct child of a toolbar, button or not, takes the button height plus its
        // toolbar's growth.
        if (onToolbar)
            w->setFixedHeight(24 + growth(w->parentWidget()));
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

void layOutDockedToolbar(QWidget *frame, QWidget *adp, QToolBar *tb, QWidget *body)
{
    // The frame must have no layout yet, since this one is installed on it.
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(adp);
    box->addWidget(body, 1);

    adp->setObjectName(QStringLiteral("adp"));
    adp->setProperty("dockPanel", true);
    adp->setProperty("stylerPanel", true);
    adp->setFixedHeight(30);
    auto *dock = new QVBoxLayout(adp);
    dock->setContentsMargins(2, 1, 2, 1);
    dock->addWidget(tb);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setWindowTitle(QString());
    tb->setIconSize(QSize(16, 16));
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tb->setFixedHeight(28);
}

void setLargeToolbarIcons(QWidget *adp, QToolBar *tb, bool large)
{
    adp->setProperty("largeIcons", large);
    tb->setProperty("largeIcons", large);
    const int icon = large ? largeToolbarIconSize : 16;
    tb->setIconSize(QSize(icon, icon));
    // The pass reaches tb and its buttons, but not adp itself, which is not its own child; hence
    // the line after.
    fixFrameToolbars(adp);
    adp->setFixedHeight(30 + growth(adp));
}
