// Saving a table document: checks, backup, the six writers, progress.
#include "tableexport/tableexport.h"

#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvxfile.h"
#include "tabledoc/tabledocument.h"
#include "tableexport/exportrows.h"
#include "qlikfiles/qvdio.h"
#include "tableexport/safesave.h"
#include "toolkit/savefile.h"
#include "toolkit/files.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace orvo {

namespace {

std::string quoted(const std::string &s)
{
    return "\"" + s + "\"";
}

// A QVD target: the display fields with their names, biases, value kinds and
// symbols; the rows come straight from the row store.
void writeQvd(TableDocument &doc, OutputSink &out, const std::string &target, ExportProgress &progress)
{
    RowStore &rowStore = doc.Rows();
    const int32_t nf = rowStore.FieldsCount();
    QvdFile q;
    q.TableName = doc.TableName;
    // the table's own comment and tags go back as read
    q.TableComment = doc.Qvd().TableComment;
    q.TableTags = doc.Qvd().TableTags;
    q.SetNumberOfFields(nf);
    for (int32_t i = 0; i < nf; ++i) {
        const QvdField &s = rowStore.Field(i);
        QvdField &f = q.Fields[size_t(i)];
        f.FieldName = s.FieldName;
        // a field with nulls is written with Bias -2 in one pass
        f.Bias = rowStore.WriteBias(i) == -2 ? -2 : s.Bias;
        f.Comment = s.Comment;
        // a Qlik file's number format and tags go back as they were read
        f.KeepFormat = s.KeepFormat;
        f.FTypeName = s.FTypeName;
        f.FType = s.FType;
        f.nDec = s.nDec;
        f.UseThou = s.UseThou;
        f.Fmt = s.Fmt;
        f.Dec = s.Dec;
        f.Thou = s.Thou;
        f.Tags = s.Tags;
        f.IsDate = s.IsDate;
        f.ValFieldType = s.ValFieldType;
    }
    // the symbols are written from the table's own fields, not copied
    std::vector<const QvdField *> shown(static_cast<size_t>(nf), nullptr);
    for (int32_t i = 0; i < nf; ++i)
        shown[size_t(i)] = &rowStore.Field(i);
    q.LendSymbols(std::move(shown));
    if (rowStore.RowsAsStored())
        q.OfferRowsAsStored(rowStore.PackedRows().Data(), rowStore.RowCount(), rowStore.RecordByteSize(),
                            rowStore.RowLayouts());
    q.ParallelRows = true;   // ReadRows only reads
    q.WriteFile(
        out, target, rowStore.RowCount(),
        [&rowStore](int64_t first, int64_t count, int32_t *indexes) { rowStore.ReadRows(first, count, indexes); },
        [&progress](const std::string &, int64_t position, int64_t) { progress.Reached(position); });
}

// The symbols of one display column as the values a QVX record holds: each
// symbol's bytes as the QVD writer would write them, which are also a QVX
// dual value.
struct DualValues {
    CArray bytes;
    std::vector<size_t> offsets;   // symbol i is bytes [offsets[i], offsets[i + 1])

    DualValues(const QvdFile &q, int32_t fieldNo, bool countedTexts)
    {
        const SymbolTree &v = q.Fields[size_t(fieldNo)].Values;
        if (countedTexts) {   // texts only, which may hold zero bytes
            offsets.reserve(size_t(v.Count()) + 1);
            for (int32_t i = 0; i < v.Count(); ++i) {
                offsets.push_back(bytes.size());
                qvdsym::AppendTextWhole(bytes, QvdSymText, v.StoredText(i));
            }
            offsets.push_back(bytes.size());
            return;
        }
        CArray table;
        q.EncodeSymbolTable(fieldNo, table);
        const size_t n = size_t(v.Count());
        offsets.reserve(n + 1);
        bytes.reserve(table.size());
        for (size_t p = 0; offsets.size() < n;) {
            const size_t len = qvdsym::SymbolSize(table, p);
            offsets.push_back(bytes.size());
            const uint8_t t = table[p];
            if (t == QvdSymInt || t == QvdSymDouble || qvdsym::HasText(t)) {
                bytes.insert(bytes.end(), table.begin() + ptrdiff_t(p), table.begin() + ptrdiff_t(p + len));
            } else {
                // a type byte QVD readers take for a double: written as one
                double d;
                std::memcpy(&d, table.data() + p + 1, 8);
                qvdsym::AppendDouble(bytes, QvdSymDouble, d);
            }
            p += len;
        }
        offsets.push_back(bytes.size());
    }

