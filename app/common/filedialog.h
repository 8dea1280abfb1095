#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every file name the program asks the user for comes from choose(), so
// tests answer the file dialogs in one place instead of showing them.
namespace filedialog {

enum class Purpose { Open, Save };

// One file dialog: where it starts, its entries and its options.
struct Request
{
    Purpose purpose = Purpose::Open;
    QWidget *parent = nullptr;
    // Where the dialog starts: `folder` as Qt's static dialogs take it (a
    // folder, or a file whose folder opens with the file selected);
    // `fileName` selected once the dialog is built ("" leaves it).
    QString folder{};
    QString fileName{};
    QStringList nameFilters{}; // "Text File (*.txt)", ...; empty: every file
    // In: the entry selected first (-1: Qt's own, the first). Out: the
    // entry chosen, -1 when the dialog names none of them.
    int filter = -1;
    // The extension the dialog gives a name typed without one ("": none).
    QString defaultSuffix{};
    // The default suffix is the selected entry's instead, following the
    // user's choice ("rtf" of "Rich Text Format (*.rtf)").
    bool suffixOfFilter = false;
    bool confirmOverwrite = true;    // the save dialog's own question
    bool filterPatternsShown = true; // false: "Rich Text Format" alone
};

// The chosen file name, empty on Cancel. The default builds a QFileDialog
// from the request and runs it through modaldialog::run.
QString choose(Request &request);
inline QString choose(Request &&request)
{
    return choose(request);
}

// "rtf" of "Rich Text Format (*.rtf)"; empty when the entry has no pattern.
QString filterSuffix(const QString &filter);

// Answers every file dialog instead (tests give the names). An empty
// chooser restores the QFileDialog.
using Chooser = std::function<QString(Request &request)>;
void setChooser(Chooser chooser);

} // namespace filedialog
