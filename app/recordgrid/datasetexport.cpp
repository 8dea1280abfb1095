/*
 * Adapts a data set to the typed table a workbook export reads. Field and record indices map
 * straight to the data set's fields and rows. Record fills one value per field from a row, and
 * Kind chooses which member of the value holds it.
 */
#include "recordgrid/datasetexport.h"

#include "recordgrid/dataset.h"
#include "common/stdtext.h"

size_t DataSetExportTable::FieldCount() const
{
    return size_t(mDs.fieldCount());
}

std::string DataSetExportTable::FieldTitle(size_t f) const
{
    return toStd(mDs.field(int(f)).displayName());
}

// Single is never returned here; String, Boolean and any value not listed fall through to Text.
orvo::FieldKind DataSetExportTable::Kind(size_t f) const
{
    switch (mDs.field(int(f)).type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt: return orvo::FieldKind::Integer;
    case FieldType::Float: return orvo::FieldKind::Float;
    case FieldType::Date:
    case FieldType::DateTime: return orvo::FieldKind::DateTime;
    case FieldType::String:
    case FieldType::Boolean: break;
    }
    return orvo::FieldKind::Text;
}

int64_t DataSetExportTable::RecordCount() const
{
    return mDs.recordCount();
}

void DataSetExportTable::Record(int64_t r, std::vector<orvo::FieldValue> &values) const
{
    const int row = int(r);
    values.resize(size_t(mDs.fieldCount()));
    for (int f = 0; f < mDs.fieldCount(); ++f) {
        orvo::FieldValue &v = values[size_t(f)];
        const QVariant value = mDs.value(row, f);
        // A null cell sets only its Null flag and leaves the value's other members as they were.
        v.Null = !value.isValid();
        if (v.Null)
            continue;
        switch (Kind(size_t(f))) {
        case orvo::FieldKind::Integer: v.Integer = value.toLongLong(); break;
        case orvo::FieldKind::Single:
        case orvo::FieldKind::Float:
        case orvo::FieldKind::DateTime: v.Number = value.toDouble(); break;
        // Text cells take the data set's own text for the cell, not the variant's conversion.
        case orvo::FieldKind::Text: v.Text = toStd(mDs.text(row, f)); break;
        }
    }
}
