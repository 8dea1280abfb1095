// XLS workbooks (Excel 97-2003 and older) through libfreexl.
#include "workbook/cellformat.h"
#include "workbook/workbookparts.h"

#include <freexl.h>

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
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { freexl_close(h); }
    const void *h = nullptr;
};

class XlsWorkbook final : public Workbook {
public:
    explicit XlsWorkbook(const std::string &file)
        : Workbook(file)
    {
        const int rc = freexl_open(file.c_str(), &mOwner.h);
        if (rc != FREEXL_OK)
            throw WorkbookError("Cannot open \"" + file + "\": " + freexlReason(rc) + ".");
        unsigned int info = 0;
        if (freexl_get_info(mOwner.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw WorkbookError("Cannot open \"" + file + "\": the workbook is protected by a password.");
        unsigned int count = 0;
        if (freexl_get_info(mOwner.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            count = 0;
        for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(mOwner.h, static_cast<unsigned short>(i), &name) != FREEXL_OK)
                throw WorkbookError("Cannot open \"" + file + "\": the workbook is damaged (a sheet has no name).");
            mSheetNames.push_back(name ? name : "");
        }
    }

protected:
    Sheet ReadCells(size_t index) override
    {
        int rc = freexl_select_active_worksheet(mOwner.h, static_cast<unsigned short>(index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(mOwner.h, &rows, &columns);
        if (rc != FREEXL_OK)
            throw Damaged(freexlReason(rc));
        // The library holds the cells of the size the file claims; keep
        // only those with a value.
        std::vector<SheetCell> cells;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(mOwner.h, r, c, &v) != FREEXL_OK || v.type == FREEXL_CELL_NULL)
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
                case FREEXL_CELL_DATE:
                    text = v.value.text_value ? v.value.text_value : "";
                    break;
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS": shown as every date-time.
                    text = v.value.text_value ? v.value.text_value : "";
                    if (IsoDateTimeToSerial(text, serial))
                        text = NumberText(serial, NumberKind::DateTime);
                    break;
                default:
                    text = v.value.text_value ? v.value.text_value : "";
                    break;
                }
                cells.push_back({r, c, std::move(text)});
            }
        }
        return Sheet(std::move(cells));
    }

private:
    Handle mOwner;
};

} // namespace

std::unique_ptr<Workbook> OpenXls(const std::string &file)
{
    return std::make_unique<XlsWorkbook>(file);
}

} // namespace orvo::workbook
