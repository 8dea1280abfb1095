/*
 * Builds the Change Size form inside DialogBase's content area and passes the row and column
 * counts straight through to its two spin boxes. The maximums set the spin boxes' upper bounds. On
 * showing, the Rows box takes the focus with its number selected.
 */
#include "tableframe/tablesizedialog.h"
#include "ui_tablesizedialog.h"

TableSizeDialog::TableSizeDialog(QWidget *parent)
    : DialogBase(parent)
    , ui(new Ui::TableSizeDialog)
{
    ui->setupUi(content());
    setWindowTitle(QStringLiteral("Change Size"));
    resize(335, 185);
}

TableSizeDialog::~TableSizeDialog()
{
    // The form object is created in the constructor and owned here.
    delete ui;
}

int TableSizeDialog::rows() const
{
    return ui->seRows->value();
}

void TableSizeDialog::setRows(int rows)
{
    ui->seRows->setValue(rows);
}

int TableSizeDialog::columns() const
{
    return ui->seColumns->value();
}

void TableSizeDialog::setColumns(int columns)
{
    ui->seColumns->setValue(columns);
}

void TableSizeDialog::setMaximums(int rows, int columns)
{
    ui->seRows->setMaximum(rows);
    ui->seColumns->setMaximum(columns);
}

void TableSizeDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    ui->seRows->setFocus();
    ui->seRows->selectAll();
}
