#include "mainwindow/application.h"
#include "import/importwizard.h"
#include "services/appservices.h"
#include "services/apptheme.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/singleinstance.h"
#include "texteditor/texteditorcommands.h"

#include <QFileInfo>

int main(int argc, char *argv[])
{
    // A driver manager that cannot be loaded stops the start.
    const QString stopMessage = initialiseToolkit();
    Application app(argc, argv);
    if (!stopMessage.isEmpty())
        return stopStart(stopMessage);

    // The command line after the program path; a relative file name is made
    // absolute here, as a running instance may sit in another folder.
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && !args.first().isEmpty())
        args.first() = QFileInfo(args.first()).absoluteFilePath();

    // A second start hands its command line over and ends before any window.
    SingleInstance instance;
    if (instance.handOver(args))
        return 0;
    instance.registerInstance();

    AppTheme theme; // made before the main window; its styler carries the theme
    AppServices services;
    services.installGridCommands();
    TextEditorCommands textCommands; // search values shared by every text editor
    installImportWizard();
    MainWindow window(theme.styler());
    window.setSingleInstance(&instance);
    window.setStartupFileName(args.value(0));
    window.setWindowTitle(MainWindow::applicationTitle());
    window.show();
    return app.exec();
}
