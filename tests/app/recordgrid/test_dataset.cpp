/*
 * Qt Test suite for DataSet, an in-memory record set that also serves as a Qt item model. It
 * covers browse/insert/edit states, posting and cancelling, deleting by bookmark, conversion of
 * values per field type, raw versus display text, formatFloat masks, sorting, filtering, bookmarks
 * across close and reopen, header and role data, disabled controls, duplicateRecord and adding
 * fields to an open set. Each test builds a fresh set with makeSet, fills it through addRow and
 * reads it back with names. Many tests attach a QAbstractItemModelTester, so the model signals
 * raised by edits are checked as well. Format settings are process-wide, so initTestCase sets them
 * once and the separator test puts them back.
 */
#include "recordgrid/dataset.h"
#include "common/numbertext.h"

#include "toolkit/text.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Each value is a field index and must match the order of the addField calls in makeSet;
// reordering either breaks every test that passes a Col.
enum Col { No, Name, Qty, Price, When, Flag };

// No (auto-increment), Name (text of 5), Qty, Price, When, Flag.
std::unique_ptr<DataSet> makeSet()
{
    auto ds = std::make_unique<DataSet>();
    ds->addField({QStringLiteral("No"), FieldType::AutoInc});
    ds->addField({QStringLiteral("Name"), FieldType::String, 5});
    ds->addField({QStringLiteral("Qty"), FieldType::Integer});
    ds->addField({QStringLiteral("Price"), FieldType::Float});
    ds->addField({QStringLiteral("When"), FieldType::DateTime});
    ds->addField({QStringLiteral("Flag"), FieldType::Boolean});
    // The set is opened only after its fields exist; addingAFieldGivesNulls shows a field can
    // still be added to an open set holding records.
    ds->open();
    return ds;
}

// Leaves No null so the post assigns the next auto-increment number, and leaves Price, When and
// Flag null; the appended record stays current in browse state, as insertAppendAndPost relies on.
void addRow(DataSet &ds, const QString &name, const QVariant &qty)
{
    ds.append();
    ds.setValue(Name, name);
    ds.setValue(Qty, qty);
    ds.post();
}

// The Name column from top to bottom.
QStringList names(const DataSet &ds)
{
    QStringList out;
    // recordCount counts only visible records, so under a filter this lists what the filter lets
    // through; text gives the raw value, not the display format.
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.text(r, Name);
    return out;
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}

