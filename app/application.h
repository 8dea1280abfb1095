#pragma once

#include <QApplication>

// The program's application object: an exception that a handler lets out
// is shown in a message box, and the program goes on.
class OrvoApplication : public QApplication
{
    Q_OBJECT
public:
    OrvoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
