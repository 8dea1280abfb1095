// The shared commands of the data grids: optimal widths, export,
// printing and print preview.
#include "services/appservices.h"

#include "printing/gridprinter.h"
#include "recordgrid/gridviewsource.h"
#include "printing/gridprintpreview.h"
#include "printing/printdialogs.h"
#include "common/usermessage.h"
#include "common/stdtext.h"
#include "common/weblinks.h"

#include "tableexport/gridexport.h"

#include <QHeaderView>
#include <QPrinter>
#include <QTableView>
#include <QUrl>

namespace {

// A grid's shown texts as a data set of text fields, for a workbook export
// of a grid that has no data set behind it.
class ShownTexts : public orvo::TypedTable
{
public:
    // Only a reference is kept, so the GridViewSource has to outlive this table; writeGridExport
    // creates both in the same scope.
    explicit ShownTexts(const GridViewSource &grid)
        : mGrid(grid)
    {
    }
    size_t FieldCount() const override { return mGrid.ColumnCount(); }
    std::string FieldTitle(size_t f) const override { return mGrid.ColumnTitle(f); }
    // The values are the texts the grid shows, already formatted, so every field is text.
    orvo::FieldKind Kind(size_t) const override { return orvo::FieldKind::Text; }
    int64_t RecordCount() const override { return mGrid.RowCount(); }
    void Record(int64_t r, std::vector<orvo::FieldValue> &values) const override
    {
        // mTexts serves as scratch space that is reused from one call to the next, which is why it
        // is mutable in a const method.
        mGrid.Row(r, mTexts);
        values.resize(mTexts.size());
        for (size_t f = 0; f < mTexts.size(); ++f) {
            values[f].Null = false;
            // Swapping moves each text into the output without copying it and leaves the scratch
            // string to be refilled by the next Row call.
            values[f].Text.swap(mTexts[f]);
        }
    }

private:
    const GridViewSource &mGrid;
    mutable std::vector<std::string> mTexts;
};

} // namespace

QStringList AppServices::exportFilters()
{
    // shown without their patterns: the texts are the entries' names
    return {QStringLiteral("Comma delimited (*.csv) (*.csv)"), QStringLiteral("Tab delimited (*.tab) (*.tab)"),
            QStringLiteral("Microsoft Excel (*.xls) (*.xls)"), QStringLiteral("Microsoft Excel (*.xlsx) (*.xlsx)"),
            QStringLiteral("Rich Text Format (*.rtf)"),        QStringLiteral("Html (*.html) (*.html)")};
}

QString AppServices::openFileQuestion(const QString &fileName)
{
    // The CR becomes a line break when askYesNo passes the text through shownText. For a.csv the
    // box reads "File is saved." and then Would you like to open file "a.csv" ?
    return QStringLiteral("File is saved.") + QLatin1Char('\r') + QStringLiteral("Would you like to open file") +
           QLatin1Char(' ') + QLatin1Char('"') + fileName + QLatin1Char('"') + QLatin1Char(' ') + QLatin1Char('?');
}

void AppServices::exportGrid(QTableView *grid, const orvo::TypedTable *dataSet)
{
    if (!grid)
        return;
    int filter = 0;
    const QString fileName = askExportName(grid, &filter);
    if (!fileName.isEmpty() && writeGridExport(grid, dataSet, fileName, filter))
        offerToOpen(grid, fileName);
}

bool AppServices::writeGridExport(QTableView *grid, const orvo::TypedTable *dataSet, const QString &fileName,
                                  int filter)
{
    // The cast relies on exportFilters listing its entries in the order of orvo::GridExportFormat;
    // the clamp keeps any index inside it, so with 6 filters an index of 9 becomes 5 and -1
    // becomes 0.
    const auto format = orvo::GridExportFormat(std::clamp(filter, 0, int(exportFilters().size()) - 1));
    const std::string path = pathToStd(fileName);
    try {
        const GridViewSource shown(grid);
        // The workbook formats write records, taken from the data set when one is given and
        // otherwise from the shown texts presented as a text-only data set; every other format
        // writes the grid as it is shown.
        if (format == orvo::GridExportFormat::Xls || format == orvo::GridExportFormat::Xlsx) {
            const ShownTexts texts(shown);
            orvo::ExportDataSet(dataSet ? *dataSet : texts, format, path);
        } else {
            orvo::ExportShownGrid(shown, format, path);
        }
    } catch (const std::exception &e) {
        // Any std::exception from the export ends in a message box and a false result, so no offer
        // to open the file follows.
        usermessage::error(grid, fromStd(e.what()));
        return false;
    }
    return true;
}

void AppServices::offerToOpen(QTableView *grid, const QString &fileName)
{
    if (askYesNo(grid, openFileQuestion(fileName)))
        weblinks::openOrTell(grid, QUrl::fromLocalFile(fileName));
}

void AppServices::printGrid(QTableView *grid, const QString &title)
{
    if (!grid)
        return;
    // The shared printer is set to landscape before every dialog, whatever orientation the user
    // chose the last time.
    mGridPrinter->setPageOrientation(QPageLayout::Landscape);
    if (!runPrintDialog(mGridPrinter.get(), grid))
        return;
    const GridViewSource source(grid);
    GridPrinter pages(source);
    pages.setTitle(title);
    mGridPrinter->setDocName(title);
    // A negative page result is the only failure reported here, and it is shown as no printer
    // being ready.
    if (pages.print(mGridPrinter.get()) < 0)
        usermessage::error(grid, QStringLiteral("The grid cannot be printed: no printer is ready."));
}

GridPrintPreview *AppServices::printPreviewGrid(QTableView *grid, const QString &title)
{
    if (!grid)
        return nullptr;
    // a child window of the grid's window: usable over a modal dialog, and
    // gone with the grid it reads
    auto *preview = new GridPrintPreview(grid->window());
    // The window frees itself when closed; RecordGridFrame keeps its previews through QPointer,
    // which becomes null once the window has been deleted.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setGrid(grid, title);
    preview->openPreviewer();
    return preview;
}
