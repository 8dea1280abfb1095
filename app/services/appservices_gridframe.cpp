// The shared commands on the grid frames' grids, and their
// installation as the frames' grid commands.
#include "services/appservices.h"

#include "recordgrid/dataset.h"
#include "recordgrid/datasetexport.h"
#include "recordgrid/recordgrid.h"
#include "recordgrid/gridcommands.h"
#include "printing/gridprintpreview.h"

#include <QTableView>

#include <optional>

void AppServices::installGridCommands()
{
    GridCommands commands = gridCommands(); // what other parts installed stays
    // Each lambda captures this, which is why the destructor calls uninstallGridCommands before
    // the services go away.
    commands.printGrid = [this](RecordGrid *grid, const QString &title) { printGrid(grid, title); };
    commands.printPreviewGrid = [this](RecordGrid *grid, const QString &title) -> QWidget * {
        return printPreviewGrid(grid, title);
    };
    commands.exportGrid = [this](RecordGrid *grid) { exportGrid(grid); };
    commands.optimizeGrid = [this](RecordGrid *grid) { optimizeGrid(grid); };
    commands.deleteGridRecord = [this](RecordGrid *grid) { deleteGridRecord(grid); };
    setGridCommands(commands);
    mGridCommandsInstalled = true;
}

void AppServices::uninstallGridCommands()
{
    // Only the five commands this class sets are cleared; the other members of the shared
    // GridCommands keep what other parts installed.
    GridCommands commands = gridCommands();
    commands.printGrid = nullptr;
    commands.printPreviewGrid = nullptr;
    commands.exportGrid = nullptr;
    commands.optimizeGrid = nullptr;
    commands.deleteGridRecord = nullptr;
    setGridCommands(commands);
    mGridCommandsInstalled = false;
}

void AppServices::optimizeGrid(RecordGrid *grid)
{
    if (!grid)
        return;
    // For example, on a grid 800 wide a column optimized to 1000 is cut to 400, while one at
    // exactly 800 stays, since only widths above the grid's are cut.
    grid->optimizeColumnWidths();
    const int gridWidth = grid->width();
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->columnWidth(c) > gridWidth)
            grid->setColumnWidth(c, gridWidth / 2);
}

void AppServices::exportGrid(RecordGrid *grid)
{
    if (!grid)
        return;
    int filter = 0;
    const QString fileName = askExportName(grid->view(), &filter);
    if (fileName.isEmpty())
        return;
    bool written = false;
    {
        // the grid stays where it is while the export reads the data set;
        // not during the dialogs, so it still repaints under them
        DataSet *ds = grid->dataSet();
        // Using optional lets the export run with no disabler and no table when the grid has no
        // data set; both are destroyed at the closing brace, before offerToOpen asks its question.
        std::optional<ControlsDisabler> still;
        std::optional<DataSetExportTable> table;
        if (ds) {
            still.emplace(*ds);
            table.emplace(*ds);
        }
        // A null table makes the workbook formats fall back to the grid's shown texts.
        written = writeGridExport(grid->view(), table ? &*table : nullptr, fileName, filter);
    }
    if (written)
        offerToOpen(grid->view(), fileName);
}

void AppServices::printGrid(RecordGrid *grid, const QString &title)
{
    if (grid)
        printGrid(grid->view(), title);
}

GridPrintPreview *AppServices::printPreviewGrid(RecordGrid *grid, const QString &title)
{
    return grid ? printPreviewGrid(grid->view(), title) : nullptr;
}

void AppServices::deleteGridRecord(RecordGrid *grid)
{
    DataSet *ds = grid ? grid->dataSet() : nullptr;
    // There is nothing to do without a data set, or with an active one that holds no records; an
    // inactive data set still gets the confirm flag below but nothing is deleted.
    if (!ds || (ds->isActive() && ds->isEmpty()))
        return;
    grid->setConfirmDelete(true);
    if (!ds->isActive())
        return;
    // A selection takes precedence and the grid asks its own question; only without one is the
    // current record deleted after OK.
    if (grid->selectionType() != RecordGrid::SelectionType::None)
        grid->deleteSelection();
    else if (askOkCancel(grid, QStringLiteral("Delete record?")))
        ds->deleteRecord();
}
