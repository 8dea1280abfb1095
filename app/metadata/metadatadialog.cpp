#include "metadata/metadatadialog.h"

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

constexpr int MaxColumnWidth = 480;

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

FieldDef column(const char *name, const char *title, FieldType type, int size = 0, const char *format = nullptr)
{
    FieldDef f(QString::fromLatin1(name), type, size);
    f.displayLabel = QString::fromLatin1(title);
    if (format)
        f.displayFormat = QString::fromLatin1(format);
    return f;
}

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
    , mFSList(std::make_unique<DataSet>())
    , mFM(std::make_unique<DataSet>())
{
    setObjectName(QStringLiteral("MetadataDlgFrm"));
    setWindowTitle(QStringLiteral("Metadata"));
    setSizeGripEnabled(true);
    // size and position under a key of its own instead of the base's
    formStorage()->setAppStorage(nullptr);
    mFs = new WindowStateStore(this, settings::metadatadialog::prefix, WindowStateStore::KeepSize | WindowStateStore::KeepPosition);
    mFs->setAppStorage(registryStorage());

    mPc = new QTabWidget(panel2());
    mPc->setObjectName(QStringLiteral("pc"));
    auto *body = new QVBoxLayout(panel2());
    body->setContentsMargins(4, 4, 4, 4);
    body->addWidget(mPc);

    mGFFLD = new RecordGridFrame(mPc);
    mGFFLD->setObjectName(QStringLiteral("GFFLD"));
    mGFFM = new RecordGridFrame(mPc);
    mGFFM->setObjectName(QStringLiteral("GFFM"));
    mTe = new TextEditorFrame(mPc);
    mTe->setObjectName(QStringLiteral("te"));
    mTsFields = page(mGFFLD);
    mTsFile = page(mGFFM);
    mTsXml = page(mTe);
    mTsFields->setObjectName(QStringLiteral("tsFieldsMetadata"));
    mTsFile->setObjectName(QStringLiteral("tsFileMetaData"));
    mTsXml->setObjectName(QStringLiteral("tsXML"));
    mPc->addTab(mTsFields, QStringLiteral("Fields"));
    mPc->addTab(mTsFile, QStringLiteral("File"));
    mPc->addTab(mTsXml, QStringLiteral("XML"));

    // the field grid keeps its layout with this dialog's store; the file grid keeps none
    mGFFLD->setAppStorage(registryStorage());
    mGFFM->setAppStorage(nullptr);
    buildFieldList();
    buildFileValues();
    mGFFLD->setDataSet(mFSList.get());
    mGFFM->setDataSet(mFM.get());
    hideGridCommands();

    auto *lexer = new QsciLexerXML(mTe);
    lexer->setObjectName(QStringLiteral("snXML"));
    mTe->editor()->setLexer(lexer);
    mTe->editor()->setReadOnly(true);
    for (const char *name : {"tbOpen", "tbCut", "tbPaste", "tbUndo", "rbRedo", "tbReplace", "tbClear", "miOpen", "miCut",
                             "miPaste", "miUndo", "Redo1", "miReplace"})
        mTe->action(QString::fromLatin1(name))->setVisible(false);

    mTotalRowsLbl = new QLabel(this);
    mTotalRowsLbl->setObjectName(QStringLiteral("TotalRowsLbl"));
    mTotalRowsLbl->setContentsMargins(6, 3, 6, 3);

    mGenerate = new QPushButton(QStringLiteral("Generate Load Statement..."));
    mGenerate->setObjectName(QStringLiteral("GenerateLoadStatementBtn"));
    mBrovik = new QPushButton(QStringLiteral("Use Brovik to automate QVD Creation"));
    mBrovik->setObjectName(QStringLiteral("getBrovikbtn"));
    for (QPushButton *b : {mGenerate, mBrovik}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(mGenerate, &QPushButton::clicked, this, [this] { GenerateLoadStatementBtnClick(); });
    connect(mBrovik, &QPushButton::clicked, this, [this] { getBrovikbtnClick(); });
    if (auto *bar = qobject_cast<QHBoxLayout *>(okBtn()->parentWidget()->parentWidget()->layout())) {
        bar->insertSpacing(0, 8);
        bar->insertWidget(1, mGenerate);
        bar->insertSpacing(2, 8);
        bar->insertWidget(3, mBrovik);
    }
    cancelBtn()->hide();
    okBtn()->setFixedWidth(85);
    if (auto *buttons = qobject_cast<QHBoxLayout *>(okBtn()->parentWidget()->layout()))
        buttons->insertStretch(0, 1);
    resize(900, 520);
}

MetadataDialog::~MetadataDialog()
{
    mFs->ownerDestroying();
    // the grids go before the data sets they show
    delete mPc;
}

void MetadataDialog::buildFieldList()
{
    DataSet &ds = *mFSList;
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
    ds.setAlignment(Uniqueness, Qt::AlignRight | Qt::AlignVCenter);
    ds.setAlignment(Density, Qt::AlignRight | Qt::AlignVCenter);
    ds.open();
}

void MetadataDialog::buildFileValues()
{
    DataSet &ds = *mFM;
    ds.addField(FieldDef(QStringLiteral("Key"), FieldType::String, 255));
    ds.addField(FieldDef(QStringLiteral("Value"), FieldType::String, 255));
    ds.open();
}

void MetadataDialog::hideGridCommands()
{
    for (RecordGridFrame *f : {mGFFLD, mGFFM})
        for (const char *name : {"tbRefresh", "tbAdd", "tbPost2", "tbDelete", "tbCopyScr", "tbCustGrid",
                                 "tbShowGroupping", "s2", "Refresh1", "Add1", "Delete1", "CustomizeColumns1"})
            f->action(QString::fromLatin1(name))->setVisible(false);
    mGFFLD->action(QStringLiteral("tbProp"))->setVisible(false);
    mGFFLD->action(QStringLiteral("s1"))->setVisible(false);
    mGFFM->action(QStringLiteral("N4"))->setVisible(false);
}

void MetadataDialog::prepare(const QString &xml, const std::vector<orvo::QvdField *> &fields, bool modified,
                             qint64 recordsCount)
{
    for (RecordGridFrame *f : {mGFFLD, mGFFM}) {
        f->prepareWithImport();
        f->action(QStringLiteral("tbImport"))->setVisible(false);
    }
    mTe->setLinesText(xml);

    mTotalRowsLbl->setText(metadatatext::totalRowsText(recordsCount));
    if (auto *box = qobject_cast<QVBoxLayout *>(mGFFLD->layout()))
        box->insertWidget(box->indexOf(mGFFLD->dockPanel()) + 1, mTotalRowsLbl);

    mPc->setTabVisible(mPc->indexOf(mTsFile), !modified);
    mPc->setTabVisible(mPc->indexOf(mTsXml), !modified);
    mPc->tabBar()->setVisible(!modified);
    mPc->setCurrentWidget(mTsFields);

    if (!modified) {
        for (const auto &[key, value] : metadatatext::headerValues(xml)) {
            mFM->append();
            mFM->setValue(0, key);
            mFM->setValue(1, value);
            mFM->post();
        }
    }

    QStringList names;
    {
        ControlsDisabler disabled(*mFSList);
        qint64 no = 0;
        for (const orvo::QvdField *f : fields) {
            const qint64 inUse = qint64(f->Values.Count()) - f->NumberOfUnusedValues;
            mFSList->append();
            mFSList->setValue(No, ++no);
            mFSList->setValue(Field, fromStd(f->FieldName));
            mFSList->setValue(NumberOfValues, inUse);
            mFSList->setValue(Uniqueness, metadatatext::uniquenessText(recordsCount, inUse));
            mFSList->setValue(NumberOfNulls, qint64(f->NumberOfNulls));
            mFSList->setValue(Density, metadatatext::densityText(recordsCount, f->NumberOfNulls));
            mFSList->setValue(BitWidth, qint64(f->BitWidth));
            mFSList->setValue(SizeBytes, qint64(f->FieldLength));
            mFSList->setValue(XmlType, fromStd(f->FTypeName));
            mFSList->setValue(Comments, fromStd(f->Comment));
            mFSList->setValue(Tags, fromStd(f->Tags));
            mFSList->post();
            names << fromStd(f->FieldName);
        }
        loadStatement = metadatatext::loadStatement(tableName, names, fileName);
        for (DataSet *ds : {mFSList.get(), mFM.get()})
            if (!ds->isEmpty())
                ds->setRecNo(0);
    }
    // columns as wide as their texts, a long lineage statement within reason
    for (RecordGridFrame *f : {mGFFLD, mGFFM}) {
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

void MetadataDialog::GenerateLoadStatementBtnClick()
{
    LoadStatementDialog dialog(this);
    dialog.se()->setLinesText(loadStatement);
    const int result = mRun ? mRun(&dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    QGuiApplication::clipboard()->setText(dialog.se()->linesText());
    usermessage::ask(this, usermessage::Kind::Information, clipboardMessage(), QMessageBox::Ok);
}

void MetadataDialog::getBrovikbtnClick()
{
    weblinks::open(weblinks::otherProduct());
}
