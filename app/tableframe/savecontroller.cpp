/*
 * Runs the Save and Save As commands for one table document. Both paths share askPartial,
 * checkNames and write. Save writes to the document's own file with the plain save type. Save As
 * runs the file dialog, derives the final name from the chosen filter, confirms overwriting when
 * that name differs from the chosen one, writes, and calls the reload callback after a QVD or QVX
 * result. The 1-based filter index and the last dialog name persist between Save As calls, and
 * mDocName shows when the document moved to another file, so the dialog name resets.
 */
#include "tableframe/savecontroller.h"

#include "common/filedialog.h"
#include "common/stdtext.h"
#include "dialogs/optionsdialog.h"
#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Entry
{
    const char *name;
    const char *ext;
};
// Filter index i sits at position i - 1; this order also sets the order of the dialog's filter
// list.
const Entry kEntries[SaveController::FilterCount] = {
    {"QlikView QVD File", ".qvd"},  {"QlikView QVX File", ".qvx"}, {"Text File", ".txt"}, {"Excel File (xls)", ".xls"},
    {"Excel File (xlsx)", ".xlsx"}, {"SQL Insert", ".sql"},        {"XML File", ".xml"},
};

int clampIndex(int i)
{
    // An out-of-range index such as 0, a negative value or 8 falls back to 1, the first entry.
    return i < 1 || i > SaveController::FilterCount ? 1 : i;
}

} // namespace

QString SaveController::filterName(int filterIndex)
{
    return QString::fromLatin1(kEntries[clampIndex(filterIndex) - 1].name);
}

QString SaveController::filterExtension(int filterIndex)
{
    return QString::fromLatin1(kEntries[clampIndex(filterIndex) - 1].ext);
}

QStringList SaveController::nameFilters()
{
    QStringList out;
    for (int i = 1; i <= FilterCount; ++i)
        out << filterName(i) + QStringLiteral(" (*") + filterExtension(i) + QStringLiteral(")");
    return out;
}

QString SaveController::withFilterExtension(const QString &fileName, int filterIndex)
{
    const QFileInfo info(fileName);
    QString base = info.fileName();
    // Only the last dot of the file part counts, and dots in folder names are ignored. Example:
    // "/d/x.y/report.old" with index 1 gives "/d/x.y/report.qvd", and ".cfg" becomes ".qvd".
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    // The folder is cut from the given string, so its separators stay exactly as passed.
    const QString folder = fileName.left(fileName.size() - info.fileName().size());
    return folder + base + filterExtension(filterIndex);
}

QString SaveController::savedFileName(const QString &fileName, int filterIndex)
{
    const QString base = QFileInfo(fileName).fileName();
    for (int i = 1; i <= FilterCount; ++i) {
        const QString ext = filterExtension(i);
        // The name must be longer than the extension, so a bare ".xls" does not count. "DATA.XLSX"
        // is kept whatever the filter, while "data.csv" with index 3 becomes "data.txt".
        if (base.size() > ext.size() && base.endsWith(ext, Qt::CaseInsensitive))
            return fileName;
    }
    return withFilterExtension(fileName, filterIndex);
}

SaveController::SaveController(QWidget *parent, OptionsDialog *options)
    : QObject(parent)
    , mParent(parent)
    , mOptions(options)
{
}

QString SaveController::overwriteQuestion(const QString &fileName)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(fileName));
}

