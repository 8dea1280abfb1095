// The differential check: a file (QVD or QVX, as its header says) is loaded
// as the editor loads it, saved as QVD and as QVX through the editor's save,
// and each saved file loaded again; every cell must come back with the same
// kind, number and text (the symbol's bytes), every name as it was. A file
// that does not load, or a table a save refuses with a message, ends the run;
// anything else that differs or fails is a fault.
#include "fuzzfile.h"

#include "qlikfiles/qvdsymbol.h"
#include "qlikfiles/qvxtext.h"
#include "tableexport/tableexport.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Tables larger than this are loaded but not saved: a few kilobytes of
// header can claim billions of rows of no bytes.
constexpr int64_t kMaxCells = 200000;

struct Snapshot {
    std::string table;
    std::vector<std::string> names;
    int64_t rows = 0;
    std::vector<std::string> cells;   // per cell: "N" for null, else "S", kind, number, stored text, "\0", shown text
};

// A QVX file is read as UTF-8: what comes back of a text is its mended form.
std::string utf8(std::string_view text, bool mend)
{
    std::string out;
    if (mend)
        orvo::qvxtext::AppendMendedUtf8(out, text);
    else
        out = text;
    return out;
}

Snapshot snapshot(const orvo::TableDocument &doc, bool mend = false)
{
    const orvo::RowStore &d = doc.Rows();
    Snapshot s;
    s.table = utf8(doc.TableName, mend);
    s.rows = d.RowCount();
    for (int32_t c = 0; c < d.FieldsCount(); ++c)
        s.names.push_back(utf8(d.Field(c).FieldName, mend));
    s.cells.reserve(size_t(s.rows) * s.names.size());
    for (int64_t r = 0; r < s.rows; ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c) {
            const int32_t i = d.CellIndex(r, c);
            if (i < 0) {
                s.cells.emplace_back("N");
                continue;
            }
            const orvo::SymbolTree &v = d.Field(c).Values;
            const double number = v.Number(i);
            std::string shown = d.CellText(r, c);
            // a type byte no kind has is read as a double, and a QVX file
            // can only write it as one: it comes back shown as its field
            // shows a double (a date in a date field)
            uint8_t kind = v.Kind(i);
            if (!orvo::qvdsym::HasText(kind) && kind != orvo::QvdSymInt && kind != orvo::QvdSymDouble) {
                kind = orvo::QvdSymDouble;
                if (v.GetTextMaker())
                    v.GetTextMaker()(kind, number, shown);
            }
            std::string cell = "S";
            cell += char(kind);
            cell.append(reinterpret_cast<const char *>(&number), sizeof number);
            cell += utf8(v.StoredText(i), mend);
            cell += '\0';
            cell += utf8(shown, mend);
            s.cells.push_back(std::move(cell));
        }
    return s;
}

[[noreturn]] void mismatch(const char *format, const std::string &what, const Snapshot &a, const Snapshot &b)
{
    std::fprintf(stderr, "round trip through %s changed %s (%lld x %zu -> %lld x %zu)\n", format, what.c_str(),
                 (long long)a.rows, a.names.size(), (long long)b.rows, b.names.size());
    std::abort();
}

std::string printable(std::string_view s)
{
    std::string out;
    for (unsigned char ch : s) {
        char buf[8];
        if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
            out += char(ch);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        }
    }
    return out;
}

void compare(const char *format, const Snapshot &a, const Snapshot &b)
{
    if (a.table != b.table)
        mismatch(format, "the table name \"" + printable(a.table) + "\" -> \"" + printable(b.table) + "\"", a, b);
    if (a.names != b.names)
        mismatch(format, "the field names", a, b);
    if (a.rows != b.rows)
        mismatch(format, "the row count", a, b);
    for (size_t k = 0; k < a.cells.size(); ++k)
        if (a.cells[k] != b.cells[k])
            mismatch(format,
                     "row " + std::to_string(k / a.names.size() + 1) + ", field \"" +
                         printable(a.names[k % a.names.size()]) + "\": " + printable(a.cells[k]) + " -> " +
                         printable(b.cells[k]),
                     a, b);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    orvo::TableDocument doc;
    if (!orvofuzz::LoadInput(data, size, doc, kMaxCells))
        return 0;
    const Snapshot loaded = snapshot(doc);
    const Snapshot asUtf8 = snapshot(doc, true);
    for (const char *ext : {".qvd", ".qvx"}) {
        const std::string saved = orvofuzz::ScratchPath(std::string("saved") + ext);
        // a table a format cannot hold is refused before anything is written
        if (!orvofuzz::SaveAs(doc, saved))
            continue;
        orvo::TableDocument back;
        try {
            back.LoadData(saved);
        } catch (const std::runtime_error &e) {
            std::fprintf(stderr, "a saved %s file does not load: %s\n", ext, e.what());
            std::abort();
        }
        compare(ext, std::string_view(ext) == ".qvx" ? asUtf8 : loaded, snapshot(back));
    }
    return 0;
}
