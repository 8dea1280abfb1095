#pragma once

#include <QString>

#include <functional>
#include <string>

namespace orvo {
class TableDocument;
}

class QWidget;

// Sending a table to a spreadsheet program ("Excel" on the toolbar). Where
// a spreadsheet program can be driven (automation), an implementation puts
// the field names in row 1 and each row's shown texts below, addressing the
// cells by column name and row number ("AA1"); where none can, the table
// goes to the program through a workbook file.
class SpreadsheetTransfer
{
public:
    virtual ~SpreadsheetTransfer() = default;
    // Sends the table's display columns and rows; false when no program took
    // it. What kept it from the program is told to the user, in a message
    // over `parent`.
    virtual bool send(QWidget *parent, const orvo::TableDocument &doc) = 0;
};

// The name of sheet column n, counted from 1: A .. Z, AA .. ZZ, AAA .. (the
// letters as digits of base 26 without a zero); empty for n < 1.
QString excelColumnName(int n);

// The table as an XLSX workbook in a new file "Orvo-XXXXXX.xlsx" of the
// temporary folder, opened with the desktop's program for such files. The
// file stays while this program runs (the spreadsheet program reads it after
// send() returns) and is removed when it ends. A table the workbook cannot
// hold or a file that cannot be written is reported and nothing is left; a
// desktop without a program for workbooks is reported naming the file, for
// the user to open it by hand.
class WorkbookFileTransfer : public SpreadsheetTransfer
{
public:
    // The file is opened as the web pages are (weblinks::open: the desktop's
    // program for the file).
    bool send(QWidget *parent, const orvo::TableDocument &doc) override;
    // The same for any workbook: `write` writes it to the path it is given
    // (and throws when it cannot).
    bool sendWorkbook(QWidget *parent, const std::function<void(const std::string &path)> &write);

    // Where the files go (the temporary folder by default).
    void setFolder(const QString &folder) { mFolder = folder; }
    // The file of the last send that wrote one.
    QString lastFile() const { return mLastFile; }

private:
    QString mFolder;
    QString mLastFile;
};
