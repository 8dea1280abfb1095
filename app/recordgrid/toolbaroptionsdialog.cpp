/*
 * Lets the user reorder a toolbar's entries, tick which buttons show and choose large icons, all
 * held in one QListWidget whose items carry each entry's name under Qt::UserRole. setEntries fills
 * the list and keeps the entries and the designed order so that reset can rebuild the list from
 * them. order, removed and largeIcons read the list back once the dialog has closed. A separator
 * differs from a button only in lacking the user-checkable flag, which setEntries gives to every
 * entry that has text. Moves take an item out and insert it again, and updateButtons enables Move
 * Up and Move Down only where the step stays inside the list.
 */
#include "recordgrid/toolbaroptionsdialog.h"
#include "ui_toolbaroptionsdialog.h"

#include "settings/windowstorage.h"

#include <QPushButton>

namespace {

QString nameOf(const QListWidgetItem *item)
{
    // The name identifies an entry, not the shown text, since every separator shows the same word.
    return item->data(Qt::UserRole).toString();
}

bool isSeparator(const QListWidgetItem *item)
{
    // Nothing marks a separator except the missing checkable flag that setEntries leaves off
    // entries without text.
    return !(item->flags() & Qt::ItemIsUserCheckable);
}

} // namespace

ToolBarOptionsDialog::ToolBarOptionsDialog(QWidget *parent)
    : DialogBase(parent)
    , ui(new Ui::ToolBarOptionsDialog)
{
    ui->setupUi(content());
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    resize(360, 400);
    windowStateStore()->setSettingsStore(nullptr); // keeps no position
    connect(ui->MoveUpBtn, &QPushButton::clicked, this, &ToolBarOptionsDialog::moveUp);
    connect(ui->MoveDownBtn, &QPushButton::clicked, this, &ToolBarOptionsDialog::moveDown);
    connect(ui->ResetBtn, &QPushButton::clicked, this, &ToolBarOptionsDialog::reset);
    connect(ui->ButtonList, &QListWidget::currentRowChanged, this, &ToolBarOptionsDialog::updateButtons);
    // The list is still empty here, so the current row is -1 and both move buttons start disabled.
    updateButtons();
}

ToolBarOptionsDialog::~ToolBarOptionsDialog()
{
    delete ui;
}

QListWidget *ToolBarOptionsDialog::buttonList() const
{
    return ui->ButtonList;
}

void ToolBarOptionsDialog::setEntries(const QList<ToolBarEntry> &entries, const QStringList &designedOrder,
                                      bool largeIcons)
{
    mEntries = entries;
    mDesignedOrder = designedOrder;
    ui->ButtonList->clear();
    for (const ToolBarEntry &e : entries) {
        auto *item = new QListWidgetItem(ui->ButtonList);
        item->setData(Qt::UserRole, e.name);
        if (e.text.isEmpty()) {
            item->setText(QStringLiteral("Separator"));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // Separators stay selectable and enabled so they can be moved, but they are drawn in
            // the disabled text colour.
            item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        } else {
            item->setText(e.text);
            item->setIcon(e.icon);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(e.shown ? Qt::Checked : Qt::Unchecked);
        }
    }
    ui->LargeIconsBox->setChecked(largeIcons);
    // Selecting row 0 gives the move buttons a row to act on; an empty list leaves the row at -1
    // and both buttons off.
    if (ui->ButtonList->count() > 0)
        ui->ButtonList->setCurrentRow(0);
    updateButtons();
}

QStringList ToolBarOptionsDialog::order() const
{
    QStringList names;
    for (int i = 0; i < ui->ButtonList->count(); ++i)
        names << nameOf(ui->ButtonList->item(i));
    return names;
}

QStringList ToolBarOptionsDialog::removed() const
{
    QStringList names;
    for (int i = 0; i < ui->ButtonList->count(); ++i) {
        const QListWidgetItem *item = ui->ButtonList->item(i);
        // Separators carry no check state, so only buttons that are not ticked count as removed.
        if (!isSeparator(item) && item->checkState() != Qt::Checked)
            names << nameOf(item);
    }
    return names;
}

bool ToolBarOptionsDialog::largeIcons() const
{
    return ui->LargeIconsBox->isChecked();
}

void ToolBarOptionsDialog::moveUp()
{
    moveCurrent(-1);
}

void ToolBarOptionsDialog::moveDown()
{
    moveCurrent(1);
}

void ToolBarOptionsDialog::moveCurrent(int step)
{
    QListWidget *list = ui->ButtonList;
    const int row = list->currentRow();
    const int target = row + step;
    // For example, with 5 rows, moving row 4 down gives target 5, which is past the end, so
    // nothing moves.
    if (row < 0 || target < 0 || target >= list->count())
        return;
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(target, item);
    list->setCurrentRow(target);
    updateButtons();
}

void ToolBarOptionsDialog::reset()
{
    // Listed entries in their designed order, every button back.
    QList<ToolBarEntry> entries;
    for (const QString &name : std::as_const(mDesignedOrder)) {
        // Each entry is copied, so setting shown leaves mEntries as it was; a designed name with
        // no entry adds nothing, and an entry whose name is not in the designed order is left out.
        for (ToolBarEntry e : std::as_const(mEntries)) {
            if (e.name != name)
                continue;
            e.shown = true;
            entries << e;
        }
    }
    const QStringList designed = mDesignedOrder;
    // setEntries then keeps this rebuilt list as mEntries, and false switches back to small
    // pictures.
    setEntries(entries, designed, false);
}

void ToolBarOptionsDialog::updateButtons()
{
    const int row = ui->ButtonList->currentRow();
    ui->MoveUpBtn->setEnabled(row > 0);
    // For example, with 3 rows, row 0 disables Move Up and row 2 disables Move Down.
    ui->MoveDownBtn->setEnabled(row >= 0 && row < ui->ButtonList->count() - 1);
}
