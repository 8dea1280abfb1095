#pragma once

#include "recordgrid/dataset.h"

#include <QStringList>

#include <memory>

// A data set of people: Id (integer), Name, City; one record per name.
inline std::unique_ptr<DataSet> makePeople(const QStringList &names, const QStringList &cities = {})
{
    auto ds = std::make_unique<DataSet>();
    ds->addField({QStringLiteral("Id"), FieldType::Integer});
    ds->addField({QStringLiteral("Name"), FieldType::String, 40});
    ds->addField({QStringLiteral("City"), FieldType::String, 40});
    ds->open();
    for (int i = 0; i < names.size(); ++i) {
        ds->append();
        ds->setValue(0, i + 1);
        ds->setValue(1, names.at(i));
        ds->setValue(2, i < cities.size() ? cities.at(i) : QString());
        ds->post();
    }
    ds->setRecNo(0);
    return ds;
}

inline QStringList words(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}

// A column of a data set, top to bottom.
inline QStringList column(const DataSet &ds, int field)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.displayText(r, field);
    return out;
}