    std::string_view Value(int32_t i) const
    {
        if (i < 0)
            return {};
        return {reinterpret_cast<const char *>(bytes.data()) + offsets[size_t(i)],
                offsets[size_t(i) + 1] - offsets[size_t(i)]};
    }
};

// A QVX target: every field a dual, every value written as what it is (the
// number and text of its symbol, a null as the null marker), every field
// with its number format.
void writeQvx(TableDocument &doc, OutputSink &out, ExportProgress &progress)
{
    RowStore &rowStore = doc.Rows();
    const int32_t nf = rowStore.FieldsCount();
    QvxFile x;
    x.WriteStream = true;
    x.onWriteToStream = [&out](const uint8_t *data, size_t size) { out.Write(data, size); };
    x.TableName = doc.TableName;
    x.SetNumberOfFields(nf);
    for (int32_t i = 0; i < nf; ++i)
        x.Fields[size_t(i)].FieldName = rowStore.Field(i).FieldName;
    x.SetDualType(true);
    std::vector<DualValues> values;
    values.reserve(size_t(nf));
    for (int32_t i = 0; i < nf; ++i) {
        const QvdField &f = rowStore.Field(i);
        QvxField &w = x.Fields[size_t(i)];
        w.FType = QvFieldAttrType::qvFAT_UNKNOWN;
        FromText(QvdFormatTypeName(f), w.FType);
        // a QVX header has no tags: a field that is a date by its "$timestamp"
        // tag alone says so by its format, or its numbers come back as numbers
        if (f.IsDate && !IsDateFormat(w.FType))
            w.FType = QvFieldAttrType::qvFAT_TIMESTAMP;
        w.nDec = f.nDec;
        w.UseThou = f.UseThou;
        w.Fmt = f.Fmt;
        w.Dec = f.Dec;
        w.Thou = f.Thou;
        const bool counted = WrittenAsCountedTexts(f);
        if (counted)
            x.SetCountedText(i);
        values.emplace_back(doc.Qvd(), rowStore.FieldOrder()[size_t(i)], counted);
    }
    try {
        x.WriteHeader();
        std::vector<std::string_view> record(static_cast<size_t>(nf));
        ForEachRow(rowStore, progress, [&](const int32_t *idx) {
            for (int32_t i = 0; i < nf; ++i)
                record[size_t(i)] = values[size_t(i)].Value(idx[i]);
            x.WriteDualRecord(record.data());
        });
        // ends the records with 0x1C, as Qlik's format has it, and reports a
        // failed write instead of leaving a cut file behind
        x.FinishWriting();
    } catch (...) {
        x.AbortWriting();
        throw;
    }
}

int32_t roundHalfEven(double v)
{
    return int32_t(std::nearbyint(v));   // the default rounding mode rounds halves to even
}

}   // namespace

std::optional<NameProblem> CheckFieldNames(const TableDocument &doc)
{
    const RowStore &rowStore = doc.Rows();
    const int32_t nf = rowStore.FieldsCount();
    std::unordered_map<std::string_view, int32_t> count;
    count.reserve(size_t(nf));
    for (int32_t c = 0; c < nf; ++c)
        ++count[rowStore.Field(c).FieldName];
    for (int32_t c = 0; c < nf; ++c) {
        const std::string &name = rowStore.Field(c).FieldName;
        if (count[name] > 1)
            return NameProblem{c, "Field: " + name + " is duplicated, Please currect it first!"};
    }
    for (int32_t c = 0; c < nf; ++c)
        if (rowStore.Field(c).FieldName.empty())
            return NameProblem{c, "Field " + std::to_string(c + 1) + " has no name, Please name it first!"};
    if (doc.TableName.empty())
        return NameProblem{-1, "The table has no name, Please name it first!"};
    return std::nullopt;
}

