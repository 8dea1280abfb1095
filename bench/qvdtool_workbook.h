#pragma once
// Workbook side of qvdtool; each returns the process exit code.

#include <string>

// Lists the sheets with their sizes and read times (no sheet given), or
// dumps one sheet's cells as TSV (\N where there is no cell).
int workbookSheets(const std::string &path, const char *sheet);
