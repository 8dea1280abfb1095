#pragma once

#include <QApplication>

// The program's application object: an exception that a handler lets out
// is shown in a message box, and the program goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The toolkit's start-up work, run before the application object exists:
// loads the ODBC driver manager and records the SQL Server driver. Returns
// the message that stops the start, empty when the start goes on. The
// environment variable ORVO_ODBC_LIBRARY names another library to load
// (tests check the stop with it).
QString initialiseToolkit();

// Shows the message that stops the start and gives main's exit code.
int stopStart(const QString &message);
