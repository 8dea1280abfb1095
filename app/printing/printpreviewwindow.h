#pragma once

#include <QDialog>
#include <QHash>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The print preview windows' common frame: a toolbar (Print, Setup, Scale
// with its menu, Previous, Next, Stop, Close), the page area and a status
// bar of two panels. The derived windows give the buttons their work.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PrintPreviewWindow(QWidget *parent = nullptr);

    // Buttons with their captions and pictures above them (63 by 52). Only
    // switching it on changes the buttons.
    bool useLargeIcons() const { return mUseLargeIcons; }
    void setUseLargeIcons(bool on);

    // By name: "tbPrint", "tbPrinterSetupDialog", "tbScale", "tbPrevPage",
    // "tbNextPage", "tbStop", "tbClose".
    QAction *action(const QString &name) const { return mActions.value(name); }
    QToolButton *button(const QString &name) const;
    QMenu *scaleMenu() const { return mScaleMenu; }
    // The scale items in menu order ("500%" .. "10%", "Page Width", "Whole Page").
    const QList<QAction *> &scaleItems() const { return mScaleItems; }
    QLabel *statusPanel(int index) const;

protected:
    // The page area between toolbar and status bar.
    void setPageArea(QWidget *area);
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *addButton(const char *name, const QString &caption, const QString &hint, const QString &icon);

    QToolBar *mBar;
    QVBoxLayout *mLayout;
    QHash<QString, QAction *> mActions;
    QMenu *mScaleMenu;
    QActionGroup *mScaleGroup;
    QList<QAction *> mScaleItems;
    QStatusBar *mStatus;
    QList<QLabel *> mPanels;
    bool mUseLargeIcons = false;
};
