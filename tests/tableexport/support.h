#pragma once
// Helpers of the export tests: tables built in memory, scratch folders,
// whole files as bytes.

#include "qlikfiles/qvdsymbol.h"
#include "tabledoc/tabledocument.h"

#include "common/fixtures.h"
#include "common/tables.h"
#include "common/xlsxsheet.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace exporttest {

using namespace orvo;
namespace fs = std::filesystem;

using orvotest::Cell;
using orvotest::Rows;

using orvotest::fixturesDir;

// Loads the fixture `name` ("qvd/x.qvd") into doc; false when the fixtures
// are missing (the caller skips). A fixture that does not load fails the test.
inline bool loadFixture(TableDocument &doc, const std::string &name)
{
    const fs::path src = fixturesDir() / name;
    if (!fs::exists(src))
        return false;
    EXPECT_TRUE(doc.LoadData(src.string())) << name;
    return true;
}

// A local time as time_t.
inline std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Replaces the document's table by one of text values.
inline void setTable(TableDocument &doc, const std::vector<std::string> &names, const Rows &rows,
                     const std::string &table = "T")
{
    QvdFile &q = doc.Qvd();
    RowStore &rowStore = doc.Rows();
    rowStore.Clear();
    q.SetNumberOfFields(0);
    q.SetNumberOfFields(int32_t(names.size()));
    for (size_t j = 0; j < names.size(); ++j) {
        q.Fields[j].FieldName = names[j];
        q.Fields[j].ID = int32_t(j);
    }
    rowStore.SetQvd(&q);
    std::vector<uint32_t> idx(names.size());
    for (const auto &r : rows) {
        for (size_t j = 0; j < names.size(); ++j) {
            if (r[j]) {
                q.AssignFieldValueString(int32_t(j), *r[j]);
                idx[j] = q.Indexes[j];
            } else {
                idx[j] = RowStore::NullIndex;
                q.Fields[j].Bias = -2;
            }
        }
        rowStore.AppendRow(idx.data());
    }
    rowStore.CountValues();
    rowStore.CalculateLength();
    doc.TableName = table;
}

// Every shown cell of a document, null as nullopt.
inline Rows cells(const TableDocument &doc)
{
    return orvotest::cells(doc.Rows());
}

// The shown texts, null as "".
inline std::vector<std::vector<std::string>> texts(const TableDocument &doc)
{
    const RowStore &d = doc.Rows();
    std::vector<std::vector<std::string>> out(size_t(d.RowCount()));
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c)
            out[size_t(r)].push_back(d.CellText(r, c));
    return out;
}

inline std::vector<std::string> names(const TableDocument &doc)
{
    return orvotest::names(doc.Rows());
}

// The symbol of a cell as its field holds it ("" for null): type byte,
// number, text.
inline std::string symbolOf(const RowStore &d, int64_t r, int32_t c)
{
    const int32_t i = d.CellIndex(r, c);
    if (i < 0)
        return {};
    const QvdField &f = d.Field(c);
    const int32_t at = f.Values.RecordId(i);
    EXPECT_GE(at, 0) << "a loaded value without its bytes";
    if (at < 0)
        return "?";
    CArray bytes;
    QvdAppendSymbolBytes(f, i, bytes);
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::vector<std::string>> symbols(const TableDocument &doc)
{
    const RowStore &d = doc.Rows();
    std::vector<std::vector<std::string>> out(size_t(d.RowCount()));
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c)
            out[size_t(r)].push_back(symbolOf(d, r, c));
    return out;
}

using TempDir = orvotest::BasicTempDir<std::string>;

inline std::string readFile(const std::string &p)
{
    return orvotest::readBytes(p);
}
inline void writeFile(const std::string &p, const std::string &bytes)
{
    orvotest::writeBytes(p, bytes);
}

// One entry of a zip file ("" when missing); column letters of a cell
// reference to a 0-based number.
using orvotest::zipEntry;
inline size_t columnOf(const char *ref)
{
    return orvotest::xlsxColumnOf(ref);
}

}   // namespace exporttest
