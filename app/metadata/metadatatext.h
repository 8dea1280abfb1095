#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The texts the metadata dialog shows and builds, apart from any window.
namespace metadatatext {

// A name in square brackets, each bracket added only when missing:
// "Id" -> "[Id]", "[Id]" stays, "Id]" -> "[Id]", "[Id" -> "[Id]".
QString bracket(const QString &name);

// A Qlik script LOAD statement for a file, every line ended by CR LF:
//   [Table]:
//   LOAD
//   [Field1],
//   [Field2]
//   From
//   [path]
//   (QVD);
// "LOAD " and "From " keep a trailing blank; "(QVX);" for a .qvx file (any
// letter case), "(QVD);" otherwise (also without a file: "[]").
QString loadStatement(const QString &tableName, const QStringList &fieldNames, const QString &fileName);

// "Total rows: " and the count with thousands separators after one more blank.
QString totalRowsText(qint64 rows);
// "Unique" when every row holds a value of its own (the values in use equal
// the rows); else, with rows, the values in use per row in percent: two
// decimals and "% "; empty without rows.
QString uniquenessText(qint64 rows, qint64 valuesInUse);
// 100 less the nulls per row in percent, as above; empty without rows.
QString densityText(qint64 rows, qint64 nulls);

// The values of a file's header the File page lists, as (key, value) in
// this order: QvBuildNo, CreatorDoc, CreateUtcTime, SourceCreateUtcTime,
// SourceFileUtcTime, SourceFileSize, StaleUtcTime, TableName, NoOfRecords,
// the table's Comment, Discriminator and Statement of the first and of the
// second lineage entry, MajorVersion, MinorVersion. Each is the first
// element of its name, entities decoded; empty or missing ones are left out.
QList<std::pair<QString, QString>> headerValues(const QString &xml);

} // namespace metadatatext
