#pragma once

class QPrinter;
class QWidget;

// The platform's print and page setup dialogs on a printer: true when the
// user confirms, which leaves the choices in the printer. Both run through
// modaldialog::run, where tests answer them.
bool runPrintDialog(QPrinter *printer, QWidget *parent);
bool runPageSetupDialog(QPrinter *printer, QWidget *parent);
