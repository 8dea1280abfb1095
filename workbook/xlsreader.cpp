// XLS workbooks (Excel 97-2003 and older) through libfreexl.
#include "workbook/cellformat.h"
#include "workbook/isolated.h"
#include "workbook/workbookparts.h"

#include <freexl.h>

#include <algorithm>

namespace orvo::workbook {

namespace {

std::string freexlReason(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return "not enough memory";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return "the workbook is damaged (its compound file structure is invalid)";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "it holds no Excel workbook";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_ILLEGAL_RK_VALUE:
    case FREEXL_CRAFTED_FILE:
        return "the workbook is damaged (its records are invalid)";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return "its texts are in an unsupported character set";
    default:
        return "the workbook cannot be read (error " + std::to_string(code) + ")";
    }
}

// Closes the library's handle, also when opening fails half-way.
struct Handle {
    explicit Handle(const std::string &file)
    {
        const int rc = freexl_open(file.c_str(), &h);
        if (rc != FREEXL_OK)
            throw std::runtime_error(freexlReason(rc));
        unsigned int info = 0;
        if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw std::runtime_error("the workbook is protected by a password");
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { freexl_close(h); }
    const void *h = nullptr;
};

// In the child: the sheets' names.
std::string readNames(const std::string &file)
{
    Handle xls(file);
    unsigned int count = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    count = std::min(count, 0xFFFFu);
    std::string out;
    PutU32(out, count);
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.h, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            throw std::runtime_error("the workbook is damaged (a sheet has no name)");
        PutText(out, name ? name : "");
    }
    return out;
}

// In the child: the cells of sheet `index` with a value, each as row,
// column and text.
std::string readCells(const std::string &file, size_t index)
{
    Handle xls(file);
    int rc = freexl_select_active_worksheet(xls.h, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(xls.h, &rows, &columns);
    if (rc != FREEXL_OK)
        throw std::runtime_error(freexlReason(rc));
    // The library holds cells for the size the file claims; only those with
    // a value go back.
    std::string out;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK || v.type == FREEXL_CELL_NULL)
                continue;
            std::string text;
            double serial = 0;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = NumberText(v.value.int_value, NumberKind::Number);
                break;
            case FREEXL_CELL_DOUBLE:
                text = NumberText(v.value.double_value, NumberKind::Number);
                break;
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS": shown as every date-time.
                text = v.value.text_value ? v.value.text_value : "";
                if (IsoDateTimeToSerial(text, serial))
                    text = NumberText(serial, NumberKind::DateTime);
                break;
            default: // texts and dates ("YYYY-MM-DD")
                text = v.value.text_value ? v.value.text_value : "";
                break;
            }
            PutU32(out, r);
            PutU32(out, c);
            PutText(out, text);
        }
    }
    return out;
}

// The library runs in a child process: some damaged files make it write
// outside its buffers.
class XlsWorkbook final : public Workbook {
public:
    explicit XlsWorkbook(const std::string &file)
        : Workbook(file)
    {
        try {
            const std::string bytes = RunIsolated([&file] { return readNames(file); });
            AnswerReader answer(bytes);
            const uint32_t count = answer.U32();
            for (uint32_t i = 0; i < count; ++i)
                mSheetNames.push_back(answer.Text());
        } catch (const IsolatedFailure &e) {
            throw WorkbookError("Cannot open \"" + file + "\": " + e.what() + ".");
        }
    }

protected:
    Sheet ReadCells(size_t index) override
    {
        std::vector<SheetCell> cells;
        try {
            const std::string file = FileName();
            const std::string bytes = RunIsolated([&file, index] { return readCells(file, index); });
            AnswerReader answer(bytes);
            while (!answer.AtEnd()) {
                SheetCell c;
                c.row = answer.U32();
                c.column = answer.U32();
                c.text = answer.Text();
                cells.push_back(std::move(c));
            }
        } catch (const IsolatedFailure &e) {
            throw Damaged(e.what());
        }
        return Sheet(std::move(cells));
    }
};

} // namespace

std::unique_ptr<Workbook> OpenXls(const std::string &file)
{
    return std::make_unique<XlsWorkbook>(file);
}

} // namespace orvo::workbook
