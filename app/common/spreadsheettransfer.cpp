/*
 * Writes a table to a temporary XLSX workbook and opens it with the desktop's program for such
 * files; also names sheet columns in letters. sendWorkbook reserves the file name, lets the writer
 * fill the path, registers the file for removal at quit and opens it, reporting each failure to
 * the user and returning false.
 */
#include "common/spreadsheettransfer.h"

#include "common/stdtext.h"
#include "common/usermessage.h"
#include "common/weblinks.h"

#include "tabledoc/tabledocument.h"
#include "tableexport/tableexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// The workbooks handed to a spreadsheet program are removed when this
// program ends: the spreadsheet program has read them by then.
void removeAtExit(const QString &path)
{
    // The list and its single connection to aboutToQuit are made on the first call; with no
    // application object nothing is connected and the files stay.
    static QStringList files;
    static const bool connected = QCoreApplication::instance() &&
                                  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                                      for (const QString &f : std::as_const(files))
                                          QFile::remove(f);
                                      files.clear();
                                  });
    Q_UNUSED(connected);
    files << path;
}

} // namespace

QString excelColumnName(int n)
{
    QString name;
    // n = 27: (27 − 1) % 26 = 0 gives 'A', n becomes 1, another 'A', so "AA"; n = 26 gives 'Z' and
    // then 0 ends the loop.
    for (; n > 0; n = (n - 1) / 26)
        name.prepend(QLatin1Char(char('A' + (n - 1) % 26)));
    return name;
}

bool WorkbookFileTransfer::send(QWidget *parent, const orvo::TableDocument &doc)
{
    return sendWorkbook(parent, [&doc](const std::string &path) { orvo::WriteWorkbook(doc.Rows(), path); });
}

bool WorkbookFileTransfer::sendWorkbook(QWidget *parent, const std::function<void(const std::string &path)> &write)
{
    const QString folder = mFolder.isEmpty() ? QDir::tempPath() : mFolder;
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("Orvo-XXXXXX.xlsx")));
    // The file outlives the QTemporaryFile object; removal is left to the error path below and to
    // removeAtExit.
    file.setAutoRemove(false);
    if (!file.open()) {
        usermessage::error(parent, QStringLiteral("Cannot create a workbook in \"%1\": %2")
                                       .arg(QDir::toNativeSeparators(folder), file.errorString()));
        return false;
    }
    const QString path = file.fileName();
    file.close();
    try {
        write(pathToStd(path));
    } catch (const std::exception &e) {
        QFile::remove(path);
        usermessage::error(parent, fromStd(e.what()));
        return false;
    }
    // Registered before opening, so a file no program took stays findable until the program quits.
    mLastFile = path;
    removeAtExit(path);
    if (weblinks::open(QUrl::fromLocalFile(path)))
        return true;
    usermessage::error(parent, QStringLiteral("No program to open workbooks was found. The table was written to "
                                              "\"%1\": open it from there before you close this program, "
                                              "which then removes it.")
                                   .arg(QDir::toNativeSeparators(path)));
    return false;
}
