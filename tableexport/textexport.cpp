// Progress of a save and the text, XML and SQL row writers.
#include "tableexport/exportrows.h"

#include "tabledoc/qvdocument.h"
#include "toolkit/zulfilewriter.h"

namespace orvo {

int64_t ExportProgress::Frequency() const { return std::max<int64_t>(1, mDoc.Status.UpdateFrequency()); }

void ExportProgress::Refresh() { mDoc.RefreshStatus(mRecords); }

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

void WriteTextExport(QvDocument &doc, ExportType type, OutputSink &out, ExportProgress &progress)
{
    const DatArray &dd = doc.DD();
    const int32_t nf = dd.FieldsCount();
    std::vector<const QvdField *> fields(static_cast<size_t>(nf));
    for (int32_t i = 0; i < nf; ++i)
        fields[size_t(i)] = &dd.Field(i);
    const RowTexts texts(dd);

    ZulFileWriter w(out, ZulFileEncoding::ftUTF8);
    w.SetQuote("\"");
    w.SetDelimiter("\t");
    std::string line;
    line.reserve(4096);
    auto flushLine = [&] {
        w.WriteBytes(line.data(), line.size());
        line.clear();
    };

    switch (type) {
    case ExportType::Text: {
        for (int32_t i = 0; i < nf; ++i) {
            AppendQuotedText(line, fields[size_t(i)]->FieldName);
            line += i + 1 < nf ? "\t" : "\r\n";
        }
        flushLine();
        ForEachRow(dd, progress, [&](const int32_t *idx) {
            for (int32_t i = 0; i < nf; ++i) {
                AppendQuotedText(line, texts.Text(size_t(i), idx[i]));
                line += i + 1 < nf ? "\t" : "\r\n";
            }
            flushLine();
        }, &texts);
        break;
    }
    case ExportType::Xml: {
        std::vector<std::string> open(static_cast<size_t>(nf)), close(open), empty(open);
        for (int32_t i = 0; i < nf; ++i) {
            const std::string n = XmlElementName(fields[size_t(i)]->FieldName);
            open[size_t(i)] = "<" + n + ">";
            close[size_t(i)] = "</" + n + ">";
            empty[size_t(i)] = "<" + n + "/>";
        }
        w.Write("<TableTag>\r\n");
        ForEachRow(dd, progress, [&](const int32_t *idx) {
            line += "<Row>";
            for (int32_t i = 0; i < nf; ++i) {
                const std::string &text = texts.Text(size_t(i), idx[i]);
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
        }, &texts);
        w.Write("</TableTag>\r\n");
        break;
    }
    case ExportType::Sql: {
        std::string insert = "Insert into " + SqlIdentifier(doc.TableName) + "\r\n (";
        for (int32_t i = 0; i < nf; ++i) {
            if (i)
                insert += ",";
            insert += SqlIdentifier(StripBrackets(fields[size_t(i)]->FieldName));
        }
        insert += ")\r\n Values \r\n (";
        ForEachRow(dd, progress, [&](const int32_t *idx) {
            line += insert;
            for (int32_t i = 0; i < nf; ++i) {
                AppendSqlValue(line, texts.Text(size_t(i), idx[i]));
                line += i + 1 < nf ? "," : ");";
            }
            line += "\r\n";
            flushLine();
        }, &texts);
        break;
    }
    default:
        break;
    }
    w.Close();
}

} // namespace orvo
