#pragma once

#include "common/stdtext.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The kinds of field values and how a value is held in a QVariant.
enum class FieldType {
    AutoInc,  // qint32; a record posted with it null gets the next number
    Integer,  // qint32
    LargeInt, // qint64
    Float,    // double
    String,   // QString, cut to the field's size when it has one
    Boolean,  // bool
    Date,     // double: days since 1899-12-30, whole days
    DateTime, // double: days since 1899-12-30, the time of day as the fraction
};

// One field (column) of a data set.
struct FieldDef
{
    FieldDef() = default;
    FieldDef(const QString &n, FieldType t = FieldType::String, int s = 0)
        : name(n)
        , type(t)
        , size(s)
    {
    }

    QString name;
    FieldType type = FieldType::String;
    int size = 0;                           // String: most characters kept (longer texts are cut); 0: no limit
    QString displayLabel;                   // the column title; empty: the name
    QString displayFormat;                  // numeric fields: a number mask such as "###,###" (see formatFloat)
    std::optional<Qt::Alignment> alignment; // none: numbers right, everything else left
    bool visible = true;                    // grids show the column
    bool readOnly = false;                  // every assignment is refused

    QString displayName() const { return displayLabel.isEmpty() ? name : displayLabel; }
    Qt::Alignment effectiveAlignment() const;
    bool isNumeric() const;
};

// What the data set raises: a refused value, an operation the state does not
// allow. The message is the text shown to the user (what() is UTF-8).
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString &message)
        : std::runtime_error(toStd(message))
        , mMessage(message)
    {
    }
    const QString &message() const { return mMessage; }

private:
    QString mMessage;
};

