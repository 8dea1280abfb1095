/*
 * Shows error messages through a replaceable function held in one function-local static, and falls
 * back to a critical QMessageBox when none is set.
 */
#include "usermessage.h"

#include <QMessageBox>

namespace usermessage {

namespace {

Shower &shower()
{
    // Created on first use and shared by every call for the rest of the program.
    static Shower current;
    return current;
}

} // namespace

void error(QWidget *parent, const QString &text)
{
    // An empty std::function tests false, which selects the message box.
    if (shower())
        shower()(parent, text);
    else
        QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

void setErrorShower(Shower newShower)
{
    shower() = std::move(newShower);
}

} // namespace usermessage
