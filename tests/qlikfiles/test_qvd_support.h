#pragma once
// Shared helpers of the QVD tests: fixture paths, loading, stored values of
// symbols, the expected CSV files and scratch folders.

#include "qlikfiles/qvdfile.h"
#include "toolkit/zultools.h"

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

inline fs::path fixturesDir() { return fs::path(ORVO_FIXTURES_DIR); }

// Pins the regional settings the texts are checked against.
inline void pinSettings() { SetFormatSettings(DefaultFormatSettings()); }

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
    t.q.ReadValuesORVO();
    t.rows = t.q.ReadRecords(t.q.NoOfRecords);
}

// The stored value of a symbol: kind 'i' integer, 'd' double, 't' text.
struct Stored {
    char kind = 0;
    int64_t i = 0;
    double d = 0;
    std::string t;
};

inline Stored storedValue(const QvdField &f, int32_t index)
{
    Stored s;
    const int32_t pos = f.Values.Record(index).RecordId;
    const uint8_t *p = f.ValuesBuffer.data() + pos;
    switch (p[0]) {
    case 1: {
        int32_t v;
        std::memcpy(&v, p + 1, 4);
        s.kind = 'i';
        s.i = v;
        break;
    }
    case 4: s.kind = 't'; s.t = reinterpret_cast<const char *>(p + 1); break;
    case 5: s.kind = 't'; s.t = reinterpret_cast<const char *>(p + 5); break;
    case 6: s.kind = 't'; s.t = reinterpret_cast<const char *>(p + 9); break;
    default:
        s.kind = 'd';
        std::memcpy(&s.d, p + 1, 8);
    }
    return s;
}

// Reads the canonical CSV: cells quoted only when needed, "" inside quotes,
// an unquoted \N for null (returned as the null marker flag).
struct Cell {
    std::string text;
    bool null = false;
};
using CsvRow = std::vector<Cell>;

inline std::vector<CsvRow> readCsv(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    std::vector<CsvRow> rows;
    CsvRow row;
    Cell cell;
    bool quoted = false, wasQuoted = false;
    auto endCell = [&] {
        cell.null = !wasQuoted && cell.text == "\\N";
        row.push_back(cell);
        cell = Cell();
        wasQuoted = false;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                cell.text += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.text += c;
            }
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            endCell();
        } else if (c == '\n') {
            endCell();
            rows.push_back(row);
            row.clear();
        } else {
            cell.text += c;
        }
    }
    if (!row.empty() || !cell.text.empty()) {
        endCell();
        rows.push_back(row);
    }
    return rows;
}

// A scratch folder removed with the object.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "qvdtest-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path operator/(const std::string &name) const { return path / name; }
    size_t count() const
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(path))
            ++n;
        return n;
    }
};

inline void writeBytes(const fs::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readBytes(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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

} // namespace qvdtest
