#pragma once
// Workbooks made by tests, free of any test framework: zip packages written
// and read part by part, and XLSB workbooks built record by record.

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvotest {

using Parts = std::map<std::string, std::string>;   // name -> bytes

// Writes a zip of the parts (stored in name order).
inline void writeZip(const std::string &path, const Parts &parts)
{
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        throw std::runtime_error("cannot create " + path);
    for (const auto &[name, bytes] : parts) {
        zip_source_t *src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("cannot write " + path);
    }
}

// Every part of a zip.
inline Parts readZip(const std::string &path)
{
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        throw std::runtime_error("cannot open " + path);
    Parts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        std::string bytes(size_t(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
            throw std::runtime_error("cannot read " + std::string(st.name));
        zip_fclose(f);
        parts[st.name] = bytes;
    }
    zip_discard(z);
    return parts;
}

// ---- XLSB records ----

inline std::string u8(uint32_t v)
{
    return std::string(1, char(v));
}
inline std::string u16(uint32_t v)
{
    return u8(v & 0xFF) + u8(v >> 8 & 0xFF);
}
inline std::string u32(uint32_t v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}
inline std::string f64(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    return u32(uint32_t(bits)) + u32(uint32_t(bits >> 32));
}
// A count of UTF-16 units and the units (the text is ASCII or given in UTF-16).
inline std::string wide(const std::u16string &s)
{
    std::string out = u32(uint32_t(s.size()));
    for (char16_t c : s)
        out += u16(c);
    return out;
}
inline std::string wide(const std::string &ascii)
{
    return wide(std::u16string(ascii.begin(), ascii.end()));
}

// A record: type and size as 7-bit groups with a continuation bit.
inline std::string record(uint32_t type, const std::string &body)
{
    std::string out;
    auto varint = [&out](uint32_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            out += char(v ? b | 0x80 : b);
        } while (v);
    };
    varint(type);
    varint(uint32_t(body.size()));
    return out + body;
}

// The fixed part of every cell record: column, style, flags.
inline std::string cell(uint32_t column, uint32_t style = 0)
{
    return u32(column) + u16(style & 0xFFFF) + u8(style >> 16) + u8(0);
}

inline std::string bundleSheet(const std::string &relId, const std::string &name)
{
    return record(156, u32(0) + u32(1) + wide(relId) + wide(name));
}

// An XLSB package: workbook.bin with the given sheet records and parts.
struct XlsbPackage {
    std::vector<std::pair<std::string, std::string>> sheets;   // name, sheet part bytes
    std::string sharedStrings;                                 // part bytes; empty: none
    std::string styles;                                        // part bytes; empty: none
    std::string workbookExtra;                                 // records before the sheet list

    void write(const std::string &path) const
    {
        Parts p;
        p["[Content_Types].xml"] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"bin\" "
            "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/></Types>";
        p["_rels/.rels"] = "<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                           "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>";
        std::string rels = "<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        const std::string relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        std::string wb = record(131, "") + workbookExtra + record(143, "");
        for (size_t i = 0; i < sheets.size(); ++i) {
            const std::string id = "rId" + std::to_string(i + 1);
            const std::string part = "worksheets/sheet" + std::to_string(i + 1) + ".bin";
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + relType + "worksheet\" Target=\"" + part + "\"/>";
            wb += bundleSheet(id, sheets[i].first);
            p["xl/" + part] = sheets[i].second;
        }
        wb += record(144, "") + record(132, "");
        if (!sharedStrings.empty()) {
            rels += "<Relationship Id=\"rIdS\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.bin\"/>";
            p["xl/sharedStrings.bin"] = sharedStrings;
        }
        if (!styles.empty()) {
            rels += "<Relationship Id=\"rIdT\" Type=\"" + relType + "styles\" Target=\"/xl/styles.bin\"/>";
            p["xl/styles.bin"] = styles;
        }
        p["xl/workbook.bin"] = wb;
        p["xl/_rels/workbook.bin.rels"] = rels + "</Relationships>";
        writeZip(path, p);
    }
};

// A sheet part: BrtBeginSheet, the rows between BrtBeginSheetData and
// BrtEndSheetData, BrtEndSheet.
inline std::string sheetPart(const std::string &rows, const std::string &beforeData = "")
{
    return record(129, "") + beforeData + record(145, "") + rows + record(146, "") + record(130, "");
}
inline std::string rowHeader(uint32_t row)
{
    return record(0, u32(row) + u32(0) + u16(300) + u8(0) + u8(0) + u8(0) + u32(0));
}

}   // namespace orvotest
