/*
 * Exports a table document as a uniquely named temporary .xlsx file and hands it to an opener,
 * which defaults to weblinks::open. The file is kept only when writing and opening both succeed.
 * It also converts column numbers to letters.
 */
#include "spreadsheet.h"

#include "weblinks.h"

#include "tabledoc/qvdocument.h"
#include "tableexport/tableexport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

// Counts from 1, so 1 gives A and 26 gives Z, while 28 gives AB; zero or a negative number gives
// an empty name.
QString excelColumnName(int n)
{
    QString name;
    for (; n > 0; n = (n - 1) / 26)
        name.prepend(QLatin1Char(char('A' + (n - 1) % 26)));
    return name;
}

WorkbookFileTransfer::WorkbookFileTransfer(Opener opener)
    : mOpener(std::move(opener))
{
    if (!mOpener)
        mOpener = weblinks::open;
}

bool WorkbookFileTransfer::send(const orvo::QvDocument &doc)
{
    return sendWorkbook([&doc](const std::string &path) { orvo::WriteWorkbook(doc.DD(), path); });
}

bool WorkbookFileTransfer::sendWorkbook(const std::function<void(const std::string &path)> &write)
{
    const QString folder = mFolder.isEmpty() ? QDir::tempPath() : mFolder;
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("Orvo-XXXXXX.xlsx")));
    // Kept after close so the writer and opener can use the path, and removed by hand on failure.
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    const QString path = file.fileName();
    file.close();
    try {
        write(QFile::encodeName(path).toStdString());
    } catch (const std::exception &) {
        QFile::remove(path);
        return false;
    }
    mLastFile = path;
    if (mOpener(QUrl::fromLocalFile(path)))
        return true;
    QFile::remove(path);
    return false;
}
