#pragma once
// Helpers of the export tests: tables built in memory, scratch folders,
// whole files as bytes.

#include "tabledoc/qvdocument.h"

#include <gtest/gtest.h>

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

using Cell = std::optional<std::string>;   // nullopt: null
using Rows = std::vector<std::vector<Cell>>;

inline fs::path fixturesDir() { return fs::path(ORVO_FIXTURES_DIR); }

// Loads the fixture `name` ("qvd/x.qvd") into doc; false when the fixtures
// are missing (the caller skips). A fixture that does not load fails the test.
inline bool loadFixture(QvDocument &doc, const std::string &name)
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
inline void setTable(QvDocument &doc, const std::vector<std::string> &names, const Rows &rows,
                     const std::string &table = "T")
{
    QvdFile &q = doc.QVD();
    DatArray &dd = doc.DD();
    dd.Clear();
    q.SetNumberOfFields(0);
    q.SetNumberOfFields(int32_t(names.size()));
    for (size_t j = 0; j < names.size(); ++j) {
        q.Fields[j].FieldName = names[j];
        q.Fields[j].ID = int32_t(j);
    }
    dd.SetQVD(&q);
    std::vector<uint32_t> idx(names.size());
    for (const auto &r : rows) {
        for (size_t j = 0; j < names.size(); ++j) {
            if (r[j]) {
                q.AssignFieldValueString(int32_t(j), *r[j]);
                idx[j] = q.Indexes[j];
            } else {
                idx[j] = DatArray::NullIndex;
                q.Fields[j].Bias = -2;
            }
        }
        dd.AppendRow(idx.data());
    }
    dd.CountValues();
    dd.CalculateLength();
    doc.TableName = table;
}

// Every shown cell of a document, null as nullopt.
inline Rows cells(const QvDocument &doc)
{
    const DatArray &d = doc.DD();
    Rows out(size_t(d.RowCount()));
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c) {
            const int32_t i = d.CellIndex(r, c);
            out[size_t(r)].push_back(i < 0 ? Cell() : Cell(d.Field(c).Values.Record(i).StrValue));
        }
    return out;
}

// The shown texts, null as "".
inline std::vector<std::vector<std::string>> texts(const QvDocument &doc)
{
    const DatArray &d = doc.DD();
    std::vector<std::vector<std::string>> out(size_t(d.RowCount()));
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c)
            out[size_t(r)].push_back(d.CellText(r, c));
    return out;
}

inline std::vector<std::string> names(const QvDocument &doc)
{
    std::vector<std::string> out;
    for (const QvdField *f : doc.DD().FP())
        out.push_back(f->FieldName);
    return out;
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "tableexport-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string &name) const { return (path / name).string(); }
    // Names in the folder, sorted.
    std::vector<std::string> list() const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

inline std::string readFile(const std::string &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace exporttest
