#pragma once
// Helpers of the table document tests: scratch folders, small QVD files
// written through the QVD writer, and whole-table snapshots.

#include "qlikfiles/qvdfile.h"
#include "tabledoc/rowstore.h"
#include "tabledoc/tabledocument.h"
#include "toolkit/text.h"

#include "common/fixtures.h"
#include "common/tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace doctest {

using namespace orvo;
namespace fs = std::filesystem;

using orvotest::Cell;
using orvotest::Rows;

using orvotest::fixturesDir;

using TempDir = orvotest::BasicTempDir<std::string>;

// Writes a QVD file of text values.
inline void writeQvd(const std::string &path, const std::vector<std::string> &names, const Rows &rows,
                     const std::string &table = "T")
{
    QvdFile q;
    q.SetFileName(path);
    q.TableName = table;
    q.SetNumberOfFields(int32_t(names.size()));
    for (size_t j = 0; j < names.size(); ++j)
        q.Fields[j].FieldName = names[j];
    std::vector<int32_t> idx;
    for (const auto &r : rows)
        for (size_t j = 0; j < names.size(); ++j) {
            if (r[j]) {
                q.AssignFieldValueString(int32_t(j), *r[j]);
                idx.push_back(int32_t(q.Indexes[j]));
            } else {
                idx.push_back(-1);
            }
        }
    const size_t nf = names.size();
    q.WriteFile(int64_t(rows.size()), [&](int64_t first, int64_t count, int32_t *out) {
        std::copy(idx.begin() + first * int64_t(nf), idx.begin() + (first + count) * int64_t(nf), out);
    });
}

using orvotest::cells;
using orvotest::names;

#if defined(__SANITIZE_ADDRESS__)
#define ORVO_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_TEST_UNDER_ASAN 1
#endif
#endif

// A memory figure of this process from /proc/self/status in KiB ("VmRSS" now,
// "VmHWM" its peak); 0 where the system does not say, or under
// AddressSanitizer, whose shadow memory and quarantine swell every figure.
inline long statusKiB(const std::string &key)
{
#ifdef ORVO_TEST_UNDER_ASAN
    (void)key;
    return 0;
#endif
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return 0;
}

using orvotest::Counts;
using orvotest::counts;

// A document and a scratch folder; load() writes a QVD file of text values
// and loads it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(DefaultFormatSettings()); }

    RowStore &load(const std::vector<std::string> &fieldNames, const Rows &rows)
    {
        const std::string path = dir / "t.qvd";
        writeQvd(path, fieldNames, rows);
        doc.LoadData(path);
        return doc.Rows();
    }
    // Counts kept by the edits must equal counts made from scratch.
    void expectCountsConsistent()
    {
        const Counts kept = counts(doc.Rows());
        doc.Rows().CountValues();
        EXPECT_EQ(kept, counts(doc.Rows()));
    }

    TempDir dir;
    TableDocument doc;
};

}   // namespace doctest
