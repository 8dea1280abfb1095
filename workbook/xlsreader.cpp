// XLS workbooks (Excel 97-2003): the OLE2 container through libgsf, the
// BIFF8 records of its Workbook stream read by our own code.
#include "workbook/biffrecords.h"
#include "workbook/workbookparts.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace orvo::workbook {

namespace {

// Drops a GObject reference when it goes out of scope.
template <typename T>
struct Ref {
    explicit Ref(T *p) : ptr(p) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref()
    {
        if (ptr)
            g_object_unref(ptr);
    }
    T *ptr;
};

struct Error {
    Error() = default;
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error()
    {
        if (ptr)
            g_error_free(ptr);
    }
    GError *ptr = nullptr;
};

// A larger Workbook stream is refused rather than read into memory whole.
constexpr uint64_t kMaxStreamBytes = uint64_t(1) << 31;

uint32_t le32(const uint8_t *p)
{
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The size that the compound file's directory gives the "Workbook" stream,
// read here because libgsf leaves out an entry larger than the file; none
// when no entry has that name or the directory cannot be followed. Reads
// at most one sector per sector of the file.
std::optional<uint64_t> declaredWorkbookSize(GsfInput *file)
{
    uint8_t header[512];
    if (gsf_input_seek(file, 0, G_SEEK_SET) || !gsf_input_read(file, sizeof header, header))
        return std::nullopt;
    const unsigned shift = header[30] | unsigned(header[31]) << 8;
    if (shift != 9 && shift != 12)
        return std::nullopt;
    const size_t sectorBytes = size_t(1) << shift;
    // Sector `index` follows the header, which takes the place of one.
    const uint64_t sectors = uint64_t(gsf_input_size(file)) >> shift;
    std::vector<uint8_t> sector(sectorBytes);
    const auto read = [&](uint32_t index) {
        return index + uint64_t(1) < sectors &&
               !gsf_input_seek(file, gsf_off_t((uint64_t(index) + 1) << shift), G_SEEK_SET) &&
               gsf_input_read(file, sectorBytes, sector.data());
    };
    // The sectors of the allocation table: 109 named in the header, the
    // others in a chain of sectors that each name as many but one. A file
    // holds no more of them than it has sectors, whatever its header says.
    const uint64_t tableSectors = std::min<uint64_t>(le32(header + 44), sectors);
    std::vector<uint32_t> table;
    for (size_t i = 0; i < 109 && table.size() < tableSectors; ++i)
        table.push_back(le32(header + 76 + 4 * i));
    uint32_t more = le32(header + 68);
    for (uint64_t step = 0; table.size() < tableSectors && step < sectors && read(more); ++step) {
        for (size_t i = 0; i + 4 < sectorBytes && table.size() < tableSectors; i += 4)
            table.push_back(le32(sector.data() + i));
        more = le32(sector.data() + sectorBytes - 4);
    }
    const size_t perSector = sectorBytes / 4;
    const auto next = [&](uint32_t index) -> std::optional<uint32_t> {
        if (index / perSector >= table.size() || !read(table[index / perSector]))
            return std::nullopt;
        return le32(sector.data() + index % perSector * 4);
    };
    // The directory's chain of sectors, 128 bytes an entry: the name in
    // UTF-16 with its length in bytes (with the final zero), the type
    // (2: a stream), the size (64 bits in files of 4096-byte sectors).
    static const char16_t name[] = u"Workbook";
    std::optional<uint32_t> at = le32(header + 48);
    for (uint64_t step = 0; at && step < sectors && read(*at); ++step) {
        for (size_t e = 0; e < sectorBytes; e += 128) {
            const uint8_t *entry = sector.data() + e;
            bool same = entry[64] == sizeof name && entry[65] == 0 && entry[66] == 2;
            for (size_t i = 0; same && i < std::size(name); ++i)
                same = (entry[2 * i] | entry[2 * i + 1] << 8) == name[i];
            if (same)
                return le32(entry + 120) | (shift == 12 ? uint64_t(le32(entry + 124)) << 32 : 0);
        }
        at = next(*at);
    }
    return std::nullopt;
}

}   // namespace

std::string XlsWorkbookStream(const std::string &file)
{
    static const bool ready = [] {
        gsf_init();
        // A damaged container makes the library log assertions on stderr;
        // the reader's own message says what is wrong.
        const GLogFunc ignore = [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {};
        for (const char *domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK), ignore, nullptr);
        return true;
    }();
    (void)ready;
    Error error;
    Ref<GsfInput> input(gsf_input_stdio_new(file.c_str(), &error.ptr));
    if (!input.ptr)
        throw Unreadable(error.ptr && error.ptr->message ? error.ptr->message : "it cannot be opened");
    Ref<GsfInfile> ole(gsf_infile_msole_new(input.ptr, &error.ptr));
    if (!ole.ptr)
        throw Damaged("its compound file structure is invalid");
    Ref<GsfInput> encrypted(gsf_infile_child_by_name(ole.ptr, "EncryptedPackage"));
    if (encrypted.ptr)
        throw Unreadable("the workbook is protected by a password");
    const auto tooLarge = [](uint64_t size) {
        return Unreadable("its Workbook stream is too large to read (" + std::to_string(size) +
                          " bytes; at most 2 GB can be read)");
    };
    // A stream cannot be larger than its file: no allocation on a size a
    // damaged directory claims.
    const auto largerThanFile = [] { return Damaged("its Workbook stream is larger than the file"); };
    Ref<GsfInput> stream(gsf_infile_child_by_name(ole.ptr, "Workbook"));
    if (!stream.ptr) {
        Ref<GsfInput> old(gsf_infile_child_by_name(ole.ptr, "Book"));
        if (old.ptr)
            throw Unreadable("it is an Excel 5.0/95 workbook (only Excel 97-2003 XLS files can be read)");
        const std::optional<uint64_t> declared = declaredWorkbookSize(input.ptr);
        if (declared && *declared >= kMaxStreamBytes)
            throw tooLarge(*declared);
        if (declared && *declared > uint64_t(gsf_input_size(input.ptr)))
            throw largerThanFile();
        throw Unreadable("it holds no Excel workbook");
    }
    const gsf_off_t size = gsf_input_size(stream.ptr);
    if (size >= 0 && uint64_t(size) >= kMaxStreamBytes)
        throw tooLarge(uint64_t(size));
    if (size < 0 || size > gsf_input_size(input.ptr))
        throw largerThanFile();
    std::string bytes(size_t(size), '\0');
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min<size_t>(bytes.size() - at, 1 << 20);
        if (!gsf_input_read(stream.ptr, n, reinterpret_cast<guint8 *>(bytes.data() + at)))
            throw Damaged("its Workbook stream cannot be read");
        at += n;
    }
    return bytes;
}

namespace {

class XlsWorkbook final : public Workbook {
public:
    XlsWorkbook(const std::string &file, std::string stream) : Workbook(file), mBook(std::move(stream))
    {
        mSheetNames = mBook.SheetNames();
    }

protected:
    Sheet ReadCells(size_t index) override { return mBook.ReadCells(index); }

private:
    BiffBook mBook;
};

}   // namespace

std::unique_ptr<Workbook> OpenBiffStream(const std::string &file, std::string stream)
{
    try {
        return std::make_unique<XlsWorkbook>(file, std::move(stream));
    } catch (const Unreadable &e) {
        throw WorkbookError("Cannot open \"" + file + "\": " + e.what() + ".");
    } catch (const Damaged &e) {
        throw WorkbookError("Cannot open \"" + file + "\": the workbook is damaged (" + e.what() + ").");
    }
}

std::unique_ptr<Workbook> OpenXls(const std::string &file)
{
    std::string stream;
    try {
        stream = XlsWorkbookStream(file);
    } catch (const Unreadable &e) {
        throw WorkbookError("Cannot open \"" + file + "\": " + e.what() + ".");
    }
    return OpenBiffStream(file, std::move(stream));
}

}   // namespace orvo::workbook
