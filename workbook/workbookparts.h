#pragma once
// Pieces shared by the workbook readers; not for use outside workbook/.

#include "workbook/workbook.h"

#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>

namespace orvo::workbook {

// The largest sheet Excel makes; cells beyond are a damaged file.
constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxColumns = 16384;

// A damaged part of a workbook; the reason only, the caller adds the file.
class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot read the workbook "FILE": REASON".
WorkbookError ReadError(const std::string &file, const std::string &reason);

class Package;

std::unique_ptr<Workbook> OpenXls(const std::string &file);
// XLSX, XLSM and XLSB: a zip package whose main part is XML or binary.
std::unique_ptr<Workbook> OpenPackage(const std::string &file);
std::unique_ptr<Workbook> OpenXlsx(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart);
std::unique_ptr<Workbook> OpenXlsb(const std::string &file, std::unique_ptr<Package> pkg, const std::string &mainPart);

// "B12" -> row 11, column 1; false when it is no cell reference inside the
// largest sheet.
bool ParseCellReference(std::string_view ref, uint32_t &row, uint32_t &column);

}   // namespace orvo::workbook
