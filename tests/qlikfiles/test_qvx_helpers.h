/*
 * Builds QVX test files and reads them back. A Spec holds one field's header settings; fieldXml
 * turns it into a QvxFieldHeader element, and headerXml wraps a list of them into the table
 * header, after which every test appends a zero byte and the record bytes. writeFile stores those
 * bytes at a path from tempPath, which records each path so that a global gtest environment
 * deletes them when the program ends. readAll and readFileRows drive a QvxFile through ReadHeader,
 * PrepareRecord and ReadRecord, and turn each value into a Cell. PinnedLocale saves the
 * process-wide format settings and restores them around a fixture's tests.
 */
#pragma once
// Helpers of the QVX tests: hand-made files from a field list and record bytes,
// and reading a whole file back as shown texts (std::nullopt for null).

#include "qlikfiles/qvxfile.h"
#include "toolkit/text.h"

#include "common/fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace qvxtest {

// The defaults describe a little-endian code page 65001 text, never null, with a two-byte length
// before it; tests change only the members a case needs.
struct Spec {
    std::string name;
    std::string type = "QVX_TEXT";
    std::string extent = "QVX_COUNTED";
    std::string nullRep = "QVX_NULL_NEVER";
    // For a counted extent this is the width of the length prefix, and for a fixed extent the
    // width of the value itself; duals and zero-terminated texts use 0.
    int byteWidth = 2;
    int codePage = 65001;
    // Moves the decimal point of a stored integer. In the values tests, 1234 with 2 is shown as
    // 12.34 and with -2 as 123400.
    int fixPointDecimals = 0;
    bool bigEndian = false;
    // The FieldFormat type; for a dual's double, TIMESTAMP, DATE and TIME turn it into a date
    // text, while INTERVAL and UNKNOWN leave it a number.
    std::string format = "UNKNOWN";
};

// Takes the Spec by value and returns the changed copy, so it can wrap a const Spec inside a brace
// list.
inline Spec withDecimals(Spec s, int n)
{
    s.fixPointDecimals = n;
    return s;
}

inline Spec withCodePage(Spec s, int cp)
{
    s.codePage = cp;
    return s;
}

// Every member is pasted in verbatim, without XML escaping, so raw bytes in a name (as in the
// mended-UTF-8 test) reach the reader as written.
inline std::string fieldXml(const Spec &s)
{
    return "<QvxFieldHeader><FieldName>" + s.name + "</FieldName><Type>" + s.type + "</Type><Extent>" + s.extent +
           "</Extent><NullRepresentation>" + s.nullRep + "</NullRepresentation><BigEndian>" +
           (s.bigEndian ? "true" : "false") + "</BigEndian><CodePage>" + std::to_string(s.codePage) +
           "</CodePage><ByteWidth>" + std::to_string(s.byteWidth) + "</ByteWidth><FixPointDecimals>" +
           std::to_string(s.fixPointDecimals) + "</FixPointDecimals><FieldFormat><Type>" + s.format +
           "</Type></FieldFormat></QvxFieldHeader>";
}

// Everything but the fields and UsesSeparatorByte is fixed. With separators, the tests start each
// record with 0x1E and may end the data with 0x1C.
inline std::string headerXml(const std::vector<Spec> &fields, bool separators)
{
    std::string h = "<?xml version=\"1.0\"?><QvxTableHeader><MajorVersion>1</MajorVersion>"
                    "<MinorVersion>0</MinorVersion><CreateUtcTime>2020-01-02 03:04:05</CreateUtcTime>"
                    "<TableName>T</TableName><UsesSeparatorByte>";
    h += separators ? "true" : "false";
    h += "</UsesSeparatorByte><BlockSize>0</BlockSize><Fields>";
    for (const Spec &s : fields)
        h += fieldXml(s);
    h += "</Fields></QvxTableHeader>";
    return h;
}