// Returns the DataSetError message, or a null QString when f throws nothing; the conversion rows
// use a null QString to mean "accepted". Any other exception escapes and fails the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DataSetError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name reads with QFETCH.
class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    // Installs the default separators ('.' decimal, ',' thousands), which the expected texts such
    // as "1,234,567" and "1,234.50" assume.
    void initTestCase() { orvo::SetFormatSettings(orvo::DefaultFormatSettings()); }

    // Insert goes before the current record, append after the last; an
    // insert posted with a null auto-increment field gets the next number.
    void insertAppendAndPost()
    {
        auto ds = makeSet();
        // The tester checks the model's structure and signal order on every change and reports
        // failures through QtTest.
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        addRow(*ds, QStringLiteral("a"), 1);
        addRow(*ds, QStringLiteral("c"), 3);
        QCOMPARE(ds->recNo(), 1);
        ds->insert();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        // With "c" current at row 1, the insert opens the new record at row 1, pushing "c" down,
        // and the new record becomes current.
        QCOMPARE(ds->recNo(), 1);
        ds->setValue(Name, QStringLiteral("b"));
        // displayText for a row being inserted reads the unposted edit buffer, not a stored
        // record.
        QCOMPARE(ds->displayText(1, Name), QStringLiteral("b")); // the view sees the buffer
        ds->post();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(names(*ds), list({"a", "b", "c"}));
        // Numbers follow posting order, not position: "a" got 1, "c" got 2, and "b", posted third,
        // gets 3 although it sits between them.
        QCOMPARE(ds->value(0, No), QVariant(1));
        QCOMPARE(ds->value(2, No), QVariant(2));
        QCOMPARE(ds->value(1, No), QVariant(3));
        QCOMPARE(ds->recordCount(), 3);
    }

    // Cancel drops an insert (the old current record is current again) and
    // an edit's changes; delete removes the current record and the next one
    // becomes current (the last one at the end).
    void cancelAndDelete()
    {
        auto ds = makeSet();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *n : {"a", "b", "c"})
            addRow(*ds, QString::fromLatin1(n), 1);
        ds->setRecNo(1);
        ds->insert();
        ds->setValue(Name, QStringLiteral("x"));
        // Cancelling the insert at row 1 removes the buffer and makes "b", the record that was at
        // row 1, current again.
        ds->cancel();
        QCOMPARE(names(*ds), list({"a", "b", "c"}));
        QCOMPARE(ds->recNo(), 1);

        ds->edit();
        ds->setValue(Name, QStringLiteral("B"));
        QCOMPARE(ds->text(Name), QStringLiteral("B"));
        ds->cancel();
        QCOMPARE(ds->text(Name), QStringLiteral("b"));

        // "b" at row 1 goes and the next record, "c", moves up to row 1 and is current; deleting
        // "c", now last, leaves "a" current; deleting "a" empties the set and recNo becomes -1.
        ds->deleteRecord();
        QCOMPARE(names(*ds), list({"a", "c"}));
        QCOMPARE(ds->text(Name), QStringLiteral("c"));
        ds->deleteRecord();
        QCOMPARE(ds->text(Name), QStringLiteral("a"));
        ds->deleteRecord();
        QCOMPARE(ds->recNo(), -1);
        QCOMPARE(errorOf([&] { ds->deleteRecord(); }),
                 QStringLiteral("Cannot perform this operation on an empty dataset"));
        // Delete during an insert only drops the insert.
        addRow(*ds, QStringLiteral("k"), 1);
        ds->insert();
        // In insert state deleteRecord only drops the pending insert, so "k" survives.
        ds->deleteRecord();
        QCOMPARE(names(*ds), QStringList{QStringLiteral("k")});
    }

    // Several records at one go: the visible ones named go (hidden or
    // unknown bookmarks change nothing); the record after the last one
    // deleted becomes current, as when they go one by one.
    void deleteRecords_data()
    {
        QTest::addColumn<QList<int>>("rows"); // visible rows whose bookmarks are given
        QTest::addColumn<bool>("hideE");      // "e" filtered away, its bookmark given too
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("current");
        // Rows 4, 0, 1, 3 name e, a, b, d; "c" and "f" stay, and "f", after the last deleted row,
        // becomes current even though "c" was current and was not deleted.
        QTest::newRow("runs and gaps") << QList<int>{4, 0, 1, 3} << false << list({"c", "f"}) << QStringLiteral("f");
        // Nothing follows "f", so the last remaining record, "d", becomes current.
        QTest::newRow("the last rows") << QList<int>{4, 5} << false << list({"a", "b", "c", "d"})
                                       << QStringLiteral("d");
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5} << false << QStringList() << QString();
        // With no visible bookmarks given, the set is unchanged and "c" at row 2 stays current.
        QTest::newRow("none") << QList<int>{} << false << list({"a", "b", "c", "d", "e", "f"}) << QStringLiteral("c");
        // "b" goes and "c", after it, is current; "e" was hidden, so its bookmark removes nothing.
        QTest::newRow("a hidden one stays")
            << QList<int>{1} << true << list({"a", "c", "d", "f"}) << QStringLiteral("c");
    }

    void deleteRecords()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, hideE);
        QFETCH(QStringList, left);
        QFETCH(QString, current);
        auto ds = makeSet();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *n : {"a", "b", "c", "d", "e", "f"})
            addRow(*ds, QString::fromLatin1(n), 1);
        QList<DataSet::Bookmark> marks;
        for (int r : rows)
            marks << ds->bookmarkAt(r);
        // An out-of-range row's bookmark and a number never issued; each must be ignored, without
        // raising.
        marks << ds->bookmarkAt(99) << DataSet::Bookmark(12345); // none and unknown
        if (hideE) {
            marks << ds->bookmarkAt(4);
            // The filter is set after e's bookmark is taken, so the bookmark names a real record
            // that is now hidden.
            ds->setFilter([](const QList<QVariant> &v) { return v.at(Name).toString() != QLatin1String("e"); });
        }
        // Row 2 counts visible records, so under the filter it is still "c".
        ds->setRecNo(2);
        ds->deleteRecords(marks);
        QCOMPARE(names(*ds), left);
        QCOMPARE(ds->text(Name), current);
        if (hideE) {
            // Clearing the filter brings back every record, which shows "e" was only hidden and
            // never deleted.
            ds->setFilter({});
            QVERIFY(names(*ds).contains(QStringLiteral("e")));
        }
    }

    // Moving away posts a changed record and drops an untouched insert;
    // a post that fails keeps the record where it is.
    void movingAwayPostsOrDropsPendingChanges()
    {
        auto ds = makeSet();
        addRow(*ds, QStringLiteral("a"), 1);
        addRow(*ds, QStringLiteral("b"), 2);
        ds->insert();
        // The insert had no value set, so leaving it drops it rather than posting an empty record;
        // the count stays 2.
        ds->setRecNo(0);
        QCOMPARE(ds->recordCount(), 2);
        // The row asked for is the record that was there, after the drop too.
        ds->setRecNo(0);
        ds->insert(); // before "a", at row 0
        // Rows are [insert, a, b] when row 2 is asked for; the drop moves "b" up to row 1, yet "b"
        // is the record that becomes current.
        ds->setRecNo(2);
        QCOMPARE(ds->text(Name), QStringLiteral("b"));
        ds->setRecNo(0);
        ds->edit();
        ds->setValue(Name, QStringLiteral("A"));
        // Moving away from an edited record posts it, so the change sticks and the set returns to
        // browse state.
        ds->setRecNo(1);
        QCOMPARE(ds->text(0, Name), QStringLiteral("A"));
        QCOMPARE(ds->state(), DataSet::State::Browse);
    }

    void stateErrors()
    {
        auto ds = makeSet();
        QCOMPARE(errorOf([&] { ds->setValue(Name, QStringLiteral("a")); }),
                 QStringLiteral("Dataset not in edit or insert mode"));
        QCOMPARE(errorOf([&] { ds->edit(); }), QStringLiteral("Cannot perform this operation on an empty dataset"));
        // Not wrapped in errorOf: any throw here would fail the test, so post in browse state must
        // do nothing.
        ds->post(); // browse state: nothing to post
        ds->close();
        QCOMPARE(errorOf([&] { ds->post(); }), QStringLiteral("Cannot perform this operation on a closed dataset"));
        QCOMPARE(errorOf([&] { ds->insert(); }), QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    void conversions_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("error");
        // A null QString, matching what errorOf returns when the value is accepted.
        const QString none;
        const auto t = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
        // Integer text is trimmed and may carry a leading '+'.
        QTest::newRow("integer text") << int(Qty) << t(" 42 ") << QVariant(42) << none;
        QTest::newRow("integer plus") << int(Qty) << t("+7") << QVariant(7) << none;
        QTest::newRow("integer letters") << int(Qty) << t("abc") << QVariant()
                                         << QStringLiteral("'abc' is not a valid integer value");
        // One past the largest 32-bit int, so it is refused as text.
        QTest::newRow("integer too big") << int(Qty) << t("2147483648") << QVariant()
                                         << QStringLiteral("'2147483648' is not a valid integer value");
        // Doubles must be whole to go into an integer field: 2.5 is refused, while 3.0 below is
        // stored as 3.
        QTest::newRow("integer fraction")
            << int(Qty) << QVariant(2.5) << QVariant() << QStringLiteral("'2.5' is not a valid integer value");
        QTest::newRow("integer whole double") << int(Qty) << QVariant(3.0) << QVariant(3) << none;
        // A 64-bit value of 2^40 does not fit the field, so it is refused even though it is an
        // integer.
        QTest::newRow("integer 64-bit") << int(Qty) << QVariant(qint64(1) << 40) << QVariant()
                                        << QStringLiteral("'1099511627776' is not a valid integer value");
        // Blank text stores null instead of raising.
        QTest::newRow("integer empty is null") << int(Qty) << t("  ") << QVariant() << none;
        QTest::newRow("float text") << int(Price) << t("1.5") << QVariant(1.5) << none;
        // With the default settings the decimal separator is '.', so a comma is refused.
        QTest::newRow("float comma") << int(Price) << t("1,5") << QVariant()
                                     << QStringLiteral("'1,5' is not a valid floating point value");
        QTest::newRow("float integer") << int(Price) << QVariant(7) << QVariant(7.0) << none;
        // Date-times are stored as a day count with the time of day as its fraction: 06:00 adds
        // 0.25 and 12:00 adds 0.5 to the 43058.0 of that date.
        QTest::newRow("date text") << int(When) << t("2017-11-19") << QVariant(43058.0) << none;
        QTest::newRow("date time text") << int(When) << t("2017-11-19 06:00:00.000") << QVariant(43058.25) << none;
        QTest::newRow("date QDateTime") << int(When) << QVariant(QDateTime(QDate(2017, 11, 19), QTime(12, 0)))
                                        << QVariant(43058.5) << none;
        QTest::newRow("date wrong")
            << int(When) << t("19/11/2017") << QVariant()
            << QStringLiteral("'19/11/2017' is not a valid date and/or time (format: YYYY-MM-DD HH:NN:SS.FFF)");
        // Booleans take case-insensitive text, where "tr" counts as true, or a number, where 0
        // gives false; "yes" is refused.
        QTest::newRow("boolean prefix") << int(Flag) << t("tr") << QVariant(true) << none;
        QTest::newRow("boolean false") << int(Flag) << t("FALSE") << QVariant(false) << none;
        QTest::newRow("boolean number") << int(Flag) << QVariant(0) << QVariant(false) << none;
        QTest::newRow("boolean wrong") << int(Flag) << t("yes") << QVariant()
                                       << QStringLiteral("'yes' is not a valid boolean value");
        // Name was declared with size 5, so longer text is cut, not refused.
        QTest::newRow("text cut to size") << int(Name) << t("abcdefg") << QVariant(QStringLiteral("abcde")) << none;
        QTest::newRow("text of a number") << int(Name) << QVariant(12) << QVariant(QStringLiteral("12")) << none;
        QTest::newRow("read-only") << int(No) << QVariant(5) << QVariant()
                                   << QStringLiteral("Field 'No' cannot be modified");
    }

    // A refused value raises the message and leaves the field as it was.
    void conversions()
    {
        QFETCH(int, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        auto ds = makeSet();
        // Made read-only so that setting No raises; the other fields are unaffected.
        ds->setFieldReadOnly(No, true);
        ds->append();
        QCOMPARE(errorOf([&] { ds->setValue(field, input); }), error);
        // value(field) reads the current buffer; after a refused value it still holds the null
        // that append started with.
        QCOMPARE(ds->value(field), stored);
        ds->post();
        // No is skipped because posting fills it with the next auto-increment number, so it no
        // longer matches the null stored.
        if (field != No)
            QCOMPARE(ds->value(0, field), stored);
    }

    void texts_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::newRow("null") << int(Qty) << QVariant() << QString() << QString() << QString();
        // text gives the raw "0", while the "###,###" mask shows zero as empty text.
        QTest::newRow("zero, ###,###") << int(Qty) << QVariant(0) << QStringLiteral("###,###") << QStringLiteral("0")
                                       << QStringLiteral("");
        QTest::newRow("thousands") << int(Qty) << QVariant(1234567) << QStringLiteral("###,###")
                                   << QStringLiteral("1234567") << QStringLiteral("1,234,567");
        QTest::newRow("float plain") << int(Price) << QVariant(0.1) << QString() << QStringLiteral("0.1")
                                     << QStringLiteral("0.1");
        QTest::newRow("date") << int(When) << QVariant(43058.25) << QString()
                              << QStringLiteral("2017-11-19 06:00:00.000") << QStringLiteral("2017-11-19 06:00:00.000");
        QTest::newRow("boolean") << int(Flag) << QVariant(true) << QString() << QStringLiteral("True")
                                 << QStringLiteral("True");
    }

    void texts()
    {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QString, display);
        auto ds = makeSet();
        ds->setDisplayFormat(field, format);
        ds->append();
        ds->setValue(field, value);
        ds->post();
        QCOMPARE(ds->text(0, field), text);
        QCOMPARE(ds->displayText(0, field), display);
        // The model's display role returns the same formatted text as displayText.
        QCOMPARE(ds->data(ds->index(0, field)).toString(), display);
    }

    void formatFloatMasks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // '#' marks an optional digit, so a value that rounds to 0, like 0.4, shows as empty text.
        QTest::newRow("zero hidden") << QStringLiteral("###,###") << 0.0 << QStringLiteral("");
        QTest::newRow("small fraction hidden") << QStringLiteral("###,###") << 0.4 << QStringLiteral("");
        // Halves round away from zero: 2.5 gives 3.
        QTest::newRow("half rounds up") << QStringLiteral("###,###") << 2.5 << QStringLiteral("3");
        QTest::newRow("negative") << QStringLiteral("###,###") << -1234.0 << QStringLiteral("-1,234");
        // -0.2 rounds to zero, and the sign goes with it, leaving empty text.
        QTest::newRow("negative rounding to zero") << QStringLiteral("###,###") << -0.2 << QStringLiteral("");
        // 999.5 rounds to 1000, which then gets a thousands separator.
        QTest::newRow("carry into thousands") << QStringLiteral("#,##0") << 999.5 << QStringLiteral("1,000");
        QTest::newRow("fixed decimals") << QStringLiteral("#,##0.00") << 1234.5 << QStringLiteral("1,234.50");
        // '0' forces a digit and '#' drops it when not needed: 0.125 rounds to 0.13, and with
        // "#.##" 0.5 gives ".5" and 3.0 gives "3", with no point.
        QTest::newRow("optional decimals") << QStringLiteral("0.##") << 0.125 << QStringLiteral("0.13");
        QTest::newRow("no integer digit") << QStringLiteral("#.##") << 0.5 << QStringLiteral(".5");
        QTest::newRow("whole number drops point") << QStringLiteral("#.##") << 3.0 << QStringLiteral("3");
        // Characters outside the digit syntax are copied as they are; '%' does not scale the
        // value, so 40 gives "40.00% ".
        QTest::newRow("literal suffix") << QStringLiteral("0.00% ") << 40.0 << QStringLiteral("40.00% ");
        // The value is beyond the 32-bit range, which the formatting must still handle.
        QTest::newRow("large") << QStringLiteral("###,###") << 12345678901.0 << QStringLiteral("12,345,678,901");
    }

    void formatFloatMasks()
    {
        QFETCH(QString, mask);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatFloat(mask, value), expected);
    }

    void formatFloatFollowsRegionalSeparators()
    {
        orvo::FormatSettings fs = orvo::DefaultFormatSettings();
        fs.DecimalSeparator = ",";
        fs.ThousandSeparator = ".";
        orvo::SetFormatSettings(fs);
        const QString s = formatFloat(QStringLiteral("#,##0.00"), 1234.5);
        // Settings go back before QCOMPARE, which returns on failure, so a comma decimal separator
        // never reaches later tests.
        orvo::SetFormatSettings(orvo::DefaultFormatSettings());
        QCOMPARE(s, QStringLiteral("1.234,50"));
    }

    // Stable, nulls first, case by choice; the current record stays current
    // and a view's current index follows its record.
    void sorting()
    {
        auto ds = makeSet();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView view;
        view.setModel(ds.get());
        addRow(*ds, QStringLiteral("b"), 2);
        addRow(*ds, QStringLiteral("B"), 1);
        // A null Qty, which the numeric sorts place first ascending and last descending.
        addRow(*ds, QStringLiteral("a"), QVariant());
        addRow(*ds, QStringLiteral("c"), 2);
        ds->setRecNo(1); // "B"
        view.setCurrentIndex(ds->index(1, Name));

        // Case-sensitive order puts uppercase "B" before every lowercase name.
        ds->sort(Name, Qt::AscendingOrder);
        QCOMPARE(names(*ds), list({"B", "a", "b", "c"}));
        QCOMPARE(ds->text(Name), QStringLiteral("B"));
        QCOMPARE(view.currentIndex().row(), 0);

        ds->sort(Name, Qt::AscendingOrder, Qt::CaseInsensitive);
        // "B" and "b" compare equal ignoring case, so they keep their previous order.
        QCOMPARE(names(*ds), list({"a", "B", "b", "c"})); // B before b: stable

        ds->sort(Qty, Qt::DescendingOrder);
        // "b" and "c" share Qty 2 and keep the order they had, "b" first.
        QCOMPARE(names(*ds), list({"b", "c", "B", "a"})); // the null last
        ds->sort(Qty, Qt::AscendingOrder);
        QCOMPARE(names(*ds), list({"a", "B", "b", "c"})); // the null first
        // After several sorts the view's current index still lands on B's cell.
        QCOMPARE(view.model()->data(view.currentIndex()).toString(), QStringLiteral("B"));
    }

    // A filter hides records; the current record stays current while it is
    // visible; a posted record stays in sight until the filter changes.
    void filtering()
    {
        auto ds = makeSet();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 5; ++i)
            addRow(*ds, QString::number(i), i);
        ds->setRecNo(3);
        // Record "4" (row 3) passes the even-Qty filter, so it stays current and moves to visible
        // row 1.
        ds->setFilter([](const QList<QVariant> &v) { return v.at(Qty).toInt() % 2 == 0; });
        QCOMPARE(names(*ds), list({"2", "4"}));
        QCOMPARE(ds->text(Name), QStringLiteral("4"));
        QVERIFY(ds->isFiltered());

        addRow(*ds, QStringLiteral("7"), 7);
        // "7" fails the even filter but stays visible after its post until the filter is set
        // again.
        QCOMPARE(names(*ds), list({"2", "4", "7"}));
        ds->setRecNo(1);

        ds->setFilter([](const QList<QVariant> &v) { return v.at(Qty).toInt() > 4; });
        QCOMPARE(names(*ds), list({"5", "7"}));
        // The current record "4" fails the new filter, so row 0, "5", becomes current.
        QCOMPARE(ds->recNo(), 0); // "4" is hidden: the first record

        ds->setFilter({});
        QCOMPARE(ds->recordCount(), 6);
        // With the filter cleared all six records show and "5" stays current.
        QCOMPARE(ds->text(Name), QStringLiteral("5"));
    }

    // Closing keeps the records; a bookmark finds its record after
    // reopening and after a sort, and fails once the record is gone.
    void closeOpenAndBookmarks()
    {
        auto ds = makeSet();
        QAbstractItemModelTester tester(ds.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 10; ++i)
            addRow(*ds, QString::number(i), i);
        ds->setRecNo(4);
        const DataSet::Bookmark b = ds->bookmark();
        ds->close();
        // The model reports no rows while the set is closed, and bookmarks do not resolve then.
        QCOMPARE(ds->rowCount(), 0);
        QVERIFY(!ds->bookmarkValid(b));
        ds->open();
        QCOMPARE(ds->recordCount(), 10);
        // Reopening keeps the records but starts at row 0, not at the record current before
        // closing.
        QCOMPARE(ds->recNo(), 0);
        ds->gotoBookmark(b);
        QCOMPARE(ds->recNo(), 4);
        ds->sort(Qty, Qt::DescendingOrder);
        ds->setRecNo(0);
        ds->gotoBookmark(b);
        // After the descending sort record "5" sits at another row, but the bookmark follows the
        // record.
        QCOMPARE(ds->text(Name), QStringLiteral("5"));
        ds->deleteRecord();
        // Once its record is deleted, the bookmark raises instead of moving anywhere.
        QCOMPARE(errorOf([&] { ds->gotoBookmark(b); }), QStringLiteral("Record not found"));
    }

    // Close posts a changed record first, so nothing typed is lost.
    void closePostsPendingChanges()
    {
        auto ds = makeSet();
        ds->append();
        ds->setValue(Name, QStringLiteral("kept"));
        // The set is closed while still appending.
        ds->close();
        ds->open();
        QCOMPARE(names(*ds), QStringList{QStringLiteral("kept")});
    }

    void modelHeadersAndRoles()
    {
        auto ds = makeSet();
        ds->setDisplayLabel(Qty, QStringLiteral("Quantity"));
        ds->setAlignment(Name, Qt::AlignRight);
        addRow(*ds, QStringLiteral("a"), 1);
        QCOMPARE(ds->headerData(Qty, Qt::Horizontal).toString(), QStringLiteral("Quantity"));
        QCOMPARE(ds->headerData(Price, Qt::Horizontal).toString(), QStringLiteral("Price"));
        // The vertical header numbers rows from 1.
        QCOMPARE(ds->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(ds->data(ds->index(0, Name), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // Qty had no alignment set and is right-aligned by its type, while When is left-aligned;
        // Name is right-aligned only because it was set.
        QCOMPARE(ds->data(ds->index(0, Qty), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(ds->data(ds->index(0, When), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        // Cells are not editable through the model.
        QVERIFY(!(ds->flags(ds->index(0, Name)) & Qt::ItemIsEditable));
        // Field lookup ignores case; an unknown name gives -1.
        QCOMPARE(ds->fieldIndex(QStringLiteral("qty")), int(Qty));
        QCOMPARE(ds->fieldIndex(QStringLiteral("none")), -1);
    }

    // With controls disabled the grids are not told about the current
    // record; enabling tells them once.
    void disabledControlsHoldBackTheCurrentRecord()
    {
        auto ds = makeSet();
        QSignalSpy current(ds.get(), &DataSet::currentChanged);
        QSignalSpy controls(ds.get(), &DataSet::controlsChanged);
        {
            ControlsDisabler off(*ds);
            // Disablers nest: only the first one emits controlsChanged(true), and only leaving the
            // last emits false.
            ControlsDisabler nested(*ds);
            for (int i = 0; i < 3; ++i)
                addRow(*ds, QString::number(i), i);
            QVERIFY(ds->controlsDisabled());
        }
        QVERIFY(!ds->controlsDisabled());
        // The moves made while disabled are not reported; re-enabling reports the current row
        // once, here 2, the last appended.
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toInt(), 2);
        QCOMPARE(controls.count(), 2);
        QCOMPARE(controls.at(0).at(0).toBool(), true);
        QCOMPARE(controls.at(1).at(0).toBool(), false);
    }

    // The copy goes before the current record, stays unposted, and a field
    // that refuses its value stays null while the others are copied.
    void duplicateRecordCopiesWhatItCan()
    {
        auto ds = makeSet();
        addRow(*ds, QStringLiteral("a"), 1);
        ds->append();
        ds->setValue(Name, QStringLiteral("b"));
        ds->setValue(Qty, 2);
        ds->setValue(Price, 2.5);
        ds->setValue(When, 43058.5);
        ds->setValue(Flag, true);
        ds->post();
        // Set after the posts, so the copy made below cannot write No.
        ds->setFieldReadOnly(No, true);

        // "b" at row 1 is current, so the copy is inserted at row 1, before it.
        duplicateRecord(*ds);
        QCOMPARE(ds->state(), DataSet::State::Insert);
        QCOMPARE(ds->recNo(), 1);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->value(No), QVariant());
        QCOMPARE(ds->value(Name), QVariant(QStringLiteral("b")));
        QCOMPARE(ds->value(Qty), QVariant(2));
        QCOMPARE(ds->value(Price), QVariant(2.5));
        QCOMPARE(ds->value(When), QVariant(43058.5));
        QCOMPARE(ds->value(Flag), QVariant(true));
        // The copy was never posted, so cancel removes it.
        ds->cancel();
        QCOMPARE(names(*ds), list({"a", "b"}));

        ds->close();
        // On a closed set duplicateRecord does nothing and raises nothing.
        duplicateRecord(*ds);
        QCOMPARE(ds->state(), DataSet::State::Inactive);
    }

    void addingAFieldGivesNulls()
    {
        auto ds = makeSet();
        addRow(*ds, QStringLiteral("a"), 1);
        // addField returns the new field's index; the existing record gets null in it.
        const int f = ds->addField({QStringLiteral("Extra"), FieldType::LargeInt});
        QCOMPARE(ds->columnCount(), 7);
        QVERIFY(ds->isNull(f));
        ds->edit();
        // LargeInt takes the full 64-bit range, down to its minimum, from text.
        ds->setValue(f, QStringLiteral("-9223372036854775808"));
        ds->post();
        QCOMPARE(ds->value(f).toLongLong(), std::numeric_limits<qint64>::min());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDataSet)
#include "test_dataset.moc"
