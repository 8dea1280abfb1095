// Files that are no workbooks or damaged ones: a clear message naming the
// file, when opened or when the sheet is read; never a crash.
#include "support.h"

#include "tableexport/xlswriter.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace orvo;
using namespace workbooktest;
using orvotest::TempDir;

namespace {

// Two hundred different texts in one column of a sheet named "S" give the sheet part enough
// compressed data for the case that flips bytes in its middle to damage.
std::string goodXlsx(const TempDir &dir)
{
    const std::string path = dir / "good.xlsx";
    lxw_workbook *wb = workbook_new(path.c_str());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "S");
    for (int r = 0; r < 200; ++r)
        worksheet_write_string(ws, lxw_row_t(r), 0, ("text number " + std::to_string(r)).c_str(), nullptr);
    workbook_close(wb);
    return path;
}

std::string goodXls(const TempDir &dir, uint32_t rows = 1000, uint32_t columns = 1)
{
    const std::string path = dir / "good.xls";
    // One shared text fills every cell; its references, rows × columns counted in 64 bits, are
    // declared before Write, whose callback fills one row of ids at a time.
    XlsWriter w;
    const uint32_t id = w.AddString("hello");
    w.CountReferences(uint64_t(rows) * columns);
    w.Write(path, "S", rows, columns, [&](uint32_t, uint32_t *cells) { std::fill(cells, cells + columns, id); });
    return path;
}

// A hand-made XLSX whose workbook, shared strings and sheet are given.
Parts xlsxParts(const std::string &sheetData, const std::string &book = "")
{
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The package relationships lead to xl/workbook.xml, and the workbook's relationships lead,
    // relative to xl/, to sheet.xml as s1 and strings.xml; the default workbook names a single
    // sheet "S" through s1, so an empty sheetData still opens.
    Parts p;
    p["_rels/.rels"] = "<Relationships><Relationship Id=\"r\" Type=\"" + rel +
                       "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    p["xl/_rels/workbook.xml.rels"] = "<Relationships><Relationship Id=\"s1\" Type=\"" + rel +
                                      "worksheet\" Target=\"sheet.xml\"/>"
                                      "<Relationship Id=\"ss\" Type=\"" +
                                      rel + "sharedStrings\" Target=\"strings.xml\"/></Relationships>";
    p["xl/workbook.xml"] =
        book.empty() ? "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"s1\"/></sheets></workbook>" : book;
    // The table holds a single string, so a cell with shared index 1 lies just past its end.
    p["xl/strings.xml"] = "<sst><si><t>only</t></si></sst>";
    p["xl/sheet.xml"] = "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>";
    return p;
}

struct Case {
    const char *name;
    // Makes the file in dir and returns its path.
    std::function<std::string(const TempDir &dir)> make;
    // Whether OpenWorkbook itself throws; when false, the error must come only from reading the
    // first sheet.
    bool failsOnOpen;
    const char *hint;   // part of the message
};

std::string bytesFile(const TempDir &dir, const std::string &name, const std::string &bytes)
{
    const std::string path = dir / name;
    orvotest::writeBytes(path, bytes);
    return path;
}

std::string zipFile(const TempDir &dir, const std::string &name, const Parts &parts)
{
    const std::string path = dir / name;
    writeZip(path, parts);
    return path;
}

