/*
 * Records each user action as one Step in an undo stack over the document's rows. begin() opens a
 * step and makes its TableStep the row store's recorder; the end() that brings the depth back to
 * zero detaches the recorder, finishes the change and pushes it unless it is empty. push() cuts
 * off the undone steps, counts bytes and trims the oldest steps over the limit. undo() and redo()
 * move mIndex, replay the change and restore the column widths, and reaching the clean index
 * restores the document flags taken at the last clear() or setClean().
 */
#include "tableframe/tablehistory.h"

#include "tabledoc/tabledocument.h"
#include "tabledoc/tablestep.h"

#include <climits>

struct TableHistory::Step
{
    QString name;
    orvo::TableStep change;
    QVector<int> widthsBefore, widthsAfter;

    // Counts the vectors' and name's capacity rather than their size, so reserved space is
    // included; push() adds this value, and the truncation in push() and trim() subtract it, so it
    // must not change while the step is held.
    size_t bytes() const
    {
        return change.Bytes() + size_t(widthsBefore.capacity() + widthsAfter.capacity()) * sizeof(int) +
               size_t(name.capacity()) * sizeof(QChar) + sizeof(Step);
    }
};

TableHistory::TableHistory(orvo::TableDocument &doc, QObject *parent)
    : QObject(parent)
    , mDoc(doc)
{
    takeCleanState();
}

TableHistory::~TableHistory()
{
    if (mOpen)
        mDoc.Rows().SetRecorder(nullptr);
}

void TableHistory::setColumnWidths(WidthsGetter get, WidthsSetter set)
{
    mGetWidths = std::move(get);
    mSetWidths = std::move(set);
}

void TableHistory::begin(const QString &name, bool keepMarks)
{
    // Only the outermost begin() opens a step: going from depth 0 to 1 opens it, while going from
    // 1 to 2 only counts the nesting.
    if (mDepth++ > 0)
        return;
    mOpen = std::make_unique<Step>();
    mOpen->name = name;
    if (mGetWidths)
        mOpen->widthsBefore = mGetWidths();
    if (keepMarks)
        mOpen->change.KeepMarks(mDoc.Rows());
    mDoc.Rows().SetRecorder(&mOpen->change);
}

void TableHistory::end()
{
    // An end() with no matching begin() leaves the depth at zero; only the end() that takes it
    // from 1 to 0 closes the step.
    if (mDepth == 0 || --mDepth > 0)
        return;
    std::unique_ptr<Step> s = std::move(mOpen);
    if (!s)
        return; // a load replaced the table meanwhile
    // The recorder is detached before Finish(), so nothing Finish() does to the rows is recorded
    // into the same change.
    mDoc.Rows().SetRecorder(nullptr);
    s->change.Finish(mDoc.Rows());
    if (s->change.Empty())
        return;
    if (mGetWidths)
        s->widthsAfter = mGetWidths();
    push(std::move(s));
}

void TableHistory::push(std::unique_ptr<Step> step)
{
    // the steps undone are gone: their changes are not in the table
    while (mSteps.size() > mIndex) {
        mBytes -= mSteps.back()->bytes();
        mSteps.pop_back();
    }
    if (mClean > mIndex)
        mClean = SIZE_MAX; // the file's table can no longer be reached
    mBytes += step->bytes();
    mSteps.push_back(std::move(step));
    mIndex = mSteps.size();
    if (mLimitSource)
        mLimit = mLimitSource();
    trim();
    // the action itself marked the table changed
    emit changed();
}

void TableHistory::trim()
{
    bool dropped = false;
    // the newest step stays whatever its size
    while (mSteps.size() > 1 && qint64(mBytes) > mLimit && mIndex > 0) {
        Step &oldest = *mSteps.front();
        mBytes -= oldest.bytes(); // as counted when pushed: Discard lets go of the kept rows
        oldest.change.Discard(mDoc.Rows());
        mSteps.erase(mSteps.begin());
        --mIndex;
        // Dropping the oldest step shifts every index down by one: a clean index of 3 becomes 2,
        // while 0 means the file's table lay before the dropped step and can no longer be reached.
        mClean = mClean == 0 || mClean == SIZE_MAX ? SIZE_MAX : mClean - 1;
        dropped = true;
    }
    if (dropped && !mToldDropped) {
        mToldDropped = true;
        emit stepDropped();
    }
}

QString TableHistory::undoText() const
{
    return canUndo() ? mSteps[mIndex - 1]->name : QString();
}

QString TableHistory::redoText() const
{
    return canRedo() ? mSteps[mIndex]->name : QString();
}

void TableHistory::undo()
{
    if (!canUndo() || recording())
        return;
    // mIndex is decremented first: with 3 steps done, Undo takes back mSteps[2] and leaves mIndex
    // at 2.
    Step &s = *mSteps[--mIndex];
    s.change.Undo(mDoc.Rows());
    emit tableChanged();
    if (mSetWidths)
        mSetWidths(s.widthsBefore);
    moved();
}

void TableHistory::redo()
{
    if (!canRedo() || recording())
        return;
    Step &s = *mSteps[mIndex++];
    s.change.Redo(mDoc.Rows());
    emit tableChanged();
    if (mSetWidths)
        mSetWidths(s.widthsAfter);
    moved();
}

void TableHistory::moved()
{
    // At the clean index the document gets back the flags it had at the last load or save; at any
    // other index it is marked modified.
    if (isClean())
        mDoc.SetEditState(mCleanModified, mCleanEdited);
    else
        mDoc.SetModified(true);
    emit changed();
}

void TableHistory::setClean()
{
    mClean = mIndex;
    takeCleanState();
    emit changed();
}

void TableHistory::clear()
{
    // a step being recorded was of the table before
    mOpen.reset();
    mSteps.clear();
    // The empty history is clean at index 0.
    mIndex = mClean = mBytes = 0;
    mToldDropped = false;
    takeCleanState();
    emit changed();
}

void TableHistory::takeCleanState()
{
    mCleanModified = mDoc.Modified();
    mCleanEdited = mDoc.Edited();
}

void TableHistory::setByteLimit(qint64 bytes)
{
    mLimit = bytes;
    trim();
    emit changed();
}
