// The table frame's question before a table with unsaved edits is closed,
// reloaded or replaced by another file.
#include "tableframe/tableframe.h"

#include "tableframe/tablegrid.h"
#include "common/usermessage.h"

#include <QFileInfo>

QString TableFrame::saveChangesQuestion(const QString &name)
{
    return QStringLiteral("Save changes to %1?").arg(name);
}

QString TableFrame::displayName() const
{
    const QString name = fileName();
    return name.isEmpty() ? QStringLiteral("Unknown") : QFileInfo(name).fileName();
}

bool TableFrame::maySaveChanges()
{
    // what an open editor holds is one of the edits
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return false;
    if (!hasUnsavedEdits())
        return true;
    switch (usermessage::ask(this, usermessage::Kind::Confirmation, saveChangesQuestion(displayName()),
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Save: return runSave(false);
    case QMessageBox::Discard: return true;
    default: return false;
    }
}
