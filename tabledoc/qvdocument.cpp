// The document of one tab: a new table, and loading QVD and QVX files.
#include "tabledoc/qvdocument.h"
#include "qlikfiles/qvdintern.h"
#include "qlikfiles/qvxfile.h"
#include "toolkit/zultools.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace orvo {

// Holds what one load builds. LoadData moves these parts into the document only after LoadQvd or
// LoadQvx returns without throwing, so a failed load leaves the current table untouched.
struct QvDocument::Table {
    std::unique_ptr<QvdFile> qvd = std::make_unique<QvdFile>();
    std::unique_ptr<DatArray> dd = std::make_unique<DatArray>();
    std::string xml;
    std::string tableName;
    bool rowsLeftOut = false;   // a partial load stopped before the file's end
};

namespace {

// Load errors name the file they come from, unless their text does already.
[[noreturn]] void RethrowNamingFile(const std::string &fileName, const std::exception &e)
{
    const std::string what = e.what();
    // The bare throw rethrows the exception being handled, keeping its own type; this works
    // because the function is only called inside LoadData's catch block.
    if (what.find(fileName) != std::string::npos)
        throw;
    throw std::runtime_error("Cannot open \"" + fileName + "\": " + what);
}

} // namespace

QvDocument::QvDocument()
{
    NewTable();
}

QvDocument::~QvDocument() = default;

void QvDocument::NewTable()
{
    // Ignored while a load runs, so during LoadData the document's table is replaced only by the
    // load's own final moves.
    if (mLoading)
        return;
    // Builds a table of 4 fields and 9 rows in which every value is null, with each field's name
    // taken from FieldNameF(1) to FieldNameF(4).
    constexpr int32_t kFields = 4, kRows = 9;
    auto q = std::make_unique<QvdFile>();
    q->SetNumberOfFields(kFields);
    for (int32_t i = 0; i < kFields; ++i) {
        QvdField &f = q->Fields[size_t(i)];
        f.FieldName = FieldNameF(i + 1);
        f.ID = i;
        f.NumberOfNulls = kRows;
        f.CurrentValueIndex = DatArray::NullIndex;
        q->Indexes[size_t(i)] = DatArray::NullIndex;
    }
    auto dd = std::make_unique<DatArray>();
    dd->SetQVD(q.get());
    dd->AppendNullRows(kRows);
    dd->CalculateLength();
    mDD = std::move(dd);
    mQVD = std::move(q);
    TableName = "Table";
    mXML.clear();
    mFileName.clear();
    mLoadMode = NotLoadedText;
    mModified = true;
    mEdited = false;
    mRowsLeftOut = false;
    mSavedTableName = TableName;
}

void QvDocument::MarkSaved()
{
    mEdited = false;
    mRowsLeftOut = false;
    mSavedTableName = TableName;
}

void QvDocument::SetFileName(const std::string &value)
{
    mFileName = value;
    if (OnChangeFile)
        OnChangeFile(mFileName);
}

void QvDocument::StepText(const char *text)
{
    if (OnStatusText)
        OnStatusText(text);
}

void QvDocument::Yield()
{
    if (OnYield)
        OnYield();
}

void QvDocument::ResetStatus()
{
    Status.Reset(mDD->RowCount());
}

void QvDocument::RefreshStatus(int64_t records, int64_t position)
{
    Status.Update(records, position);
    if (OnShowStatus)
        OnShowStatus(Status.Info());
}

