#pragma once
// Whole-table snapshots of a table store for the tests of the folders that
// build on it (no test framework here either).

#include "tabledoc/rowstore.h"

#include <cstdint>
#include <optional>
#include <ostream>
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

// The counts of the display fields as they stand.
struct Counts {
    std::vector<std::vector<int32_t>> uses;
    std::vector<int32_t> nulls, unused;
    bool operator==(const Counts &) const = default;
};

inline Counts counts(const orvo::RowStore &d)
{
    Counts c;
    for (const orvo::QvdField *f : d.ShownFields()) {
        std::vector<int32_t> u;
        for (int32_t i = 0; i < f->Values.Count(); ++i)
            u.push_back(f->Values.UseCount(i));
        c.uses.push_back(u);
        c.nulls.push_back(f->NumberOfNulls);
        c.unused.push_back(f->NumberOfUnusedValues);
    }
    return c;
}

inline std::ostream &operator<<(std::ostream &os, const Counts &c)
{
    for (size_t j = 0; j < c.nulls.size(); ++j) {
        os << "[nulls " << c.nulls[j] << " unused " << c.unused[j] << " uses";
        for (int32_t u : c.uses[j])
            os << ' ' << u;
        os << "] ";
    }
    return os;
}

}   // namespace orvotest
