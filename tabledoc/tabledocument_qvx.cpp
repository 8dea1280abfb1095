// Loading a QVX file into the document: records read in batches, their values
// interned as symbols on a second thread.
#include "tabledoc/tabledocument.h"
#include "tabledoc/documenttable.h"
#include "qlikfiles/qvdintern.h"
#include "qlikfiles/qvxfile.h"
#include "tabledoc/parallel.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace orvo {

namespace {

// Records of a QVX file as read: per field the symbol bytes of its values one
// after another (a null takes none), where each ends, and the symbol indexes
// they become. Fields whose values take no bytes in the file hold the first
// record's value in every record: nothing of theirs is kept per row or per
// batch (columns and idx are those of the kept fields, in their order).
struct QvxBatch {
    static constexpr int64_t FewestRows = 16384;
    // All a batch holds, the ends and indexes of its rows included: the
    // batches read ahead cost the same whatever the table's size, so they
    // stay small beside a table of a million rows of a hundred fields.
    static constexpr size_t MaxBytes = size_t(2) << 20;
    static constexpr size_t BytesPerValue = sizeof(uint32_t) + sizeof(int32_t);   // its end and its index

    struct Column : QvxSymbolBuffer {
        std::unique_ptr<uint32_t[]> ends;   // room for `room` rows, as many as were read
    };

    QvxBatch(size_t fields, const std::vector<uint32_t> &kept)
        : kept(kept), columns(kept.size()), into(fields, nullptr), idx(kept.size()),
          // a batch costs a step per field besides its values: one of many
          // fields that take no bytes holds as many rows as it has fields
          maxRows(std::clamp<int64_t>(int64_t(fields / (kept.size() + 1)), FewestRows, int64_t(1) << 22))
    {
        for (size_t k = 0; k < kept.size(); ++k)
            into[kept[k]] = &columns[k];
    }
    void Clear()
    {
        for (Column &c : columns)
            c.size = 0;
        rows = 0;
        size = 0;
    }
    // The next record's values straight into the columns; false at the end.
    // `records`: those read before it in the whole load.
    bool Read(QvxFile &x, int64_t records)
    {
        if (!x.ReadRecord(into.data()))
            return false;
        if (rows == room)
            MoreRoom(records, x.SourceFilePosition());
        size_t total = 0;
        for (size_t k = 0; k < kept.size(); ++k) {
            Column &c = columns[k];
            if (c.size > UINT32_MAX)
                throw std::length_error("A value of field \"" + x.Fields[kept[k]].FieldName + "\" is too long");
            c.ends[rows] = uint32_t(c.size);
            total += c.size;
        }
        ++rows;
        size = total + size_t(rows) * RowBytes();
        return true;
    }

    // A small file's batch takes the room of its rows, not of a large file's;
    // one that the part of the file read shows to be large takes the room of
    // a full batch at once (`position`: of 10000), and its values' bytes as
    // much as its rows so far tell, rather than doubling them again and again.
    void MoreRoom(int64_t records, int32_t position)
    {
        const bool large =
            records >= maxRows || (position > 0 && double(records + 1) * 10000.0 >= double(maxRows) * position);
        // a batch of wide rows ends at MaxBytes before it has maxRows
        const int64_t fit = int64_t((MaxBytes + RowBytes() - 1) / RowBytes());
        const int64_t wanted = large ? maxRows : std::min(maxRows, std::max<int64_t>(1024, room * 2));
        const int64_t next = std::max(rows + 1, std::min(wanted, fit));
        size_t now = size_t(rows + 1) * RowBytes();
        for (const Column &c : columns)
            now += c.size;
        const double rowsAhead =
            std::min(double(next), double(MaxBytes) * double(rows + 1) / double(std::max<size_t>(now, 1)));
        for (Column &c : columns) {
            std::unique_ptr<uint32_t[]> ends = std::make_unique_for_overwrite<uint32_t[]>(size_t(next));
            if (rows > 0)
                std::memcpy(ends.get(), c.ends.get(), size_t(rows) * sizeof(uint32_t));
            c.ends = std::move(ends);
            const size_t want = size_t(double(c.size) / double(rows + 1) * rowsAhead * 1.125);
            if (large && rows > 0 && want > c.cap)
                c.Grow(want - c.size);
        }
        room = next;
    }

    size_t RowBytes() const { return std::max<size_t>(kept.size() * BytesPerValue, 1); }

