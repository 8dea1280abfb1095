#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class RecordGrid;
class QPrinter;
class QTableView;
class QWidget;
class GridPrintPreview;

namespace orvo {
class TypedTable;
}

// The grid commands the windows share: optimal column widths, export,
// printing and print preview, record deletion (the theme: AppTheme).
//
// The program makes one at start-up, before the main window (instance()).
// The print dialogs run through modaldialog::run, the export's file dialog
// through filedialog::choose.
class AppServices : public QObject
{
    Q_OBJECT
public:
    explicit AppServices(QObject *parent = nullptr);
    ~AppServices() override;

    // The services made last and still alive, or null.
    static AppServices *instance();

    // --- the grids' commands (the grid frames reach them through their grid
    // commands, which installGridCommands() sets)
    void installGridCommands();
    // Every column as wide as its widest text (every row measured); one wider
    // than the grid then gets half the grid's width.
    void optimizeGrid(RecordGrid *grid);
    // Asks for a file and a format, exports, and offers to open the file.
    // The workbook formats write the grid's data set (every field, every
    // record); the others what the grid shows.
    void exportGrid(RecordGrid *grid);
    void exportGrid(QTableView *grid, const orvo::TypedTable *dataSet);
    void printGrid(RecordGrid *grid, const QString &title);
    void printGrid(QTableView *grid, const QString &title);
    // Opens a preview window on the grid (a child window of the grid's
    // window, freed when closed).
    GridPrintPreview *printPreviewGrid(RecordGrid *grid, const QString &title);
    GridPrintPreview *printPreviewGrid(QTableView *grid, const QString &title);
    // Deletes the current record after asking "Delete record?", or the
    // grid's selection after the grid's own question; nothing in an empty
    // data set. Grid keys that delete ask from now on too.
    void deleteGridRecord(RecordGrid *grid);
    // The export's save filter, in the order of orvo::GridExportFormat.
    static QStringList exportFilters();
    // The question after an export.
    static QString openFileQuestion(const QString &fileName);

    // The export's file name through the save dialog, with the extension
    // of the filter entry chosen (`filter`, 0 first); "" when cancelled.
    static QString askExportName(QWidget *parent, int *filter);

private:
    void uninstallGridCommands();
    // Questions in a usermessage box; true when answered Yes (OK).
    static bool askYesNo(QWidget *parent, const QString &question);
    static bool askOkCancel(QWidget *parent, const QString &question);
    // Writes the export; a failure is shown in a box and gives false.
    bool writeGridExport(QTableView *grid, const orvo::TypedTable *dataSet, const QString &fileName, int filter);
    void offerToOpen(QTableView *grid, const QString &fileName);

    std::unique_ptr<QPrinter> mGridPrinter;
    bool mGridCommandsInstalled = false;
};
