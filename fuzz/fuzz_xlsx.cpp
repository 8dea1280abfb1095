// The XLSX reader over packages built from the input: the input is the
// sheet part, then the shared strings part and the styles part, each after a
// line "@@"; they go into a zip with a fixed workbook and relationships, so
// every input reaches the XML. Every sheet is read and every cell touched. A
// damaged part may fail with a WorkbookError; anything else (a crash, a
// sanitizer report, another exception, a leak, a hang, memory out of
// proportion to the input) is a fault.
#include "fuzzfile.h"

#include "workbook/workbook.h"

#include <zip.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kSeparator = "\n@@\n";
constexpr const char *kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Writes the package; false when libzip refuses it.
bool writePackage(const std::string &path, const std::array<std::string_view, 3> &parts)
{
    const std::string rel = kRel;
    const std::string rootRels = "<Relationships><Relationship Id=\"r\" Type=\"" + rel +
                                 "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // Two sheets share the one part: the shared strings are read once.
    const std::string_view book = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" r:id=\"s1\"/>"
                                  "<sheet name=\"B\" r:id=\"s1\"/></sheets></workbook>";
    const std::string bookRels = "<Relationships><Relationship Id=\"s1\" Type=\"" + rel +
                                 "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"ss\" Type=\"" + rel +
                                 "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"st\" Type=\"" + rel +
                                 "styles\" Target=\"styles.xml\"/></Relationships>";
    const std::pair<const char *, std::string_view> entries[] = {
        {"_rels/.rels", rootRels},
        {"xl/workbook.xml", book},
        {"xl/_rels/workbook.xml.rels", bookRels},
        {"xl/worksheets/sheet1.xml", parts[0]},
        {"xl/sharedStrings.xml", parts[1]},
        {"xl/styles.xml", parts[2]},
    };
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &[name, bytes] : entries) {
        zip_source_t *src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t at = src ? zip_file_add(z, name, src, 0) : -1;
        if (at < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // Stored: the input is small and deflating it only costs time.
        zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::array<std::string_view, 3> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t at = i + 1 < parts.size() ? rest.find(kSeparator) : std::string_view::npos;
        parts[i] = rest.substr(0, at);
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + kSeparator.size());
    }
    const std::string path = orvofuzz::ScratchPath("input.xlsx");
    if (!writePackage(path, parts))
        std::abort();
    try {
        const auto wb = orvo::OpenWorkbook(path);
        size_t sum = 0;
        for (size_t i = 0; i < wb->SheetNames().size(); ++i) {
            try {
                const orvo::Sheet s = wb->ReadSheet(i);
                for (const orvo::SheetCellView c : s.Cells()) {
                    const std::optional<std::string_view> again = s.Text(c.row, c.column);
                    if (!again || *again != c.text)
                        std::abort();   // a cell not found at its own place
                    sum += c.text.size();
                }
            } catch (const orvo::WorkbookError &) {
            }
        }
        volatile size_t keep = sum;
        (void)keep;
    } catch (const orvo::WorkbookError &) {
    }
    return 0;
}
