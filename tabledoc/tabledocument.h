#pragma once
// TableDocument: the table of one tab, without any user interface: the QvdFile
// that holds its fields and symbols, the row store over it, its file name,
// table name, header text and modified flag, and the loading of QVD and QVX
// files with their progress and statistics.
//
// A view shows it through the callbacks:
//   OnStatusText  the step texts "Reading Header", "Reading Values",
//                 "Reading Data", "Done!" as a load reaches them;
//   OnProgress    the readers' progress (caption, position, maximum);
//   OnShowStatus  the statistics (Time, RecSec, Records, Max, Position);
//   OnYield       the points where a QVD load lets the view repaint;
//   OnChangeFile  the new file name after SetFileName or a successful load.
// A load works on a new table and replaces the document's only when it has
// succeeded, with counts and lengths complete: a failed load (missing,
// truncated or malformed file) throws std::runtime_error and leaves the
// document as it was. While a load runs (also inside the callbacks) Loading()
// is true, LoadData and NewTable do nothing, and the previous table can still
// be shown.

#include "qlikfiles/qvdfile.h"
#include "tabledoc/rowstore.h"
#include "tabledoc/loadstatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvo {

class TableDocument {
public:
    static constexpr int32_t PartialRows = 1000;   // rows or records of a partial load

    // Step texts.
    static constexpr const char *ReadingHeaderText = "Reading Header";
    static constexpr const char *ReadingValuesText = "Reading Values";
    static constexpr const char *ReadingDataText = "Reading Data";
    static constexpr const char *DoneText = "Done!";
    // Load mode texts.
    static constexpr const char *NotLoadedText = "Not Loaded";
    static constexpr const char *PartialLoadText = "Partial Load";
    static constexpr const char *FullLoadText = "Full Load";

    TableDocument();   // a new table
    ~TableDocument();
    TableDocument(const TableDocument &) = delete;
    TableDocument &operator=(const TableDocument &) = delete;

    // The table "Table" with the fields F1 .. F4 and 9 null rows, modified,
    // no file name. Ignored while loading.
    void NewTable();

    // Loads a file: ".qvd" (any letter case) as QVD, anything else as QVX;
    // the first PartialRows rows or records only when PartialLoad is set.
    // False, with nothing done, for an empty name or while loading. On
    // success: the table is the file's, not modified, FileName() is the file.
    bool LoadData(const std::string &fileName);

    // --- the table ----------------------------------------------------------
    RowStore &Rows() { return *mRows; }
    const RowStore &Rows() const { return *mRows; }
    QvdFile &Qvd() { return *mQvd; }
    const QvdFile &Qvd() const { return *mQvd; }
    std::string TableName = "Table";
    // Header text of the last loaded file (QVX: built from its parsed header,
    // when first asked for: a header of many fields takes much room).
    const std::string &XmlHeader() const;

    const std::string &FileName() const { return mFileName; }
    void SetFileName(const std::string &value);
    WriteData OnChangeFile;

    bool Modified() const { return mModified; }
    // Also marks the table as edited (or, false, as holding no edits).
    void SetModified(bool value)
    {
        mModified = value;
        mEdited = value;
    }

    // The user changed the table (cells, rows, columns, field or table names)
    // since it was loaded, made or saved to its file: closing or reloading it
    // would lose those changes. A new table nobody touched holds none.
    bool HasUnsavedEdits() const { return mEdited || TableName != mSavedTableName; }
    // A change that does not make the table modified (a field renamed).
    void MarkEdited() { mEdited = true; }
    bool Edited() const { return mEdited; }
    // Both flags as they were at an earlier point (an undo back to it).
    void SetEditState(bool modified, bool edited)
    {
        mModified = modified;
        mEdited = edited;
    }
    // The table was written to its own file: that file now holds it whole.
    void MarkSaved();
    // The last load was partial and stopped before the end of the file:
    // saving the table over its file would drop the rows left out.
    bool RowsLeftOut() const { return mRowsLeftOut; }
    bool Loading() const { return mLoading; }
    bool PartialLoad = false;   // the partial mode of the next load
    // NotLoadedText, or the mode of the last successful load.
    const std::string &LoadModeText() const { return mLoadMode; }
    // What the last successful load had to change in what it read, naming
    // the file, to be told to the user once; empty when it changed nothing.
    const std::string &LoadNotice() const { return mLoadNotice; }

    // --- statistics ---------------------------------------------------------
    LoadStatus Status;
    // Starts the statistics of a load or export (Max set to RowCount).
    void ResetStatus();
    // Throughput rule at `records`, Position set to position, OnShowStatus.
    void RefreshStatus(int64_t records, int64_t position);
    void RefreshStatus(int64_t records) { RefreshStatus(records, records); }

    std::function<void(const std::string &)> OnStatusText;
    CallBackProc OnProgress;
    std::function<void(const StatusInfo &)> OnShowStatus;
    std::function<void()> OnYield;

private:
    struct Table;
    void LoadQvd(const std::string &fileName, Table &t);
    void LoadQvx(const std::string &fileName, Table &t);
    void StepText(const char *text);
    void Yield();

    std::unique_ptr<QvdFile> mQvd;
    std::unique_ptr<RowStore> mRows;
    mutable std::string mXmlHeader;
    mutable std::string mQvxHeader;   // the QVX file's own header, until XmlHeader builds its text
    std::string mFileName;
    std::string mLoadMode = NotLoadedText;
    std::string mLoadNotice;
    bool mModified = true;
    bool mEdited = false;
    bool mRowsLeftOut = false;
    std::string mSavedTableName = "Table";
    bool mLoading = false;
};

}   // namespace orvo
