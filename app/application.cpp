/*
 * Wraps event delivery so that an exception a handler lets out becomes an error message over the
 * active window instead of ending the program.
 */
#include "application.h"

#include "usermessage.h"

#include <exception>

OrvoApplication::OrvoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool OrvoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        usermessage::error(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
        usermessage::error(activeWindow(), QStringLiteral("Unexpected error."));
    }
    // The event counts as not handled.
    return false;
}
