#include "mainwindow/application.h"

#include "common/stdtext.h"
#include "common/usermessage.h"

#include "toolkit/odbcloader.h"

#include <cstdio>
#include <exception>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        usermessage::error(activeWindow(), fromStd(e.what()));
    } catch (...) {
        usermessage::error(activeWindow(), QStringLiteral("Unexpected error."));
    }
    return false;
}

// Nothing in the program reads the detected SQL Server driver; the detection
// stays because a missing driver manager stops the start, as users know it to.
QString initialiseToolkit()
{
    const QByteArray library = qgetenv("ORVO_ODBC_LIBRARY");
    if (!library.isEmpty())
        orvo::SetOdbcLibraryName(library.toStdString());
    try {
        orvo::DetectSqlServerDriver();
    } catch (const std::exception &e) {
        return fromStd(e.what());
    }
    return {};
}

int stopStart(const QString &message)
{
    // Also on the console: a start without a desktop shows no box.
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    usermessage::error(nullptr, message);
    return 1;
}
