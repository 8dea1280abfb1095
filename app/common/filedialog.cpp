/*
 * Gives the program one route to a file name: choose() passes the request to an installed chooser,
 * or else builds a QFileDialog from it and runs it through modaldialog::run. The request is also
 * the answer: its filter index picks the entry shown first and comes back holding the entry
 * chosen.
 */
#include "common/filedialog.h"

#include "common/modaldialog.h"

#include <QFileDialog>

namespace filedialog {

namespace {

Chooser &chooser()
{
    static Chooser current;
    return current;
}

// The entry a filter text stands for: the dialog names an entry with its
// pattern or, when the patterns are hidden, without it ("Rich Text Format").
int entryOf(const QStringList &filters, const QString &shown)
{
    for (int i = 0; i < filters.size(); ++i)
        if (filters.at(i) == shown || filters.at(i).startsWith(shown + QStringLiteral(" (")))
            return i;
    return -1;
}

QString runDialog(Request &request)
{
    QFileDialog dialog(request.parent, QString(), request.folder);
    const bool save = request.purpose == Purpose::Save;
    if (save)
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    else
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the caller asks, or the save replaces it
    if (!request.filterPatternsShown)
        dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList &filters = request.nameFilters;
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (request.filter >= 0 && request.filter < filters.size())
        dialog.selectNameFilter(filters.at(request.filter));
    if (request.suffixOfFilter) {
        // qMax turns -1 into entry 0, the entry Qt shows first; with no filters, value() gives an
        // empty text and so no suffix.
        dialog.setDefaultSuffix(filterSuffix(filters.value(qMax(request.filter, 0))));
        // Keeps the default suffix in step with each entry the user selects while the dialog is
        // open.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &shown) {
            dialog.setDefaultSuffix(filterSuffix(filters.value(qMax(entryOf(filters, shown), 0))));
        });
    } else if (!request.defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (modaldialog::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    request.filter = entryOf(filters, dialog.selectedNameFilter());
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString choose(Request &request)
{
    if (chooser())
        return chooser()(request);
    return runDialog(request);
}

QString filterSuffix(const QString &filter)
{
    const qsizetype at = filter.lastIndexOf(QStringLiteral("(*."));
    // For "Rich Text Format (*.rtf)", at finds "(*.", and the text between it and the closing
    // parenthesis is "rtf".
    return at < 0 ? QString() : filter.mid(at + 3, filter.size() - at - 4);
}

void setChooser(Chooser newChooser)
{
    chooser() = std::move(newChooser);
}

} // namespace filedialog
