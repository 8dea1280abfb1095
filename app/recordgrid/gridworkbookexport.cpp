/*
 * Builds the typed table for a grid's workbook export by picking columns out of the data set's
 * full table. ShownColumns maps each shown position to a data set field index and takes that
 * field's title, kind and values. sendGridToSpreadsheet builds it from the grid's visible columns.
 * It then lets the workbook transfer write it as XLSX to the path the transfer supplies.
 */
#include "recordgrid/gridworkbookexport.h"

#include "recordgrid/dataset.h"
#include "recordgrid/datasetexport.h"
#include "recordgrid/recordgrid.h"
#include "common/spreadsheettransfer.h"

namespace {

// The visible columns of a grid, in screen order, as typed fields.
class ShownColumns : public orvo::TypedTable
{
public:
    ShownColumns(const DataSet &ds, QList<int> columns)
        : mAll(ds)
        , mColumns(std::move(columns))
    {
    }
    size_t FieldCount() const override { return size_t(mColumns.size()); }
    std::string FieldTitle(size_t f) const override { return mAll.FieldTitle(size_t(mColumns.at(qsizetype(f)))); }
    orvo::FieldKind Kind(size_t f) const override { return mAll.Kind(size_t(mColumns.at(qsizetype(f)))); }
    int64_t RecordCount() const override { return mAll.RecordCount(); }
    void Record(int64_t r, std::vector<orvo::FieldValue> &values) const override
    {
        // The full record is read into a scratch vector kept between calls, and only the shown
        // fields are moved out of it; the vector is mutable because Record is const.
        mAll.Record(r, mRecord);
        values.resize(size_t(mColumns.size()));
        for (qsizetype f = 0; f < mColumns.size(); ++f)
            values[size_t(f)] = std::move(mRecord[size_t(mColumns.at(f))]);
    }

private:
    DataSetExportTable mAll;
    QList<int> mColumns;
    mutable std::vector<orvo::FieldValue> mRecord;
};

} // namespace

bool sendGridToSpreadsheet(const RecordGrid &grid)
{
    const DataSet *ds = grid.dataSet();
    if (!ds || !ds->isActive())
        return false;
    const ShownColumns shown(*ds, grid.visibleColumns());
    WorkbookFileTransfer transfer;
    // The writer captures shown by reference, so the transfer must call it before this function
    // returns; the transfer's result is returned as it is.
    return transfer.sendWorkbook(grid.window(), [&shown](const std::string &path) {
        orvo::ExportDataSet(shown, orvo::GridExportFormat::Xlsx, path);
    });
}
