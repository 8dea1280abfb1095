#pragma once

#include "tableframe/fieldstatsdialog.h"

#include "tabledoc/tabledocument.h"
#include "tabledoc/searchwalk.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class ThemeStyler;
class TableGrid;
class WindowStateStore;
class MetadataDialog;
class OptionsDialog;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class SaveController;
class SpreadsheetTransfer;
struct SaveContext;
class TableModel;
class TableHistory;

// The document of one tab: one table (TableDocument) shown in a virtual grid,
// with its toolbar, popup menu and status bar of nine panels.
//
// While a file loads the frame lets the window repaint (the QVD load yields)
// and ignores every command and edit; a failing load shows its message in a
// box and keeps the previous table.
class TableFrame : public QWidget
{
    Q_OBJECT
public:
    // What a command needs before it starts. Every command of the frame
    // begins with startCommand(its needs), the one place that refuses one,
    // so whatever reaches it (toolbar, popup, shortcut, the main window, a
    // test calling the slot) is refused alike. Select All needs nothing.
    enum class Need {
        NoLoadHere = 0x1,      // this frame is not loading
        NoLoadAnywhere = 0x3,  // no frame is loading: the command starts a load
        CommittedEditor = 0x4, // an open cell or field-name editor commits first
        // Undo and Redo: besides no load here, no save runs, no step is being
        // recorded and no editor is open (an editor keeps its own Undo)
        QuietHistory = 0x9,
    };
    Q_DECLARE_FLAGS(Needs, Need)

    // Status bar panels.
    enum Panel {
        StepPanel = 0,
        TimePanel,
        RatePanel,
        RecordsPanel,
        NumLockPanel,
        CapsLockPanel,
        LoadModePanel,
        CellPanel,
        ProgressPanel
    };

    // options: the program's options dialog, read at the moment of use.
    explicit TableFrame(OptionsDialog *options, QWidget *parent = nullptr);
    ~TableFrame() override;

    orvo::TableDocument &document() { return mDoc; }
    const orvo::TableDocument &document() const { return mDoc; }

    QString fileName() const;
    // Sets the file name (emits fileNameChanged) without loading.
    void setFileName(const QString &fileName);
    // Loads a file in the mode of the "Partial" button. A failure is shown in
    // a message box and the frame keeps its table and the file name of that
    // table (also when the name was set for this load); returns false then.
    bool loadData(const QString &fileName);
    bool isLoading() const { return mDoc.Loading(); }
    // Some frame is loading: no other load starts meanwhile (loadData
    // refuses, the frames' Open, Reload and Partial do nothing).
    static bool anyLoading();
    // A command with these needs may start now; changes nothing (the host's
    // own commands ask it, such as its New).
    bool mayStart(Needs needs) const;
    bool isModified() const { return mDoc.Modified(); }
    // The table holds changes its file lacks (a new table nobody touched
    // holds none); an open editor's text counts once it is committed.
    bool hasUnsavedEdits() const { return mDoc.HasUnsavedEdits(); }
    // Before the table is closed or replaced: when it holds unsaved edits,
    // asks saveChangesQuestion() with Save, Discard and Cancel. Save runs
    // the Save command. False: keep the table (Cancel, or the save failed or
    // was cancelled).
    bool maySaveChanges();
    static QString saveChangesQuestion(const QString &name);
    // The name the question and the tab show: the file's name, or "Unknown".
    QString displayName() const;

    // The "Partial" button's state: the mode of the next load.
    bool partialLoad() const;
    void setPartialLoad(bool on);

    // The grid and its model; grid coordinates: row 0 the field names,
    // column 0 the row numbers.
    TableGrid *grid() const { return mGrid; }
    TableModel *model() const { return mModel; }
    QString gridText(int r, int c) const;

    // Toolbar and popup commands by their names ("tbOpen", "tbAutoFormat",
    // "FieldMetadata1", ...). Commands that are not built yet are disabled.
    QAction *action(const QString &name) const { return mActions.value(name); }
    QMenu *popupMenu() const { return mPopup; }
    QString statusText(int panel) const;
    QProgressBar *progressBar() const { return mProgress; }

    // The frame's storage (prefix "SQL", only its form version): the host
    // gives it the INI store and restores it, which saves the version.
    WindowStateStore *windowStateStore() const { return mWindowState; }

    // Save and Save As of this frame's table (tests answer its dialogs).
    SaveController *saveController() const { return mSaver; }

    // The theme the statistics dialog takes its colours from (optional).
    void setStyler(ThemeStyler *styler) { mStyler = styler; }

    // Where the next search walk resumes (grid coordinates): the cell last
    // selected, or the one after the last found.
    int foundX() const { return mWalk.FoundX; }
    int foundY() const { return int(mWalk.FoundY); }
    const orvo::SearchWalk &searchWalk() const { return mWalk; }
    // The field choice of the last search: "All" or a field name (its item
    // in the field box decides which field).
    QString searchField() const { return mSearchField; }

