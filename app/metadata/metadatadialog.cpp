/*
 * Builds and fills the metadata window: two in-memory data sets feed two record grids, a field
 * table and a key/value table, and a read-only XML editor shows the header text, each on its own
 * tab. The constructor lays out the pages and buttons and opens both data sets empty; prepare()
 * then fills them from the header XML and the field list, and builds the load statement from
 * tableName and fileName, which must be set first. Generate Load Statement opens a second dialog
 * on that text and copies the accepted result to the clipboard. The destructor removes the grids
 * before the data sets they display.
 */
#include "metadata/metadatadialog.h"

#include "common/modaldialog.h"
#include "common/stdtext.h"
#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid.h"
#include "settings/windowstorage.h"
#include "recordgrid/recordgridframe.h"
#include "metadata/loadstatementdialog.h"
#include "metadata/metadatatext.h"
#include "texteditor/texteditorframe.h"
#include "common/usermessage.h"
#include "common/weblinks.h"

#include "qlikfiles/qvdfile.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper limit in pixels for a grid column after its width has been fitted to its contents.
constexpr int MaxColumnWidth = 480;

// Makes a field definition whose display label is the title; a null format leaves the display
// format as the FieldDef constructor set it.
FieldDef column(const char *name, const char *title, FieldType type, int size = 0, const char *format = nullptr)
{
    FieldDef f(QString::fromLatin1(name), type, size);
    f.displayLabel = QString::fromLatin1(title);
    if (format)
        f.displayFormat = QString::fromLatin1(format);
    return f;
}

// Wraps a widget in a parentless container with a margin-free layout, so it fills a tab page edge
// to edge; addTab later gives the container its parent.
QWidget *page(QWidget *content)
{
    auto *w = new QWidget;
    auto *box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    return w;
}

} // namespace

