#pragma once
// What the harnesses share: the loaders take file names, so each input is
// written to a scratch file (in $ORVO_FUZZ_TMP, else /dev/shm, else the
// temporary folder) that lives as long as the process.

#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"
#include "toolkit/savefile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace orvofuzz {

// A scratch folder of this process, removed at exit.
inline const std::string &ScratchDir()
{
    static const std::string dir = [] {
        const char *base = std::getenv("ORVO_FUZZ_TMP");
        std::string b = base && *base ? base : std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string tmpl = b + "/orvofuzz-XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("no scratch folder in " + b);
        // the loader's own temporary files go there too
        ::setenv("TMPDIR", tmpl.c_str(), 1);
        static struct Remove {
            std::string path;
            ~Remove()
            {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remove{tmpl};
        return tmpl;
    }();
    return dir;
}

inline std::string ScratchPath(const std::string &name)
{
    return ScratchDir() + "/" + name;
}

// Writes the bytes to the scratch file `name` and returns its path.
inline std::string WriteScratch(const std::string &name, const uint8_t *data, size_t size)
{
    const std::string path = ScratchPath(name);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    return path;
}

// Loads the input as the file its header names (QVX or QVD), as a user would
// name it; false when the load fails or the table has more than `maxCells`
// cells, which the saving harnesses leave alone to keep each run short.
inline bool LoadInput(const uint8_t *data, size_t size, orvo::TableDocument &doc, int64_t maxCells)
{
    const std::string_view head(reinterpret_cast<const char *>(data), std::min<size_t>(size, 512));
    const bool qvx = head.find("QvxTableHeader") != std::string_view::npos;
    const std::string path = WriteScratch(qvx ? "input.qvx" : "input.qvd", data, size);
    try {
        doc.LoadData(path);
    } catch (const std::runtime_error &) {
        return false;
    }
    return doc.Rows().RowCount() * std::max(1, doc.Rows().FieldsCount()) <= maxCells;
}

// Every cell's shown text and description, as the grid and its hint would
// ask for them; returns a checksum so the reads are not optimised away.
inline size_t TouchCells(orvo::TableDocument &doc)
{
    orvo::RowStore &d = doc.Rows();
    size_t sum = 0;
    for (int64_t r = 0; r < d.RowCount(); ++r)
        for (int32_t c = 0; c < d.FieldsCount(); ++c)
            sum += d.CellText(r, c).size() + d.GetMetaData(r, c).size();
    return sum;
}

// Saves through the editor's save path (format by the name's extension);
// false when the save was refused before it wrote anything. A save that
// fails once it writes is a fault.
inline bool SaveAs(orvo::TableDocument &doc, const std::string &path)
{
    bool writing = false;
    orvo::SaveOptions o;
    o.Sink = [&](const std::string &target) {
        writing = true;
        return std::make_unique<orvo::SaveFile>(target);
    };
    try {
        orvo::SaveToFile(doc, path, o);
    } catch (const orvo::ExportError &e) {
        if (writing) {
            std::fprintf(stderr, "saving %s failed: %s\n", path.c_str(), e.what());
            std::abort();
        }
        return false;
    }
    return true;
}

}   // namespace orvofuzz