// Little-endian bytes of a number.
template <typename T>
std::string le(T v)
{
    // Copies the object representation, so the bytes are little-endian only on a little-endian
    // host; for example, le<uint16_t>(3) gives "\x03\x00".
    std::string s(sizeof(T), '\0');
    std::memcpy(s.data(), &v, sizeof(T));
    return s;
}
inline std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    // Each int is narrowed to one char, so 0xFF becomes the single byte '\xFF'.
    for (int c : b)
        s += char(c);
    return s;
}
inline std::string cstr(const std::string &s)
{
    // A std::string of one zero byte is needed because a "\0" literal would add nothing: the
    // literal converts to an empty C string.
    return s + std::string(1, '\0');
}

// Every temporary path handed out, removed when the test program ends.
inline std::vector<std::string> &tempFiles()
{
    // A function-local static gives one list for the whole program, filled from any translation
    // unit that includes this header.
    static std::vector<std::string> files;
    return files;
}
// TearDown runs once after all tests. The error_code overload keeps a path from throwing if it was
// already deleted or was listed twice.
struct RemoveTempFiles : ::testing::Environment {
    void TearDown() override
    {
        std::error_code ec;
        for (const std::string &p : tempFiles())
            std::filesystem::remove(p, ec);
    }
};
// Being inline, this variable is initialized once per program, so the environment is registered
// once; gtest takes ownership of the new object.
inline const bool kTempFilesRemoved = (::testing::AddGlobalTestEnvironment(new RemoveTempFiles), true);

inline std::string tempPath(const std::string &name)
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info and the name falls back to "x". Parameterized
    // names hold '/', which would otherwise create a subdirectory.
    std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "x";
    for (char &c : test)
        if (c == '/')
            c = '_';
    // the process id keeps runs of other checkouts on this machine apart
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orvo_qvx_" + std::to_string(::getpid()) + "_" + test + "_" + name))
            .string();
    // The same name within one test gives the same path, so a loop that writes "three.qvx" again
    // overwrites the file and lists the path again.
    tempFiles().push_back(path);
    return path;
}

inline std::string writeFile(const std::string &name, const std::string &content)
{
    const std::string path = tempPath(name);
    // The temporary stream is closed at the end of this statement, which flushes the bytes before
    // the path is returned; write failures are not checked.
    std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return path;
}

inline std::string readFile(const std::string &path)
{
    return orvotest::readBytes(path);
}

using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

// Reads every record of an open file; at most maxRecords.
inline Rows readAll(orvo::QvxFile &f, size_t maxRecords = 100000)
{
    Rows rows;
    orvo::RecordValues rec;
    f.PrepareRecord(rec);
    while (rows.size() < maxRecords && f.ReadRecord(rec)) {
        std::vector<Cell> row;
        for (const auto &v : rec)
            row.push_back(v.ValueIsNull ? Cell() : Cell(v.StrValue));
        rows.push_back(row);
    }
    return rows;
}

inline Rows readFileRows(const std::string &path)
{
    orvo::QvxFile f;
    f.FileName = path;
    // The header has to be read before any record; errors from either step propagate to the
    // caller.
    f.ReadHeader();
    return readAll(f);
}

// The message of the std::runtime_error that f throws ("" when it throws none).
template <typename F>
std::string errorOf(F &&f)
{
    // Only std::runtime_error is caught, so other exceptions still fail the test. A call that
    // returns normally yields an empty string, which any expected message does not match.
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return {};
}

// Pins the regional settings to '.' and ':' for the test's life.
class PinnedLocale : public ::testing::Test {
protected:
    // The settings are process-wide, so they are saved before being pinned. TearDown also runs
    // after a failed assertion, so later tests see the settings they had before.
    void SetUp() override
    {
        saved_ = orvo::GetFormatSettings();
        orvo::SetFormatSettings(orvo::DefaultFormatSettings());
    }
    void TearDown() override { orvo::SetFormatSettings(saved_); }
    orvo::FormatSettings saved_;
};

}   // namespace qvxtest
