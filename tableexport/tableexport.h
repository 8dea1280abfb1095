#pragma once
// Saving a table document to a file: QVD, QVX, tab-delimited text, XML, SQL
// insert statements, XLS or XLSX, chosen by the target's extension.
//
//     SaveOptions o; o.MakeBackup = true;
//     SaveResult r = SaveToFile(doc, "/data/t.txt", o);   // throws ExportError
//
// Every target is written into a uniquely named temporary file in the
// target's folder and renamed over the target only when complete; a failure
// removes the temporary file and leaves the old target (and its backups)
// as they were. Nothing is renamed over or deleted that is not a regular file
// (a symbolic link is followed to the file it names); a read-only target is
// refused. Rows are written in order, columns in display order, with progress
// through the document's statistics (ResetStatus, then RefreshStatus whenever
// the rows written reach a multiple of the update frequency, a tenth of the
// rows at first, and once at the end); an Excel save also reports
// "Writing File: <target>" and "Done Writing File: <target>" (OnStatusText).
//
// The writers, all text UTF-8 without a byte-order mark, lines ending CR LF:
//   .txt  a line of field names, then one line per row; every value between
//         double quotes, a quote inside doubled, TAB between values;
//   .xml  "<TableTag>", one "<Row>" line per row with one element per column
//         (XmlElementNames: distinct), "</TableTag>"; texts escaped (XmlText);
//         a value holding a character XML 1.0 cannot hold is refused;
//   .sql  one "Insert into" statement per row (SqlColumnNames for names,
//         'text' with ' doubled or Null for values);
//   .qvx  every field a dual with the field's number format, every value
//         written as what it is (its symbol's integer or double and text, a
//         null as the null marker), the records ended by 0x1C;
//   .xls  BIFF8 workbook in an OLE2 compound file, one sheet "Data";
//   .xlsx one sheet "Data" through libxlsxwriter;
//   .qvd and any other extension (or none): a QVD file.
// Excel targets hold the names row and then text cells; their size limits
// (rows, columns, 32,767 characters per cell) are checked before writing,
// and so are texts a format cannot store (a zero byte in QVD and QVX files,
// malformed UTF-8 in workbooks, a zero byte, U+FFFE or U+FFFF in XLSX): the
// save is refused naming the row and field, nothing is cut or replaced.

#include "tableexport/exportnames.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvo {

class RowStore;
class OutputSink;
class TableDocument;

// A save that failed; the message names the file.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SaveOptions {
    // "Make a backup": an existing target is first kept under BackupName().
    bool MakeBackup = false;
    // The format to write instead of the one the extension gives.
    std::optional<ExportType> Type;
    // Local time of the backup name; tests replace it.
    std::function<std::time_t()> Now;
    // Where the bytes go instead of a SaveFile of the target (tests give
    // sinks that fail).
    std::function<std::unique_ptr<OutputSink>(const std::string &target)> Sink;
};

struct SaveResult {
    ExportType Type = ExportType::Qvd;
    std::string FileName;     // the file written (symbolic links followed)
    std::string BackupName;   // empty when no backup was made
    int64_t Rows = 0;
    // What the user should know although the file was saved (its owner
    // could not be kept); empty when nothing.
    std::string Notice;
};

// A field or table name that stops a save.
struct NameProblem {
    int32_t Column = -1;   // display column, -1 for the table name
    std::string Message;
};

// Duplicate field names (exact, case-sensitive; the first column in display
// order whose name repeats), then empty field names, then an empty table
// name. Nothing found: nullopt.
std::optional<NameProblem> CheckFieldNames(const TableDocument &doc);

// The format a plain Save writes the document's own file in: the format the
// file was loaded as (a file loaded under any extension but ".qvd" is a QVX
// file), else the extension's.
ExportType PlainSaveType(const TableDocument &doc);

// The backup name of `fileName` at local time `t`: fileName + "." +
// "YYYYMMDDHHNNSS" + ".bak"; with `n` > 0 the n-th free alternative
// fileName + ".YYYYMMDDHHNNSS-n.bak" (a backup is never overwritten). Where
// that would pass the 255-byte limit of a file name, the file's name is cut
// (its extension and the stamp stay).
std::string BackupName(const std::string &fileName, std::time_t t, int n = 0);

// Writes the whole table. Throws ExportError (refused while the document
// loads; names checked first, then the target, the size limits, the backup,
// the writing itself).
SaveResult SaveToFile(TableDocument &doc, const std::string &fileName, const SaveOptions &options = {});

// The table as an XLSX workbook for a spreadsheet program to open: the sheet
// of an Excel save, straight into `path`, without the names check, backup or
// progress of a save. Throws ExportError when the table does not fit a sheet,
// holds a text an XLSX sheet cannot store, or the file cannot be written.
void WriteWorkbook(const RowStore &rowStore, const std::string &path);

}   // namespace orvo
