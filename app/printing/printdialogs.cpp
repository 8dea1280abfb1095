/*
 * Each function builds its dialog on the stack over the given printer and parent, runs it through
 * modaldialog::run and reports acceptance.
 */
#include "printing/printdialogs.h"

#include "common/modaldialog.h"

#include <QPageSetupDialog>
#include <QPrintDialog>

bool runPrintDialog(QPrinter *printer, QWidget *parent)
{
    QPrintDialog dialog(printer, parent);
    return modaldialog::run(dialog) == QDialog::Accepted;
}

bool runPageSetupDialog(QPrinter *printer, QWidget *parent)
{
    QPageSetupDialog dialog(printer, parent);
    return modaldialog::run(dialog) == QDialog::Accepted;
}
