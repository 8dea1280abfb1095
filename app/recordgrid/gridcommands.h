#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DataSet;
class RecordGrid;
class QWidget;

// The shared grid commands that grid frames call and that other parts of the
// program provide (printing, export, optimal widths, record deletion, the
// import wizard). Each is optional: a frame's command stays disabled while
// its routine is not installed, and follows at once when one is. "Export
// Data Into Excel" is none of them: the frame sends its grid to the
// spreadsheet program itself (sendGridToSpreadsheet).
struct GridCommands
{
    // Prints a grid with a title (after its own print setup dialog).
    std::function<void(RecordGrid *grid, const QString &title)> printGrid;
    // Opens a print preview of a grid and returns its window (or null). The
    // frame parents the window to its own window, deletes it on close and
    // never lets it outlive the frame.
    std::function<QWidget *(RecordGrid *grid, const QString &title)> printPreviewGrid;
    // Exports a grid to a file the user chooses.
    std::function<void(RecordGrid *grid)> exportGrid;
    // Fits the columns' widths to their contents.
    std::function<void(RecordGrid *grid)> optimizeGrid;
    // Deletes the current record or the selection, after asking.
    std::function<void(RecordGrid *grid)> deleteGridRecord;
    // Runs the import wizard on a data set, modal over `parent`.
    std::function<void(QWidget *parent, DataSet *ds)> showImportWizard;
};

// The program's grid commands (empty until installed).
const GridCommands &gridCommands();
// Installs the routines; frames enable and disable their commands at once.
void setGridCommands(const GridCommands &commands);

// Tells grid frames that the installed commands changed.
class GridCommandsNotifier : public QObject
{
    Q_OBJECT
public:
    static GridCommandsNotifier *instance();
signals:
    void changed();
};
