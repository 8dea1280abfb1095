#pragma once
// Shared helpers of the QVD tests: fixture paths, loading, stored values of
// symbols, the expected CSV files and scratch folders.

#include "qlikfiles/qvdfile.h"
#include "qlikfiles/qvdsymbol.h"
#include "toolkit/text.h"

#include "common/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvdtest {

using namespace orvo;
namespace fs = std::filesystem;

using orvotest::fixturesDir;

// Pins the regional settings the texts are checked against.
inline void pinSettings()
{
    SetFormatSettings(DefaultFormatSettings());
}

struct Table {
    QvdFile q;
    QvdPackedRows rows;

    int32_t index(int64_t r, int32_t j) const { return rows.Index(r, q.Fields[size_t(j)].RowLayout); }
    // Shown text of a cell, "\N" for null.
    std::string shown(int64_t r, int32_t j) const
    {
        const int32_t i = index(r, j);
        return i < 0 ? std::string("\\N") : q.Fields[size_t(j)].SymbolText(i);
    }
};

inline void load(const fs::path &path, Table &t)
{
    t.q.SetFileName(path.string());
    t.q.ReadHeader();
    t.q.ReadSymbolTables();
    t.rows = t.q.ReadRecords(t.q.NoOfRecords);
}

// The stored value of a symbol: kind 'i' integer, 'd' double, 't' text.
struct Stored {
    char kind = 0;
    int64_t i = 0;
    double d = 0;
    std::string t;
};

// The bytes of every symbol of a field that has them, in symbol order.
inline CArray symbolBytes(const QvdField &f)
{
    CArray out;
    for (int32_t i = 0; i < f.Values.Count(); ++i)
        QvdAppendSymbolBytes(f, i, out);
    return out;
}

inline Stored storedValue(const QvdField &f, int32_t index)
{
    Stored s;
    CArray bytes;
    QvdAppendSymbolBytes(f, index, bytes);
    const uint8_t *p = bytes.data();
    switch (p[0]) {
    case 1: {
        int32_t v;
        std::memcpy(&v, p + 1, 4);
        s.kind = 'i';
        s.i = v;
        break;
    }
    case 4:
        s.kind = 't';
        s.t = reinterpret_cast<const char *>(p + 1);
        break;
    case 5:
        s.kind = 't';
        s.t = reinterpret_cast<const char *>(p + 5);
        break;
    case 6:
        s.kind = 't';
        s.t = reinterpret_cast<const char *>(p + 9);
        break;
    default: s.kind = 'd'; std::memcpy(&s.d, p + 1, 8);
    }
    return s;
}

// An expected CSV cell as text and null flag; a null keeps its \N text.
struct Cell {
    std::string text;
    bool null = false;
};
using CsvRow = std::vector<Cell>;

inline std::vector<CsvRow> readCsv(const fs::path &path)
{
    std::vector<CsvRow> rows;
    for (const auto &line : orvotest::readExpectedCsv(path)) {
        CsvRow &row = rows.emplace_back();
        for (const orvotest::CsvCell &c : line)
            row.push_back(Cell{c.value_or("\\N"), !c});
    }
    return rows;
}

// A scratch folder removed with the object.
using TempDir = orvotest::TempDir;
using orvotest::readBytes;
using orvotest::writeBytes;

// Row source over the packed rows of a loaded table.
inline QvdRowSource rowsOf(const Table &t)
{
    return [&t](int64_t first, int64_t count, int32_t *out) {
        for (int64_t r = first; r < first + count; ++r)
            for (int32_t j = 0; j < t.q.NumberOfFields(); ++j)
                *out++ = t.index(r, j);
    };
}

// Row source over a row-major array of indexes.
inline QvdRowSource rowsOf(const std::vector<int32_t> &cells, int32_t fields)
{
    return [&cells, fields](int64_t first, int64_t count, int32_t *out) {
        std::memcpy(out, cells.data() + first * fields, size_t(count * fields) * 4);
    };
}

}   // namespace qvdtest
