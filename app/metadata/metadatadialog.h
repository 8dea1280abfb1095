#pragma once

#include "dialogs/dialogbase.h"

#include <memory>
#include <vector>

class DataSet;
class WindowStateStore;
class RecordGridFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class TextEditorFrame;

namespace orvo {
struct QvdField;
}

// "Metadata": what is known about the table of one tab. The Fields page
// lists one row of statistics per field, the File page the header's key
// values, the XML page the header itself (read-only); a modified table shows
// only the Fields page, without tab headers. "Generate Load Statement..."
// offers a LOAD statement for the file to copy to the clipboard.
//
// The caller sets tableName and fileName, calls prepare() once and shows the
// dialog. Its size and position are kept in the machine-wide store.
class MetadataDialog : public DialogBase
{
    Q_OBJECT
public:
    explicit MetadataDialog(QWidget *parent = nullptr);
    ~MetadataDialog() override;

    QString tableName;
    QString fileName; // the table's file, empty for a new table
    QString loadStatement;

    // Fills the pages: the header text, the fields in display order, whether
    // the table was changed since it was loaded, and its rows.
    void prepare(const QString &xml, const std::vector<orvo::QvdField *> &fields, bool modified, qint64 recordsCount);

    // The LOAD statement dialog; OK puts its text on the clipboard and says so.
    void generateLoadStatement();
    static QString clipboardMessage();

    QTabWidget *pages() const { return mPages; }
    RecordGridFrame *fieldsFrame() const { return mFieldsFrame; }
    RecordGridFrame *fileFrame() const { return mFileFrame; }
    TextEditorFrame *xmlEditor() const { return mXmlEditor; }
    DataSet *fieldList() const { return mFieldList.get(); }
    DataSet *fileValues() const { return mFileValues.get(); }
    QLabel *totalRowsLabel() const { return mTotalRowsLabel; }

    // Field numbers of the Fields table.
    enum FieldColumn {
        No,
        Field,
        NumberOfValues,
        Uniqueness,
        NumberOfNulls,
        Density,
        BitWidth,
        SizeBytes,
        XmlType,
        Comments,
        Tags
    };

private:
    void openOtherProductPage();
    void buildFieldList();
    void buildFileValues();
    void hideGridCommands();

    std::unique_ptr<DataSet> mFieldList;
    std::unique_ptr<DataSet> mFileValues;
    QTabWidget *mPages;
    QWidget *mTsFields, *mTsFile, *mTsXml;
    RecordGridFrame *mFieldsFrame;
    RecordGridFrame *mFileFrame;
    TextEditorFrame *mXmlEditor;
    QLabel *mTotalRowsLabel;
    QPushButton *mGenerateButton;
    QPushButton *mOtherProductButton;
    WindowStateStore *mWindowState;
};
