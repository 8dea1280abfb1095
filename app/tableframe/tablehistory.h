#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace orvo {
class TableDocument;
class TableStep;
} // namespace orvo

// The undo history of one table frame: one step per user action, each
// holding what the action did to the table (TableStep) and the column widths
// shown before and after it.
//
// An action records between begin() and end() (a Recording scope); nested
// scopes belong to the outermost one, so a command made of model changes is
// one step. A step that changed nothing is dropped.
//
// The history keeps at most byteLimit() bytes of steps: the oldest are
// dropped first, the newest is always kept; stepDropped() is emitted the
// first time one is. The clean index is the step of the last load or save:
// undo or redo reaching it gives the table the modified state it had then.
class TableHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultByteLimit = qint64(512) << 20;

    explicit TableHistory(orvo::TableDocument &doc, QObject *parent = nullptr);
    ~TableHistory() override;

    // What the history saves and restores with each step besides the table.
    using WidthsGetter = std::function<QVector<int>()>;
    using WidthsSetter = std::function<void(const QVector<int> &)>;
    void setColumnWidths(WidthsGetter get, WidthsSetter set);

    void begin(const QString &name, bool keepMarks = false);
    void end();
    bool recording() const { return mDepth > 0; }

    // A user action as one step, recorded while the scope lives.
    class Recording
    {
    public:
        Recording(TableHistory *h, const QString &name, bool keepMarks = false)
            : mHistory(h)
        {
            if (mHistory)
                mHistory->begin(name, keepMarks);
        }
        ~Recording()
        {
            if (mHistory)
                mHistory->end();
        }
        Recording(const Recording &) = delete;
        Recording &operator=(const Recording &) = delete;

    private:
        TableHistory *mHistory;
    };

    bool canUndo() const { return mIndex > 0; }
    bool canRedo() const { return mIndex < mSteps.size(); }
    QString undoText() const; // the name of the step Undo takes back
    QString redoText() const;
    // Called only by the frame's Undo and Redo, whose guard keeps them out of
    // a load and a save.
    void undo();
    void redo();
    int count() const { return int(mSteps.size()); }
    int index() const { return int(mIndex); }

    // The table now is the one of its file (after a save).
    void setClean();
    bool isClean() const { return mClean == mIndex; }
    // Drops every step (after a load); the table is clean.
    void clear();

    qint64 byteLimit() const { return mLimit; }
    void setByteLimit(qint64 bytes);
    // Where the limit is read from before each new step (an option).
    void setByteLimitSource(std::function<qint64()> source) { mLimitSource = std::move(source); }
    // Bytes the steps hold now.
    qint64 bytes() const { return qint64(mBytes); }

signals:
    // The steps or the position changed: the Undo and Redo commands update.
    void changed();
    // The table changed through undo or redo: the view takes it anew.
    void tableChanged();
    // Steps were dropped to keep the bound (emitted once per history).
    void stepDropped();

private:
    struct Step;
    void push(std::unique_ptr<Step> step);
    void trim();
    void moved();
    void takeCleanState();

    orvo::TableDocument &mDoc;
    WidthsGetter mGetWidths;
    WidthsSetter mSetWidths;
    std::vector<std::unique_ptr<Step>> mSteps;
    size_t mIndex = 0; // steps done; mSteps[mIndex - 1] is the one Undo takes back
    size_t mClean = 0; // the index of the file's table; SIZE_MAX when no step reaches it
    size_t mBytes = 0;
    qint64 mLimit = DefaultByteLimit;
    std::function<qint64()> mLimitSource;
    bool mToldDropped = false;
    bool mCleanModified = false, mCleanEdited = false; // the document's flags at the clean index

    int mDepth = 0;
    std::unique_ptr<Step> mOpen;
};