    const std::vector<uint32_t> &kept;
    std::vector<Column> columns;
    std::vector<QvxSymbolBuffer *> into;   // by field: its column; nullptr: read into its Symbol
    std::vector<std::vector<int32_t>> idx;
    const int64_t maxRows;
    int64_t rows = 0;
    int64_t room = 0;
    size_t size = 0;
    int64_t expectedRecords = 0;      // in the whole load, as far as the part read tells
    std::vector<int32_t> zeroBytes;   // fields whose texts held zero bytes up to this batch
};

// The records a load will have read in all, judged from the part of the file
// read so far (and a sixteenth more, as later records may be shorter); never
// more than 16 times those read (records of no bytes tell nothing), and
// exact at the end.
int64_t ExpectedRecords(int64_t records, int32_t position, bool more, int64_t limit)
{
    if (!more || records <= 0)
        return records;
    const double ofFile = position > 0 ? double(records) * 10000.0 / double(position) * 17 / 16 : double(limit);
    return int64_t(std::min({ofFile, double(records) * 16, double(limit)}));
}

// The texts the reader mended because they were not UTF-8, as a sentence.
std::string MendedTextsNotice(const QvxFile &x)
{
    const QvxFile::MendedTexts &m = x.MendedUtf8();
    std::string s;
    if (m.Count > 0) {
        s = std::to_string(m.Count) + (m.Count == 1 ? " value held" : " values held") +
            " bytes that are not UTF-8; each such sequence now reads U+FFFD, the replacement character. The first: "
            "record " +
            std::to_string(m.Record) + ", field " + std::to_string(m.Field + 1) + " \"" +
            x.Fields[size_t(m.Field)].FieldName + "\".";
    }
    if (x.HeaderMended())
        s += std::string(s.empty() ? "" : " ") +
             "Its header held bytes that are not UTF-8; each such sequence in its names now reads U+FFFD.";
    return s;
}

}   // namespace

