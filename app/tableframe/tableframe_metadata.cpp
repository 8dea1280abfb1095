// The table frame's "Metadata" command.
#include "tableframe/tableframe.h"

#include "metadata/metadatadialog.h"

namespace {

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

std::unique_ptr<MetadataDialog> TableFrame::metadataDialog()
{
    if (!startCommand())
        return nullptr;
    const orvo::RowStore &dd = mDoc.Rows();
    auto dialog = std::make_unique<MetadataDialog>(this);
    dialog->tableName = fromStd(mDoc.TableName);
    dialog->fileName = fromStd(mDoc.FileName());
    dialog->prepare(fromStd(mDoc.XmlHeader()), dd.ShownFields(), mDoc.Modified(), dd.RowCount());
    return dialog;
}

void TableFrame::showMetadata()
{
    if (auto dialog = metadataDialog())
        dialog->exec();
}
