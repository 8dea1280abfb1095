/*
 * Builds the texts of the metadata dialog: a bracketed load statement, row and percentage
 * captions, and the header's key values pulled from the XML by element name. Helpers in the
 * unnamed namespace format percentages and strip the field list and lineage tags before lookups.
 */
#include "metadata/metadatatext.h"

#include "common/numbertext.h"

#include "common/stdtext.h"
#include "toolkit/text.h"

#include <string>
#include <string_view>

namespace metadatatext {

namespace {

// Line end used for every line of the load statement.
const QString CrLf = QStringLiteral("\r\n");

// A percentage with thousands separators and two decimals, then "% ".
QString percentText(double percent)
{
    // For example 12.5 gives "12.50% " and 1234.5 gives "1,234.50% ".
    return formatFloat(QStringLiteral("#,##0.00"), percent) + QStringLiteral("% ");
}

// The header without its field descriptions, whose elements share names
// with the table's own ("Comment").
std::string_view outsideFields(std::string_view xml, std::string &buffer)
{
    const size_t start = orvo::FindNoCase(xml, "<Fields>");
    // The closing tag is searched from the opening one on, case-insensitively; if either is
    // missing, the whole header is returned.
    const size_t end = start == std::string_view::npos ? start : orvo::FindNoCase(xml, "</Fields>", start);
    if (end == std::string_view::npos)
        return xml;
    // Keeps the text before "<Fields>" and after "</Fields>", whose nine characters end + 9 skips;
    // the returned view points into buffer, which must outlive it.
    buffer.assign(xml.substr(0, start));
    buffer.append(xml.substr(end + 9));
    return buffer;
}

// The first occurrence only, letter case as given.
void removeFirst(std::string &s, std::string_view what)
{
    const size_t p = s.find(what);
    if (p != std::string::npos)
        s.erase(p, what.size());
}

} // namespace

QString bracket(const QString &name)
{
    QString s = name.startsWith(QLatin1Char('[')) ? name : QLatin1Char('[') + name;
    if (!s.endsWith(QLatin1Char(']')))
        s += QLatin1Char(']');
    return s;
}

QString loadStatement(const QString &tableName, const QStringList &fieldNames, const QString &fileName)
{
    QString s = bracket(tableName) + QLatin1Char(':') + CrLf + QStringLiteral("LOAD ") + CrLf;
    for (qsizetype i = 0; i < fieldNames.size(); ++i)
        s += bracket(fieldNames.at(i)) + (i + 1 < fieldNames.size() ? QStringLiteral(",") : QString()) + CrLf;
    s += QStringLiteral("From ") + CrLf + bracket(fileName) + CrLf;
    // Upper-casing the name makes the suffix check case-insensitive.
    const bool qvx = fileName.toUpper().endsWith(QLatin1String(".QVX"));
    s += (qvx ? QStringLiteral("(QVX);") : QStringLiteral("(QVD);")) + CrLf;
    return s;
}

QString totalRowsText(qint64 rows)
{
    return QStringLiteral("Total rows: ") + QLatin1Char(' ') + groupedNumber(rows);
}

QString uniquenessText(qint64 rows, qint64 valuesInUse)
{
    if (rows == valuesInUse)
        return QStringLiteral("Unique");
    if (rows <= 0)
        return {};
    // 200 rows with 50 values in use give "25.00% ".
    return percentText(double(valuesInUse) / double(rows) * 100.0);
}

QString densityText(qint64 rows, qint64 nulls)
{
    if (rows <= 0)
        return {};
    // 200 rows with 50 nulls give "75.00% ".
    return percentText(100.0 - double(nulls) / double(rows) * 100.0);
}

QList<std::pair<QString, QString>> headerValues(const QString &xmlText)
{
    const std::string xml = toStd(xmlText);
    QList<std::pair<QString, QString>> out;
    // Looks a key up in the given text, decodes entities and appends the pair only when the result
    // is not empty.
    const auto add = [&out](const char *key, std::string_view from) {
        const std::string value = orvo::XmlDecode(orvo::GetXmlValue(from, key));
        if (!value.empty())
            out.append({QString::fromLatin1(key), fromStd(value)});
    };
    for (const char *key : {"QvBuildNo", "CreatorDoc", "CreateUtcTime", "SourceCreateUtcTime", "SourceFileUtcTime",
                            "SourceFileSize", "StaleUtcTime", "TableName", "NoOfRecords"})
        add(key, xml);
    std::string buffer;
    // Looked up outside the field list, so a field's Comment element is not taken for the table's.
    add("Comment", outsideFields(xml, buffer));
    // The lineage content; its first Discriminator and Statement are those of the first entry.
    std::string lineage = orvo::GetXmlValue(xml, "Lineage");
    add("Discriminator", lineage);
    add("Statement", lineage);
    // the second entry: the first one's tags taken away
    for (const char *tag :
         {"<LineageInfo>", "</LineageInfo>", "<Discriminator>", "</Discriminator>", "<Statement>", "</Statement>"})
        removeFirst(lineage, tag);
    add("Discriminator", lineage);
    add("Statement", lineage);
    add("MajorVersion", xml);
    add("MinorVersion", xml);
    return out;
}

} // namespace metadatatext
