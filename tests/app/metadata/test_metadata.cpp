// The metadata dialog and the LOAD statement: the statement's exact text,
// the header values of the File page, the Fields page's statistics for
// real files and for a changed table, the pages a changed table shows, the
// clipboard, and the table frame's Metadata command.
#include "recordgrid/dataset.h"
#include "recordgrid/recordgrid.h"
#include "services/appservices.h"
#include "settings/windowstorage.h"
#include "gridfixture.h"
#include "recordgrid/recordgridframe.h"
#include "metadata/loadstatementdialog.h"
#include "metadata/metadatadialog.h"
#include "metadata/metadatatext.h"
#include "tableframe/tablegrid.h"
#include "tableframe/tableframe.h"
#include "questionfixture.h"
#include "storefixture.h"
#include "tableframe/tablemodel.h"
#include "texteditor/texteditorframe.h"
#include "common/numbertext.h"
#include "common/usermessage.h"

#include "qlikfiles/qvdfile.h"
#include "toolkit/text.h"

#include "common/fixtures.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Root of the fixture folders, fixed when the test is built; every path to a real file below is
// built under it.
const QString kFixtures = QStringLiteral(ORVO_FIXTURES_DIR);

// Joins the root, a kind folder and a file name, e.g. ("qvd", "a.qvd") gives the root plus
// "/qvd/a.qvd"; it does not check that the file exists, which LOAD_FIXTURE does.
QString fixture(const char *kind, const char *name)
{
    return kFixtures + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + QLatin1String(name);
}

// A frame holding a file, fully loaded; null without the file (no message
// box waiting for an answer that never comes).
std::unique_ptr<TableFrame> loaded(const QString &path)
{
    if (!QFile::exists(path))
        return nullptr;
    auto f = std::make_unique<TableFrame>(nullptr);
    // The whole file is read, so the Fields page counts are made over every row, the same rows the
    // expected CSV holds.
    f->setPartialLoad(false);
    // A frame whose load fails is dropped here, so callers get null and their QVERIFY(f) fails
    // rather than testing an empty frame.
    return f->loadData(path) ? std::move(f) : nullptr;
}

