// The XLS reader's BIFF8 records: each input is the Workbook stream of an
// XLS file (what the reader takes out of the file's OLE2 container), read
// as the import wizard does: the sheets' names, then every sheet's cells. A
// damaged stream may fail with a WorkbookError; anything else (a crash, a
// sanitizer report, another exception, a leak, a hang, memory out of
// proportion to the input) is a fault.
#include "workbook/biffrecords.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const auto book =
            orvo::workbook::OpenBiffStream("input.xls", std::string(reinterpret_cast<const char *>(data), size));
        volatile size_t sum = 0;
        for (size_t i = 0; i < book->SheetNames().size(); ++i) {
            try {
                const orvo::Sheet sheet = book->ReadSheet(i);
                for (const orvo::SheetCellView c : sheet.Cells())
                    sum = sum + c.row + c.column + c.text.size();
            } catch (const orvo::WorkbookError &) {
            }
        }
    } catch (const orvo::WorkbookError &) {
    }
    return 0;
}
