/*
 * Implements the column chooser dialog: the grid's columns are split into a hidden list and a
 * shown list, the user moves entries between them, and OK writes the result back to the grid. Each
 * entry is an Entry item that holds its column number in Qt::UserRole and compares without regard
 * to case. Moves copy an entry into the other list and delete the original. setItem then reselects
 * an entry near the old position and refreshes the buttons. confirm matches entries to columns by
 * title and sets the frozen column count.
 */
#include "recordgrid/columnchooserdialog.h"
#include "ui_columnchooserdialog.h"

#include "common/modaldialog.h"
#include "recordgrid/recordgrid.h"
#include "settings/windowstorage.h"

namespace {

// Entries of the hidden list sort as a list box does: ignoring case.
class Entry : public QListWidgetItem
{
public:
    Entry(const QString &text, int column)
        : QListWidgetItem(text)
    {
        setData(Qt::UserRole, column);
    }

    bool operator<(const QListWidgetItem &other) const override
    {
        // Case is ignored first, then exact text breaks ties: "apple" sorts before "Banana", and
        // "ABC" before "abc".
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text() < other.text();
    }
};

QListWidgetItem *copyOf(const QListWidgetItem *item)
{
    // The copy is a new Entry, so it keeps both the column number and the sorting rule.
    return new Entry(item->text(), item->data(Qt::UserRole).toInt());
}

bool holds(const QListWidget *list, const QString &text)
{
    // The match is exact and case-sensitive, unlike the sort order.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return true;
    return false;
}

} // namespace

ColumnChooserDialog::ColumnChooserDialog(QWidget *parent)
    : DialogBase(parent)
    , ui(new Ui::ColumnChooserDialog)
{
    ui->setupUi(content());
    setWindowTitle(QStringLiteral("Customize Columns"));
    resize(392, 360);
    windowStateStore()->setSettingsStore(nullptr); // keeps no position
    connect(ui->IncludeBtn, &QPushButton::clicked, this, &ColumnChooserDialog::includeSelected);
    connect(ui->IncAllBtn, &QPushButton::clicked, this, &ColumnChooserDialog::includeAll);
    connect(ui->ExcludeBtn, &QPushButton::clicked, this, &ColumnChooserDialog::excludeSelected);
    connect(ui->ExAllBtn, &QPushButton::clicked, this, &ColumnChooserDialog::excludeAll);
    // A double-click selects the entry before it is moved, so double-clicking moves the current
    // selection from that list.
    connect(ui->SrcList, &QListWidget::itemDoubleClicked, this, &ColumnChooserDialog::includeSelected);
    connect(ui->DstList, &QListWidget::itemDoubleClicked, this, &ColumnChooserDialog::excludeSelected);
}

ColumnChooserDialog::~ColumnChooserDialog()
{
    delete ui;
}

QListWidget *ColumnChooserDialog::hiddenColumnList() const
{
    return ui->SrcList;
}

QListWidget *ColumnChooserDialog::shownColumnList() const
{
    return ui->DstList;
}

void ColumnChooserDialog::fill(RecordGrid *grid)
{
    mGrid = grid;
    ui->seFrozen->setValue(grid->frozenColumns());
    ui->SrcList->clear();
    ui->DstList->clear();
    // Entries go in grid column order; each list keeps that order unless it sorts its items.
    for (int col : grid->columnOrder()) {
        auto *item = new Entry(grid->columnTitle(col), col);
        (grid->isColumnVisible(col) ? ui->DstList : ui->SrcList)->addItem(item);
    }
    setButtons();
}

int ColumnChooserDialog::execFor(RecordGrid *grid)
{
    fill(grid);
    return modaldialog::run(*this);
}

void ColumnChooserDialog::includeSelected()
{
    // Remembers the first selected row so the selection can return to the same place after the
    // removal.
    const int index = getFirstSelection(ui->SrcList);
    moveSelected(ui->SrcList, ui->DstList);
    setItem(ui->SrcList, index);
}

void ColumnChooserDialog::excludeSelected()
{
    const int index = getFirstSelection(ui->DstList);
    moveSelected(ui->DstList, ui->SrcList);
    setItem(ui->DstList, index);
}

void ColumnChooserDialog::moveAll(QListWidget *from, QListWidget *to)
{
    // Copies every item first and clears the source afterwards, so the loop indices stay valid.
    for (int i = 0; i < from->count(); ++i)
        to->addItem(copyOf(from->item(i)));
    from->clear();
}

void ColumnChooserDialog::includeAll()
{
    moveAll(ui->SrcList, ui->DstList);
    setItem(ui->SrcList, 0);
}

void ColumnChooserDialog::excludeAll()
{
    moveAll(ui->DstList, ui->SrcList);
    setItem(ui->DstList, 0);
}

void ColumnChooserDialog::moveSelected(QListWidget *list, QListWidget *items)
{
    // From the last entry up: the moved entries arrive in reverse order.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!list->item(i)->isSelected())
            continue;
        items->addItem(copyOf(list->item(i)));
        delete list->takeItem(i);
    }
}

int ColumnChooserDialog::getFirstSelection(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

void ColumnChooserDialog::setItem(QListWidget *list, int index)
{
    list->setFocus();
    const int last = list->count() - 1;
    // With no previous selection the first row is taken; past the end, the last: 3 rows with row 2
    // moved away leaves last = 1, so row 1 is selected. An empty list selects nothing.
    if (index == -1)
        index = 0;
    else if (index > last)
        index = last;
    if (index >= 0 && index <= last) {
        // NoUpdate moves the current row without touching other selection state; only this row is
        // then selected.
        list->setCurrentRow(index, QItemSelectionModel::NoUpdate);
        list->item(index)->setSelected(true);
    }
    setButtons();
}

void ColumnChooserDialog::setButtons()
{
    const bool hidden = ui->SrcList->count() > 0;
    const bool visible = ui->DstList->count() > 0;
    ui->IncludeBtn->setEnabled(hidden);
    ui->IncAllBtn->setEnabled(hidden);
    ui->ExcludeBtn->setEnabled(visible);
    ui->ExAllBtn->setEnabled(visible);
}

void ColumnChooserDialog::confirm()
{
    // Without a grid, fill was never called, and OK just closes the dialog.
    if (mGrid) {
        // By title: a title in both lists leaves its columns as they are.
        for (int col : mGrid->columnOrder()) {
            const QString title = mGrid->columnTitle(col);
            // A title found only in the shown list ends up visible and one found only in the
            // hidden list ends up hidden.
            if (!holds(ui->DstList, title))
                mGrid->setColumnVisible(col, false);
            if (!holds(ui->SrcList, title))
                mGrid->setColumnVisible(col, true);
        }
        mGrid->setFrozenColumns(ui->seFrozen->value());
    }
    accept();
}

void customizeGridColumns(RecordGrid *grid)
{
    // A null grid opens no dialog.
    if (!grid)
        return;
    ColumnChooserDialog dialog(grid->window());
    dialog.execFor(grid);
}
