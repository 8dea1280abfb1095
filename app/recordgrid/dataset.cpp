/*
 * Holds a table of typed records in memory and shows it to Qt views as a read-only table model.
 * mRecords owns every record in data-set order, and mView points at the visible subset in that
 * same order; every row number used here indexes mView. Changes go through mBuffer: edit(),
 * insert() and append() fill it, setValue() converts the input with convert() and the parsers in
 * the anonymous namespace, post() copies the buffer into the record, and cancel() drops it. Moving
 * to another record, sorting, filtering, inserting and closing first call checkBrowseMode() to
 * post or cancel. Model notifications surround every change of mView or mState, because rowCount()
 * depends on both.
 */
#include "recordgrid/dataset.h"

#include "common/numbertext.h"

#include "common/stdtext.h"
#include "qlikfiles/qvdtext.h"
#include "toolkit/text.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

QString closedMessage()
{
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}

QString emptyMessage()
{
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}

// Wraps a text in single quotes for error messages, so abc becomes 'abc'.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Builds messages such as "'12x' is not a valid integer value"; it never returns, so callers need
// no value after the call.
[[noreturn]] void refuse(const QString &text, const char *what)
{
    throw DataSetError(quoted(text) + QLatin1String(" is not a valid ") + QLatin1String(what) +
                       QLatin1String(" value"));
}

// Byte arrays and single characters count as text too, so convert() treats an empty one as null,
// like an empty string.
bool isTextVariant(const QVariant &v)
{
    const int id = v.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

bool isIntegerVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool isFloatVariant(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A whole number of a variant within [lo, hi]; refuses everything else.
qint64 integerOf(const QVariant &v, qint64 lo, qint64 hi)
{
    if (isIntegerVariant(v)) {
        // ULongLong and ULong can exceed qint64, so they are compared unsigned against hi only;
        // they are never negative.
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
            const qulonglong u = v.toULongLong();
            if (u <= qulonglong(hi))
                return qint64(u);
        } else {
            const qint64 n = v.toLongLong();
            if (n >= lo && n <= hi)
                return n;
        }
        // Reached when a whole number lies outside [lo, hi], e.g. 3000000000 for a qint32 field.
        refuse(v.toString(), "integer");
    }
    if (isFloatVariant(v)) {
        const double d = v.toDouble();
        // Only whole numbers: a fraction would be lost.
        if (std::isfinite(d) && d == std::trunc(d) && d >= double(lo) && d <= double(hi) && d < 9223372036854775808.0)
            return qint64(d);
        refuse(fromStd(orvo::QvdNumberText(d)), "integer");
    }
    const QString text = v.toString();
    const std::string s = toStd(text.trimmed());
    std::string_view sv(s);
    // std::from_chars takes no leading '+', so "+42" is parsed as "42"; "+-5" keeps both signs and
    // fails below.
    if (sv.size() > 1 && sv[0] == '+' && sv[1] != '-')
        sv.remove_prefix(1);
    qint64 n = 0;
    const auto r = std::from_chars(sv.data(), sv.data() + sv.size(), n);
    // Refuses empty text, overflow, trailing characters ("12a" stops at 'a') and numbers outside
    // [lo, hi].
    if (sv.empty() || r.ec != std::errc() || r.ptr != sv.data() + sv.size() || n < lo || n > hi)
        refuse(text, "integer");
    return n;
}

constexpr qint64 kMsPerDay = 86400000;

// Days since 1899-12-30 with the time as the fraction; before that day the
// fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
double daysOf(const QDateTime &dt)
{
    // Example: 1900-01-01 12:00 is 2 days plus a fraction of 0.5, giving 2.5.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

double dateValueOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return daysOf(v.toDateTime());
    // A date becomes midnight UTC, so its fraction is 0.
    case QMetaType::QDate: return daysOf(v.toDate().startOfDay(Qt::UTC));
    default: break;
    }
    // Numbers are taken as day counts unchanged.
    if (isFloatVariant(v) || isIntegerVariant(v))
        return v.toDouble();
    const std::string s = toStd(v.toString());
    try {
        // Other texts go to QvdStrToDateTime; its exceptions are rethrown as DataSetError so
        // callers catch a single type.
        return orvo::QvdStrToDateTime(s);
    } catch (const std::exception &e) {
        throw DataSetError(fromStd(e.what()));
    }
}

