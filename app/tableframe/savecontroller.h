#pragma once

#include "tableexport/exportnames.h"
#include "common/usermessage.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class OptionsDialog;
class QWidget;

namespace orvo {
class TableDocument;
}

// What the frame gives each Save or Save As command.
struct SaveContext
{
    // After Save As to QVD or QVX: bind the frame to the new file, release
    // the "Partial" button and load the file in full. False: the load failed.
    std::function<bool(const QString &fileName)> reload;
    // The display column whose field name stops the save becomes current.
    std::function<void(int column)> showColumn;
};

// Save and Save As of a table frame: the partial-load question (asked only
// when a partial load left rows of the file out of the table), the field
// name check, the save dialog with its filter and extension rules, the save
// itself (tableexport) and, after Save As to QVD or QVX, the frame's rebind
// and full reload. The boxes go through usermessage, the file name through
// filedialog, so tests answer both.
//
// A frame reaches save() and saveAs() only through TableFrame::runSave,
// which first passes the command guard (startCommand(Need::NoLoadHere |
// Need::CommittedEditor)): no save starts while the frame loads, and an open
// cell editor's value is in the table before it is written.
class SaveController : public QObject
{
    Q_OBJECT
public:
    using SaveContext = ::SaveContext;

    // The save dialog's entries, FilterIndex 1 .. 7.
    static constexpr int FilterCount = 7;
    static QString filterName(int filterIndex);      // "QlikView QVD File", ...
    static QString filterExtension(int filterIndex); // ".qvd", ...
    static QStringList nameFilters();                // "QlikView QVD File (*.qvd)", ...
    // The chosen name with its extension replaced by the entry's (appended
    // when it has none).
    static QString withFilterExtension(const QString &fileName, int filterIndex);
    // The file Save As writes: the chosen name as it stands when it ends in
    // the extension of one of the entries (any letter case), so the file
    // takes the format the user typed; else withFilterExtension.
    static QString savedFileName(const QString &fileName, int filterIndex);

    // options: read for "Make a backup" at each save; may be null (no backup).
    SaveController(QWidget *parent, OptionsDialog *options);

    // The Save command: false when nothing was written. A table written to
    // its own file holds no unsaved edits afterwards.
    bool save(orvo::TableDocument &doc, const SaveContext &ctx = {});
    // The Save As command: false when nothing was written (or the reload failed).
    bool saveAs(orvo::TableDocument &doc, const SaveContext &ctx = {});

    int filterIndex() const { return mFilterIndex; }
    QString dialogFileName() const { return mDialogName; }

    static QString partialQuestion() { return QStringLiteral("The file was only partually loaded, continue?"); }
    // Asked when the extension rule turned the chosen name into the name of
    // another file that exists.
    static QString overwriteQuestion(const QString &fileName);

signals:
    // A file was written: its name and type.
    void saved(const QString &fileName, orvo::ExportType type);

private:
    bool saveAsImpl(orvo::TableDocument &doc, const SaveContext &ctx, bool askedPartial);
    bool askPartial(const orvo::TableDocument &doc);
    bool confirmOverwrite(const QString &chosen, const QString &name);
    bool checkNames(const orvo::TableDocument &doc, const SaveContext &ctx);
    bool write(orvo::TableDocument &doc, const QString &fileName, bool plainSave, orvo::ExportType &type);

    QWidget *mParent;
    OptionsDialog *mOptions;
    int mFilterIndex = 1;
    QString mDialogName;
    QString mDocName; // the document's file name when the dialog last ran
};
