// The shared grid commands: prompts and the one instance.
#include "services/appservices.h"

#include "common/filedialog.h"
#include "common/usermessage.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>

namespace {

AppServices *&current()
{
    static AppServices *services = nullptr;
    return services;
}

// A message box shows a lone CR as nothing: it stands for a line break.
QString shownText(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

AppServices::AppServices(QObject *parent)
    : QObject(parent)
    , mGridPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    current() = this;
}

QString AppServices::askExportName(QWidget *parent, int *filter)
{
    const QStringList filters = exportFilters();
    // the filters' own texts are shown; their patterns are hidden
    filedialog::Request request{.purpose = filedialog::Purpose::Save,
                                .parent = parent,
                                .nameFilters = filters,
                                .suffixOfFilter = true,
                                .filterPatternsShown = false};
    QString name = filedialog::choose(request);
    if (name.isEmpty())
        return {};
    *filter = qMax(request.filter, 0);
    // the file carries its format's extension, whatever the user typed
    const QString suffix = filedialog::filterSuffix(filters.value(*filter));
    if (!suffix.isEmpty() && QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        name += QLatin1Char('.') + suffix;
    return name;
}

bool AppServices::askYesNo(QWidget *parent, const QString &question)
{
    return usermessage::ask(parent, usermessage::Kind::Confirmation, shownText(question),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool AppServices::askOkCancel(QWidget *parent, const QString &question)
{
    return usermessage::ask(parent, usermessage::Kind::Confirmation, shownText(question),
                            QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

AppServices::~AppServices()
{
    if (mGridCommandsInstalled)
        uninstallGridCommands();
    if (current() == this)
        current() = nullptr;
}

AppServices *AppServices::instance()
{
    return current();
}