// Our writer's XLS whose directory gives its Workbook stream `size` bytes.
std::string xlsDeclaring(const TempDir &dir, uint32_t size, uint32_t rows = 1000, uint32_t columns = 1)
{
    std::string bytes = orvotest::readBytes(goodXls(dir, rows, columns));
    // The last place the name Workbook appears, in two-byte characters, is taken as its directory
    // entry, and the four bytes 120 bytes after it receive the size the stream is to declare.
    const size_t entry = bytes.rfind(std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
    bytes.replace(entry + 120, 4, u32(size));
    return bytesFile(dir, "declared.xls", bytes);
}

// The same with the directory in two sectors, the Workbook entry in the
// second: the first takes the place of the stream's last sector. (Our
// writer puts the directory after the stream, then the allocation table.)
std::string xlsDeclaringInTwoSectors(const TempDir &dir, uint32_t size, uint32_t rows = 1000, uint32_t columns = 1)
{
    std::string bytes = orvotest::readBytes(xlsDeclaring(dir, size, rows, columns));
    const auto get = [&](size_t at) {
        return uint32_t(uint8_t(bytes.at(at))) | uint32_t(uint8_t(bytes.at(at + 1))) << 8 |
               uint32_t(uint8_t(bytes.at(at + 2))) << 16 | uint32_t(uint8_t(bytes.at(at + 3))) << 24;
    };
    const auto put = [&](size_t at, uint32_t v) { bytes.replace(at, 4, u32(v)); };
    // Sector n starts (n + 1) × 512 bytes into the file: sector 0 at 512, sector 3 at 2048.
    const auto sectorAt = [](uint32_t sector) { return (size_t(sector) + 1) * 512; };
    // The sector just before the directory is the one the directory's first half moves into, as
    // the writer puts the directory right after the stream.
    const uint32_t directory = get(48), table = get(76), first = directory - 1;
    bytes.replace(sectorAt(first), 512, bytes.substr(sectorAt(directory), 512));
    // After the copy, the copy's second 128-byte slot is blanked, so the two directory sectors no
    // longer hold the same entries.
    std::fill_n(bytes.begin() + long(sectorAt(first) + 128), 128, '\0');
    // Each table sector holds 128 four-byte entries, so the entry of sector `first` lies in table
    // sector table + first / 128 at byte first % 128 × 4; for first 130 that is the second table
    // sector, at byte 8. Pointing it at the old directory sector chains the two together.
    put(sectorAt(table + first / 128) + first % 128 * 4, directory);
    // The directory's start in the header now names the moved sector, so the directory is read as
    // two sectors in that order.
    put(48, first);
    return bytesFile(dir, "moved.xls", bytes);
}

std::string xlsbFile(const TempDir &dir, const std::string &sheet, const std::string &strings = "")
{
    XlsbPackage pkg;
    // The package has a single sheet named "S" holding the given records; the shared strings part
    // is given only when the case needs one.
    pkg.sheets = {{"S", sheet}};
    pkg.sharedStrings = strings;
    const std::string path = dir / "bad.xlsb";
    pkg.write(path);
    return path;
}

const std::vector<Case> &cases()
{
    // Each case makes its own damaged file; the list is built once on first use and kept for later
    // calls.
    static const std::vector<Case> all = {
        {"missing", [](const TempDir &d) { return std::string(d / "none.xlsx"); }, true, "does not exist"},
        {"folder",
         [](const TempDir &d) {
             std::filesystem::create_directory(d / "dir.xlsx");
             return std::string(d / "dir.xlsx");
         },
         true, "not a file"},
        {"empty", [](const TempDir &d) { return bytesFile(d, "e.xlsx", ""); }, true, "empty"},
        {"text", [](const TempDir &d) { return bytesFile(d, "t.xls", "Name;City\nA;B\n"); }, true,
         "not an Excel workbook"},
        {"ole2 header only",
         [](const TempDir &d) {
             // Eight leading bytes followed by 600 filler bytes, with no structure after them.
             return bytesFile(d, "o.xls",
                              std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x5A'));
         },
         true, "o.xls"},
        {"xls cut short",
         [](const TempDir &d) {
             // Cutting a valid XLS to a third of its length leaves the header but takes away
             // sectors it points to.
             const std::string bytes = orvotest::readBytes(goodXls(d));
             return bytesFile(d, "cut.xls", bytes.substr(0, bytes.size() / 3));
         },
         true, "cut.xls"},
        {"xls whose directory is damaged",
         [](const TempDir &) { return std::string(WORKBOOK_TEST_DATA "/damaged-strings.xls"); }, true,
         "holds no Excel workbook"},
        // libgsf leaves out a stream larger than the file
        {"xls whose stream declares 2 GB", [](const TempDir &d) { return xlsDeclaring(d, 0x80000000u); }, true,
         "its Workbook stream is too large to read (2147483648 bytes"},
        {"xls whose stream declares 4 GB", [](const TempDir &d) { return xlsDeclaring(d, 0xFFFFFFFFu); }, true,
         "too large to read (4294967295 bytes"},
        {"xls whose stream declares 2 GB less a byte", [](const TempDir &d) { return xlsDeclaring(d, 0x7FFFFFFFu); },
         true, "its Workbook stream is larger than the file"},
        {"xls whose stream declares 2 GB in a second directory sector",
         [](const TempDir &d) { return xlsDeclaringInTwoSectors(d, 0x80000000u); }, true, "too large to read"},
        // the sector that follows the directory's first is found through
        // the allocation table's sectors that the header does not list
        {"xls of 9 MB whose stream declares 2 GB in a second directory sector",
         [](const TempDir &d) { return xlsDeclaringInTwoSectors(d, 0x80000000u, 30000, 20); }, true,
         "too large to read"},
        {"xlsx cut short",
         [](const TempDir &d) {
             const std::string bytes = orvotest::readBytes(goodXlsx(d));
             // Half of the archive is gone, its central directory with it, so the error is one of
             // the zip.
             return bytesFile(d, "cut.xlsx", bytes.substr(0, bytes.size() / 2));
         },
         true, "zip"},
        {"xlsx with a damaged deflate stream",
         [](const TempDir &d) {
             std::string bytes = orvotest::readBytes(goodXlsx(d));
             // The sheet part's compressed data: flip bytes in its middle.
             const size_t at = bytes.find("xl/worksheets/sheet1.xml");
             // Flipping 30 bytes from 60 past the first appearance of the sheet's name damages
             // compressed data while the archive still opens; the bound on the size keeps the loop
             // inside the file.
             for (size_t i = at + 60; i < at + 90 && i < bytes.size(); ++i)
                 bytes[i] = char(~bytes[i]);
             return bytesFile(d, "flip.xlsx", bytes);
         },
         false, "sheet1.xml"},
        {"zip without a workbook",
         [](const TempDir &d) {
             return zipFile(d, "other.xlsx", {{"readme.txt", "hello"}});
         },
         true, "not an Excel workbook"},
        {"main part of another kind",
         [](const TempDir &d) { return zipFile(d, "doc.xlsx", xlsxParts("", "<document/>")); }, true, "no workbook"},
        {"workbook part no XML",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("", "<workbook><sheets>")); }, true,
         "well-formed"},
        {"sheet part no XML",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row><c><v>1</v></c></rox>")); }, false,
         "well-formed"},
        {"sheet part cut inside a row",
         [](const TempDir &d) {
             // The sheet part stops inside an open row and sheetData, with no closing tags.
             Parts p = xlsxParts("");
             p["xl/sheet.xml"] = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>";
             return zipFile(d, "x.xlsx", p);
         },
         false, "well-formed"},
        {"shared string past the table",
         [](const TempDir &d) {
             return zipFile(d, "x.xlsx", xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"));
         },
         false, "shared string"},
        {"negative shared string",
         [](const TempDir &d) {
             return zipFile(d, "x.xlsx", xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>"));
         },
         false, "shared string"},
        {"row 0",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row r=\"0\"><c><v>1</v></c></row>")); }, false,
         "row number"},
        {"cell in row 0",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row><c r=\"A0\"><v>1</v></c></row>")); }, false,
         "cell reference \"A0\""},
        {"cell past the last row",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row><c r=\"A1048577\"><v>1</v></c></row>")); },
         false, "cell reference"},
        {"cell past the last column",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row><c r=\"XFE1\"><v>1</v></c></row>")); },
         false, "cell reference"},
        {"row without a number past the last row",
         [](const TempDir &d) {
             // The unnumbered row comes after row 1048576 and would be the next one, one past the
             // last.
             return zipFile(d, "x.xlsx", xlsxParts("<row r=\"1048576\"/><row><c><v>1</v></c></row>"));
         },
         false, "follows the last row"},
        {"cell without a reference past the last column",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row><c r=\"XFD1\"/><c><v>1</v></c></row>")); },
         false, "follows the last column"},
        {"sheet part inflating over 100 times past 4 MiB",
         [](const TempDir &d) { return zipFile(d, "bomb.xlsx", xlsxParts(std::string(5 << 20, ' '))); }, false,
         "zip bomb"},
        {"shared strings inflating over 100 times past 4 MiB",
         [](const TempDir &d) {
             Parts p = xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
             p["xl/strings.xml"] = "<sst>" + std::string(5 << 20, ' ') + "<si/></sst>";
             return zipFile(d, "bomb.xlsx", p);
         },
         false, "zip bomb"},
        {"shared strings no XML, read with the first sheet",
         [](const TempDir &d) {
             // The sheet holds only a number, yet the broken shared strings part still fails,
             // because it is read with the first sheet.
             Parts p = xlsxParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
             p["xl/strings.xml"] = "<sst><si><t>open</si></sst>";
             return zipFile(d, "x.xlsx", p);
         },
         false, "strings.xml is no well-formed"},
        {"entity declared",
         [](const TempDir &d) {
             Parts p = xlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
             // The string is one entity reference, so an entity declaration is refused before any
             // expansion happens.
             p["xl/strings.xml"] = "<!DOCTYPE sst [<!ENTITY a \"aaaaaaaa\">]><sst><si><t>&a;</t></si></sst>";
             return zipFile(d, "entity.xlsx", p);
         },
         false, "entities"},
        {"number that is none",
         [](const TempDir &d) { return zipFile(d, "x.xlsx", xlsxParts("<row><c><v>12abc</v></c></row>")); }, false,
         "number"},
        {"xlsb record past the end",
         [](const TempDir &d) {
             // The sheet part is cut to 40 bytes, in the middle of the cell record.
             return xlsbFile(d, sheetPart(rowHeader(0) + record(5, cell(0) + f64(1))).substr(0, 40));
         },
         false, "ends inside a record"},
        {"xlsb record header cut",
         [](const TempDir &d) { return xlsbFile(d, record(129, "") + std::string("\x80", 1)); }, false,
         "record header"},
        {"xlsb cell shorter than its fields",
         [](const TempDir &d) { return xlsbFile(d, sheetPart(rowHeader(0) + record(5, cell(0) + "abc"))); }, false,
         "shorter than its fields"},
        {"xlsb text longer than its record",
         [](const TempDir &d) {
             // The text declares 0x7FFFFFFF characters while only two bytes follow in the record.
             return xlsbFile(d, sheetPart(rowHeader(0) + record(6, cell(0) + u32(0x7FFFFFFF) + "ab")));
         },
         false, "text runs past"},
        {"xlsb shared string past the table",
         [](const TempDir &d) {
             // The cell asks for shared string 5 while the table holds one string, "one".
             return xlsbFile(d, sheetPart(rowHeader(0) + record(7, cell(0) + u32(5))),
                             record(19, u8(0) + wide(std::string("one"))));
         },
         false, "shared string"},
        {"xlsb row past the last",
         [](const TempDir &d) { return xlsbFile(d, sheetPart(rowHeader(1048576) + record(5, cell(0) + f64(1)))); },
         false, "row number"},
        {"xlsb column past the last",
         [](const TempDir &d) { return xlsbFile(d, sheetPart(rowHeader(0) + record(5, cell(16384) + f64(1)))); }, false,
         "column number"},
        {"xlsb short cell past the last column",
         [](const TempDir &d) {
             // The second record has no column of its own and follows a cell in column 16383, so
             // it lands one column past the last.
             return xlsbFile(d, sheetPart(rowHeader(0) + record(5, cell(16383) + f64(1)) +
                                          record(13, u16(0) + u8(0) + u8(0) + u32(2))));
         },
         false, "column number"},
        {"xlsb damaged shared strings",
         [](const TempDir &d) { return xlsbFile(d, sheetPart(""), record(19, u8(0) + u32(9))); }, false,
         "text runs past"},   // the shared strings are read with the first sheet
    };
    return all;
}

TEST(DamagedWorkbook, ClearMessageNamingTheFile)
{
    // Each case gets a fresh temporary folder, so the files of one case never meet another's.
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir("orvo-bad");
        const std::string path = c.make(dir);
        std::string message;
        bool opened = false;
        try {
            const auto wb = OpenWorkbook(path);
            opened = true;
            // Opening alone is not enough: reading the first sheet is what makes the cases whose
            // damage lies in the sheet or shared strings fail.
            ASSERT_FALSE(wb->SheetNames().empty());
            wb->ReadSheet(0);
        } catch (const WorkbookError &e) {
            message = e.what();
        }
        // Every case has to end in a WorkbookError; a file that opens and reads without one fails
        // here.
        ASSERT_FALSE(message.empty()) << "no error";
        EXPECT_EQ(!opened, c.failsOnOpen) << message;
        // The message must name the file in double quotes and hold the case's hint, so a user can
        // tell which file failed and why.
        EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.hint), std::string::npos) << message;
    }
}

}   // namespace
