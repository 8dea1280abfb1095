/*
 * Builds the preview frame top to bottom in one vertical layout: a fixed-height strip holding the
 * toolbar, a stretch that setPageArea later swaps for the page area, and the status bar. Each
 * toolbar action is registered by name in mActions, so derived windows reach actions and buttons
 * through action() and button() and connect them themselves. The scale menu carries its value in
 * each action's data: a percentage for the fixed steps, and 8 or 9 for Page Width and Whole Page,
 * which the derived windows translate into their own scale modes.
 */
#include "printing/printpreviewwindow.h"

#include "common/icons.h"
#include "common/themes.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

PrintPreviewWindow::PrintPreviewWindow(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    // A dialog lacks minimise and maximise buttons by default; this adds them so the preview can
    // be maximised and restored.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    mLayout = new QVBoxLayout(this);
    // No margins or spacing, so the toolbar strip, page area and status bar sit edge to edge.
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);

    auto *dock = new QWidget(this);
    dock->setObjectName(QStringLiteral("adpMap"));
    dock->setProperty("dockPanel", true);
    dock->setProperty("stylerPanel", true);
    dock->setFixedHeight(30);
    auto *dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(2, 1, 2, 1);
    mBar = new QToolBar(dock);
    mBar->setObjectName(QStringLiteral("tbMap"));
    mBar->setIconSize(QSize(16, 16));
    dockLayout->addWidget(mBar);
    mLayout->addWidget(dock);

    mScaleMenu = new QMenu(this);
    mScaleMenu->setObjectName(QStringLiteral("pmnScale"));
    mScaleGroup = new QActionGroup(this);
    // Object names and percentages in menu order; the percentage becomes both caption and data,
    // e.g. 75 gives "75%" with data 75.
    const std::pair<const char *, int> items[] = {{"mni500", 500}, {"mni200", 200}, {"mni150", 150}, {"mni100", 100},
                                                  {"mni75", 75},   {"mni50", 50},   {"mni25", 25},   {"mni10", 10}};
    for (const auto &[name, percent] : items) {
        QAction *a = mScaleMenu->addAction(QString::number(percent) + QLatin1Char('%'));
        a->setObjectName(QString::fromLatin1(name));
        a->setData(percent);
        mScaleItems << a;
    }
    mScaleMenu->addSeparator();
    QAction *width = mScaleMenu->addAction(QStringLiteral("Page Width"));
    width->setObjectName(QStringLiteral("mniWidth"));
    // 8 and 9 lie outside every percentage here, whose smallest is 10, so the data value alone
    // tells an item's kind.
    width->setData(8);
    QAction *full = mScaleMenu->addAction(QStringLiteral("Whole Page"));
    full->setObjectName(QStringLiteral("mniFull"));
    full->setData(9);
    mScaleItems << width << full;
    // The group is exclusive, so checking one scale item unchecks the one checked before.
    for (QAction *a : std::as_const(mScaleItems)) {
        a->setCheckable(true);
        mScaleGroup->addAction(a);
    }
    full->setChecked(true);

    addButton("tbPrint", QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("document-print"));
    addButton("tbPrinterSetupDialog", QStringLiteral("Setup"), QStringLiteral("Printer setup"),
              QStringLiteral("document-page-setup"));
    addButton("tbScale", QStringLiteral("Scale"), QStringLiteral("Scale"), QStringLiteral("zoom-in"));
    // a click opens the menu under the button
    button(QStringLiteral("tbScale"))->setMenu(mScaleMenu);
    button(QStringLiteral("tbScale"))->setPopupMode(QToolButton::InstantPopup);
    mBar->addSeparator();
    addButton("tbPrevPage", QStringLiteral("Previous"), QStringLiteral("Previous page"), QStringLiteral("go-previous"));
    addButton("tbNextPage", QStringLiteral("Next"), QStringLiteral("Next page"), QStringLiteral("go-next"));
    addButton("tbStop", QStringLiteral("Stop"), QStringLiteral("Stop"), QStringLiteral("process-stop"));
    QAction *close =
        addButton("tbClose", QStringLiteral("Close"), QStringLiteral("Close preview"), QStringLiteral("window-close"));
    button(QStringLiteral("tbClose"))->setToolButtonStyle(Qt::ToolButtonTextBesideIcon); // its caption shows
    // QWidget::close sends a close event, so a derived closeEvent can still refuse or delay it.
    connect(close, &QAction::triggered, this, &QWidget::close);

    mStatus = new QStatusBar(this);
    mStatus->setObjectName(QStringLiteral("sp"));
    mStatus->setSizeGripEnabled(false);
    auto *first = new QLabel(mStatus);
    auto *second = new QLabel(mStatus);
    second->setFixedWidth(78);
    mStatus->addWidget(first); // sized to its text
    mStatus->addWidget(second);
    mPanels << first << second;
    // A placeholder at index 1 that keeps the page area's room until setPageArea replaces it.
    mLayout->addStretch(1);
    mLayout->addWidget(mStatus);

    setUseLargeIcons(false); // the program's default
    resize(800, 600);
}

QAction *PrintPreviewWindow::addButton(const char *name, const QString &caption, const QString &hint,
                                       const QString &icon)
{
    auto *a = new QAction(withFadedDisabledState(commandIcon(icon, caption)), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    mBar->addAction(a);
    // The tool button the toolbar made for the action gets the same object name, so a lookup by
    // name finds the button as well as the action.
    if (QWidget *w = mBar->widgetForAction(a))
        w->setObjectName(QString::fromLatin1(name));
    // A repeated name would replace the earlier entry.
    mActions.insert(QString::fromLatin1(name), a);
    return a;
}

QToolButton *PrintPreviewWindow::button(const QString &name) const
{
    QAction *a = mActions.value(name);
    // Null for an unknown name, or when the action's widget is not a tool button.
    return a ? qobject_cast<QToolButton *>(mBar->widgetForAction(a)) : nullptr;
}

QLabel *PrintPreviewWindow::statusPanel(int index) const
{
    // QList::value gives null for an index outside the two panels.
    return mPanels.value(index);
}

void PrintPreviewWindow::setUseLargeIcons(bool on)
{
    mUseLargeIcons = on;
    if (!on)
        return;
    // Every tool button gets the same fixed size with its caption under the picture; separators
    // are made just as tall, so the row stays even.
    for (QAction *a : mBar->actions()) {
        QWidget *w = mBar->widgetForAction(a);
        if (auto *b = qobject_cast<QToolButton *>(w)) {
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setFixedSize(63, 52);
        } else if (w && a->isSeparator()) {
            w->setFixedHeight(52);
        }
    }
}

void PrintPreviewWindow::setPageArea(QWidget *area)
{
    // in place of the stretch that held its room
    delete mLayout->takeAt(1);
    // Taking the item out by index means a second call would remove the earlier area's item rather
    // than the stretch, so this is meant to be called once; stretch factor 1 gives the area all
    // spare height.
    mLayout->insertWidget(1, area, 1);
}

void PrintPreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc is the derived window's to handle; the dialog must not close on it
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