// Loads `path` into a new frame `f`, or skips the test without fixtures.
#define LOAD_FIXTURE(f, path)                                                                                          \
    const QString f##Path = (path);                                                                                    \
    if (!QFile::exists(f##Path))                                                                                       \
        QSKIP("fixtures missing");                                                                                     \
    auto f = loaded(f##Path)

// The length is passed explicitly, so the whole std::string is decoded as UTF-8, not just the part
// before a terminator.
QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Turns a two-column DataSet (key, value) into "key=value" strings in record order, e.g. a record
// ("TableName", "Sales") gives "TableName=Sales"; an empty set gives an empty list.
QStringList keyValues(const DataSet &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.text(r, 0) + QLatin1Char('=') + ds.text(r, 1);
    return out;
}

// What the Fields page should show, worked out apart from the program: the
// counts from the fixture's expected values, widths and lengths from its
// header text.
struct FieldFacts
{
    QString name;
    // Distinct and null counts start at zero and are filled from the CSV by factsOf; the three
    // texts below stay as the header spells them.
    qint64 distinct = 0;
    qint64 nulls = 0;
    QString bitWidth, length, type;
};

// Reads the field names, widths, lengths and types from the file's XML header, and the counts from
// the expected CSV, whose first row holds titles and whose columns follow the header's field
// order.
QList<FieldFacts> factsOf(const QString &qvdPath, const QString &csvPath)
{
    const std::string bytes = orvotest::readBytes(qvdPath.toStdString());
    // The header text ends at the first null byte, so only the bytes before it are decoded as XML.
    const QString header = QString::fromUtf8(bytes.data(), qsizetype(bytes.find('\0')));
    QList<FieldFacts> out;
    // Lazy matching with dot-matches-all takes one field block at a time across lines; a greedy
    // pattern would run from the first field's opening tag to the last field's closing tag.
    const QRegularExpression block(QStringLiteral("<QvdFieldHeader>(.*?)</QvdFieldHeader>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    // Returns the text of the first <tag>…</tag> in the block, or an empty string when the tag is
    // absent; for "Type" that is the one inside NumberFormat.
    const auto value = [](const QString &text, const char *tag) {
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
        return re.match(text).captured(1);
    };
    for (auto it = block.globalMatch(header); it.hasNext();) {
        const QString b = it.next().captured(1);
        out.append({value(b, "FieldName"), 0, 0, value(b, "BitWidth"), value(b, "Length"), value(b, "Type")});
    }
    const orvotest::CsvRows rows = orvotest::readExpectedCsv(csvPath.toStdString());
    for (qsizetype c = 0; c < out.size(); ++c) {
        QSet<QString> values;
        // Row 0 holds the titles, so data rows start at 1.
        for (size_t r = 1; r < rows.size(); ++r) {
            const orvotest::CsvCell &cell = rows[r].at(size_t(c));
            // An empty cell stands for a null: it is counted in nulls and kept out of the distinct
            // set.
            if (cell)
                values.insert(QString::fromStdString(*cell));
            else
                ++out[c].nulls;
        }
        // Distinct counts different texts only, nulls excluded: values a, a, b and one null give
        // distinct 2 and nulls 1.
        out[c].distinct = values.size();
    }
    return out;
}

// Two decimals and a trailing blank, as the dialog writes them, e.g. 33.333 gives "33.33% ";
// QString::number adds no thousands separator.
QString percent(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("% ");
}

// Collects the boxes instead of showing them.
struct Boxes
{
    // One entry per box, written as "title:text", in the order the boxes came.
    QStringList texts;
    Boxes()
    {
        // While this object lives every message box goes here instead of the screen and is
        // answered OK.
        usermessage::setAsker([this](QWidget *, usermessage::Kind kind, const QString &text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            texts << usermessage::title(kind) + QLatin1Char(':') + text;
            return QMessageBox::Ok;
        });
    }
    // The asker captures this, so it is cleared before the object goes away.
    ~Boxes() { usermessage::setAsker({}); }
};

// Answers the LOAD statement dialogs with `answer` while it lives.
struct LoadStatementAnswers
{
    // Set after construction and may be changed between calls; while empty, every dialog is
    // rejected.
    std::function<int(LoadStatementDialog *)> answer;
    // Members are built in declaration order, so answer exists before the hook is installed; any
    // modal dialog that is not a LoadStatementDialog is rejected.
    ModalDialogs dialogs{[this](QDialog &d) {
        auto *statement = qobject_cast<LoadStatementDialog *>(&d);
        return statement && answer ? answer(statement) : int(QDialog::Rejected);
    }};
};

// A header with a field comment, a table comment and entities.
const char *const kHeader = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<QvdTableHeader>
  <QvBuildNo>50504</QvBuildNo>
  <CreatorDoc>C:\Docs\Sales &amp; Costs.qvw</CreatorDoc>
  <CreateUtcTime>2017-08-08 08:44:50</CreateUtcTime>
  <SourceCreateUtcTime></SourceCreateUtcTime>
  <SourceFileUtcTime></SourceFileUtcTime>
  <SourceFileSize>-1</SourceFileSize>
  <StaleUtcTime></StaleUtcTime>
  <TableName>Sales</TableName>
  <Fields>
    <QvdFieldHeader>
      <FieldName>Id</FieldName>
      <Comment>the field's comment</Comment>
    </QvdFieldHeader>
  </Fields>
  <Compression></Compression>
  <NoOfRecords>10</NoOfRecords>
  <Lineage>%1</Lineage>
  <Comment>Monthly &lt;sales&gt;</Comment>
</QvdTableHeader>
)";

// Puts the lineage text in place of kHeader's one %1; an empty argument leaves an empty
// <Lineage></Lineage>.
QString header(const QString &lineage)
{
    return QString::fromUtf8(kHeader).arg(lineage);
}

// The arguments go in as given, so an entity such as "&amp;" stays encoded in the header and is
// decoded only by the code under test.
QString lineageEntry(const char *discriminator, const char *statement)
{
    return QStringLiteral("<LineageInfo><Discriminator>%1</Discriminator><Statement>%2</Statement></LineageInfo>")
        .arg(QLatin1String(discriminator), QLatin1String(statement));
}

} // namespace

class TestMetadata : public StoreTest
{
    Q_OBJECT
private slots:
    // Number texts such as "1,234" depend on the format settings, so the defaults are set once
    // before any test runs.
    void initTestCase() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }

    // A bracket already at either end is not doubled, and the missing one is added: "Id]" and
    // "[Id" both give "[Id]", while "[" alone gives "[]".
    void bracket_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bracketed");
        QTest::newRow("plain") << "Id"
                               << "[Id]";
        QTest::newRow("both there") << "[Id]"
                                    << "[Id]";
        QTest::newRow("closing there") << "Id]"
                                       << "[Id]";
        QTest::newRow("opening there") << "[Id"
                                       << "[Id]";
        QTest::newRow("blanks and parentheses") << "Gross area (sq ft)"
                                                << "[Gross area (sq ft)]";
        QTest::newRow("empty") << ""
                               << "[]";
        QTest::newRow("a bracket alone") << "["
                                         << "[]";
    }
    void bracket()
    {
        QFETCH(QString, name);
        QFETCH(QString, bracketed);
        QCOMPARE(metadatatext::bracket(name), bracketed);
    }

    // The statement's layout: CRLF line ends, "LOAD " and "From " each followed by a blank, a
    // comma after every field but the last, the table name bracketed by the same rule as fields,
    // and "(QVX)" for a .qvx extension in any case, "(QVD)" for anything else, including no file.
    void loadStatementText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("statement");
        QTest::newRow("two fields")
            << "Sales" << words({"Id", "Amount"}) << "C:\\data\\sales.qvd"
            << "[Sales]:\r\nLOAD \r\n[Id],\r\n[Amount]\r\nFrom \r\n[C:\\data\\sales.qvd]\r\n(QVD);\r\n";
        QTest::newRow("QVX in any case") << "[T]" << words({"a"}) << "/x/t.QvX"
                                         << "[T]:\r\nLOAD \r\n[a]\r\nFrom \r\n[/x/t.QvX]\r\n(QVX);\r\n";
        QTest::newRow("other extensions are QVD") << "T" << words({"a"}) << "t.txt"
                                                  << "[T]:\r\nLOAD \r\n[a]\r\nFrom \r\n[t.txt]\r\n(QVD);\r\n";
        QTest::newRow("no file") << "Table" << words({"F1"}) << ""
                                 << "[Table]:\r\nLOAD \r\n[F1]\r\nFrom \r\n[]\r\n(QVD);\r\n";
    }
    void loadStatementText()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, file);
        QFETCH(QString, statement);
        // Compared as UTF-8 bytes, so every CR and LF must match exactly.
        QCOMPARE(metadatatext::loadStatement(table, fields, file).toUtf8(), statement.toUtf8());
    }

    // Uniqueness is in-use values over rows times 100, density is non-null rows over rows times
    // 100: 4 of 10 gives "40.00% ", (10 − 3) of 10 gives "70.00% ", and for thirds 1 of 3 gives
    // "33.33% " and 2 of 3 gives "66.67% ".
    void statistics_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("inUse");
        QTest::addColumn<qint64>("nulls");
        QTest::addColumn<QString>("uniqueness");
        QTest::addColumn<QString>("density");
        QTest::newRow("every value its own") << 10LL << 10LL << 0LL << "Unique"
                                             << "100.00% ";
        QTest::newRow("four values in ten rows") << 10LL << 4LL << 3LL << "40.00% "
                                                 << "70.00% ";
        QTest::newRow("thirds") << 3LL << 1LL << 1LL << "33.33% "
                                << "66.67% ";
        // In-use equal to rows gives "Unique" even when both are zero; with no rows density is
        // empty, and values without rows give an empty uniqueness.
        QTest::newRow("no rows, no values") << 0LL << 0LL << 0LL << "Unique"
                                            << "";
        QTest::newRow("no rows, values left") << 0LL << 2LL << 0LL << ""
                                              << "";
        // Counts beyond 32 bits must keep full precision; the last row shows that percentages
        // above 1,000 are grouped.
        QTest::newRow("beyond 32 bits") << 6000000000LL << 3000000000LL << 0LL << "50.00% "
                                        << "100.00% ";
        QTest::newRow("thousands") << 1LL << 12LL << 0LL << "1,200.00% "
                                   << "100.00% ";
    }
    void statistics()
    {
        QFETCH(qint64, rows);
        QFETCH(qint64, inUse);
        QFETCH(qint64, nulls);
        QFETCH(QString, uniqueness);
        QFETCH(QString, density);
        QCOMPARE(metadatatext::uniquenessText(rows, inUse), uniqueness);
        QCOMPARE(metadatatext::densityText(rows, nulls), density);
    }

    void totalRows()
    {
        // Two blanks follow the colon and the count is grouped by thousands.
        QCOMPARE(metadatatext::totalRowsText(1234), QStringLiteral("Total rows:  1,234"));
        QCOMPARE(metadatatext::totalRowsText(0), QStringLiteral("Total rows:  0"));
        QCOMPARE(metadatatext::totalRowsText(5000000000LL), QStringLiteral("Total rows:  5,000,000,000"));
    }

    // The File page: the table's values in order, entities decoded, the
    // table's comment (not a field's), both lineage entries.
    void headerValues_data()
    {
        // Each row gives header lineage text and the key=value rows it should add after the
        // table's own values.
        QTest::addColumn<QString>("lineage");
        QTest::addColumn<QStringList>("lineageRows");
        // The second entry's Statement is empty, so no Statement row is shown for it, and its
        // discriminator's "&amp;" is shown decoded.
        QTest::newRow("two entries") << lineageEntry("DSN=a;", "SQL 1") + lineageEntry("DSN=b &amp; c;", "")
                                     << words({"Discriminator=DSN=a;", "Statement=SQL 1", "Discriminator=DSN=b & c;"});
        QTest::newRow("one entry") << lineageEntry("DSN=a;", "SQL 1")
                                   << words({"Discriminator=DSN=a;", "Statement=SQL 1"});
        // Only the first two lineage entries appear; the third is left out.
        QTest::newRow("three entries: two shown")
            << lineageEntry("1", "s1") + lineageEntry("2", "s2") + lineageEntry("3", "s3")
            << words({"Discriminator=1", "Statement=s1", "Discriminator=2", "Statement=s2"});
        QTest::newRow("none") << "" << QStringList{};
    }
    void headerValues()
    {
        QFETCH(QString, lineage);
        QFETCH(QStringList, lineageRows);
        QStringList got;
        // headerValues yields key and value pairs in header order, joined here as "key=value" for
        // one list comparison.
        for (const auto &[key, value] : metadatatext::headerValues(header(lineage)))
            got << key + QLatin1Char('=') + value;
        // Empty elements such as SourceCreateUtcTime, StaleUtcTime and Compression give no rows,
        // the field's Comment is not taken, SourceFileSize "-1" is kept, and entities come out
        // decoded.
        const QStringList want =
            words({"QvBuildNo=50504", "CreatorDoc=C:\\Docs\\Sales & Costs.qvw", "CreateUtcTime=2017-08-08 08:44:50",
                   "SourceFileSize=-1", "TableName=Sales", "NoOfRecords=10", "Comment=Monthly <sales>"}) +
            lineageRows;
        QCOMPARE(got, want);
    }

    // Two real files: every statistic of the Fields page, the File page, the
    // XML page and the LOAD statement byte for byte.
    void fixtureFields_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("fileValues");
        QTest::newRow("names with blanks and parentheses")
            << "ecom_NewJerseyMalls"
            << words({"QvBuildNo=50504",
                      "CreatorDoc=C:\\The Complete QlikView Boot Camp\\Section 4\\QVW\\eCommerce ETL Processor.qvw",
                      "CreateUtcTime=2017-08-08 08:44:50", "SourceFileSize=-1", "TableName=NewJerseyMalls",
                      "NoOfRecords=68"});
        QTest::newRow("nulls, two lineage entries")
            << "sbentley_test_qvd_null"
            << words({"QvBuildNo=50640", "CreatorDoc=89b137c1-89e3-4c9c-bd6d-b6580df78a89",
                      "CreateUtcTime=2020-11-24 15:34:29", "SourceFileSize=-1", "TableName=TEST", "NoOfRecords=12",
                      "Discriminator=INLINE;",
                      "Discriminator={STORE - [lib://DataLayer - Client Portal/test_qvd.qvd]\r\n(qvd)};"});
    }
    void fixtureFields()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, fileValues);
        const QString path = kFixtures + QStringLiteral("/qvd/") + file + QStringLiteral(".qvd");
        // LOAD_FIXTURE skips when the file is absent; the QVERIFY after it fails only when the
        // file exists but does not load.
        LOAD_FIXTURE(f, path);
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        QVERIFY(dlg);
        // The expected CSV has the same base name as the QVD and lives under "expected".
        const QList<FieldFacts> facts =
            factsOf(path, kFixtures + QStringLiteral("/expected/") + file + QStringLiteral(".csv"));
        const qint64 rows = f->document().Rows().RowCount();
        // Rows must be positive because the expected percentages below divide by it.
        QVERIFY(rows > 0);
        const DataSet &ds = *dlg->fieldList();
        QCOMPARE(ds.recordCount(), facts.size());
        QStringList names;
        for (qsizetype i = 0; i < facts.size(); ++i) {
            const FieldFacts &x = facts.at(i);
            names << x.name;
            // Zero is shown as an empty cell, any other count is grouped, e.g. 1234 gives "1,234".
            const auto number = [](qint64 n) { return n == 0 ? QString() : groupedNumber(n); };
            // Expected cells in column order: 1-based number, name, distinct count, "Unique" when
            // distinct equals rows, otherwise the distinct share, null count, density as 100 minus
            // the null share (12 rows with 3 nulls give "75.00% "), bit width with "0" shown
            // empty, length, and type.
            const QStringList want = {QString::number(i + 1),
                                      x.name,
                                      number(x.distinct),
                                      x.distinct == rows ? QStringLiteral("Unique")
                                                         : percent(double(x.distinct) / double(rows) * 100.0),
                                      number(x.nulls),
                                      percent(100.0 - double(x.nulls) / double(rows) * 100.0),
                                      x.bitWidth == QLatin1String("0") ? QString() : x.bitWidth,
                                      number(x.length.toLongLong()),
                                      x.type};
            QStringList got;
            // Columns No through XmlType are checked; the Comments and Tags columns that follow
            // are not.
            for (int c = MetadataDialog::No; c <= MetadataDialog::XmlType; ++c)
                got << ds.displayText(int(i), c);
            QCOMPARE(got, want);
        }
        // the titles and formats of the columns
        QStringList titles;
        for (int c = 0; c < ds.fieldCount(); ++c)
            titles << ds.field(c).displayName();
        QCOMPARE(titles, words({"No", "Field", "Unique Values", "Uniqueness", "Null Count", "Density", "Bit Width",
                                "Size, bytes", "Xml Type", "Comments", "Tags"}));
        // The values column holds 64-bit numbers and groups them through its display format.
        QCOMPARE(ds.field(MetadataDialog::NumberOfValues).type, FieldType::LargeInt);
        QCOMPARE(ds.field(MetadataDialog::NumberOfValues).displayFormat, QStringLiteral("###,###"));
        // Only the horizontal bits are compared, since the alignment may also carry a vertical
        // part.
        QCOMPARE(ds.field(MetadataDialog::Uniqueness).effectiveAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(ds.field(MetadataDialog::Density).effectiveAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        // all three pages; the XML page holds the header, read-only
        QTabWidget *pages = dlg->pages();
        // An unchanged file shows the tab bar and all three pages; modifiedTable covers the other
        // case.
        QVERIFY(pages->tabBar()->isVisibleTo(dlg.get()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(pages->isTabVisible(i));
        QCOMPARE(pages->tabText(0) + pages->tabText(1) + pages->tabText(2), QStringLiteral("FieldsFileXML"));
        const QString xml = fromStd(f->document().XmlHeader());
        QVERIFY(xml.startsWith(QStringLiteral("<?xml")));
        // Every line end becomes CRLF without doubling a CR: first CRLF becomes LF, then every LF
        // becomes CRLF, and a final CRLF is added because the editor's text ends each line with
        // one, e.g. "a\r\nb\nc" gives "a\r\nb\r\nc\r\n".
        QString xmlLines = xml;
        xmlLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        if (!xmlLines.endsWith(QStringLiteral("\r\n")))
            xmlLines += QStringLiteral("\r\n");
        QCOMPARE(dlg->xmlEditor()->linesText(), xmlLines);
        // The XML page only shows the header and cannot change it.
        QVERIFY(dlg->xmlEditor()->editor()->isReadOnly());
        QCOMPARE(dlg->totalRowsLabel()->text(), QStringLiteral("Total rows:  ") + groupedNumber(rows));

        // the File page
        QCOMPARE(keyValues(*dlg->fileValues()), fileValues);

        // the LOAD statement
        QString want = QLatin1Char('[') + fromStd(f->document().TableName) + QStringLiteral("]:\r\nLOAD \r\n");
        // A comma follows every field but the last, each on its own CRLF line, then the From part
        // with the file's full path.
        for (qsizetype i = 0; i < names.size(); ++i)
            want += QLatin1Char('[') + names.at(i) + QLatin1Char(']') +
                    (i + 1 < names.size() ? QStringLiteral(",") : QString()) + QStringLiteral("\r\n");
        want += QStringLiteral("From \r\n[") + path + QStringLiteral("]\r\n(QVD);\r\n");
        // The From line uses the frame's file name, so it must be the very path that was loaded.
        QCOMPARE(f->fileName(), path);
        QCOMPARE(dlg->loadStatement.toUtf8(), want.toUtf8());
    }

    // Every real file: each field's values in use and nulls as the file
    // holds them (its expected rows: distinct texts, nulls), and the rows.
    void everyFixtureCounts_data()
    {
        // One row for each file in the qvd and qvx folders, except files whose name contains
        // "damaged"; the expected CSV is named after the file without its last extension.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        for (const char *kind : {"qvd", "qvx"}) {
            const QDir dir(kFixtures + QLatin1Char('/') + QLatin1String(kind));
            for (const QString &name : dir.entryList(QDir::Files))
                if (!name.contains(QStringLiteral("damaged")))
                    QTest::newRow(qPrintable(name)) << dir.filePath(name)
                                                    << kFixtures + QStringLiteral("/expected/") +
                                                           QFileInfo(name).completeBaseName() + QStringLiteral(".csv");
        }
        // Without fixtures a single row with empty paths is added, so the test runs once and
        // LOAD_FIXTURE reaches its QSKIP.
        if (!QDir(kFixtures).exists())
            QTest::newRow("fixtures missing") << QString() << QString(); // the test skips
    }
    void everyFixtureCounts()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        LOAD_FIXTURE(f, path);
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        const orvotest::CsvRows rows = orvotest::readExpectedCsv(expected.toStdString());
        QVERIFY(!rows.empty());
        // The CSV's first row holds titles, so the data row count is one less than its size.
        QCOMPARE(dlg->totalRowsLabel()->text(), metadatatext::totalRowsText(qint64(rows.size()) - 1));
        const DataSet &ds = *dlg->fieldList();
        // One record per field in the dialog, against the number of titles in the CSV.
        QCOMPARE(size_t(ds.recordCount()), rows.front().size());
        for (int c = 0; c < ds.recordCount(); ++c) {
            QSet<std::string> values;
            qint64 nulls = 0;
            for (size_t r = 1; r < rows.size(); ++r) {
                // An empty cell counts as a null; any other cell adds its text to the set of
                // distinct values.
                if (const orvotest::CsvCell &cell = rows[r].at(size_t(c)))
                    values.insert(*cell);
                else
                    ++nulls;
            }
            const QString field = ds.text(c, MetadataDialog::Field);
            QCOMPARE(field, QString::fromStdString(rows.front().at(size_t(c)).value_or("")));
            // Raw values are compared, not display texts, because the display hides zero; the
            // field name is the failure message.
            QVERIFY2(ds.value(c, MetadataDialog::NumberOfValues).toLongLong() == values.size(), qPrintable(field));
            QVERIFY2(ds.value(c, MetadataDialog::NumberOfNulls).toLongLong() == nulls, qPrintable(field));
        }
    }

    // The statement of real files, byte for byte ("%1" is the file's path).
    void fixtureStatement_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("statement");
        // Field names with blanks and parentheses are kept whole inside their brackets.
        QTest::newRow("blanks and parentheses") << fixture("qvd", "ecom_NewJerseyMalls.qvd")
                                                << "[NewJerseyMalls]:\r\nLOAD \r\n[Mall],\r\n[Location],\r\n[Gross "
                                                   "leasable area (in sq ft)],\r\n[Notes]\r\n"
                                                   "From \r\n[%1]\r\n(QVD);\r\n";
        QTest::newRow("QVX")
            << fixture("qvx", "qvx_CurrencyExchangeRate_QV11.qvx")
            << "[CurrencyExchangeRate]:\r\nLOAD \r\n[LocalCurrency],\r\n[Exchange Rate]\r\nFrom \r\n[%1]\r\n"
               "(QVX);\r\n";
    }
    void fixtureStatement()
    {
        QFETCH(QString, file);
        QFETCH(QString, statement);
        LOAD_FIXTURE(f, file);
        QVERIFY(f);
        // %1 in the expected text is filled with the file's path before the comparison.
        QCOMPARE(f->metadataDialog()->loadStatement.toUtf8(), statement.arg(file).toUtf8());
    }

    // A QVX file: the QVX header's values, no widths or lengths.
    void qvxFile()
    {
        const QString path = fixture("qvx", "qvx_CurrencyExchangeRate_QV11.qvx");
        LOAD_FIXTURE(f, path);
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        // A QVX file's File page has just these four values, in this order.
        QCOMPARE(keyValues(*dlg->fileValues()),
                 words({"CreateUtcTime=2011-03-15 16:18:01", "TableName=CurrencyExchangeRate", "MajorVersion=1",
                        "MinorVersion=0"}));
        const DataSet &ds = *dlg->fieldList();
        QCOMPARE(column(ds, MetadataDialog::Field), words({"LocalCurrency", "Exchange Rate"}));
        // A QVX file gives no bit widths or lengths, so both columns stay empty.
        QCOMPARE(column(ds, MetadataDialog::BitWidth), words({"", ""}));
        QCOMPARE(column(ds, MetadataDialog::SizeBytes), words({"", ""}));
        // a field whose five values differ is unique, as in a QVD file
        const orvotest::CsvRows rows = orvotest::readExpectedCsv(
            (kFixtures + QStringLiteral("/expected/qvx_CurrencyExchangeRate_QV11.csv")).toStdString());
        // Six CSV rows are the title row plus five records.
        QCOMPARE(rows.size(), size_t(6));
        QSet<QString> rates;
        for (size_t r = 1; r < rows.size(); ++r)
            rates.insert(QString::fromStdString(rows[r].at(1).value_or("")));
        QCOMPARE(rates.size(), 5);
        // Five values in five rows: the count stays ungrouped, uniqueness is "Unique" and density
        // is full.
        QCOMPARE(ds.displayText(1, MetadataDialog::NumberOfValues), QStringLiteral("5"));
        QCOMPARE(ds.displayText(1, MetadataDialog::Uniqueness), QStringLiteral("Unique"));
        QCOMPARE(ds.displayText(1, MetadataDialog::Density), QStringLiteral("100.00% "));
    }

    // After a cell edit: only the Fields page, without tab headers, with the
    // counts of the table as it is now.
    void modifiedTable()
    {
        LOAD_FIXTURE(f, fixture("qvd", "sbentley_test_qvd_null.qvd"));
        QVERIFY(f);
        // The column count; the last field, index col − 1, is null in every one of the file's 12
        // rows.
        const int col = int(f->document().Rows().FieldsCount()); // "all Null", the last one
        QCOMPARE(fromStd(f->document().Rows().Field(col - 1).FieldName), QStringLiteral("all Null"));
        {
            // The first dialog is scoped so it is gone before the edit; there all 12 rows are
            // null, so density is "0.00% ".
            const auto before = f->metadataDialog();
            QCOMPARE(before->fieldList()->displayText(col - 1, MetadataDialog::NumberOfNulls), QStringLiteral("12"));
            QCOMPARE(before->fieldList()->displayText(col - 1, MetadataDialog::Density), QStringLiteral("0.00% "));
        }
        // Writing one cell marks the table changed, and the counts then come from the table as it
        // is now: 1 value, 11 nulls, uniqueness 1 of 12 and density (12 − 11) of 12, both "8.33%
        // ".
        QVERIFY(f->model()->setData(f->model()->index(0, col - 1), QStringLiteral("x")));
        QVERIFY(f->isModified());
        const auto dlg = f->metadataDialog();
        QTabWidget *pages = dlg->pages();
        // A changed table shows only the Fields page, without a tab bar and with an empty File
        // page.
        QVERIFY(pages->isTabVisible(0));
        QVERIFY(!pages->isTabVisible(1));
        QVERIFY(!pages->isTabVisible(2));
        QVERIFY(!pages->tabBar()->isVisibleTo(dlg.get()));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(dlg->fileValues()->recordCount(), 0);
        const DataSet &ds = *dlg->fieldList();
        QCOMPARE(ds.displayText(col - 1, MetadataDialog::NumberOfValues), QStringLiteral("1"));
        QCOMPARE(ds.displayText(col - 1, MetadataDialog::NumberOfNulls), QStringLiteral("11"));
        QCOMPARE(ds.displayText(col - 1, MetadataDialog::Uniqueness), QStringLiteral("8.33% "));
        QCOMPARE(ds.displayText(col - 1, MetadataDialog::Density), QStringLiteral("8.33% "));
        // The LOAD statement is still built for a changed table.
        QVERIFY(dlg->loadStatement.endsWith(QStringLiteral("(QVD);\r\n")));
    }

    // A value still in the cell editor belongs to the table the dialog shows.
    void openCellEditor()
    {
        LOAD_FIXTURE(f, fixture("qvd", "sbentley_test_qvd_null.qvd"));
        QVERIFY(f);
        const int last = int(f->document().Rows().FieldsCount()) - 1;
        // The frame is shown and made active so the edit opens a real line editor that takes
        // focus, which focusWidget then returns.
        f->resize(800, 500);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QApplication::setActiveWindow(f.get());
        f->grid()->setFocus();
        f->grid()->setCurrentIndex(f->model()->index(0, last));
        f->grid()->edit(f->grid()->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // The text is typed but never committed; the dialog still counts it, so the last field has
        // 11 nulls instead of 12.
        editor->setText(QStringLiteral("x"));
        const auto dlg = f->metadataDialog();
        QVERIFY(!dlg->pages()->tabBar()->isVisibleTo(dlg.get()));
        QCOMPARE(dlg->fieldList()->displayText(last, MetadataDialog::NumberOfNulls), QStringLiteral("11"));
    }

    // A new table: its name, the frame's field names with brackets as given,
    // "[]" for the missing file.
    void newTableStatement()
    {
        TableFrame f(nullptr);
        const QStringList names = words({"[Id]", "Id]", "[Id", "Order Date"});
        // Column titles are set with their brackets as typed; the dialog's bracketing makes all
        // three forms of Id come out as "[Id]".
        for (int c = 0; c < names.size(); ++c)
            QVERIFY(f.model()->setHeaderData(c, Qt::Horizontal, names.at(c)));
        f.document().TableName = "Sales 2024";
        const auto dlg = f.metadataDialog();
        QVERIFY(dlg);
        // A table with no file gives "[]" in the From part and "(QVD)".
        QCOMPARE(dlg->loadStatement.toUtf8(),
                 QByteArray(
                     "[Sales 2024]:\r\nLOAD \r\n[Id],\r\n[Id],\r\n[Id],\r\n[Order Date]\r\nFrom \r\n[]\r\n(QVD);\r\n"));
        // a new table counts as changed: the Fields page alone
        QVERIFY(!dlg->pages()->tabBar()->isVisibleTo(dlg.get()));
        // As the expected texts show, the new frame has 9 rows, all null in each of the four
        // fields, so every uniqueness is 0 of 9, "0.00% ".
        QCOMPARE(column(*dlg->fieldList(), MetadataDialog::NumberOfNulls), words({"9", "9", "9", "9"}));
        QCOMPARE(column(*dlg->fieldList(), MetadataDialog::Uniqueness),
                 words({"0.00% ", "0.00% ", "0.00% ", "0.00% "}));
        QCOMPARE(dlg->totalRowsLabel()->text(), QStringLiteral("Total rows:  9"));
    }

    // A table without rows: "Unique" from the symbol counts, no density.
    void emptyFile()
    {
        // Zero rows and zero values make in-use equal to rows, hence "Unique", and density stays
        // empty, as in the statistics row "no rows, no values".
        LOAD_FIXTURE(f, fixture("qvd", "qvd4js_empty.qvd"));
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        QCOMPARE(column(*dlg->fieldList(), MetadataDialog::Uniqueness), words({"Unique", "Unique", "Unique"}));
        QCOMPARE(column(*dlg->fieldList(), MetadataDialog::Density), words({"", "", ""}));
        QCOMPARE(dlg->totalRowsLabel()->text(), QStringLiteral("Total rows:  0"));
    }

    // The File page's "Comment" is the table's; texts are shown decoded.
    void commentsAndEntities()
    {
        // prepare takes the header text and the fields directly, so the dialog is filled without
        // any file.
        MetadataDialog dlg;
        orvo::QvdField field;
        field.FieldName = "A & B";
        field.Comment = "the field's comment";
        // Tags are shown as given and not decoded again.
        field.Tags = "$text,$a&amp;b"; // as read: the file held "&amp;amp;"
        std::vector<orvo::QvdField *> fields{&field};
        dlg.tableName = QStringLiteral("Sales");
        dlg.prepare(header(QString()), fields, false, 0);
        // The File page's Comment is the table's comment, not the field's.
        QVERIFY(keyValues(*dlg.fileValues()).contains(QStringLiteral("Comment=Monthly <sales>")));
        QCOMPARE(dlg.fieldList()->text(0, MetadataDialog::Comments), QStringLiteral("the field's comment"));
        QCOMPARE(dlg.fieldList()->text(0, MetadataDialog::Tags), QStringLiteral("$text,$a&amp;b"));
        QCOMPARE(dlg.fieldList()->text(0, MetadataDialog::Field), QStringLiteral("A & B"));
    }

    // A file whose header holds entities: every text is decoded once, in
    // the grids and in the LOAD statement alike.
    void entitiesInAFile()
    {
        // The header ends with a table Comment; it is written with CRLF line ends and a trailing
        // null byte, which marks where the header text stops.
        const QByteArray head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<QvdTableHeader>
<QvBuildNo>50504</QvBuildNo>
<TableName>S&amp;P</TableName>
<Fields>
<QvdFieldHeader>
<FieldName>A &amp; B</FieldName>
<BitOffset>0</BitOffset>
<BitWidth>0</BitWidth>
<Bias>0</Bias>
<NumberFormat>
<Type>UNKNOWN</Type>
<nDec>0</nDec>
<UseThou>0</UseThou>
<Fmt></Fmt>
<Dec></Dec>
<Thou></Thou>
</NumberFormat>
<NoOfSymbols>0</NoOfSymbols>
<Offset>0</Offset>
<Length>0</Length>
<Comment>x &lt; y</Comment>
<Tags>
<String>$a&amp;amp;b</String>
<String>$text</String>
</Tags>
</QvdFieldHeader>
</Fields>
<Compression></Compression>
<RecordByteSize>0</RecordByteSize>
<NoOfRecords>0</NoOfRecords>
<Offset>0</Offset>
<Length>0</Length>
<Comment>Monthly &lt;sales&gt;</Comment>
</QvdTableHeader>
)";
        const QString path = mDir->filePath(QStringLiteral("entities.qvd"));
        // head is const and QByteArray::replace works in place, so the copy is changed instead.
        QVERIFY(writeText(path, QByteArray(head).replace("\n", "\r\n") + QByteArray(1, '\0')));
        LOAD_FIXTURE(f, path);
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        const DataSet &ds = *dlg->fieldList();
        QCOMPARE(ds.text(0, MetadataDialog::Field), QStringLiteral("A & B"));
        QCOMPARE(ds.text(0, MetadataDialog::Comments), QStringLiteral("x < y"));
        // The Tags strings are joined by commas in file order, and "&amp;amp;" is decoded once, to
        // "&amp;".
        QCOMPARE(ds.text(0, MetadataDialog::Tags), QStringLiteral("$a&amp;b,$text"));
        // The table-level Offset, Length, RecordByteSize and the empty Compression give no rows;
        // NoOfRecords is kept even at 0.
        QCOMPARE(keyValues(*dlg->fileValues()),
                 words({"QvBuildNo=50504", "TableName=S&P", "NoOfRecords=0", "Comment=Monthly <sales>"}));
        // The statement uses the decoded table and field names.
        QCOMPARE(dlg->loadStatement,
                 QStringLiteral("[S&P]:\r\nLOAD \r\n[A & B]\r\nFrom \r\n[%1]\r\n(QVD);\r\n").arg(path));
    }

    // The grid frames as the dialog shows them.
    void gridFrames()
    {
        MetadataDialog dlg;
        // An empty header and no fields are enough to build the frames and their commands.
        dlg.prepare(QString(), {}, false, 0);
        // Commands are looked up by object name; these are hidden in both grid frames.
        const QStringList hiddenInBoth =
            words({"tbRefresh", "tbAdd", "tbPost2", "tbDelete", "tbCopyScr", "tbCustGrid", "tbShowGroupping", "s2",
                   "Refresh1", "Add1", "Delete1", "CustomizeColumns1", "tbImport", "tbOpenPackage", "tbExecuteNow",
                   "Properties1"});
        for (RecordGridFrame *g : {dlg.fieldsFrame(), dlg.fileFrame()})
            for (const QString &name : hiddenInBoth)
                QVERIFY2(!g->action(name)->isVisible(), qPrintable(g->objectName() + QLatin1Char(' ') + name));
        for (const char *name : {"tbProp", "s1"})
            QVERIFY(!dlg.fieldsFrame()->action(QLatin1String(name))->isVisible());
        // N4 is the one command shown in the field grid but hidden in the file grid.
        QVERIFY(!dlg.fileFrame()->action(QStringLiteral("N4"))->isVisible());
        QVERIFY(dlg.fieldsFrame()->action(QStringLiteral("N4"))->isVisible());
        for (const char *name :
             {"tbPrint", "tbPreview", "tbExport", "tbExcelExport", "tbAutoFormat", "tbIncS", "Find1"})
            QVERIFY(dlg.fieldsFrame()->action(QLatin1String(name))->isVisible());
        // the row count sits under the field grid's toolbar
        auto *box = qobject_cast<QVBoxLayout *>(dlg.fieldsFrame()->layout());
        QVERIFY(box);
        // The row count label sits right after the dock panel in the field frame's layout.
        QCOMPARE(box->indexOf(dlg.totalRowsLabel()), box->indexOf(dlg.fieldsFrame()->dockPanel()) + 1);
        // the field grid keeps its layout under G_0 of the dialog's store; the file grid keeps none
        QCOMPARE(dlg.fieldsFrame()->layoutKey(), QStringLiteral("SOFTWARE\\Tarvell\\G_0"));
        QCOMPARE(dlg.fileFrame()->layoutKey(), QString());
        QCOMPARE(dlg.fieldsFrame()->windowStateStore()->prefix(), QStringLiteral("MetadataDlgFrm.GFFLD"));
        QCOMPARE(dlg.fileFrame()->windowStateStore()->prefix(), QStringLiteral("MetadataDlgFrm.GFFM"));
        // the XML page: the editing commands hidden
        for (const char *name : {"tbOpen", "tbCut", "tbPaste", "tbUndo", "rbRedo", "tbReplace", "tbClear", "miOpen",
                                 "miCut", "miPaste", "miUndo", "Redo1", "miReplace"})
            QVERIFY(!dlg.xmlEditor()->action(QLatin1String(name))->isVisible());
        for (const char *name : {"tbsave", "tbPrint", "tbCopy", "tbFind", "miCopy", "miSearch"})
            QVERIFY(dlg.xmlEditor()->action(QLatin1String(name))->isVisible());
        QVERIFY(dlg.xmlEditor()->editor()->lexer());
        QCOMPARE(dlg.xmlEditor()->printTitle(), QStringLiteral("XML"));
        // the buttons
        QVERIFY(!dlg.cancelButton()->isVisibleTo(&dlg));
        // The buttons are found by object name and checked by their text.
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("GenerateLoadStatementBtn"))->text(),
                 QStringLiteral("Generate Load Statement..."));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("getBrovikbtn"))->text(),
                 QStringLiteral("Use Brovik to automate QVD Creation"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Metadata"));
    }

    // A title click sorts by its column, a second one the other way.
    void titleClickSorts()
    {
        LOAD_FIXTURE(f, fixture("qvd", "ecom_NewJerseyMalls.qvd"));
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        RecordGrid *grid = dlg->fieldsFrame()->grid();
        // The click is emitted directly, without a mouse: the first click sorts the Field column
        // ascending, the second descending.
        emit grid->view()->horizontalHeader()->sectionClicked(MetadataDialog::Field);
        QCOMPARE(column(*dlg->fieldList(), MetadataDialog::Field),
                 words({"Gross leasable area (in sq ft)", "Location", "Mall", "Notes"}));
        emit grid->view()->horizontalHeader()->sectionClicked(MetadataDialog::Field);
        QCOMPARE(column(*dlg->fieldList(), MetadataDialog::Field),
                 words({"Notes", "Mall", "Location", "Gross leasable area (in sq ft)"}));
    }

    // OK in the LOAD statement dialog copies the text as the user left it
    // and says so; Cancel leaves the clipboard alone.
    void copyToClipboard()
    {
        LOAD_FIXTURE(f, fixture("qvd", "sbentley_test_qvd.qvd"));
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        Boxes boxes;
        // A known text in the clipboard shows whether a rejected dialog changed it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QString offered;
        LoadStatementAnswers answers;
        // The first answer records the text offered and rejects, so the clipboard keeps "before"
        // and no box appears.
        answers.answer = [&](LoadStatementDialog *d) {
            offered = d->editor()->linesText();
            return int(QDialog::Rejected);
        };
        dlg->generateLoadStatement();
        QCOMPARE(offered.toUtf8(), dlg->loadStatement.toUtf8());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(boxes.texts.isEmpty());

        answers.answer = [](LoadStatementDialog *d) {
            d->editor()->editor()->setCursorPosition(1, 5);
            d->editor()->editor()->insert(QStringLiteral("DISTINCT"));
            return int(QDialog::Accepted);
        };
        dlg->generateLoadStatement();
        QString want = dlg->loadStatement;
        want.replace(QStringLiteral("LOAD \r\n"), QStringLiteral("LOAD DISTINCT\r\n"));
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), want.toUtf8());
        // The box is recorded as its title "Information", a colon, then the text.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Information:The \"LOAD Statement\" is in the clipboard now\n"
                                                         "Since it was very difficult and complex task,\n"
                                                         "it is time to have a cup of tea")});
    }

    // Enter in the editor adds a line, which the clipboard then holds.
    void enterAddsALine()
    {
        MetadataDialog dlg;
        dlg.tableName = QStringLiteral("T");
        orvo::QvdField field;
        field.FieldName = "a";
        dlg.prepare(QString(), {&field}, true, 0);
        Boxes boxes;
        bool stayedOpen = false;
        LoadStatementAnswers answers;
        // The dialog runs its own event loop; the timer fires once that loop runs, so the key
        // press reaches a shown dialog.
        answers.answer = [&](LoadStatementDialog *d) {
            QTimer::singleShot(0, d, [&stayedOpen, d] {
                QsciScintilla *e = d->editor()->editor();
                e->setFocus();
                e->setCursorPosition(1, 5);
                // Return at the end of "LOAD " inserts an empty line, which the clipboard text
                // then holds.
                QTest::keyClick(e, Qt::Key_Return);
                // Return must not accept the dialog through its OK button, so it is still visible
                // here.
                stayedOpen = d->isVisible();
                // OK accepts and closes the dialog, which ends exec and copies the text.
                d->okButton()->click();
            });
            return d->exec();
        };
        dlg.generateLoadStatement();
        QVERIFY(stayedOpen);
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(),
                 QByteArray("[T]:\r\nLOAD \r\n\r\n[a]\r\nFrom \r\n[]\r\n(QVD);\r\n"));
        QCOMPARE(boxes.texts.size(), 1);
    }

    // The frame's Metadata command: toolbar and popup, a modal dialog.
    void frameCommand()
    {
        TableFrame f(nullptr);
        QAction *tb = f.action(QStringLiteral("tbMetaData"));
        QAction *popup = f.action(QStringLiteral("ableMetadata1"));
        QVERIFY(tb->isEnabled());
        QVERIFY(popup->isEnabled());
        QCOMPARE(popup->shortcut(), QKeySequence(Qt::Key_F5));
        QStringList seen;
        // Every modal dialog is accepted at once; for a metadata dialog the first line of its
        // statement is recorded.
        const ModalDialogs dialogs([&seen](QDialog &dialog) {
            if (auto *d = qobject_cast<MetadataDialog *>(&dialog))
                seen << d->loadStatement.section(QStringLiteral("\r\n"), 0, 0);
            return int(QDialog::Accepted);
        });
        // The name changes before each trigger, and the recorded lines show that each command
        // built its dialog from the table as it was at that moment.
        f.document().TableName = "One";
        tb->trigger();
        f.document().TableName = "Two";
        popup->trigger();
        QCOMPARE(seen, words({"[One]:", "[Two]:"}));
    }

    // The dialog keeps its size and position in the machine-wide store
    // under "MetaDataDlgFrm".
    void placementStored()
    {
        {
            // The dialog lives in its own scope, so its closing and destruction come before the
            // store is read.
            MetadataDialog dlg;
            dlg.prepare(QString(), {}, false, 0);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.resize(777, 444);
            // The resize is delivered before close, so the new size is what gets stored.
            QCoreApplication::processEvents();
            dlg.close();
        }
        const QString stored = readText(storelocations::registryFileName(RegistryStandInStore::Hive::LocalMachine));
        QVERIFY2(stored.contains(QStringLiteral("[SOFTWARE\\Tarvell\\MetaDataDlgFrm]")), qPrintable(stored));
        // A dialog that is never prepared still takes its size from the store when shown.
        MetadataDialog again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), QSize(777, 444));
    }

    // Pictures of the three pages (only when ORVO_SCREENSHOTS names a folder).
    void screenshots()
    {
        // Without the folder the test skips, so normal runs write no pictures.
        const QString dir = qEnvironmentVariable("ORVO_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("ORVO_SCREENSHOTS not set");
        AppServices services; // the grid commands as the program has them
        services.installGridCommands();
        LOAD_FIXTURE(f, fixture("qvd", "ae_Orders.qvd"));
        QVERIFY(f);
        const auto dlg = f->metadataDialog();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // Each page is saved as "metadata-<tab text>.png"; the short wait lets the page paint
        // first.
        for (int i = 0; i < 3; ++i) {
            dlg->pages()->setCurrentIndex(i);
            QTest::qWait(100);
            QVERIFY(dlg->grab().save(dir + QStringLiteral("/metadata-%1.png").arg(dlg->pages()->tabText(i))));
        }
        dlg->close();
        // The edit marks the table changed, so the next dialog shows the Fields page alone.
        QVERIFY(f->model()->setData(f->model()->index(0, 0), QStringLiteral("7")));
        const auto changed = f->metadataDialog();
        changed->show();
        QVERIFY(QTest::qWaitForWindowExposed(changed.get()));
        QTest::qWait(100);
        QVERIFY(changed->grab().save(dir + QStringLiteral("/metadata-modified.png")));
        // A separate LoadStatementDialog is filled with the changed table's statement only to take
        // its picture.
        LoadStatementDialog load;
        load.editor()->setLinesText(changed->loadStatement);
        load.show();
        QVERIFY(QTest::qWaitForWindowExposed(&load));
        QTest::qWait(100);
        QVERIFY(load.grab().save(dir + QStringLiteral("/load-statement.png")));
    }
};

QTEST_MAIN(TestMetadata)
#include "test_metadata.moc"