bool QvDocument::LoadData(const std::string &fileName)
{
    if (fileName.empty() || mLoading)
        return false;
    mLoading = true;
    // The guard clears mLoading on every way out, including throws from the file checks and the
    // loaders, so a failed load does not block the next one.
    struct Done {
        bool &loading;
        ~Done() { loading = false; }
    } done{mLoading};
    // Max starts as the current table's row count; LoadQvd and LoadQvx set it again once the
    // file's own rows are known.
    ResetStatus();

    // an open dialog accepts names of files that do not exist
    std::error_code ec;
    const std::string path = NormalizeFileName(fileName);
    // The error_code overloads do not throw; a missing path and a path that is not a regular file
    // get different messages.
    if (!std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("Cannot open file \"" + fileName + "\": " +
                                 (std::filesystem::exists(path, ec) ? "it is not a file" : "it does not exist"));

    std::string ext = std::filesystem::path(path).extension().string();
    // The extension is upper-cased, so "a.qvd" and "A.QVD" both go to LoadQvd; any other
    // extension, or none, is read as QVX.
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
    mDD = std::move(t.dd);
    mQVD = std::move(t.qvd);
    mXML = std::move(t.xml);
    TableName = std::move(t.tableName);
    mModified = false;
    mEdited = false;
    mRowsLeftOut = t.rowsLeftOut;
    mSavedTableName = TableName;
    StepText(DoneText);
    // Reports the statistics the loader left in Status, after the new table is in place.
    RefreshStatus(Status.Records(), Status.Info().Position);
    mLoadMode = PartialLoad ? PartialLoadText : FullLoadText;
    SetFileName(fileName);
    return true;
}

void QvDocument::LoadQvd(const std::string &fileName, Table &t)
{
    QvdFile &q = *t.qvd;
    DatArray &dd = *t.dd;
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
    q.ReadValuesORVO(progress);
    dd.SetQVD(&q);
    dd.CalculateLength();
    Yield();

    StepText(ReadingDataText);
    dd.ReadingData = true;
    // For example, a file of 1000000 records with PartialRows 1000 reads 1000 rows and sets
    // rowsLeftOut.
    const int64_t rows = PartialLoad ? std::min<int64_t>(q.NoOfRecords, PartialRows) : q.NoOfRecords;
    Status.Info().Max = rows;
    RefreshStatus(0);
    Yield();
    t.rowsLeftOut = rows < q.NoOfRecords;
    // With zero rows, ReadRecords is not called and the table gets empty packed rows.
    dd.SetPackedRows(rows > 0 ? q.ReadRecords(rows, progress) : QvdPackedRows());
    RefreshStatus(rows);
    dd.ReadingData = false;
    dd.CountValues();
    Yield();
    q.CloseStreams();
}

void QvDocument::LoadQvx(const std::string &fileName, Table &t)
{
    QvdFile &q = *t.qvd;
    DatArray &dd = *t.dd;
    QVXFile x;
    // Undoes any raise that Apply made during an earlier load, so refreshes start again every
    // DefaultUpdateFrequency rows.
    Status.SetUpdateFrequency(LoadStatus::DefaultUpdateFrequency);
    x.FileName = fileName;
    StepText(ReadingHeaderText);
    x.ReadHeader();
    t.xml = x.GetXmlHeader();
    t.tableName = x.TableName;

    const int32_t nf = x.NumberOfFields();
    q.SetNumberOfFields(nf);
    Status.Info().Max = 10000;
    for (int32_t i = 0; i < nf; ++i) {
        const QwField &src = x.Fields[size_t(i)];
        QvdField &f = q.Fields[size_t(i)];
        f.FieldName = src.FieldName;
        f.CurrentValueIndex = DatArray::NullIndex;
        // the field's number format goes on into the table, and decides how
        // its numbers are shown
        f.KeepFormat = true;
        f.FTypeName = ToText(src.FType);
        f.FType = QvdFieldAttrType(uint8_t(src.FType));
        f.IsDate = IsDateFormat(src.FType);
        f.nDec = src.nDec;
        f.UseThou = src.UseThou;
        f.Fmt = src.Fmt;
        f.Dec = src.Dec;
        f.Thou = src.Thou;
    }
    StepText(ReadingDataText);
    dd.SetQVD(&q);

    // every value becomes the symbol of its own kind, exactly as read
    QvdSymbolInterner symbols(q);
    const int64_t limit = PartialLoad ? PartialRows : std::numeric_limits<int64_t>::max();
    std::vector<uint32_t> row(static_cast<size_t>(nf));
    int64_t records = 0;
    while (records < limit && x.ReadRecord()) {
        for (int32_t i = 0; i < nf; ++i) {
            const std::string &sym = x.Fields[size_t(i)].Symbol;
            if (sym.empty()) {
                row[size_t(i)] = DatArray::NullIndex;
                // Any single empty symbol in a field leaves that field's Bias at -2 for the whole
                // load.
                q.Fields[size_t(i)].Bias = -2;
            } else {
                row[size_t(i)] = uint32_t(symbols.Intern(i, sym));
            }
        }
        dd.AppendRow(row.data());
        ++records;
        // With the default of 5000, the status refreshes at rows 5000, 10000 and so on; a fast
        // load raises the interval through Apply.
        if (records % Status.UpdateFrequency() == 0)
            RefreshStatus(records, x.SourceFilePosition());
    }
    // Only a limited load can stop exactly at the limit; a file that ends on the limit reads false
    // here and leaves nothing out.
    if (records == limit) {
        // Whether the file goes on: one record more tells. A record that
        // cannot be read there still counts as one left out.
        try {
            t.rowsLeftOut = x.ReadRecord();
        } catch (const std::exception &) {
            t.rowsLeftOut = true;
        }
    }
    // a QVX header has no tags: those of the values' kind
    for (QvdField &f : q.Fields) {
        f.Tags.clear();
        // Joins the derived tags with commas, with no leading comma.
        for (const std::string &tag : QvdDerivedTags(f.ValFieldType))
            f.Tags += (f.Tags.empty() ? "" : ",") + tag;
    }
    dd.CountValues();
    dd.CalculateLength();
    x.CloseStreams();
    // The callback is not called here; LoadData's RefreshStatus shows these final numbers.
    Status.Update(records);
    Status.Info().Max = records;
}

} // namespace orvo