MetadataDialog::MetadataDialog(QWidget *parent)
    : DialogBase(parent)
    , mFieldList(std::make_unique<DataSet>())
    , mFileValues(std::make_unique<DataSet>())
{
    setObjectName(QStringLiteral("MetadataDlgFrm"));
    setWindowTitle(QStringLiteral("Metadata"));
    setSizeGripEnabled(true);
    // size and position under a key of its own instead of the base's
    windowStateStore()->setSettingsStore(nullptr);
    // Replaces the base's store, detached just above, with one under the metadata dialog prefix
    // that keeps both size and position.
    mWindowState = new WindowStateStore(this, settings::metadatadialog::prefix,
                                        WindowStateStore::KeepSize | WindowStateStore::KeepPosition);
    mWindowState->setSettingsStore(registryStore());

    mPages = new QTabWidget(content());
    mPages->setObjectName(QStringLiteral("pc"));
    auto *body = new QVBoxLayout(content());
    body->setContentsMargins(4, 4, 4, 4);
    body->addWidget(mPages);

    // The grid frames and the editor start as children of the tab widget; page() then moves each
    // into its own container, which addTab places in a tab.
    mFieldsFrame = new RecordGridFrame(mPages);
    mFieldsFrame->setObjectName(QStringLiteral("GFFLD"));
    mFileFrame = new RecordGridFrame(mPages);
    mFileFrame->setObjectName(QStringLiteral("GFFM"));
    mXmlEditor = new TextEditorFrame(mPages);
    mXmlEditor->setObjectName(QStringLiteral("te"));
    mTsFields = page(mFieldsFrame);
    mTsFile = page(mFileFrame);
    mTsXml = page(mXmlEditor);
    mTsFields->setObjectName(QStringLiteral("tsFieldsMetadata"));
    mTsFile->setObjectName(QStringLiteral("tsFileMetaData"));
    mTsXml->setObjectName(QStringLiteral("tsXML"));
    mPages->addTab(mTsFields, QStringLiteral("Fields"));
    mPages->addTab(mTsFile, QStringLiteral("File"));
    mPages->addTab(mTsXml, QStringLiteral("XML"));

    // the field grid keeps its layout with this dialog's store; the file grid keeps none
    mFieldsFrame->setSettingsStore(registryStore());
    mFileFrame->setSettingsStore(nullptr);
    // The data sets get their fields and are opened before the grids are bound to them.
    buildFieldList();
    buildFileValues();
    mFieldsFrame->setDataSet(mFieldList.get());
    mFileFrame->setDataSet(mFileValues.get());
    hideGridCommands();

    // The XML lexer is parented to the editor frame, so it is deleted with it.
    auto *lexer = new QsciLexerXML(mXmlEditor);
    lexer->setObjectName(QStringLiteral("snXML"));
    mXmlEditor->editor()->setLexer(lexer);
    mXmlEditor->editor()->setReadOnly(true);
    // The editor is set read-only above, and the named editing and file commands of its frame are
    // hidden to match.
    for (const char *name : {"tbOpen", "tbCut", "tbPaste", "tbUndo", "rbRedo", "tbReplace", "tbClear", "miOpen",
                             "miCut", "miPaste", "miUndo", "Redo1", "miReplace"})
        mXmlEditor->action(QString::fromLatin1(name))->setVisible(false);

    mTotalRowsLabel = new QLabel(this);
    mTotalRowsLabel->setObjectName(QStringLiteral("TotalRowsLbl"));
    mTotalRowsLabel->setContentsMargins(6, 3, 6, 3);

    // Both buttons start without a parent; inserting them into the button bar's layout below gives
    // them one.
    mGenerateButton = new QPushButton(QStringLiteral("Generate Load Statement..."));
    mGenerateButton->setObjectName(QStringLiteral("GenerateLoadStatementBtn"));
    mOtherProductButton = new QPushButton(QStringLiteral("Use Brovik to automate QVD Creation"));
    mOtherProductButton->setObjectName(QStringLiteral("getBrovikbtn"));
    // With autoDefault and default both off, Enter in the dialog does not press either of these
    // buttons.
    for (QPushButton *b : {mGenerateButton, mOtherProductButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(mGenerateButton, &QPushButton::clicked, this, [this] { generateLoadStatement(); });
    connect(mOtherProductButton, &QPushButton::clicked, this, [this] { openOtherProductPage(); });
    // The bar is the layout two levels above OK; spacings and buttons go in at positions 0 to 3,
    // so they come first, left of everything the bar already holds, and only when that layout is a
    // QHBoxLayout.
    if (auto *bar = qobject_cast<QHBoxLayout *>(okButton()->parentWidget()->parentWidget()->layout())) {
        bar->insertSpacing(0, 8);
        bar->insertWidget(1, mGenerateButton);
        bar->insertSpacing(2, 8);
        bar->insertWidget(3, mOtherProductButton);
    }
    // Cancel is hidden and OK gets a fixed 85 pixels; the stretch inserted at the front of OK's
    // own layout pushes it to the right.
    cancelButton()->hide();
    okButton()->setFixedWidth(85);
    if (auto *buttons = qobject_cast<QHBoxLayout *>(okButton()->parentWidget()->layout()))
        buttons->insertStretch(0, 1);
    resize(900, 520);
}

MetadataDialog::~MetadataDialog()
{
    // Members such as the data-set pointers are destroyed after this body but before the QWidget
    // base deletes its children, so without deleting the tab widget here the grids would outlive
    // their data sets; the window state store is told first, while the dialog is still whole.
    mWindowState->ownerDestroying();
    // the grids go before the data sets they show
    delete mPages;
}

// Eleven fields in the order of the FieldColumn enum, whose values prepare() uses as field
// numbers; a new column must go at the same position in both.
void MetadataDialog::buildFieldList()
{
    DataSet &ds = *mFieldList;
    ds.addField(column("No", "No", FieldType::AutoInc));
    ds.addField(column("Field", "Field", FieldType::String, 255));
    ds.addField(column("NumberOfValues", "Unique Values", FieldType::LargeInt, 0, "###,###"));
    ds.addField(column("Uniqueness", "Uniqueness", FieldType::String, 500));
    ds.addField(column("NumberOfNulls", "Null Count", FieldType::LargeInt, 0, "###,###"));
    ds.addField(column("Density", "Density", FieldType::String, 10));
    ds.addField(column("BitWidth", "Bit Width", FieldType::LargeInt, 0, "###,###"));
    ds.addField(column("SizeBytes", "Size, bytes", FieldType::LargeInt, 0, "###,###"));
    ds.addField(column("XmlType", "Xml Type", FieldType::String, 40));
    ds.addField(column("Comments", "Comments", FieldType::String, 255));
    ds.addField(column("Tags", "Tags", FieldType::String, 255));
    // Uniqueness and Density hold text already formatted as percentages, so they are right-aligned
    // explicitly.
    ds.setAlignment(Uniqueness, Qt::AlignRight | Qt::AlignVCenter);
    ds.setAlignment(Density, Qt::AlignRight | Qt::AlignVCenter);
    ds.open();
}

// Two text fields: index 0 holds the key and index 1 the value, as prepare() writes them.
void MetadataDialog::buildFileValues()
{
    DataSet &ds = *mFileValues;
    ds.addField(FieldDef(QStringLiteral("Key"), FieldType::String, 255));
    ds.addField(FieldDef(QStringLiteral("Value"), FieldType::String, 255));
    ds.open();
}

// Hides the listed commands on both grid frames, then three more named on one frame only.
void MetadataDialog::hideGridCommands()
{
    for (RecordGridFrame *f : {mFieldsFrame, mFileFrame})
        for (const char *name : {"tbRefresh", "tbAdd", "tbPost2", "tbDelete", "tbCopyScr", "tbCustGrid",
                                 "tbShowGroupping", "s2", "Refresh1", "Add1", "Delete1", "CustomizeColumns1"})
            f->action(QString::fromLatin1(name))->setVisible(false);
    mFieldsFrame->action(QStringLiteral("tbProp"))->setVisible(false);
    mFieldsFrame->action(QStringLiteral("s1"))->setVisible(false);
    mFileFrame->action(QStringLiteral("N4"))->setVisible(false);
}

void MetadataDialog::prepare(const QString &xml, const std::vector<orvo::QvdField *> &fields, bool modified,
                             qint64 recordsCount)
{
    // tbImport is hidden after prepareWithImport has run rather than before it, so the call cannot
    // leave it shown.
    for (RecordGridFrame *f : {mFieldsFrame, mFileFrame}) {
        f->prepareWithImport();
        f->action(QStringLiteral("tbImport"))->setVisible(false);
    }
    mXmlEditor->setLinesText(xml);

    mTotalRowsLabel->setText(metadatatext::totalRowsText(recordsCount));
    // The total-rows label goes into the field frame's vertical layout right after its dock panel;
    // if that layout is not a QVBoxLayout, the label is not placed.
    if (auto *box = qobject_cast<QVBoxLayout *>(mFieldsFrame->layout()))
        box->insertWidget(box->indexOf(mFieldsFrame->dockPanel()) + 1, mTotalRowsLabel);

    // For a modified table the File and XML tabs and the tab bar are hidden, leaving the Fields
    // page; that page is made current in both cases.
    mPages->setTabVisible(mPages->indexOf(mTsFile), !modified);
    mPages->setTabVisible(mPages->indexOf(mTsXml), !modified);
    mPages->tabBar()->setVisible(!modified);
    mPages->setCurrentWidget(mTsFields);

    // Header key values are added only for an unmodified table; each pair is appended and posted
    // as one record, key in field 0, value in field 1.
    if (!modified) {
        for (const auto &[key, value] : metadatatext::headerValues(xml)) {
            mFileValues->append();
            mFileValues->setValue(0, key);
            mFileValues->setValue(1, value);
            mFileValues->post();
        }
    }

    QStringList names;
    {
        // The disabler lives to the end of this block, over all appends and the move to the first
        // record.
        ControlsDisabler disabled(*mFieldList);
        qint64 no = 0;
        for (const orvo::QvdField *f : fields) {
            // Values in use are the stored values less the unused ones: 10 values with 2 unused
            // give 8, which also feeds the uniqueness percentage.
            const qint64 inUse = qint64(f->Values.Count()) - f->NumberOfUnusedValues;
            mFieldList->append();
            // No counts from 1 in the order of `fields`.
            mFieldList->setValue(No, ++no);
            mFieldList->setValue(Field, fromStd(f->FieldName));
            mFieldList->setValue(NumberOfValues, inUse);
            mFieldList->setValue(Uniqueness, metadatatext::uniquenessText(recordsCount, inUse));
            mFieldList->setValue(NumberOfNulls, qint64(f->NumberOfNulls));
            mFieldList->setValue(Density, metadatatext::densityText(recordsCount, f->NumberOfNulls));
            mFieldList->setValue(BitWidth, qint64(f->BitWidth));
            mFieldList->setValue(SizeBytes, qint64(f->FieldLength));
            mFieldList->setValue(XmlType, fromStd(f->FTypeName));
            mFieldList->setValue(Comments, fromStd(f->Comment));
            mFieldList->setValue(Tags, fromStd(f->Tags));
            mFieldList->post();
            // Names are collected in the same order for the load statement.
            names << fromStd(f->FieldName);
        }
        // Uses tableName and fileName as they are at this call, so the caller has to set both
        // before prepare().
        loadStatement = metadatatext::loadStatement(tableName, names, fileName);
        // Each non-empty data set is moved to its first record; an empty one is left as is.
        for (DataSet *ds : {mFieldList.get(), mFileValues.get()})
            if (!ds->isEmpty())
                ds->setRecNo(0);
    }
    // columns as wide as their texts, a long lineage statement within reason
    for (RecordGridFrame *f : {mFieldsFrame, mFileFrame}) {
        // Widths are fitted to contents, then capped: a column fitted to 700 pixels is set to 480,
        // one of 120 keeps 120.
        RecordGrid *grid = f->grid();
        grid->optimizeColumnWidths();
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnWidth(c, std::min(grid->columnWidth(c), MaxColumnWidth));
    }
}

QString MetadataDialog::clipboardMessage()
{
    return QStringLiteral("The \"LOAD Statement\" is in the clipboard now\n"
                          "Since it was very difficult and complex task,\n"
                          "it is time to have a cup of tea");
}

// The statement built in prepare() is shown in an editable dialog; only OK copies the editor's
// current text, user changes included, and then shows clipboardMessage() with a single OK button.
void MetadataDialog::generateLoadStatement()
{
    LoadStatementDialog dialog(this);
    dialog.editor()->setLinesText(loadStatement);
    if (modaldialog::run(dialog) != QDialog::Accepted)
        return;
    QGuiApplication::clipboard()->setText(dialog.editor()->linesText());
    usermessage::ask(this, usermessage::Kind::Information, clipboardMessage(), QMessageBox::Ok);
}

void MetadataDialog::openOtherProductPage()
{
    // Hands the link to weblinks::openOrTell with this dialog as parent.
    weblinks::openOrTell(this, weblinks::otherProduct());
}
