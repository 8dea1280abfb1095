#pragma once

#include "dialogs/dialogbase.h"

#include <QIcon>
#include <QList>
#include <QStringList>

class QListWidget;

namespace Ui {
class ToolBarOptionsDialog;
}

// One entry of a toolbar as the options dialog lists it.
struct ToolBarEntry
{
    QString name;
    QString text; // empty: a separator
    QIcon icon;
    bool shown = true;
};

// The toolbar's options: which buttons show (ticked), in which order (Move
// Up, Move Down), and whether the pictures are large; Reset brings back the
// designed order with every button shown and small pictures. The caller
// fills it, runs it and applies what it returns after OK. Separators move
// with the buttons but cannot be taken off. It keeps no position.
class ToolBarOptionsDialog : public DialogBase
{
    Q_OBJECT
public:
    explicit ToolBarOptionsDialog(QWidget *parent = nullptr);
    ~ToolBarOptionsDialog() override;

    // entries in toolbar order; designedOrder: the same names as Reset orders them.
    void setEntries(const QList<ToolBarEntry> &entries, const QStringList &designedOrder, bool largeIcons);

    // The names in the listed order.
    QStringList order() const;
    // The unticked buttons, in the listed order.
    QStringList removed() const;
    bool largeIcons() const;

    QListWidget *buttonList() const;
    void moveUp();
    void moveDown();
    void reset();

private:
    void moveCurrent(int step);
    void updateButtons();

    Ui::ToolBarOptionsDialog *ui;
    QList<ToolBarEntry> mEntries;
    QStringList mDesignedOrder;
};