ExportType PlainSaveType(const TableDocument &doc)
{
    const std::string &name = doc.FileName();
    const bool loaded = doc.LoadModeText() != TableDocument::NotLoadedText;
    std::string ext;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos)
        ext = name.substr(dot);
    for (char &c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // the loader reads every file but ".qvd" as QVX
    if (loaded && ext != ".QVD")
        return ExportType::Qvx;
    return ExportTypeOf(name);
}

std::string BackupName(const std::string &fileName, std::time_t t, int n)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    std::string suffix = ".";
    suffix += stamp;
    if (n > 0) {
        suffix += '-';
        suffix += std::to_string(n);
    }
    suffix += ".bak";
    // a name that would pass the 255-byte limit of a file name is cut, its
    // extension and the stamp kept
    constexpr size_t kNameMax = 255;
    const size_t slash = fileName.rfind('/');
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    std::string base = fileName.substr(from);
    if (base.size() + suffix.size() > kNameMax) {
        const size_t dot = base.rfind('.');
        std::string ext = dot != std::string::npos && dot > 0 && base.size() - dot <= 16 ? base.substr(dot) : "";
        size_t cut = kNameMax - std::min(kNameMax, suffix.size() + ext.size());
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base = base.substr(0, cut) + ext;
    }
    return fileName.substr(0, from) + base + suffix;
}

SaveResult SaveToFile(TableDocument &doc, const std::string &fileName, const SaveOptions &options)
{
    if (doc.Loading())
        throw ExportError("Cannot save \"" + fileName + "\" while the table is loading");
    if (auto problem = CheckFieldNames(doc))
        throw ExportError(problem->Message);
    SaveResult result;
    result.FileName = exportio::ResolveTarget(NormalizeFileName(fileName));
    const std::string &target = result.FileName;
    result.Type = options.Type ? *options.Type : ExportTypeOf(target);
    RowStore &rowStore = doc.Rows();
    const bool xls = result.Type == ExportType::Excel && IsXlsFile(target);
    if (result.Type == ExportType::Excel)
        CheckExcelLimits(rowStore, xls, target);
    CheckStoredTexts(rowStore, doc.TableName, result.Type, xls, target);
    if (result.Type == ExportType::Qvd || result.Type == ExportType::Qvx)
        CheckHeaderTexts(doc, result.Type, target);
    if (result.Type == ExportType::Qvx && rowStore.FieldsCount() == 0)
        throw ExportError("Cannot save " + quoted(target) + ": a QVX file needs at least one field");

    // the backup comes first: when it cannot be made nothing is written
    exportio::Backup backup;
    if (options.MakeBackup && qvdio::IsRegularFile(target))
        backup = exportio::Backup(target, options.Now ? options.Now() : std::time(nullptr));
    result.BackupName = backup.Name();

    doc.ResetStatus();
    doc.Status.SetUpdateFrequency(std::max(1, roundHalfEven(double(rowStore.RowCount()) / 10.0)));
    ExportProgress progress(doc);
    try {
        std::unique_ptr<OutputSink> out = options.Sink ? options.Sink(target) : std::make_unique<SaveFile>(target);
        switch (result.Type) {
        case ExportType::Text:
        case ExportType::Xml:
        case ExportType::Sql: WriteTextExport(doc, result.Type, *out, progress); break;
        case ExportType::Qvx: writeQvx(doc, *out, progress); break;
        case ExportType::Qvd: writeQvd(doc, *out, target, progress); break;
        case ExportType::Excel:
            if (doc.OnStatusText)
                doc.OnStatusText("Writing File: " + target);
            if (xls)
                WriteXls(rowStore, *out, progress);
            else
                WriteXlsx(rowStore, *out, target, progress);
            break;
        }
        out->Commit();
        result.Notice = out->Notice();
        if (result.Type == ExportType::Excel && doc.OnStatusText)
            doc.OnStatusText("Done Writing File: " + target);
    } catch (const ExportError &) {
        backup.Undo();
        throw;
    } catch (const SinkError &e) {
        backup.Undo();
        throw ExportError("Cannot save " + quoted(target) + ": " + e.Reason());
    } catch (const std::exception &e) {
        backup.Undo();
        throw ExportError("Cannot save " + quoted(target) + ": " + e.what());
    }
    progress.Finish();
    result.Rows = progress.Records();
    return result;
}

}   // namespace orvo
