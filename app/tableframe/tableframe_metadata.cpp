// The table frame's "Metadata" command.
#include "tableframe/tableframe.h"

#include "common/modaldialog.h"
#include "common/stdtext.h"
#include "metadata/metadatadialog.h"

// Builds the metadata dialog from the document's table name, file name, XML header, shown fields,
// modified flag and row count, and showMetadata runs it modally. When startCommand refuses,
// metadataDialog returns null and nothing is shown. The returned pointer owns the dialog, which
// ends with showMetadata's scope.
std::unique_ptr<MetadataDialog> TableFrame::metadataDialog()
{
    // the "Metadata" command starts here
    if (!startCommand(Need::NoLoadHere | Need::CommittedEditor))
        return nullptr;
    const orvo::RowStore &rowStore = mDoc.Rows();
    auto dialog = std::make_unique<MetadataDialog>(this);
    dialog->tableName = fromStd(mDoc.TableName);
    dialog->fileName = fromStd(mDoc.FileName());
    dialog->prepare(fromStd(mDoc.XmlHeader()), rowStore.ShownFields(), mDoc.Modified(), rowStore.RowCount());
    return dialog;
}

void TableFrame::showMetadata()
{
    // guarded in metadataDialog
    if (auto dialog = metadataDialog())
        modaldialog::run(*dialog);
}
