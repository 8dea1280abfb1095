#pragma once

class RecordGrid;

// A grid frame's "Export Data Into Excel" where no spreadsheet program can be
// driven: what the grid shows (its visible columns in screen order, titled
// as on screen, with their typed values, every row) goes into an XLSX
// workbook in the temporary folder, which the desktop's program for such
// files opens; what keeps it from there is told to the user, as the table
// frame's transfer does (false). A closed data set sends nothing.
bool sendGridToSpreadsheet(const RecordGrid &grid);