bool booleanOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Any nonzero number is true; 0 and 0.0 are false.
    if (isIntegerVariant(v) || isFloatVariant(v))
        return v.toDouble() != 0;
    // Any beginning of "True" or "False", in any case.
    const QString text = v.toString();
    const QString t = text.trimmed();
    // An empty or blank text would match every prefix, so it is refused instead of read as true;
    // "t" and "FAL" pass, "yes" is refused.
    if (!t.isEmpty()) {
        if (QStringLiteral("true").startsWith(t, Qt::CaseInsensitive))
            return true;
        if (QStringLiteral("false").startsWith(t, Qt::CaseInsensitive))
            return false;
    }
    refuse(text, "boolean");
}

// Orders two non-null values of one field.
int compareValues(FieldType type, const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        // The two comparisons yield -1, 0 or 1.
        return x < y ? -1 : x > y;
    }
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::DateTime: {
        const double x = a.toDouble(), y = b.toDouble();
        // A NaN is neither less nor greater, so it compares equal to every value.
        return x < y ? -1 : x > y;
    }
    // false orders before true.
    case FieldType::Boolean: return int(a.toBool()) - int(b.toBool());
    case FieldType::String: break;
    }
    // Strings go through QString::compare with the caller's case sensitivity.
    return QString::compare(a.toString(), b.toString(), cs);
}

} // namespace

// ---- FieldDef ----

bool FieldDef::isNumeric() const
{
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float: return true;
    default: return false;
    }
}

Qt::Alignment FieldDef::effectiveAlignment() const
{
    if (alignment)
        return *alignment;
    return isNumeric() ? Qt::AlignRight : Qt::AlignLeft;
}

// ---- DataSet ----

DataSet::DataSet(QObject *parent)
    : QAbstractTableModel(parent)
{
}

DataSet::~DataSet() = default;

int DataSet::addField(const FieldDef &def)
{
    // The edit buffer has one slot per field, so a column added during editing would leave mBuffer
    // one short.
    if (isEditing())
        throw DataSetError(QStringLiteral("Dataset in edit or insert mode"));
    const int col = fieldCount();
    beginInsertColumns(QModelIndex(), col, col);
    mFields.push_back(def);
    // Each field gets its own AutoInc counter starting at 1, kept for every type so the indexes
    // match mFields.
    mNextAutoInc.push_back(1);
    // Every record, hidden or visible, gets a null so its values stay as long as mFields.
    for (const auto &r : mRecords)
        r->values.append(QVariant());
    endInsertColumns();
    return col;
}

