#pragma once
// Whole-table snapshots of a table store for the tests of the folders that
// build on it (no test framework here either).

#include "tabledoc/rowstore.h"

#include <optional>
#include <string>
#include <vector>

namespace orvotest {

using Cell = std::optional<std::string>;   // nullopt: null
using Rows = std::vector<std::vector<Cell>>;

// Every shown cell of the store, null as nullopt.
inline Rows cells(const orvo::RowStore &d)
{
    Rows out(size_t(d.RowCount()));
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c) {
            const int32_t i = d.CellIndex(r, c);
            out[size_t(r)].push_back(i < 0 ? Cell() : Cell(d.Field(c).Values.TextOf(i)));
        }
    return out;
}

// The names of the display fields in their order.
inline std::vector<std::string> names(const orvo::RowStore &d)
{
    std::vector<std::string> out;
    for (const orvo::QvdField *f : d.ShownFields())
        out.push_back(f->FieldName);
    return out;
}

}   // namespace orvotest
