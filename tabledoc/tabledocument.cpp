// The document of one tab: a new table, and loading QVD files (QVX files: tabledocument_qvx.cpp).
#include "tabledoc/tabledocument.h"
#include "tabledoc/documenttable.h"
#include "qlikfiles/qvxfile.h"
#include "toolkit/files.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

namespace orvo {

namespace {

// Load errors name the file they come from, unless their text does already.
[[noreturn]] void RethrowNamingFile(const std::string &fileName, const std::exception &e)
{
    // Called only from inside a catch block, so the bare throw rethrows the exception being
    // handled with its own type. When its text does not already hold the file name, it is wrapped
    // instead, and the caller then sees a std::runtime_error whatever the original type was.
    const std::string what = e.what();
    if (what.find(fileName) != std::string::npos)
        throw;
    throw std::runtime_error("Cannot open \"" + fileName + "\": " + what);
}

}   // namespace

TableDocument::TableDocument()
{
    NewTable();
}

TableDocument::~TableDocument() = default;

void TableDocument::NewTable()
{
    // While a load runs this returns at once, so a callback fired by the load cannot swap in a
    // table that the load would then replace.
    if (mLoading)
        return;
    // Every one of the kFields fields has no symbols, so each count of nulls is the full kRows and
    // each current index is RowStore::NullIndex.
    constexpr int32_t kFields = 4, kRows = 9;
    auto q = std::make_unique<QvdFile>();
    q->SetNumberOfFields(kFields);
    for (int32_t i = 0; i < kFields; ++i) {
        QvdField &f = q->Fields[size_t(i)];
        f.FieldName = FieldNameF(i + 1);
        f.ID = i;
        f.NumberOfNulls = kRows;
        f.CurrentValueIndex = RowStore::NullIndex;
        q->Indexes[size_t(i)] = RowStore::NullIndex;
    }
    auto rowStore = std::make_unique<RowStore>();
    // The row store keeps the pointer to q; moving the unique_ptr into mQvd below keeps the
    // object's address, so that pointer stays valid.
    rowStore->SetQvd(q.get());
    rowStore->AppendNullRows(kRows);
    rowStore->CalculateLength();
    // mRows is replaced before mQvd, so the old row store is destroyed while the old QvdFile it
    // was set over still exists.
    mRows = std::move(rowStore);
    mQvd = std::move(q);
    TableName = "Table";
    mXmlHeader.clear();
    mQvxHeader.clear();
    mFileName.clear();
    mLoadMode = NotLoadedText;
    // Modified but not edited, and the saved table name equals TableName, so HasUnsavedEdits() is
    // false for an untouched new table.
    mModified = true;
    mEdited = false;
    mRowsLeftOut = false;
    mSavedTableName = TableName;
}

void TableDocument::MarkSaved()
{
    // Leaves mModified as it is: only the edit flags and the saved table name follow the save.
    mEdited = false;
    mRowsLeftOut = false;
    mSavedTableName = TableName;
}

void TableDocument::SetFileName(const std::string &value)
{
    mFileName = value;
    if (OnChangeFile)
        OnChangeFile(mFileName);
}

void TableDocument::StepText(const char *text)
{
    if (OnStatusText)
        OnStatusText(text);
}

void TableDocument::Yield()
{
    if (OnYield)
        OnYield();
}

void TableDocument::ResetStatus()
{
    Status.Reset(mRows->RowCount());
}

void TableDocument::RefreshStatus(int64_t records, int64_t position)
{
    Status.Update(records, position);
    if (OnShowStatus)
        OnShowStatus(Status.Info());
}

const std::string &TableDocument::XmlHeader() const
{
    // Built lazily: the first call after a QVX load turns the kept header into text and empties
    // mQvxHeader, so later calls return the cached mXmlHeader.
    if (!mQvxHeader.empty()) {
        QvxFile x;
        x.SetXmlHeader(mQvxHeader);
        mXmlHeader = x.GetXmlHeader();
        mQvxHeader = std::string();
    }
    return mXmlHeader;
}

bool TableDocument::LoadData(const std::string &fileName)
{
    if (fileName.empty() || mLoading)
        return false;
    mLoading = true;
    // Clears mLoading on every way out of this method, including each throw from the checks, the
    // loaders or RethrowNamingFile.
    struct Done {
        bool &loading;
        ~Done() { loading = false; }
    } done{mLoading};
    ResetStatus();

    // an open dialog accepts names of files that do not exist
    std::error_code ec;
    const std::string path = NormalizeFileName(fileName);
    // The error_code overloads keep the filesystem calls from throwing; a check that fails counts
    // as "not a regular file".
    if (!std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("Cannot open file \"" + fileName + "\": " +
                                 (std::filesystem::exists(path, ec) ? "it is not a file" : "it does not exist"));

    // The extension is upper-cased byte by byte, so "data.Qvd" gives ".QVD"; any other extension,
    // or none, is loaded as QVX.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    Table t;
    try {
        if (ext == ".QVD")
            LoadQvd(path, t);
        else
            LoadQvx(path, t);
    } catch (const std::exception &e) {
        RethrowNamingFile(fileName, e);
    }

    // the new table replaces the old one only now that it is complete
    mRows = std::move(t.rowStore);
    mQvd = std::move(t.qvd);
    mXmlHeader = std::move(t.xml);
    mQvxHeader = std::move(t.qvxHeader);
    TableName = std::move(t.tableName);
    mModified = false;
    mEdited = false;
    mRowsLeftOut = t.rowsLeftOut;
    // For example, notice "x" from file "a.qvx" becomes "\"a.qvx\": x".
    mLoadNotice = t.notice.empty() ? std::string() : "\"" + fileName + "\": " + t.notice;
    mSavedTableName = TableName;
    StepText(DoneText);
    RefreshStatus(Status.Records(), Status.Info().Position);
    mLoadMode = PartialLoad ? PartialLoadText : FullLoadText;
    // Set last, so OnChangeFile sees the document with its new table already in place.
    SetFileName(fileName);
    return true;
}

void TableDocument::LoadQvd(const std::string &fileName, Table &t)
{
    QvdFile &q = *t.qvd;
    RowStore &rowStore = *t.rowStore;
    const CallBackProc progress = [this](const std::string &caption, int64_t position, int64_t max) {
        if (OnProgress)
            OnProgress(caption, position, max);
    };
    q.SetFileName(fileName);
    StepText(ReadingHeaderText);
    Yield();
    q.SetNumberOfFields(0);
    q.ReadHeader();
    t.xml = q.FileXmlHeader;
    t.tableName = q.TableName;

    StepText(ReadingValuesText);
    Yield();
    // the rows are read while the symbol tables are decoded
    const int64_t rows = PartialLoad ? std::min<int64_t>(q.NoOfRecords, PartialRows) : q.NoOfRecords;
    QvdPackedRows packed = q.ReadValuesAndRecords(rows, progress);
    rowStore.SetQvd(&q);
    rowStore.CalculateLength();
    Yield();

    StepText(ReadingDataText);
    rowStore.ReadingData = true;
    Status.Info().Max = rows;
    RefreshStatus(0);
    Yield();
    // For example, 1000 rows read of 5000 records leaves rows out.
    t.rowsLeftOut = rows < q.NoOfRecords;
    // With no rows, the packed rows read are dropped and an empty QvdPackedRows is given instead.
    rowStore.SetPackedRows(rows > 0 ? std::move(packed) : QvdPackedRows());
    RefreshStatus(rows);
    rowStore.ReadingData = false;
    rowStore.CountValues();
    Yield();
    q.CloseStreams();
}

}   // namespace orvo