// A table of typed records in memory, shown by grids as a Qt model.
//
// Rows are the visible records in their current order (a filter hides
// records, sort() reorders them); every row argument below is such a row,
// counted from 0. There is one current record (recNo()), and the usual
// states: Inactive (closed: the model shows no rows, the records are kept),
// Browse, Edit and Insert. Values are changed only in Edit or Insert state,
// on a buffer that post() stores and cancel() drops; moving to another
// record, sorting, filtering, inserting or closing posts pending changes
// first (and stops there when the post fails, so nothing is lost).
// Nulls are invalid QVariants. Failures throw DataSetError.
//
// Model roles: DisplayRole the display text, EditRole the value,
// TextAlignmentRole the field's alignment; the horizontal header is the
// fields' display names, the vertical one the row numbers from 1. The model
// itself is read-only.
class DataSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = quint64; // 0: no record
    // Decides whether a record stays visible; gets the record's values in field order.
    using RecordFilter = std::function<bool(const QList<QVariant> &values)>;
    struct SortKey
    {
        int field;
        Qt::SortOrder order = Qt::AscendingOrder;
    };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // ---- fields ----
    // Appends a field (not while editing); existing records get null.
    int addField(const FieldDef &def);
    int fieldCount() const { return int(mFields.size()); }
    const FieldDef &field(int i) const { return mFields.at(i); }
    int fieldIndex(const QString &name) const; // -1 when there is none (case-insensitive)
    void setDisplayLabel(int i, const QString &label);
    void setDisplayFormat(int i, const QString &format);
    void setAlignment(int i, Qt::Alignment alignment);
    void setFieldVisible(int i, bool visible);
    void setFieldReadOnly(int i, bool readOnly);

    // ---- open and close ----
    void open();
    // Posts pending changes (a failing post keeps the data set open), then
    // shows no rows until open(); the records stay.
    void close();
    bool isActive() const { return mState != State::Inactive; }
    State state() const { return mState; }
    bool isEditing() const { return mState == State::Edit || mState == State::Insert; }

    // ---- records and the current record ----
    int recordCount() const; // visible records (a pending insert included); 0 when closed
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return mCurrent; } // current row; -1 when there is none
    void setRecNo(int row);                // posts pending changes first
    Bookmark bookmark() const;             // of the current record
    Bookmark bookmarkAt(int row) const;    // of a visible row; 0 when there is none
    bool bookmarkValid(Bookmark b) const;  // the record exists and is visible
    void gotoBookmark(Bookmark b);         // "Record not found" when it is gone or hidden

    // ---- values ----
    // Of the current record (the edit buffer while editing); null without one.
    QVariant value(int field) const;
    bool isNull(int field) const { return !value(field).isValid(); }
    // Of any row (the edit buffer for the row being edited).
    QVariant value(int row, int field) const;
    QString text(int row, int field) const;        // the value as text (empty for null)
    QString displayText(int row, int field) const; // as text through the display format
    QString text(int field) const { return mCurrent < 0 ? QString() : text(mCurrent, field); }
    // Texts of a value of a field, wherever the value comes from.
    QString valueText(int field, const QVariant &value) const;
    QString valueDisplayText(int field, const QVariant &value) const;
    // Assigns a value of the current record (Edit or Insert state). Texts
    // are converted to the field's type ("'x' is not a valid integer value",
    // ...); an empty text or an invalid QVariant is null.
    void setValue(int field, const QVariant &value);
    void setNull(int field) { setValue(field, QVariant()); }

    // ---- editing ----
    void insert(); // a new record before the current one, in Insert state
    void append(); // a new record after the last one, in Insert state
    void edit();   // the current record into Edit state
    void post();   // stores the buffer; Browse state afterwards
    void cancel(); // drops the buffer (and an inserted record)
    // Deletes the current record (in Insert state: cancels the insert).
    void deleteRecord();
    // Deletes the visible records of these bookmarks at one go (others are
    // skipped), after posting pending changes; the record that followed the
    // last of them becomes the current one, as if they went one by one.
    void deleteRecords(const QList<Bookmark> &marks);

    // ---- order and filter ----
    // Stable; nulls first; texts compared by code unit (or ignoring case).
    void sort(const QList<SortKey> &keys, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    void sort(int field, Qt::SortOrder order, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        sort(QList<SortKey>{{field, order}}, cs);
    }
    // Hides the records the filter refuses; an empty function shows all.
    // The current record stays current when it stays visible.
    void setFilter(RecordFilter filter);
    bool isFiltered() const { return bool(mFilter); }

    // ---- grids following the data set ----
    // While disabled (nesting counts), grids neither repaint nor follow the
    // current record (rows can be added fast); controlsChanged() tells them
    // when this starts and when it ends, so they catch up.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return mDisabled > 0; }

    // ---- the model ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void stateChanged(DataSet::State state);
    // The current row changed (not sent while controls are disabled).
    void currentChanged(int row);
    void controlsChanged(bool disabled);
    // A field's title, format, alignment or visibility changed.
    void fieldChanged(int field);

private:
    struct Record
    {
        Bookmark id;
        QList<QVariant> values;
    };

    void checkActive() const;
    void checkEditing() const;
    void checkBrowseMode(); // posts pending changes
    void setState(State s);
    void setCurrent(int row); // also tells the grids
    void startInsert(int row);
    void dropRow(int row); // removes a visible record for good
    void rebuildView();    // the visible records after a filter or sort
    QVariant convert(int field, const QVariant &value) const;
    Record *recordAt(int row) const { return mView.at(size_t(row)); }
    int orderPosition(const Record *r) const;

    std::vector<FieldDef> mFields;
    std::vector<std::unique_ptr<Record>> mRecords; // every record, in data set order
    std::vector<Record *> mView;                   // the visible ones, in the same order
    RecordFilter mFilter;
    State mState = State::Inactive;
    int mCurrent = -1;
    QList<QVariant> mBuffer; // the values being edited
    bool mModified = false;  // a value of the buffer was assigned
    Bookmark mNextId = 1;
    std::vector<qint64> mNextAutoInc; // per field
    int mDisabled = 0;
};

// Disables a data set's controls for one scope; a data set freed meanwhile
// (a modal window ran in the scope) is left alone.
class ControlsDisabler
{
public:
    explicit ControlsDisabler(DataSet &ds)
        : mDs(&ds)
    {
        mDs->disableControls();
    }
    ~ControlsDisabler()
    {
        if (mDs)
            mDs->enableControls();
    }
    ControlsDisabler(const ControlsDisabler &) = delete;
    ControlsDisabler &operator=(const ControlsDisabler &) = delete;

private:
    QPointer<DataSet> mDs;
};

// Inserts a copy of the current record before it and leaves the copy in
// Insert state (not posted). A field that refuses its value stays null.
// Does nothing on a closed data set.
void duplicateRecord(DataSet &ds);
