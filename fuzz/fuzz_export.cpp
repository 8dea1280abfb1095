// The text exports of a loaded file: a file (QVD or QVX, as its header says)
// is loaded as the editor loads it and exported as text, XML and SQL through
// the editor's save. The XML export is refused with a message before
// anything is written, or it parses (pugixml) with every row's elements
// holding the cells' texts; the SQL export's column list names no column
// twice (SQL compares names ignoring letter case); no export fails once it
// writes. A file that does not load ends the run.
#include "fuzzfile.h"

#include "tableexport/tableexport.h"
#include "toolkit/utf8.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

constexpr int64_t kMaxCells = 200000;

[[noreturn]] void fault(const std::string &what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

std::string readAll(const std::string &path)
{
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        fault("cannot read " + path);
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

// True when the text is UTF-8 throughout (an XML export writes other bytes
// as U+FFFD).
bool validUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        if (orvo::DecodeUtf8Char(s, i) == 0xFFFD && s.substr(at, i - at) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

void checkXml(const orvo::TableDocument &doc, const std::string &path)
{
    const std::string xml = readAll(path);
    // characters XML 1.0 cannot hold: the export is refused rather than write them
    for (const char ch : xml) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            fault("the XML export holds the control character " + std::to_string(b));
    }
    if (xml.find("\xEF\xBF\xBE") != std::string::npos || xml.find("\xEF\xBF\xBF") != std::string::npos)
        fault("the XML export holds U+FFFE or U+FFFF");
    pugi::xml_document d;
    const pugi::xml_parse_result r = d.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!r)
        fault(std::string("the XML export does not parse: ") + r.description());
    const orvo::RowStore &rowStore = doc.Rows();
    int64_t row = 0;
    for (const pugi::xml_node r : d.child("TableTag").children("Row")) {
        if (row >= rowStore.RowCount())
            fault("the XML export has more rows than the table");
        int32_t c = 0;
        for (const pugi::xml_node e : r.children()) {
            if (c >= rowStore.FieldsCount())
                fault("an XML row has more elements than the table has fields");
            const std::string cell = rowStore.CellText(row, c);
            if (validUtf8(cell) && cell != e.text().get())
                fault("row " + std::to_string(row + 1) + ", field " + std::to_string(c + 1) +
                      " changed in the XML export");
            ++c;
        }
        if (c != rowStore.FieldsCount())
            fault("an XML row has fewer elements than the table has fields");
        ++row;
    }
    if (row != rowStore.RowCount())
        fault("the XML export has fewer rows than the table");
}

// The column names of the first INSERT, unquoted, letters in one case.
void checkSql(const orvo::TableDocument &doc, const std::string &path)
{
    if (doc.Rows().RowCount() == 0)
        return;
    const std::string sql = readAll(path);
    size_t i = sql.find("\r\n (");
    if (i == std::string::npos)
        fault("the SQL export has no column list");
    i += 4;
    std::set<std::string> seen;
    int32_t columns = 0;
    for (;;) {
        std::string name;
        if (i < sql.size() && sql[i] == '"') {
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == '"') {
                    if (i + 1 < sql.size() && sql[i + 1] == '"') {
                        name += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i];
            }
        } else {
            while (i < sql.size() && sql[i] != ',' && sql[i] != ')')
                name += sql[i++];
        }
        for (char &ch : name)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
        if (!seen.insert(name).second)
            fault("the SQL export names the column \"" + name + "\" twice");
        ++columns;
        if (i >= sql.size())
            fault("the SQL column list does not end");
        if (sql[i] == ')')
            break;
        if (sql[i] != ',')
            fault("the SQL column list is malformed");
        ++i;
    }
    if (columns != doc.Rows().FieldsCount())
        fault("the SQL column list does not name every field");
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    orvo::TableDocument doc;
    if (!orvofuzz::LoadInput(data, size, doc, kMaxCells))
        return 0;
    const std::string txt = orvofuzz::ScratchPath("export.txt");
    const std::string xml = orvofuzz::ScratchPath("export.xml");
    const std::string sql = orvofuzz::ScratchPath("export.sql");
    orvofuzz::SaveAs(doc, txt);
    if (orvofuzz::SaveAs(doc, xml))
        checkXml(doc, xml);
    if (orvofuzz::SaveAs(doc, sql))
        checkSql(doc, sql);
    return 0;
}