    // The grid's selection, always one rectangle of data cells, in grid
    // coordinates: QRect's left(), top(), right() and bottom() are inclusive
    // and row 1, column 1 is the first data cell. With nothing selected it
    // is the current cell, else cell (1, 1); a null QRect when the table has
    // no data cell.
    QRect selection() const;
    // Selects a rectangle of grid coordinates (clipped to the data cells)
    // and makes its top-left cell current.
    void setSelection(const QRect &rect);
    // Makes grid cell (r, c) current, alone selected and in view.
    void setCurrentCell(int r, int c);

    // Field statistics of grid cell (r, c); none for the header row, the row
    // numbers, cells past the table or while loading.
    std::optional<FieldStats> fieldStats(int r, int c);
    // The filled statistics dialog for grid cell (r, c), or null.
    std::unique_ptr<FieldStatsDialog> fieldStatsDialog(int r, int c);

    // Where the "Excel" command sends the table (by default a workbook file
    // opened by the desktop's program for it).
    void setSpreadsheet(std::shared_ptr<SpreadsheetTransfer> transfer) { mSpreadsheet = std::move(transfer); }
    // The largest table Change Size offers: the rows a grid of fixed-height
    // rows can scroll through, the columns of an XLSX sheet.
    static const qint64 MaxRows;
    static const int MaxColumns;

    // The undo history of the table.
    TableHistory *history() const { return mHistory; }

    // The prepared "Metadata" dialog of the table, or null while loading.
    std::unique_ptr<MetadataDialog> metadataDialog();

    // Fixed header row and column back, repaint, focus to the grid.
    void refreshGrid();

public slots:
    void openFile(); // the Open command: file dialog, then load
    void reload();   // reload in the current mode
    void save();
    void saveAs();
    void togglePartialLoad(); // the "Partial" button: reload in the other mode
    void fitToContent();
    void showAbout();
    void openSupportForum();
    void openDonationPage();
    void showFieldMetadata(); // "Field Metadata..." on the current cell
    void showMetadata();      // "Metadata" of the table, shown modally
    void selectAll();
    // Clipboard, rows and columns over the selection, the table's name and
    // size, the spreadsheet transfer.
    void copy();
    void cut();
    void paste();
    void deleteRows();
    void insertRow();
    void insertColumn();
    void deleteColumns();
    void changeSize();
    void renameTable();
    void exportToExcel();
    // Undo and Redo of the table's changes, one user action a step.
    void undo();
    void redo();
    // Searching (tableframe_search.cpp): Search, Replace, Repeat, Mark the
    // values of the selected cells, UnMark all.
    void search();
    void replace();
    void repeatSearch();
    void markValues();
    void unmarkAll();

signals:
    // A new file name of the frame: the host updates its recent
    // files and the tab caption.
    void fileNameChanged(const QString &fileName);
    void loadFinished(bool ok);
    // The "New" button: the host adds a tab.
    void newTabRequested();

private:
    void buildToolbar();
    void buildPopup();
    void buildStatusBar();
    QAction *makeAction(const QString &name, const QString &caption, const QString &hint,
                        void (TableFrame::*handler)() = nullptr);
    void setStatusText(const QString &text);
    void updateProgress(const QString &name, qint64 value, qint64 values);
    void showStatus(const orvo::StatusInfo &info);
    void noteSelectedCell(int row, int col);
    void moveColumn(int from, int to);
    // Widens display column k to its longest text at the last load.
    void fitColumn(int k);
    // Shows the field statistics of grid cell (r, c) modally (none while
    // loading: see fieldStats).
    void showFieldStats(int r, int c);
    void updateLockKeys();
    void restoreFileName();
    void showRowCount();
    SaveContext saveContext();
    // Save (or Save As) of the table; false when nothing was written.
    bool runSave(bool saveAs);
    // The guard every command of the frame starts with: false, with nothing
    // done, when the command may not start now; else commits an open editor
    // when the command needs it.
    bool startCommand(Needs needs);
    void showCurrentCell();
    void resizeRows(qint64 n);
    void resizeColumns(qint64 n);
    void startSearch(bool replace);
    void findNextMarked();
    void setUpHistory();
    void moveInHistory(bool forward);
    void updateUndoActions();
    void showUndoneTable();
    void tellStepDropped();

    orvo::TableDocument mDoc;
    OptionsDialog *mOptions;
    ThemeStyler *mStyler = nullptr;
    TableModel *mModel = nullptr;
    TableGrid *mGrid = nullptr;
    TableHistory *mHistory = nullptr;
    bool mSaving = false; // Undo and Redo wait for a save to end
    QMenu *mPopup = nullptr;
    QHash<QString, QAction *> mActions;
    QLabel *mPanels[ProgressPanel] = {};
    QProgressBar *mProgress = nullptr;
    QTimer *mLockTimer = nullptr;
    WindowStateStore *mWindowState = nullptr;
    SaveController *mSaver = nullptr;
    orvo::SearchWalk mWalk;
    QString mSearchField = QStringLiteral("All");
    int mSearchFieldItem = 0; // its item in the field box (names may repeat)
    QString mLoadedFileName;  // the file the table came from; empty for a new table
    std::shared_ptr<SpreadsheetTransfer> mSpreadsheet;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TableFrame::Needs)
