#pragma once

#include "tableexport/gridexport.h"

class DataSet;

// A data set's fields (every one, shown or not) and its records as a
// workbook export reads them: integers as 64-bit integers, floats as
// numbers, dates as numbers of days, everything else (texts, booleans) as
// its text; nulls as nulls. The titles are the fields' display names.
class DataSetExportTable : public orvo::TypedTable
{
public:
    explicit DataSetExportTable(const DataSet &ds)
        : mDs(ds)
    {
    }

    size_t FieldCount() const override;
    std::string FieldTitle(size_t f) const override;
    orvo::FieldKind Kind(size_t f) const override;
    int64_t RecordCount() const override;
    void Record(int64_t r, std::vector<orvo::FieldValue> &values) const override;

private:
    const DataSet &mDs;
};
