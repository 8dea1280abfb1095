// The tools module: themes, prompts and the module's one instance.
#include "dmtools.h"

#include "textprinter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Holds what instance() returns. The constructor sets it, and the destructor clears it only while
// it still points at that object, so a later instance stays registered.
DmTools *&current()
{
    static DmTools *tools = nullptr;
    return tools;
}

// A message box shows a lone CR as nothing: it stands for a line break.
QString shownText(QString text)
{
    // Every CR becomes LF, so a CR LF pair turns into two line breaks.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString askSaveFileName(QWidget *parent, const QStringList &filters, int *filter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // the filters' own texts are shown; their patterns are hidden
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    const auto suffixOf = [](const QString &f) {
        // Takes the extension after the last "(*.". For "Text files (*.txt)", at is 11, and mid
        // from 14 with length 18 - 11 - 4 = 3 gives "txt". A filter without that pattern gives no
        // suffix.
        const qsizetype at = f.lastIndexOf(QStringLiteral("(*."));
        return at < 0 ? QString() : f.mid(at + 3, f.size() - at - 4);
    };
    dialog.setDefaultSuffix(suffixOf(filters.value(0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &f) { dialog.setDefaultSuffix(suffixOf(f)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // the chosen entry, whether the dialog names it with its pattern or without
    const QString chosen = dialog.selectedNameFilter();
    *filter = 0;
    // *filter ends as the last entry that matches, or 0 when none does.
    for (int i = 0; i < filters.size(); ++i)
        if (filters.at(i) == chosen || filters.at(i).startsWith(chosen + QStringLiteral(" (")))
            *filter = i;
    return dialog.selectedFiles().constFirst();
}

} // namespace

DmTools::DmTools(QObject *parent)
    : QObject(parent)
    , mSynEditPrint(std::make_unique<TextPrinter>())
    , mGridPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    current() = this;
    // Each prompt is a stored function that wraps a real dialog or box.
    mPrompts.exec = [](QDialog *dialog) { return dialog->exec(); };
    mPrompts.printDialog = [](QPrinter *printer, QWidget *parent) {
        return QPrintDialog(printer, parent).exec() == QDialog::Accepted;
    };
    mPrompts.pageSetupDialog = [](QPrinter *printer, QWidget *parent) {
        return QPageSetupDialog(printer, parent).exec() == QDialog::Accepted;
    };
    mPrompts.saveFileName = askSaveFileName;
    mPrompts.yesNo = [](QWidget *parent, const QString &question) {
        return QMessageBox::question(parent, QStringLiteral("Confirm"), shownText(question),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    mPrompts.okCancel = [](QWidget *parent, const QString &question) {
        return QMessageBox::question(parent, QStringLiteral("Confirm"), shownText(question),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    mPrompts.beep = [] { QApplication::beep(); };
}

DmTools::~DmTools()
{
    // Grid tools installed by this object are removed before it goes.
    if (mGridToolsInstalled)
        uninstallGridTools();
    if (current() == this)
        current() = nullptr;
}

DmTools *DmTools::instance()
{
    return current();
}

void DmTools::setTheme(int themeId)
{
    mThemeId = themeId;
    // A theme id that has a style sets that style on mAas. Any other id makes aasChange() set the
    // current style again.
    if (const std::optional<TmsStyle> style = styleForThemeId(themeId))
        mAas.setStyle(*style);   // which carries it to every window
    else
        aasChange();
}

void DmTools::aasChange()
{
    // Sets the style mAas already holds once more.
    mAas.setStyle(mAas.style());
}
