// The shared grid commands: prompts and the one instance.
#include "services/appservices.h"

#include "common/modaldialog.h"
#include "common/usermessage.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>

namespace {

AppServices *&current()
{
    static AppServices *tools = nullptr;
    return tools;
}

// A message box shows a lone CR as nothing: it stands for a line break.
QString shownText(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The entry a filter text stands for: the dialog names an entry with its
// pattern or, when the patterns are hidden, without it ("Rich Text Format").
int filterEntry(const QStringList &filters, const QString &shown)
{
    for (int i = 0; i < filters.size(); ++i)
        if (filters.at(i) == shown || filters.at(i).startsWith(shown + QStringLiteral(" (")))
            return i;
    return 0;
}

// "rtf" of "Rich Text Format (*.rtf)".
QString entrySuffix(const QString &filter)
{
    const qsizetype at = filter.lastIndexOf(QStringLiteral("(*."));
    return at < 0 ? QString() : filter.mid(at + 3, filter.size() - at - 4);
}

QString askSaveFileName(QWidget *parent, const QStringList &filters, int *filter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // the filters' own texts are shown; their patterns are hidden
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(entrySuffix(filters.value(0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &f) {
        dialog.setDefaultSuffix(entrySuffix(filters.value(filterEntry(filters, f))));
    });
    if (modaldialog::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    *filter = filterEntry(filters, dialog.selectedNameFilter());
    // the file carries its format's extension, whatever the user typed
    QString name = dialog.selectedFiles().constFirst();
    const QString suffix = entrySuffix(filters.value(*filter));
    if (!suffix.isEmpty() && QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        name += QLatin1Char('.') + suffix;
    return name;
}

} // namespace

AppServices::AppServices(QObject *parent)
    : QObject(parent)
    , mGridPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    current() = this;
    mPrompts.saveFileName = askSaveFileName;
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
