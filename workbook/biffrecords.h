#pragma once
// The BIFF8 records of an XLS workbook's "Workbook" stream (Excel 97 to
// 2003): the sheets' names, the shared strings, the number formats and each
// worksheet's cells. Every record is bounds-checked; a damaged stream throws
// workbook::Damaged with the reason. Not for use outside workbook/.

#include "workbook/cellformat.h"
#include "workbook/workbook.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::workbook {

// The largest sheet of the format; cells beyond are a damaged file.
constexpr uint32_t kMaxXlsRows = 65536;
constexpr uint32_t kMaxXlsColumns = 256;

// A workbook that is sound but cannot be read (encrypted, of an older
// version); the reason only, the caller adds the file.
class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BiffBook {
public:
    // Reads the workbook globals: sheets, formats, the date system. The
    // shared strings are read with the first sheet.
    explicit BiffBook(std::string stream);

    // The worksheets' names in the workbook's order (charts and macro
    // sheets are left out).
    const std::vector<std::string> &SheetNames() const { return mNames; }
    // The cells with a value of worksheet `index`, each as the text shown.
    Sheet ReadCells(size_t index);

private:
    void readGlobals();
    void readSharedStrings();
    NumberKind kindOf(uint16_t xf) const;
    void checkSharedString(uint32_t index) const;

    std::string mStream;
    std::vector<std::string> mNames;
    std::vector<uint32_t> mSheetStarts;   // offsets of the worksheets' BOF records
    std::vector<NumberKind> mXfKinds;
    bool mDate1904 = false;
    size_t mSstAt = std::string::npos;   // offset of the SST record
    // The shared strings as UTF-8, read with the first sheet; every sheet
    // refers to them.
    std::shared_ptr<const StringTable> mShared;
};

// The bytes of the Workbook stream of an XLS file's OLE2 container. Throws
// Unreadable or Damaged.
std::string XlsWorkbookStream(const std::string &file);

// An XLS workbook from the bytes of its Workbook stream (what OpenXls reads
// from the file's OLE2 container). Throws WorkbookError naming `file`.
std::unique_ptr<Workbook> OpenBiffStream(const std::string &file, std::string stream);

}   // namespace orvo::workbook