bool SaveController::askPartial(const orvo::TableDocument &doc)
{
    // Only when the table really lacks rows of its file; No is the safe answer.
    if (!doc.RowsLeftOut())
        return true;
    // No is the default button, so Enter cancels the save.
    return usermessage::ask(mParent, usermessage::Kind::Warning, partialQuestion(), QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
}

bool SaveController::confirmOverwrite(const QString &chosen, const QString &name)
{
    // The dialog asked about the name the user chose, if at all: a file the
    // extension rule names instead was never shown to the user.
    if (QFileInfo(chosen).absoluteFilePath() == QFileInfo(name).absoluteFilePath() || !QFileInfo::exists(name))
        return true;
    return usermessage::ask(mParent, usermessage::Kind::Warning, overwriteQuestion(name),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool SaveController::checkNames(const orvo::TableDocument &doc, const SaveContext &ctx)
{
    const auto problem = orvo::CheckFieldNames(doc);
    if (!problem)
        return true;
    // A negative column means there is no column to show; the callback is optional.
    if (problem->Column >= 0 && ctx.showColumn)
        ctx.showColumn(problem->Column);
    usermessage::error(mParent, fromStd(problem->Message));
    return false;
}

bool SaveController::write(orvo::TableDocument &doc, const QString &fileName, bool plainSave, orvo::ExportType &type)
{
    orvo::SaveOptions o;
    // With no options dialog, no backup is made.
    o.MakeBackup = mOptions && mOptions->makeBackup();
    if (plainSave)
        o.Type = orvo::PlainSaveType(doc); // a QVX file under another name stays QVX
    orvo::SaveResult r;
    // A failed save shows the error and returns false, and type is left unchanged.
    try {
        r = orvo::SaveToFile(doc, pathToStd(fileName), o);
    } catch (const std::exception &e) {
        usermessage::error(mParent, fromStd(e.what()));
        return false;
    }
    // type is set only after a successful write.
    type = r.Type;
    // saved, but the user should know (an owner that could not be kept)
    if (!r.Notice.empty())
        usermessage::ask(mParent, usermessage::Kind::Warning, fromStd(r.Notice), QMessageBox::Ok, QMessageBox::Ok);
    // Only a plain Save clears the document's unsaved state; after Save As, the reload callback
    // rebinds the frame.
    if (plainSave)
        doc.MarkSaved();
    // The signal is emitted after every successful write, for Save and Save As alike.
    emit saved(fileName, type);
    return true;
}

bool SaveController::save(orvo::TableDocument &doc, const SaveContext &ctx)
{
    // The partial question comes first; a document without a file goes on to Save As with
    // askedPartial set, so it is not asked twice.
    if (!askPartial(doc))
        return false;
    if (doc.FileName().empty())
        return saveAsImpl(doc, ctx, true);
    if (!checkNames(doc, ctx))
        return false;
    orvo::ExportType type;
    // The resulting type is not used here, because a plain Save never reloads.
    return write(doc, fromStd(doc.FileName()), true, type); // never reloads
}

bool SaveController::saveAs(orvo::TableDocument &doc, const SaveContext &ctx)
{
    return saveAsImpl(doc, ctx, false);
}

bool SaveController::saveAsImpl(orvo::TableDocument &doc, const SaveContext &ctx, bool askedPartial)
{
    if (!checkNames(doc, ctx))
        return false;
    // only the loaded rows would be written: the same question as Save
    if (!askedPartial && !askPartial(doc))
        return false;
    // the dialog starts at the frame's file, or at the name last chosen
    // while the frame kept its file
    const QString docName = fromStd(doc.FileName());
    // When the document's file changed since the last dialog, the dialog starts at that file;
    // otherwise it starts at the name last chosen.
    if (docName != mDocName) {
        mDocName = docName;
        mDialogName = docName;
    }
    filedialog::Request request{.purpose = filedialog::Purpose::Save,
                                .parent = mParent,
                                .fileName = mDialogName,
                                .nameFilters = nameFilters(),
                                .filter = clampIndex(mFilterIndex) - 1,
                                .defaultSuffix = QStringLiteral("qvd"),
                                .confirmOverwrite = false}; // the save replaces an existing file
    const QString chosen = filedialog::choose(request);
    // An empty name means the dialog was cancelled and nothing is written.
    if (chosen.isEmpty())
        return false;
    // The request's zero-based filter is turned back into a clamped 1-based index.
    mFilterIndex = clampIndex(request.filter + 1);
    const QString name = savedFileName(chosen, mFilterIndex);
    if (!confirmOverwrite(chosen, name))
        return false;
    // The name is kept before writing, so the next dialog starts at it even if this write fails.
    mDialogName = name;
    orvo::ExportType type;
    if (!write(doc, name, false, type))
        return false;
    // Only QVD and QVX results are reloaded; without a reload callback the save counts as a
    // success.
    if (type == orvo::ExportType::Qvd || type == orvo::ExportType::Qvx)
        return ctx.reload ? ctx.reload(name) : true;
    return true;
}
