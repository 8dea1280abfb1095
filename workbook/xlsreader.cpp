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

namespace orvo::workbook {

namespace {

// Drops a GObject reference when it goes out of scope.
template <typename T>
struct Ref {
    explicit Ref(T *p)
        : ptr(p)
    {
    }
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

} // namespace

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
    Ref<GsfInput> stream(gsf_infile_child_by_name(ole.ptr, "Workbook"));
    if (!stream.ptr) {
        Ref<GsfInput> old(gsf_infile_child_by_name(ole.ptr, "Book"));
        throw Unreadable(old.ptr ? "it is an Excel 5.0/95 workbook (only Excel 97-2003 XLS files can be read)"
                                 : "it holds no Excel workbook");
    }
    // A stream cannot be larger than its file: no allocation on a size a
    // damaged directory claims.
    const gsf_off_t size = gsf_input_size(stream.ptr);
    if (size < 0 || size > gsf_input_size(input.ptr))
        throw Damaged("its Workbook stream is larger than the file");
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
    XlsWorkbook(const std::string &file, std::string stream)
        : Workbook(file)
        , mBook(std::move(stream))
    {
        mSheetNames = mBook.SheetNames();
    }

protected:
    Sheet ReadCells(size_t index) override { return mBook.ReadCells(index); }

private:
    BiffBook mBook;
};

} // namespace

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

} // namespace orvo::workbook
