#include "tableframe/tablesizedialog.h"
#include "ui_tablesizedialog.h"

SizeDlgFrm::SizeDlgFrm(QWidget *parent)
    : DlgFrm(parent)
    , ui(new Ui::SizeDlgFrm)
{
    ui->setupUi(panel2());
    setWindowTitle(QStringLiteral("Change Size"));
    resize(335, 185);
}

SizeDlgFrm::~SizeDlgFrm()
{
    delete ui;
}

int SizeDlgFrm::rows() const
{
    return ui->seRows->value();
}

void SizeDlgFrm::setRows(int rows)
{
    ui->seRows->setValue(rows);
}

int SizeDlgFrm::columns() const
{
    return ui->seColumns->value();
}

void SizeDlgFrm::setColumns(int columns)
{
    ui->seColumns->setValue(columns);
}

void SizeDlgFrm::setMaximums(int rows, int columns)
{
    ui->seRows->setMaximum(rows);
    ui->seColumns->setMaximum(columns);
}

void SizeDlgFrm::showEvent(QShowEvent *event)
{
    DlgFrm::showEvent(event);
    ui->seRows->setFocus();
    ui->seRows->selectAll();
}
