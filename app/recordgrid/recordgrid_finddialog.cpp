/*
 * Builds a find dialog parented to the grid and hands each search to the grid's findNext.
 * showEvent refills the column list from the grid's visible columns each time the dialog opens.
 * The Find Next button reads the text, the chosen column and the case option, then reports a miss
 * with a status line and a beep.
 */
#include "recordgrid/recordgrid_finddialog.h"

#include "recordgrid/recordgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RecordGridFindDialog::RecordGridFindDialog(RecordGrid *grid)
    : QDialog(grid)
    , mGrid(grid)
    , mText(new QLineEdit(this))
    , mColumn(new QComboBox(this))
    , mCase(new QCheckBox(QStringLiteral("Match case"), this))
    , mStatus(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Find"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Text to find:"), mText);
    form->addRow(QStringLiteral("Look in:"), mColumn);
    form->addRow(QString(), mCase);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next = buttons->addButton(QStringLiteral("Find Next"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(mStatus);
    box->addWidget(buttons);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void RecordGridFindDialog::showEvent(QShowEvent *event)
{
    // The columns as the grid shows them now; no preset text or column.
    mColumn->clear();
    // Item data -1 stands for every column; findNext passes it unchanged to the grid's findNext as
    // the column to search.
    mColumn->addItem(QStringLiteral("<All columns>"), -1);
    for (int col : mGrid->visibleColumns())
        mColumn->addItem(mGrid->columnTitle(col), col);
    mStatus->clear();
    QDialog::showEvent(event);
}

bool RecordGridFindDialog::findNext()
{
    // With no item chosen (currentIndex -1) the search also covers every column, as if the first
    // entry were picked.
    const int col = mColumn->currentIndex() < 0 ? -1 : mColumn->currentData().toInt();
    const bool found =
        mGrid->findNext(mText->text(), col, mCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // A hit clears any earlier "not found" text, so the label only ever describes the latest
    // search.
    mStatus->setText(found ? QString() : QStringLiteral("Text not found."));
    if (!found)
        QApplication::beep();
    return found;
}
