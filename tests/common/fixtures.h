#pragma once
// Test helpers shared by every test folder, free of any test framework (the
// Qt tests use them too): the fixtures folder, the reader of the fixtures'
// expected CSV files, scratch folders and whole files as bytes.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvotest {

#ifdef ORVO_FIXTURES_DIR
inline std::filesystem::path fixturesDir()
{
    return std::filesystem::path(ORVO_FIXTURES_DIR);
}
#endif

inline std::string readBytes(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// One cell of an expected CSV file; nullopt is null.
using CsvCell = std::optional<std::string>;
using CsvRows = std::vector<std::vector<CsvCell>>;

// Reads the fixtures' canonical CSV: cells quoted only when they hold , " CR
// or LF, "" for a quote inside quotes, an unquoted \N for null. A missing file
// reads as no rows.
inline CsvRows readExpectedCsv(const std::filesystem::path &path)
{
    const std::string s = readBytes(path);
    CsvRows rows;
    std::vector<CsvCell> row;
    std::string cell;
    bool quoted = false, wasQuoted = false;
    auto endCell = [&] {
        row.push_back(!wasQuoted && cell == "\\N" ? CsvCell() : CsvCell(cell));
        cell.clear();
        wasQuoted = false;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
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
            cell += c;
        }
    }
    if (!row.empty() || !cell.empty()) {   // a last line without LF
        endCell();
        rows.push_back(row);
    }
    return rows;
}

// A fresh folder, removed with the object. `dir / name` gives a path in it as
// Name (std::filesystem::path or std::string, whichever the tests pass on).
template <typename Name = std::filesystem::path>
class BasicTempDir {
public:
    explicit BasicTempDir(const std::string &prefix = "orvotest")
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create a scratch folder " + tmpl);
        path = tmpl;
    }
    ~BasicTempDir()
    {
        // A test may leave the folder read-only; make it removable again.
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    BasicTempDir(const BasicTempDir &) = delete;
    BasicTempDir &operator=(const BasicTempDir &) = delete;

    Name operator/(const std::string &name) const { return Name(path / name); }

    // Names in the folder, sorted.
    std::vector<std::string> list() const
    {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t count() const { return list().size(); }

    std::filesystem::path path;
};

using TempDir = BasicTempDir<>;

}   // namespace orvotest
