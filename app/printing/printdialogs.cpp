#include "printing/printdialogs.h"

#include <QPageSetupDialog>
#include <QPrintDialog>

bool runPrintDialog(QPrinter *printer, QWidget *parent)
{
    return QPrintDialog(printer, parent).exec() == QDialog::Accepted;
}

bool runPageSetupDialog(QPrinter *printer, QWidget *parent)
{
    return QPageSetupDialog(printer, parent).exec() == QDialog::Accepted;
}
