// Progress of a save and the text, XML and SQL row writers.
#include "tableexport/exportrows.h"

#include "tabledoc/parallel.h"
#include "tabledoc/tabledocument.h"
#include "toolkit/delimitedwriter.h"

#include <stdexcept>

namespace orvo {

// The document's update frequency, never below 1, so the division in Reached never divides by
// zero.
int64_t ExportProgress::Frequency() const
{
    return std::max<int64_t>(1, mDoc.Status.UpdateFrequency());
}

void ExportProgress::Refresh()
{
    mDoc.RefreshStatus(mRecords);
}

// Raises the count to `records` one multiple of the frequency at a time, refreshing at each. With
// frequency 100, a count of 0 and `records` 250: 100 refreshes, 200 refreshes, then 300 passes
// 250, so the count becomes 250 with no refresh. The frequency is read again on each step.
void ExportProgress::Reached(int64_t records)
{
    // a writer that starts again from row 0 starts the count again
    if (records <= mRecords)
        mRecords = 0;
    while (mRecords < records) {
        const int64_t f = Frequency();
        const int64_t next = (mRecords / f + 1) * f;
        if (next > records) {
            mRecords = records;
            break;
        }
        mRecords = next;
        Refresh();
    }
}

// For each field, texts are built only when some symbol has no stored text. All of that field's
// texts then go end to end into `made`, and offsets[i] .. offsets[i+1] bound symbol i. A field
// whose symbols all store their text keeps empty offsets and is read from its symbols.
RowTexts::RowTexts(const RowStore &rowStore) : mColumns(size_t(std::max(rowStore.FieldsCount(), 0)))
{
    // columns are independent: their texts are made side by side
    ParallelFor(mColumns.size(), [&](size_t c) {
        Column &col = mColumns[c];
        col.values = &rowStore.Field(int32_t(c)).Values;
        const SymbolTree &v = *col.values;
        int32_t i = 0;
        while (i < v.Count() && v.HasStoredText(i))
            ++i;
        if (i == v.Count())
            return;
        col.offsets.reserve(size_t(v.Count()) + 1);
        col.offsets.push_back(0);
        std::string scratch;
        for (i = 0; i < v.Count(); ++i) {
            const std::string_view t = v.Text(i, scratch);
            // Offsets are 32-bit, so a field whose joined texts would pass UINT32_MAX bytes is
            // refused with std::length_error instead of wrapping.
            if (col.made.size() + t.size() > UINT32_MAX)
                throw std::length_error("The texts of field \"" + rowStore.Field(int32_t(c)).FieldName +
                                        "\" exceed 4 GiB");
            col.made.insert(col.made.end(), t.begin(), t.end());
            col.offsets.push_back(uint32_t(col.made.size()));
        }
        // a column of empty texts only still reads through the offsets
        if (col.made.empty())
            col.made.push_back(0);
    });
}

// Builds the field texts once, then writes one line per row through ForEachRow, which also drives
// the progress. Each line goes to the writer as soon as it is complete. A type other than Text,
// Xml or Sql writes nothing, and the writer is still closed.
void WriteTextExport(TableDocument &doc, ExportType type, OutputSink &out, ExportProgress &progress)
{
    const RowStore &rowStore = doc.Rows();
    const int32_t nf = rowStore.FieldsCount();
    std::vector<const QvdField *> fields(static_cast<size_t>(nf));
    for (int32_t i = 0; i < nf; ++i)
        fields[size_t(i)] = &rowStore.Field(i);
    const RowTexts texts(rowStore);

    std::vector<std::string_view> fieldNames;
    for (int32_t i = 0; i < nf; ++i)
        fieldNames.push_back(fields[size_t(i)]->FieldName);

    DelimitedTextWriter w(out, TextEncoding::ftUTF8);
    w.SetQuote("\"");
    w.SetDelimiter("\t");
    std::string line;
    line.reserve(4096);
    // Each line already holds its quotes, delimiters and CR LF, and it goes to the writer as bytes
    // in one call per row.
    auto flushLine = [&] {
        w.WriteBytes(line.data(), line.size());
        line.clear();
    };

    switch (type) {
    case ExportType::Text: {
        for (int32_t i = 0; i < nf; ++i) {
            AppendQuotedText(line, fields[size_t(i)]->FieldName);
            // The last field ends the line with CR LF instead of a TAB; the same rule applies to
            // every row below.
            line += i + 1 < nf ? "\t" : "\r\n";
        }
        flushLine();
        ForEachRow(
            rowStore, progress,
            [&](const int32_t *idx) {
                for (int32_t i = 0; i < nf; ++i) {
                    AppendQuotedText(line, texts.Text(size_t(i), idx[i]));
                    line += i + 1 < nf ? "\t" : "\r\n";
                }
                flushLine();
            },
            &texts);
        break;
    }
    case ExportType::Xml: {
        // The tags of every element are made once per field, not once per row.
        std::vector<std::string> open(static_cast<size_t>(nf)), close(open), empty(open);
        const std::vector<std::string> elements = XmlElementNames(fieldNames);
        for (int32_t i = 0; i < nf; ++i) {
            const std::string &n = elements[size_t(i)];
            open[size_t(i)] = "<" + n + ">";
            close[size_t(i)] = "</" + n + ">";
            empty[size_t(i)] = "<" + n + "/>";
        }
        w.Write("<TableTag>\r\n");
        ForEachRow(
            rowStore, progress,
            [&](const int32_t *idx) {
                line += "<Row>";
                for (int32_t i = 0; i < nf; ++i) {
                    const std::string_view text = texts.Text(size_t(i), idx[i]);
                    // An empty text becomes a self-closing element: a field whose element is Name
                    // and whose text is "" writes "<Name/>".
                    if (text.empty()) {
                        line += empty[size_t(i)];
                    } else {
                        line += open[size_t(i)];
                        AppendXmlText(line, text);
                        line += close[size_t(i)];
                    }
                }
                line += "</Row>\r\n";
                flushLine();
            },
            &texts);
        w.Write("</TableTag>\r\n");
        break;
    }
    case ExportType::Sql: {
        // The statement's head, up to "Values (", is built once and repeated before each row's
        // values.
        std::string insert = "Insert into " + SqlIdentifier(doc.TableName) + "\r\n (";
        const std::vector<std::string> columns = SqlColumnNames(fieldNames);
        for (int32_t i = 0; i < nf; ++i) {
            if (i)
                insert += ",";
            insert += columns[size_t(i)];
        }
        insert += ")\r\n Values \r\n (";
        ForEachRow(
            rowStore, progress,
            [&](const int32_t *idx) {
                line += insert;
                for (int32_t i = 0; i < nf; ++i) {
                    AppendSqlValue(line, texts.Text(size_t(i), idx[i]));
                    // The last value closes the statement with ");" instead of a comma.
                    line += i + 1 < nf ? "," : ");";
                }
                line += "\r\n";
                flushLine();
            },
            &texts);
        break;
    }
    default: break;
    }
    w.Close();
}

}   // namespace orvo