int DataSet::fieldIndex(const QString &name) const
{
    // When names differ only in case, the first match wins.
    for (int i = 0; i < fieldCount(); ++i)
        if (mFields[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataSet::setDisplayLabel(int i, const QString &label)
{
    mFields.at(size_t(i)).displayLabel = label;
    emit headerDataChanged(Qt::Horizontal, i, i);
    emit fieldChanged(i);
}

void DataSet::setDisplayFormat(int i, const QString &format)
{
    mFields.at(size_t(i)).displayFormat = format;
    // With no rows index(0, i) would be invalid, so nothing is announced; only the display text
    // depends on the format.
    if (rowCount() > 0)
        emit dataChanged(index(0, i), index(rowCount() - 1, i), {Qt::DisplayRole});
    emit fieldChanged(i);
}

void DataSet::setAlignment(int i, Qt::Alignment alignment)
{
    mFields.at(size_t(i)).alignment = alignment;
    if (rowCount() > 0)
        emit dataChanged(index(0, i), index(rowCount() - 1, i), {Qt::TextAlignmentRole});
    emit fieldChanged(i);
}

void DataSet::setFieldVisible(int i, bool visible)
{
    mFields.at(size_t(i)).visible = visible;
    // Visibility changes no cell data, so only fieldChanged() reaches the grids.
    emit fieldChanged(i);
}

void DataSet::setFieldReadOnly(int i, bool readOnly)
{
    mFields.at(size_t(i)).readOnly = readOnly;
    emit fieldChanged(i);
}

// ---- state ----

void DataSet::checkActive() const
{
    if (!isActive())
        throw DataSetError(closedMessage());
}

void DataSet::checkEditing() const
{
    checkActive();
    if (!isEditing())
        throw DataSetError(QStringLiteral("Dataset not in edit or insert mode"));
}

void DataSet::setState(State s)
{
    // Setting the same state again sends no signal.
    if (mState == s)
        return;
    mState = s;
    emit stateChanged(s);
}

void DataSet::setCurrent(int row)
{
    mCurrent = row;
    // Moves made while controls are disabled are announced once by enableControls().
    if (!controlsDisabled())
        emit currentChanged(row);
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // An untouched insert is cancelled, which removes its row; a modified one is posted.
    if (mModified)
        post();
    else
        cancel();
}

void DataSet::open()
{
    if (isActive())
        return;
    // mView keeps its records while the data set is closed.
    const int n = int(mView.size());
    if (n > 0)
        beginInsertRows(QModelIndex(), 0, n - 1);
    // rowCount() reports 0 while Inactive, so the state must change between beginInsertRows and
    // endInsertRows for views to see exactly n new rows.
    mState = State::Browse; // rows count from here on
    if (n > 0)
        endInsertRows();
    emit stateChanged(mState);
    setCurrent(n > 0 ? 0 : -1);
}

void DataSet::close()
{
    if (!isActive())
        return;
    // Pending edits are settled before the rows disappear.
    checkBrowseMode();
    const int n = rowCount();
    if (n > 0)
        beginRemoveRows(QModelIndex(), 0, n - 1);
    // Mirrors open(): beginRemoveRows sees n rows, endRemoveRows sees none.
    mState = State::Inactive;
    if (n > 0)
        endRemoveRows();
    emit stateChanged(mState);
    setCurrent(-1);
}

// ---- records ----

int DataSet::recordCount() const
{
    return isActive() ? int(mView.size()) : 0;
}

void DataSet::setRecNo(int row)
{
    checkActive();
    if (row == mCurrent)
        return;
    // Leaving an untouched insert drops a row: aim at the record, not the row.
    const Record *target = row >= 0 && row < int(mView.size()) ? recordAt(row) : nullptr;
    checkBrowseMode();
    // The cancelled insert may have been the only row.
    if (mView.empty())
        return;
    // Example: an untouched insert at row 2 and a target at row 5; dropping row 2 moves the target
    // to row 4, where the search finds it. An out-of-range target is null and the row is clamped
    // instead, so 9 with five rows gives 4.
    const auto it = std::find(mView.begin(), mView.end(), target);
    setCurrent(it != mView.end() ? int(it - mView.begin()) : std::clamp(row, 0, int(mView.size()) - 1));
}

DataSet::Bookmark DataSet::bookmark() const
{
    // Record ids start at 1, so 0 never names a record.
    return isActive() && mCurrent >= 0 ? recordAt(mCurrent)->id : 0;
}

DataSet::Bookmark DataSet::bookmarkAt(int row) const
{
    return isActive() && row >= 0 && row < int(mView.size()) ? recordAt(row)->id : 0;
}

bool DataSet::bookmarkValid(Bookmark b) const
{
    if (!isActive() || b == 0)
        return false;
    return std::any_of(mView.begin(), mView.end(), [b](const Record *r) { return r->id == b; });
}

void DataSet::gotoBookmark(Bookmark b)
{
    checkActive();
    const auto it = std::find_if(mView.begin(), mView.end(), [b](const Record *r) { return r->id == b; });
    // Bookmark 0 is refused outright; a hidden or deleted record is absent from mView.
    if (b == 0 || it == mView.end())
        throw DataSetError(QStringLiteral("Record not found"));
    // Going through setRecNo() settles pending changes and finds the record again by pointer, even
    // if a dropped insert shifts the rows.
    setRecNo(int(it - mView.begin()));
}

// Linear search of data-set order; it returns mRecords.size() for a record that is not held.
int DataSet::orderPosition(const Record *r) const
{
    const auto it =
        std::find_if(mRecords.begin(), mRecords.end(), [r](const std::unique_ptr<Record> &p) { return p.get() == r; });
    return int(it - mRecords.begin());
}

// ---- values ----

QVariant DataSet::value(int field) const
{
    return mCurrent < 0 ? QVariant() : value(mCurrent, field);
}

QVariant DataSet::value(int row, int field) const
{
    if (!isActive() || row < 0 || row >= int(mView.size()) || field < 0 || field >= fieldCount())
        return QVariant();
    // The row being edited shows its buffer, so grids and value() see unposted changes.
    if (isEditing() && row == mCurrent)
        return mBuffer.at(field);
    return recordAt(row)->values.at(field);
}

QString DataSet::text(int row, int field) const
{
    return valueText(field, value(row, field));
}

QString DataSet::displayText(int row, int field) const
{
    return valueDisplayText(field, value(row, field));
}

QString DataSet::valueText(int field, const QVariant &v) const
{
    if (!v.isValid())
        return QString();
    const FieldDef &f = mFields.at(size_t(field));
    switch (f.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt: return QString::number(v.toLongLong());
    case FieldType::Float: return fromStd(orvo::QvdNumberText(v.toDouble()));
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
    case FieldType::DateTime: {
        std::string s;
        // When QvdDateText cannot render the value, the bare number is shown instead.
        if (!orvo::QvdDateText(v.toDouble(), s))
            return fromStd(orvo::QvdNumberText(v.toDouble()));
        // A Date keeps only the first ten characters of the date text and drops the time part.
        return fromStd(f.type == FieldType::Date ? s.substr(0, 10) : s);
    }
    case FieldType::String: break;
    }
    return v.toString();
}

QString DataSet::valueDisplayText(int field, const QVariant &v) const
{
    const FieldDef &f = mFields.at(size_t(field));
    // Integer fields are formatted as doubles too; nulls and empty formats fall back to
    // valueText().
    if (v.isValid() && f.isNumeric() && !f.displayFormat.isEmpty())
        return formatFloat(f.displayFormat, v.toDouble());
    return valueText(field, v);
}

QVariant DataSet::convert(int field, const QVariant &v) const
{
    const FieldDef &f = mFields.at(size_t(field));
    // An invalid variant or an empty text is null for every type.
    if (!v.isValid() || (isTextVariant(v) && v.toString().isEmpty()))
        return QVariant();
    // Blank text such as "  " is null for non-String fields, but a String field keeps it as it is.
    if (isTextVariant(v) && f.type != FieldType::String && v.toString().trimmed().isEmpty())
        return QVariant();
    switch (f.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        // AutoInc and Integer refuse whole numbers outside qint32, e.g. "2147483648".
        return int(integerOf(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    case FieldType::LargeInt:
        return qint64(integerOf(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    case FieldType::Float:
        if (isFloatVariant(v) || isIntegerVariant(v))
            return v.toDouble();
        try {
            // Text is parsed by QvdStrToFloat; its exceptions become DataSetError.
            return orvo::QvdStrToFloat(toStd(v.toString()));
        } catch (const std::exception &e) {
            throw DataSetError(fromStd(e.what()));
        }
    case FieldType::Boolean: return booleanOf(v);
    // Truncation goes toward zero: 45000.75 gives 45000, and -1.25 (1899-12-29 06:00) gives -1,
    // that day's midnight.
    case FieldType::Date: return std::trunc(dateValueOf(v));
    case FieldType::DateTime: return dateValueOf(v);
    case FieldType::String: break;
    }
    const QString s = v.toString();
    // With size 5, "abcdefg" is kept as "abcde"; size 0 keeps every character.
    return f.size > 0 && s.size() > f.size ? s.left(f.size) : s;
}

void DataSet::setValue(int field, const QVariant &value)
{
    checkEditing();
    if (field < 0 || field >= fieldCount())
        throw DataSetError(QStringLiteral("Field index out of range"));
    if (mFields[size_t(field)].readOnly)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(mFields[size_t(field)].name));
    // convert() throws before the assignment, so a refused value leaves the buffer and mModified
    // as they were.
    mBuffer[field] = convert(field, value);
    mModified = true;
    // Only the edited cell is announced; without a role list every role counts as changed.
    emit dataChanged(index(mCurrent, field), index(mCurrent, field));
}

// ---- editing ----

void DataSet::startInsert(int row)
{
    auto rec = std::make_unique<Record>();
    rec->id = mNextId++;
    // A fresh record holds one null per field.
    rec->values = QList<QVariant>(fieldCount());
    Record *raw = rec.get();
    // The new record goes just before the record now at row in data-set order, or last when row is
    // past the end, so rebuilding the view keeps it where it was shown.
    const int pos = row < int(mView.size()) ? orderPosition(recordAt(row)) : int(mRecords.size());
    beginInsertRows(QModelIndex(), row, row);
    mRecords.insert(mRecords.begin() + pos, std::move(rec));
    mView.insert(mView.begin() + row, raw);
    endInsertRows();
    // The buffer starts as those nulls and unmodified, so leaving it untouched cancels the insert
    // (see checkBrowseMode).
    mBuffer = raw->values;
    mModified = false;
    // The state changes before the row becomes current, so receivers of currentChanged see Insert.
    setState(State::Insert);
    setCurrent(row);
}

void DataSet::insert()
{
    checkActive();
    checkBrowseMode();
    // mCurrent is read after checkBrowseMode(), which may have dropped an insert; with no rows the
    // record goes to row 0.
    startInsert(mCurrent < 0 ? 0 : mCurrent);
}

void DataSet::append()
{
    checkActive();
    checkBrowseMode();
    startInsert(int(mView.size()));
}

void DataSet::edit()
{
    checkActive();
    // A second edit() keeps the buffer already being edited.
    if (isEditing())
        return;
    if (mCurrent < 0)
        throw DataSetError(emptyMessage());
    mBuffer = recordAt(mCurrent)->values;
    mModified = false;
    setState(State::Edit);
}

void DataSet::post()
{
    checkActive();
    if (!isEditing())
        return;
    for (int i = 0; i < fieldCount(); ++i) {
        qint64 &next = mNextAutoInc[size_t(i)];
        if (mFields[size_t(i)].type != FieldType::AutoInc)
            continue;
        // Only an insert gets a number, and only where the field is still null; the cap keeps the
        // value a qint32.
        if (!mBuffer[i].isValid() && mState == State::Insert)
            mBuffer[i] = int(std::min<qint64>(next, std::numeric_limits<qint32>::max()));
        // Any stored value, typed or generated, in Edit or Insert, moves the counter past it: with
        // next at 1, a posted 10 makes the next insert get 11.
        if (mBuffer[i].isValid())
            next = std::max(next, mBuffer[i].toLongLong() + 1);
    }
    recordAt(mCurrent)->values = mBuffer;
    mBuffer.clear();
    mModified = false;
    setState(State::Browse);
    // The whole row is announced, since any of its cells may differ from the buffer shown before.
    emit dataChanged(index(mCurrent, 0), index(mCurrent, fieldCount() - 1));
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    const int row = mCurrent;
    const bool inserted = mState == State::Insert;
    // Browse before the grids look again: the buffer is gone.
    mState = State::Browse;
    mBuffer.clear();
    mModified = false;
    // An inserted record is removed for good; an edited one shows its stored values again.
    if (inserted)
        dropRow(row);
    else
        emit dataChanged(index(row, 0), index(row, fieldCount() - 1));
    // Emitted directly, after the row removal, because mState was set without setState().
    emit stateChanged(mState);
    if (inserted)
        setCurrent(mView.empty() ? -1 : std::min(row, int(mView.size()) - 1));
}

void DataSet::deleteRecord()
{
    checkActive();
    if (mState == State::Insert) {
        // In Insert state, deleting means cancelling, which already removes the new row.
        cancel();
        return;
    }
    if (mCurrent < 0)
        throw DataSetError(emptyMessage());
    const int row = mCurrent;
    const State was = mState;
    // A record in Edit state is deleted without posting, and its buffer is discarded.
    mState = State::Browse;
    mBuffer.clear();
    mModified = false;
    dropRow(row);
    // Only leaving Edit changes the state; deleting in Browse sends no stateChanged.
    if (was != mState)
        emit stateChanged(mState);
    setCurrent(mView.empty() ? -1 : std::min(row, int(mView.size()) - 1));
}

void DataSet::deleteRecords(const QList<Bookmark> &marks)
{
    checkActive();
    checkBrowseMode();
    // Duplicate bookmarks count once; bookmarks absent from mView are never matched.
    const std::unordered_set<Bookmark> doomed(marks.begin(), marks.end());
    std::unordered_set<const Record *> gone;
    int lastRow = -1;
    // Bottom up, a run of neighbouring rows at a time: one removal each for the grids.
    for (int end = int(mView.size()) - 1; end >= 0;) {
        if (!doomed.count(mView[size_t(end)]->id)) {
            --end;
            continue;
        }
        int first = end;
        // Extends the run up through neighbouring doomed rows, so rows 4, 5 and 6 go in one
        // removal.
        while (first > 0 && doomed.count(mView[size_t(first - 1)]->id))
            --first;
        lastRow = std::max(lastRow, end);
        // The current row is unset while rows shift and set again below; when nothing matches,
        // mCurrent is left untouched.
        mCurrent = -1;
        beginRemoveRows(QModelIndex(), first, end);
        for (int r = first; r <= end; ++r)
            gone.insert(mView[size_t(r)]);
        // Removing from the bottom keeps the row numbers of the runs still to visit valid.
        mView.erase(mView.begin() + first, mView.begin() + end + 1);
        endRemoveRows();
        end = first - 1;
    }
    if (gone.empty())
        return;
    // The records are freed from data-set order in one pass, once mView no longer points at them.
    mRecords.erase(std::remove_if(mRecords.begin(), mRecords.end(),
                                  [&](const std::unique_ptr<Record> &r) { return gone.count(r.get()) > 0; }),
                   mRecords.end());
    // Every deleted row lies at or above lastRow, so the record that followed it moved up by
    // gone.size(): deleting rows 2, 3 and 7 of ten gives 7 - 3 + 1 = 5, where old row 8 now is;
    // clamping covers a deleted last row.
    const int next = lastRow - int(gone.size()) + 1;
    setCurrent(mView.empty() ? -1 : std::clamp(next, 0, int(mView.size()) - 1));
}

void DataSet::dropRow(int row)
{
    // Looked up before the view changes, while row still names the record.
    const int pos = orderPosition(recordAt(row));
    beginRemoveRows(QModelIndex(), row, row);
    mView.erase(mView.begin() + row);
    mRecords.erase(mRecords.begin() + pos);
    endRemoveRows();
}

// ---- order and filter ----

void DataSet::sort(const QList<SortKey> &keys, Qt::CaseSensitivity cs)
{
    checkActive();
    checkBrowseMode();
    for (const SortKey &k : keys)
        if (k.field < 0 || k.field >= fieldCount())
            throw DataSetError(QStringLiteral("Field index out of range"));
    // Captured before the reorder so the same record can be made current again.
    const Record *current = mCurrent >= 0 ? recordAt(mCurrent) : nullptr;

    // Qt needs layoutAboutToBeChanged before the data moves; the persistent indexes are read after
    // it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<std::pair<const Record *, int>> held;
    held.reserve(size_t(persistent.size()));
    for (const QModelIndex &i : persistent)
        held.emplace_back(i.row() < int(mView.size()) ? recordAt(i.row()) : nullptr, i.column());

    // The whole data-set order is sorted, hidden records included, and mView is rebuilt from it
    // afterwards.
    std::stable_sort(mRecords.begin(), mRecords.end(),
                     [&](const std::unique_ptr<Record> &a, const std::unique_ptr<Record> &b) {
                         for (const SortKey &k : keys) {
                             const QVariant &x = a->values.at(k.field);
                             const QVariant &y = b->values.at(k.field);
                             int c = 0;
                             if (!x.isValid() || !y.isValid())
                                 c = int(x.isValid()) - int(y.isValid());
                             else
                                 c = compareValues(mFields[size_t(k.field)].type, x, y, cs);
                             if (c != 0)
                                 return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
                         }
                         // Equal on every key: stable_sort keeps their earlier order.
                         return false;
                     });
    // The same records stay visible; only their order changes.
    std::unordered_map<const Record *, int> visible;
    visible.reserve(mView.size());
    for (const Record *r : mView)
        visible.emplace(r, 0);
    mView.clear();
    // The visible set comes from the old mView; the filter is not run again.
    for (const auto &r : mRecords)
        if (visible.count(r.get()))
            mView.push_back(r.get());
    std::unordered_map<const Record *, int> rowOf;
    rowOf.reserve(mView.size());
    for (size_t i = 0; i < mView.size(); ++i)
        rowOf.emplace(mView[i], int(i));

    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const auto &[r, col] : held) {
        const auto it = r ? rowOf.find(r) : rowOf.end();
        moved.append(it == rowOf.end() ? QModelIndex() : index(it->second, col));
    }
    changePersistentIndexList(persistent, moved);
    // The current record was visible, so at() finds it; with none, mCurrent stays -1.
    mCurrent = current ? rowOf.at(current) : mCurrent;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sent after layoutChanged, so receivers read the new order.
    setCurrent(mCurrent);
}

void DataSet::setFilter(RecordFilter filter)
{
    // A closed data set cannot be editing, so only an active one settles edits.
    if (isActive())
        checkBrowseMode();
    const Record *current = mCurrent >= 0 ? recordAt(mCurrent) : nullptr;
    mFilter = std::move(filter);
    rebuildView();
    // When closed, the view is replaced silently and there is no current record to place.
    if (!isActive())
        return;
    const auto it = std::find(mView.begin(), mView.end(), current);
    // The old current record keeps its place if it is still visible; otherwise the first row is
    // current, or -1 when there are no rows.
    setCurrent(it != mView.end() ? int(it - mView.begin()) : (mView.empty() ? -1 : 0));
}

void DataSet::rebuildView()
{
    std::vector<Record *> view;
    view.reserve(mRecords.size());
    for (const auto &r : mRecords)
        if (!mFilter || mFilter(r->values))
            view.push_back(r.get());
    if (!isActive()) {
        // A closed model shows no rows, so no notifications are due.
        mView = std::move(view);
        return;
    }
    // Rows come and go anywhere: the grids take them anew (their columns stay).
    if (!mView.empty()) {
        beginRemoveRows(QModelIndex(), 0, int(mView.size()) - 1);
        mView.clear();
        // mCurrent is unset while the old rows are gone; callers set it again.
        mCurrent = -1;
        endRemoveRows();
    }
    if (!view.empty()) {
        beginInsertRows(QModelIndex(), 0, int(view.size()) - 1);
        mView = std::move(view);
        endInsertRows();
    }
}

// ---- controls ----

void DataSet::disableControls()
{
    // Nested calls only count; the first one announces.
    if (mDisabled++ == 0)
        emit controlsChanged(true);
}

void DataSet::enableControls()
{
    // An enable without a matching disable is ignored; only the last of nested enables announces.
    if (mDisabled == 0 || --mDisabled > 0)
        return;
    emit controlsChanged(false);
    // Lets grids catch up with a current row that moved silently while disabled.
    emit currentChanged(mCurrent);
}

// ---- the model ----

int DataSet::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

QVariant DataSet::data(const QModelIndex &index, int role) const
{
    // Rows past recordCount(), as while closed, give null.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= fieldCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), index.column());
    case Qt::EditRole: return value(index.row(), index.column());
    // Vertically centred, on top of the field's horizontal alignment.
    case Qt::TextAlignmentRole: return int(mFields[size_t(index.column())].effectiveAlignment() | Qt::AlignVCenter);
    default: return QVariant();
    }
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < fieldCount() ? mFields[size_t(section)].displayName() : QString();
    // Row numbers counted from 1.
    return QString::number(section + 1);
}

Qt::ItemFlags DataSet::flags(const QModelIndex &index) const
{
    // Without ItemIsEditable, views cannot edit cells in place; changes go through setValue().
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- duplicateRecord ----

void duplicateRecord(DataSet &ds)
{
    if (!ds.isActive())
        return;
    QList<QVariant> values;
    values.reserve(ds.fieldCount());
    // Values are read before insert(), which settles pending edits and moves the current row to
    // the new record; while editing they come from the buffer.
    for (int i = 0; i < ds.fieldCount(); ++i)
        values.append(ds.value(i));
    ds.insert();
    for (int i = 0; i < ds.fieldCount(); ++i) {
        try {
            // Each field is assigned on its own, so one refusal, such as a read-only field, does
            // not stop the others.
            ds.setValue(i, values.at(i));
        } catch (const DataSetError &) {
            // a field that refuses its value stays null
        }
    }
}
