#pragma once
// Reads back the single sheet of an XLSX workbook through libzip and
// pugixml (link both), free of any test framework.

#include <pugixml.hpp>
#include <zip.h>

#include <string>
#include <vector>

namespace orvotest {

// The cells of a workbook's first sheet as texts ("" for no cell), with the
// sheet's name; `error` says what could not be read.
struct XlsxSheet {
    std::string name;
    std::vector<std::vector<std::string>> cells;
    std::string error;
};

// One entry of a zip file ("" when missing).
inline std::string zipEntry(zip_t *z, const char *name)
{
    zip_file_t *f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    std::string out;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    zip_fclose(f);
    return out;
}

// Column letters of a cell reference to a 0-based number.
inline size_t xlsxColumnOf(const char *ref)
{
    size_t c = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref)
        c = c * 26 + size_t(*ref - 'A' + 1);
    return c - 1;
}

inline XlsxSheet readXlsxSheet(const std::string &path)
{
    XlsxSheet s;
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        s.error = "not a zip file: " + path;
        return s;
    }
    pugi::xml_document wb, sheet, shared;
    wb.load_string(zipEntry(z, "xl/workbook.xml").c_str());
    s.name = wb.child("workbook").child("sheets").child("sheet").attribute("name").value();
    if (!sheet.load_string(zipEntry(z, "xl/worksheets/sheet1.xml").c_str()))
        s.error = "no sheet in " + path;
    const std::string sst = zipEntry(z, "xl/sharedStrings.xml");
    std::vector<std::string> strings;
    if (!sst.empty() && shared.load_string(sst.c_str()))
        for (auto si : shared.child("sst").children("si"))
            strings.push_back(si.child("t").text().get());
    zip_close(z);
    for (auto row : sheet.child("worksheet").child("sheetData").children("row")) {
        const size_t r = size_t(row.attribute("r").as_ullong()) - 1;
        if (s.cells.size() <= r)
            s.cells.resize(r + 1);
        for (auto c : row.children("c")) {
            const size_t col = xlsxColumnOf(c.attribute("r").value());
            auto &line = s.cells[r];
            if (line.size() <= col)
                line.resize(col + 1);
            const std::string t = c.attribute("t").value();
            const size_t k = size_t(c.child("v").text().as_ullong());
            if (t == "inlineStr")
                line[col] = c.child("is").child("t").text().get();
            else if (t == "s" && k < strings.size())
                line[col] = strings[k];
            else
                s.error = std::string("cell ") + c.attribute("r").value() + " is not text";
        }
    }
    return s;
}

}   // namespace orvotest