void TableDocument::LoadQvx(const std::string &fileName, Table &t)
{
    QvdFile &q = *t.qvd;
    RowStore &rowStore = *t.rowStore;
    QvxFile x;
    Status.SetUpdateFrequency(LoadStatus::DefaultUpdateFrequency);
    x.FileName = fileName;
    StepText(ReadingHeaderText);
    x.ReadHeader();
    t.qvxHeader = std::move(x.FileXmlHeader);   // XmlHeader builds the text from it when asked
    t.tableName = x.TableName;

    const int32_t nf = x.NumberOfFields();
    q.SetNumberOfFields(nf);
    Status.Info().Max = 10000;
    for (int32_t i = 0; i < nf; ++i) {
        const QvxField &src = x.Fields[size_t(i)];
        QvdField &f = q.Fields[size_t(i)];
        f.FieldName = src.FieldName;
        f.CurrentValueIndex = RowStore::NullIndex;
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
    rowStore.SetQvd(&q);

    // Every value becomes the symbol of its own kind, exactly as read.
    // Records are read in batches; while the next batch is read, the values
    // of the last one are interned on the other cores, field by field (the
    // fields are independent), and each use is counted as it is met.
    QvdSymbolInterner symbols(q);
    const int64_t limit = PartialLoad ? PartialRows : std::numeric_limits<int64_t>::max();
    // batches read ahead of the interning: one is read while the other is
    // interned: two of MaxBytes take the memory of four of half as much and
    // start the interning's threads half as often. They are made as they
    // are first needed: a small file takes one.
    constexpr size_t Depth = 2;
    std::vector<QvxBatch> batches;
    batches.reserve(Depth);   // they stay where they are
    // the fields whose values take bytes; the others hold one value throughout
    const std::vector<uint32_t> &kept = x.FieldsWithBytes();
    std::vector<int64_t> nulls(kept.size(), 0);   // of kept[k]
    std::vector<uint32_t> constant;
    {
        std::vector<char> varies(size_t(nf), 0);
        for (const uint32_t j : kept)
            varies[j] = 1;
        for (uint32_t j = 0; j < uint32_t(nf); ++j)
            if (!varies[j])
                constant.push_back(j);
    }
    // the first record's values of those, one after another: sameBytes[sameAt[k],
    // sameAt[k + 1]) is constant[k]'s
    std::string sameBytes;
    std::vector<size_t> sameAt;
    std::vector<int32_t> same(size_t(nf), -1);     // their index; -1 null (and for the kept fields)
    std::vector<int32_t> longest(size_t(nf), 0);   // of the symbols' texts, measured as they come
    bool constantInterned = false;
    int64_t interned = 0;   // records before the batch being interned
    const auto intern = [&](QvxBatch &b) {
        interned += b.rows;
        symbols.ExpectGrowth(double(b.expectedRecords) / double(std::max<int64_t>(interned, 1)));
        if (!constantInterned && b.rows > 0) {
            // once: their use is counted when the records are all read
            ParallelFor(
                constant.size(),
                [&](size_t k) {
                    const uint32_t j = constant[k];
                    const QvdField &f = q.Fields[j];
                    const std::string_view bytes(sameBytes.data() + sameAt[k], sameAt[k + 1] - sameAt[k]);
                    if (!bytes.empty())
                        same[j] = symbols.Intern(int32_t(j), bytes);
                    longest[j] = RowStore::LongestText(f, 0, f.Values.Count());
                },
                constant.size() >= (1 << 14) ? std::min(WorkerCount() - 1, 4u) : 1);
            constantInterned = true;
        }
        // a core stays with the reading (more than four took its memory
        // bandwidth); a small batch is done sooner than threads start
        const size_t threads = b.rows * int64_t(kept.size()) >= (1 << 14) ? std::min(WorkerCount() - 1, 4u) : 1;
        ParallelFor(
            kept.size(),
            [&](size_t k) {
                const uint32_t j = kept[k];
                QvdField &f = q.Fields[j];
                std::vector<int32_t> &idx = b.idx[k];
                idx.resize(size_t(b.rows));
                const int32_t before = f.Values.Count();
                symbols.InternColumn(int32_t(j), b.columns[k].bytes.get(), b.columns[k].ends.get(), size_t(b.rows),
                                     idx.data());
                longest[j] = std::max(longest[j], RowStore::LongestText(f, before, f.Values.Count()));
                int32_t *counts = f.Values.UseCounts();
                for (const int32_t i : idx) {
                    if (i < 0)
                        ++nulls[k];
                    else
                        ++counts[i];
                }
                if (nulls[k] > 0)
                    f.Bias = -2;
            },
            threads);
    };
    std::vector<const int32_t *> columns(size_t(nf), nullptr);   // nullptr: the field's `same` value
    const auto appendRows = [&](const QvxBatch &b) {
        for (size_t k = 0; k < kept.size(); ++k)
            columns[kept[k]] = b.idx[k].data();
        rowStore.AppendColumns(b.rows, columns, same.data(), b.expectedRecords);
    };
    SerialWorker interning;   // after what it uses: joined before they go
    int64_t records = 0;
    bool more = true;
    for (size_t cur = 0; more; cur = (cur + 1) % Depth) {
        if (cur == batches.size())
            batches.emplace_back(size_t(nf), kept);
        QvxBatch &b = batches[cur];
        // the batch read into here before is interned and its rows are in the table
        interning.Wait(Depth - 1);
        b.Clear();
        while (b.rows < b.maxRows && b.size < QvxBatch::MaxBytes) {
            if (records >= limit || !b.Read(x, records)) {
                more = false;
                break;
            }
            if (records == 0) {
                sameAt.reserve(constant.size() + 1);
                for (const uint32_t j : constant) {
                    sameAt.push_back(sameBytes.size());
                    sameBytes += x.Fields[j].Symbol;
                }
                sameAt.push_back(sameBytes.size());
            }
            ++records;
            if (records % Status.UpdateFrequency() == 0)
                RefreshStatus(records, x.SourceFilePosition());
        }
        b.expectedRecords = ExpectedRecords(records, x.SourceFilePosition(), more, limit);
        b.zeroBytes.clear();
        for (const uint32_t j : kept)
            if (x.Fields[j].TextHeldZeroByte)
                b.zeroBytes.push_back(int32_t(j));
        interning.Start([&symbols, &intern, &appendRows, &b] {
            // a field whose texts hold zero bytes has its symbols told apart
            // by all their bytes from this batch on (no Intern runs now)
            for (const int32_t j : b.zeroBytes)
                symbols.KeepZeroBytes(j);
            intern(b);
            appendRows(b);
        });
    }
    interning.Wait();
    t.notice = MendedTextsNotice(x);
    // counted as interned: every symbol is used, the nulls are known
    for (QvdField &f : q.Fields) {
        f.NumberOfNulls = 0;
        f.NumberOfUnusedValues = 0;
    }
    for (size_t k = 0; k < kept.size(); ++k)
        q.Fields[kept[k]].NumberOfNulls = int32_t(nulls[k]);
    if (records > 0)
        for (const uint32_t j : constant) {
            if (same[j] < 0) {
                q.Fields[j].NumberOfNulls = int32_t(records);
                q.Fields[j].Bias = -2;
            } else {
                q.Fields[j].Values.UseCounts()[same[j]] += int32_t(records);
            }
        }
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
        for (const std::string &tag : QvdDerivedTags(f.ValFieldType))
            f.Tags += (f.Tags.empty() ? "" : ",") + tag;
    }
    rowStore.CalculateLength(longest);
    x.CloseStreams();
    Status.Update(records);
    Status.Info().Max = records;
}

}   // namespace orvo
